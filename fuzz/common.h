// What the fuzz targets share: a check that ends the run with a message (a finding for libFuzzer,
// a failed test for the replay), the input taken as text and split into 80-column records, and a
// scratch file in a memory-backed folder for the targets that go through real files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "textio/channels.h"

namespace fuzz {

[[noreturn]] void fail(const char* file, int line, const char* condition);

}  // namespace fuzz

// Checks a property of the code under test; a violation ends the process with abort().
#define FUZZ_CHECK(condition) \
  ((condition) ? static_cast<void>(0) : ::fuzz::fail(__FILE__, __LINE__, #condition))

namespace fuzz {

inline std::string_view text(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// The lines of a file's content as the channel reader hands them over: split at each LF (a final
// piece without LF is a line too), a CR that ends the line dropped (before its LF, or as the last
// byte of the file), the first 80 characters kept and blank-filled.
std::vector<textio::Record> records(std::string_view content);

// The same bytes made into one record (first 80 characters, blank-filled).
textio::Record record(std::string_view line);

// A file path of its own for this process and `stem`, in /dev/shm when it exists (no disk
// traffic), otherwise in the temporary folder. At most 80 characters, so that it can be a
// STRING statement's file name.
const std::string& scratchPath(std::string_view stem);

// Replaces the file's content.
void writeFile(const std::string& path, std::string_view content);
std::string readFile(const std::string& path);

}  // namespace fuzz
