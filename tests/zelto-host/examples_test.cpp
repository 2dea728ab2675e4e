// Every folder of examples/ holds one deck and the files it names as inputs; `zelto-host check`
// finds nothing to say about any of the decks. (What running each gives is compared with its
// golden/ outputs by cmake/check-example.cmake, the comparison the package tests use too.)
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "program.h"
#include "support/library.h"

namespace {

namespace fs = std::filesystem;

std::optional<fs::path> deckIn(const fs::path& folder) {
  for (const auto& e : fs::directory_iterator(folder)) {
    if (e.is_regular_file() && e.path().extension() == ".deck") return e.path();
  }
  return std::nullopt;
}

// The examples the build found (one folder each), so that a new one makes the test list anew.
std::vector<std::string> exampleNames() {
  return zt::split(ZELTO_EXAMPLE_NAMES, ',');
}

class Example : public ::testing::TestWithParam<std::string> {};

TEST_P(Example, PassesTheCheck) {
  const fs::path folder = zh::examples() / GetParam();
  zt::freshWorkdir();
  fs::current_path(folder);
  const zh::Run r = zh::host({"check", deckIn(folder)->filename().string()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "") << "no errors and no warnings";
}

GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(Example);
INSTANTIATE_TEST_SUITE_P(Decks, Example, ::testing::ValuesIn(exampleNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           std::string name = info.param;
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

}  // namespace
