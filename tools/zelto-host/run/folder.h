// The run folder: made when missing and entered (the library works in it), the deck's input
// files copied into it, and at the end the files the run created or changed, each with what it
// holds.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "deck/deck.h"
#include "run/runner.h"
#include "run/session.h"
#include "sys/error.h"

namespace runner {

// Makes the run folder when missing and makes it the working folder, `folder` its absolute path;
// the error when it cannot ("cannot create the run directory out/x: ...").
std::optional<error::Error> enterFolder(const std::filesystem::path& directory,
                                        std::filesystem::path& folder);

// Copies the files of the deck's input statements into the folder, each replacing an earlier
// copy, writable by the user as by the library; the error at the statement's line when one
// cannot be.
std::optional<error::Error> copyInputs(const deck::Deck& deck, const Options& o,
                                       const std::filesystem::path& folder);

// The files of a folder, each with its size and time of last change.
using Snapshot = std::map<std::string, std::pair<std::uintmax_t, std::filesystem::file_time_type>>;
Snapshot snapshot(const std::filesystem::path& folder);

// The files created or changed since `before`, but those whose writing failed (the error names
// them), by name relative to the folder.
std::vector<std::string> writtenSince(const Snapshot& before, const std::filesystem::path& folder);

// Shows the files written, each with what it holds: zelto-host's own, an input the library
// changed, or the library's.
void showWritten(const std::vector<std::string>& written, const deck::Deck& deck,
                 const std::filesystem::path& directory);

}  // namespace runner
