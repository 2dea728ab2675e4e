// Replays a fuzz target's seed corpus and its reproducers of past findings, one test per file,
// through the target's own entry: a check that fails, or a sanitizer finding in a sanitized
// build, ends the test's process.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/library.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

namespace fs = std::filesystem;

// Every file of the target's corpus and regressions folders, in name order.
std::vector<fs::path> inputs() {
  std::vector<fs::path> files;
  for (const fs::path folder : {ZELTO_FUZZ_CORPUS, ZELTO_FUZZ_REGRESSIONS}) {
    std::error_code error;
    if (!fs::is_directory(folder, error)) continue;
    for (const auto& entry : fs::directory_iterator(folder)) {
      if (entry.is_regular_file() && entry.path().filename().string()[0] != '.') {
        files.push_back(entry.path());
      }
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

// "corpus_name" or "regressions_name", with every character a test name cannot hold as '_'.
std::string testName(const ::testing::TestParamInfo<fs::path>& info) {
  std::string name = info.param.parent_path().parent_path().filename().string() + "_" +
                     info.param.filename().string();
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

class Replay : public ::testing::TestWithParam<fs::path> {};

TEST_P(Replay, RunsClean) {
  const std::string bytes = zt::readFile(GetParam());
  LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

// The tests are named after the target: fixed_field/Replay.RunsClean/corpus_case00.
#define ZELTO_REPLAY(target) \
  INSTANTIATE_TEST_SUITE_P(target, Replay, ::testing::ValuesIn(inputs()), testName)
ZELTO_REPLAY(ZELTO_FUZZ_TARGET);

}  // namespace
