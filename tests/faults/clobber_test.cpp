// An input statement copies a file into the run directory under its own name. A copy that would
// land on the run's log (--log) would replace it, and one named like a file zelto-host writes
// (results.csv, summary.json, ...) would be removed by the run: both are deck errors of the run,
// found before anything is copied, and the log keeps what the run showed.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "program.h"
#include "support/library.h"

namespace {

namespace fs = std::filesystem;

struct Landing {
  const char* name;  // for test names
  const char* file;  // the input file's name
  const char* error;
};

void PrintTo(const Landing& l, std::ostream* os) {
  *os << l.name;
}

const Landing kLandings[] = {
    {"OnTheLog", "stdout.txt",
     "test.deck:1: error: the input file stdout.txt would replace the run's log"},
    {"OnASummary", "summary.json",
     "test.deck:1: error: the input file summary.json has the name of a file zelto-host writes"},
    {"OnTheResults", "results.csv",
     "test.deck:1: error: the input file results.csv has the name of a file zelto-host writes"},
};

class InputLanding : public ::testing::TestWithParam<Landing> {};

TEST_P(InputLanding, IsADeckErrorAndTheLogStays) {
  const Landing& l = GetParam();
  zt::freshWorkdir();
  zh::plainEnvironment();
  zt::writeFile(l.file, "what the input holds\n");
  zt::writeFile("test.deck", std::string("input ") + l.file + "\nsimulate end=1 step=0.5\n");
  const zh::Run r = zh::host({"run", "test.deck", "--out", "out", "--log", "out/stdout.txt"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find(l.error), std::string::npos) << r.err;
  const std::string log = zt::readFile("out/stdout.txt");
  EXPECT_NE(log.find(l.error), std::string::npos) << log;
  EXPECT_EQ(log.find("what the input holds"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Faults, InputLanding, ::testing::ValuesIn(kLandings),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
