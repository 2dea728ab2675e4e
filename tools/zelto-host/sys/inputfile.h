// The files zelto-host reads as input: the deck, and the files its input statements copy into
// the run directory. Each must be a regular file of at most kMaxBytes, so that no FIFO blocks a
// run and no device or endless file fills the memory.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

namespace inputfile {

inline constexpr std::uintmax_t kMaxBytes = 64u * 1024u * 1024u;  // 64 MB

// Why the file cannot be taken as input: "it is a folder", "it is not a regular file (a FIFO)",
// "it is larger than 64 MB (N bytes)" or the system's reason; nothing when it can.
std::optional<std::string> refused(const std::filesystem::path& path);

// The whole text of an input file, or nothing after setting `why` as refused() does.
std::optional<std::string> read(const std::filesystem::path& path, std::string& why);

// The file opened to be read in pieces, of any size, or nullptr after setting `why` as refused()
// does: it must be a regular file (the open does not wait for a FIFO's writer). The caller
// closes it.
std::FILE* open(const std::filesystem::path& path, std::string& why);

}  // namespace inputfile
