// What a run killed outright (SIGKILL, a crash, the power) may leave in its folder, and what
// reads the folder next makes of it. The system may stop a write part way when a process is
// killed: a CSV file or the log may end part way through its last line, and a whole file being
// written (written beside its name and renamed over it) may be left as ".NAME.part". `merge`
// leaves a cut last line out and says so; a re-run into the folder says which of the earlier CSV
// files was cut, removes what was left, and writes its own whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "program.h"
#include "support/library.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kShortDeck =
    "answer AZ 1 2 vehicle\nanswer TACC 3 4 3 vehicle\n"
    "steer fishhook amplitude=150 rate=720 dwell=roll-rate direction=right\n"
    "simulate end=3 step=0.1\n";

struct Left {
  const char* name;     // for test names
  const char* file;     // in the run folder
  const char* content;  // what the killed run left of it
  const char* merged;   // what merge says of it (nullptr: nothing)
  const char* rerun;    // what a re-run says of it (nullptr: nothing)
};

void PrintTo(const Left& l, std::ostream* os) {
  *os << l.name;
}

const Left kLeft[] = {
    {"VehicleCsvCut", "vehicle.csv", "simulation,time_s\n1,0.0\n1,0.0", nullptr,
     "/out/vehicle.csv ended part way through a row"},
    {"ResultsCsvCut", "results.csv", "simulation,time_s\n1,0.0\n1,0.", nullptr,
     "/out/results.csv ended part way through a row"},
    {"LogCut", "stdout.txt", "zelto-host 1\nline 1: simulate to t = 3\nrun compl",
     "out/stdout.txt:3: warning: the last line is cut short (the run was killed while writing "
     "it): left out",
     nullptr},
    {"SummaryBeingWritten", ".summary.json.part", "{\n  \"simulations\": [\n", nullptr, nullptr},
};

class KilledRunLeft : public ::testing::TestWithParam<Left> {};

TEST_P(KilledRunLeft, IsNamedByMergeAndARerunAndLeftOut) {
  const Left& left = GetParam();
  zt::freshWorkdir();
  zh::plainEnvironment();
  fs::create_directory("out");
  zt::writeFile(fs::path("out") / left.file, left.content);

  const zh::Run merged = zh::host({"merge", "out"});
  if (left.merged) {
    EXPECT_NE(merged.err.find(left.merged), std::string::npos) << merged.err;
    // A log without its closing line: the run did not end.
    EXPECT_NE(merged.out.find("failed"), std::string::npos) << merged.out;
  } else {
    EXPECT_EQ(merged.err.find("cut short"), std::string::npos) << merged.err;
  }

  zt::writeFile("short.deck", kShortDeck);
  const zh::Run again = zh::host({"run", "short.deck", "--out", "out"});
  EXPECT_EQ(again.status, 0) << again.err;
  if (left.rerun) {
    EXPECT_NE(again.err.find(left.rerun), std::string::npos) << again.err;
  } else {
    EXPECT_EQ(again.err.find("part way"), std::string::npos) << again.err;
  }
  EXPECT_FALSE(fs::exists("out/.summary.json.part"));
  EXPECT_EQ(zt::readFile("out/vehicle.csv").back(), '\n');
  EXPECT_NE(zt::readFile("out/summary.json").find("\"simulations\""), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Faults, KilledRunLeft, ::testing::ValuesIn(kLeft),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
