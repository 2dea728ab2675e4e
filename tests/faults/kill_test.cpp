// A host killed with SIGKILL right after a handler returns: every line the library wrote up to
// then is in its file, though the file is still open on its channel. A child process loads the
// library, runs a test sequence up to a given handler, tells the parent, and is killed; the
// parent then reads the files.
#include <gtest/gtest.h>
#include <hostsim/hostsim.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "faults/faults.h"
#include "support/library.h"

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// The sequence, one handler per step: the test data table header (left open), the swept-steer
// summary (left open), the fishhook request's first call (fishhook summary and velocity log,
// left open), a second call that logs a new velocity, and a conversion (form closed).
enum Step { kTable, kSummary, kFishhook, kNewVelocity, kConversion };

void runUpTo(Step last) {
  hostsim::setString(1, "table.txt");
  hostsim::setString(2, "sweptsteer.txt");
  hostsim::setString(3, "fish.txt");
  const std::vector<std::vector<double>> controls = {
      {102, 1, 1}, {1153, 2, 1, 1}, {}, {}, {1151, 12, 1}};
  for (int step = kTable; step <= last; ++step) {
    if (step == kFishhook) {
      zt::request({1154, 60, 1, 3, 5, 50, 1, 90, 1.5, 0, 2});
    } else if (step == kNewVelocity) {
      zt::request({1154, 70, 1, 3, 5, 50, 1, 90, 1.5, 0, 2});
    } else {
      zt::control(controls[static_cast<std::size_t>(step)]);
    }
  }
}

// Runs the sequence up to `last` in a child, which signals through a pipe once the handler has
// returned and is then killed.
void runAndKill(Step last) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  std::fflush(nullptr);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(ready[0]);
    runUpTo(last);
    const char done = 'x';
    if (write(ready[1], &done, 1) != 1) std::_Exit(2);
    for (;;) pause();
  }
  close(ready[1]);
  char done = 0;
  const bool signalled = read(ready[0], &done, 1) == 1;
  close(ready[0]);
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(signalled) << "the child ended before its handlers returned (status " << status
                         << ")";
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
}

std::string formatted(const char* pattern, double value) {
  char text[128];
  std::snprintf(text, sizeof text, pattern, value);
  return text;
}

const Lines kTableLines = {"TIRE_AND_BODY.BTT  Datafile for the RAVADERI preprocessor (Ver11.0)",
                           "", "TABLE DOUBLE test_1", "----------  ------  ------",
                           "files_are    1.00    0.00"};

// Both sides not reached and all angles 0: the sequence runs no sweep.
Lines summaryLines() {
  return {"left sweptsteer did not achieve 0.375 g", "right sweptsteer did not achieve 0.375 g",
          formatted("ang right is   %12.5f", 0), formatted("ang left is   %12.5f", 0),
          formatted("ang average is   %12.5f", 0)};
}

Lines fishhookBlock(const std::string& status) {
  return {formatted("final velocity is   %12.6f", 90),
          status,
          formatted("initial velocity is   %12.6f", 50),
          formatted("speed increment is   %12.6f", 5),
          formatted("swa is   %12.6f", 0),
          formatted("fishhook dir is   %8.0f", 1),
          formatted(" multipler is %9.1f", 1.5)};
}

Lines fishhookLines(Step last) {
  Lines lines = fishhookBlock("left sweptsteer did not achieve 0.3 g");
  const Lines right = fishhookBlock("right sweptsteer did not achieve 0.3 g");
  lines.insert(lines.end(), right.begin(), right.end());
  // The first call logs both a new velocity and a new direction.
  const char* velocityLine = "velocity and dir are   %12.6f       1";
  lines.push_back(formatted(velocityLine, 60));
  lines.push_back(formatted(velocityLine, 60));
  if (last >= kNewVelocity) lines.push_back(formatted(velocityLine, 70));
  return lines;
}

class KilledHost : public ::testing::TestWithParam<Step> {};

TEST_P(KilledHost, FindsEveryLineWrittenUpToTheLastHandler) {
  const Step last = GetParam();
  zt::freshWorkdir();
  faults::prepare();
  runAndKill(last);
  if (HasFatalFailure()) return;

  EXPECT_EQ(zt::readLines("table.txt"), kTableLines);
  if (last >= kSummary) {
    EXPECT_EQ(zt::readLines("sweptsteer.txt"), summaryLines());
  }
  if (last >= kFishhook) {
    EXPECT_EQ(zt::readLines("fish.txt"), fishhookLines(last));
  }
  if (last >= kConversion) {
    const Lines form = zt::readLines("form.txt");
    ASSERT_EQ(form.size(), 272u);
    EXPECT_EQ(form.front(), zt::readLines(fs::path(VEHCHAR_DATA) / "form_kg.golden").front());
  } else {
    EXPECT_FALSE(fs::exists("form.txt"));
  }
}

std::string stepName(const ::testing::TestParamInfo<Step>& info) {
  constexpr const char* kNames[] = {"AfterTable", "AfterSweptSteerSummary", "AfterFishhookSummary",
                                    "AfterNewVelocity", "AfterConversion"};
  return kNames[info.param];
}

INSTANTIATE_TEST_SUITE_P(Faults, KilledHost,
                         ::testing::Values(kTable, kSummary, kFishhook, kNewVelocity, kConversion),
                         stepName);

}  // namespace
