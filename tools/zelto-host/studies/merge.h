// The cross-variant summary of a study (studies/study.h): one row per run folder, read from what
// the run recorded in its summary.json, whoever ran it: `batch`, a person, GNU Parallel or a
// cluster scheduler. `batch` builds its batch-summary.csv from the same rows, and `zelto-host
// merge DIR...` builds it from folders made anywhere: run folders, or folders that hold run
// folders (a batch's, a study's of several batches), at any depth.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "studies/study.h"

namespace merge {

// Reads a run folder. Its summary.json's record says how the run ended and what car it ran; a
// folder without one (a run killed outright, a deck error, an older zelto-host) is judged by the
// closing line of its stdout.txt and named by its folder (KEY=VALUE,...); a folder with neither
// is "not started".
study::Variant read(const std::filesystem::path& folder);

// The run folders in `folder`: itself when it is one (or holds nothing), else every run folder
// below it.
std::vector<std::filesystem::path> runFolders(const std::filesystem::path& folder);

// Writes the summary file (whole, or not at all) and shows the table; the exit status: 0 when
// every variant is done and its verdict, if any, complete, else 2; 2 when the file cannot be
// written.
int show(const std::vector<std::string>& keys, std::vector<study::Variant>& variants,
         const std::filesystem::path& file);

// zelto-host merge DIR... [--out FILE]: the default FILE is batch-summary.csv in the folders'
// common parent folder, or in the one folder given when it holds run folders.
int command(const std::vector<std::string>& folders, const std::optional<std::string>& out);

}  // namespace merge
