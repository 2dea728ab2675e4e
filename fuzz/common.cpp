/*
 * Turns fuzz input into the two forms the targets need: blank-filled records to compare against,
 * and real files to read. A target typically asks for a scratch path, writes the input there, runs
 * the code under test and compares the outcome with the records. Paths are kept for the whole
 * process, so each run reuses and overwrites the same file.
 */
#include "common.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

namespace fuzz {

void fail(const char* file, int line, const char* condition) {
  std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, condition);
  // abort() skips static destructors, so the scratch files of a failed run stay on disk.
  std::abort();
}

textio::Record record(std::string_view line) {
  textio::Record r;
  r.fill(' ');
  std::copy_n(line.begin(), std::min(line.size(), r.size()), r.begin());
  return r;
}

std::vector<textio::Record> records(std::string_view content) {
  std::vector<textio::Record> out;
  while (!content.empty()) {
    const std::size_t lf = content.find('\n');
    // Without an LF, lf is npos and substr takes the rest. "a\r\nb" gives "a" and "b"; "a\n" gives
    // one record, with no empty one after it.
    std::string_view line = content.substr(0, lf);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    out.push_back(record(line));
    content.remove_prefix(lf == std::string_view::npos ? content.size() : lf + 1);
  }
  return out;
}

namespace {

// The scratch files of this process, removed when it exits normally.
struct Scratch {
  // The transparent comparator lets find take a string_view without building a string.
  std::map<std::string, std::string, std::less<>> paths;
  ~Scratch() {
    for (const auto& [stem, path] : paths) std::remove(path.c_str());
  }
};

std::filesystem::path scratchFolder() {
  if (const char* dir = std::getenv("ZELTO_FUZZ_SCRATCH"); dir != nullptr && *dir != '\0') {
    return dir;
  }
  // With an error code, a failed query counts as no folder instead of throwing.
  std::error_code error;
  if (std::filesystem::is_directory("/dev/shm", error)) return "/dev/shm";
  return std::filesystem::temp_directory_path();
}

}  // namespace

const std::string& scratchPath(std::string_view stem) {
  static Scratch scratch;
  auto it = scratch.paths.find(stem);
  if (it == scratch.paths.end()) {
    // The process id keeps targets running in parallel off each other's files.
    const std::string name =
        "zelto-fuzz-" + std::to_string(::getpid()) + "-" + std::string(stem) + ".txt";
    const std::string path = (scratchFolder() / name).string();
    FUZZ_CHECK(path.size() <= textio::kRecordLength);
    it = scratch.paths.emplace(std::string(stem), path).first;
  }
  // Map elements do not move, so this reference stays valid when other stems are added.
  return it->second;
}

void writeFile(const std::string& path, std::string_view content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  FUZZ_CHECK(out.good());
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened reads as empty.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace fuzz
