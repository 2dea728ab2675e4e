// Signals sent to a run as it is started in different ways. A run started with SIGHUP ignored
// (`nohup zelto-host run ... &`, which a logout then sends SIGHUP) goes on through it; SIGTERM
// still stops it, and a run started as usual stops at SIGHUP.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "program.h"
#include "support/library.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kEndlessDeck =
    "vehicle speed=80\n"
    "answer AZ 1 2 vehicle\n"
    "answer TACC 3 4 3 vehicle\n"
    "simulate end=100000 step=0.1\n";

struct Start {
  const char* name;  // for test names
  bool hangUpIgnored;
  int status;          // after SIGHUP and then SIGTERM
  const char* signal;  // the one the run names as its end
};

void PrintTo(const Start& s, std::ostream* os) {
  *os << s.name;
}

class HangUp : public ::testing::TestWithParam<Start> {};

// SIGHUP, then SIGTERM once the run has written more rows: the first signal a run acts on is the
// one it names, so a run that names SIGTERM went on through the SIGHUP.
TEST_P(HangUp, EndsTheRunUnlessItWasStartedIgnored) {
  const Start& start = GetParam();
  zt::freshWorkdir();
  zh::plainEnvironment();
  zt::writeFile("endless.deck", kEndlessDeck);
  const zh::Background b = zh::start({"run", "endless.deck", "--out", "out"}, start.hangUpIgnored);
  ASSERT_TRUE(zh::waitForFile("out/vehicle.csv", 64 * 1024, 30.0));
  zh::signal(b, SIGHUP);
  if (start.hangUpIgnored) {
    const std::uintmax_t size = fs::file_size("out/vehicle.csv");
    EXPECT_TRUE(zh::waitForFile("out/vehicle.csv", size + 64 * 1024, 30.0))
        << "the run stopped writing after SIGHUP";
  }
  zh::signal(b, SIGTERM);
  const zh::Run r = zh::wait(b);
  EXPECT_EQ(r.status, start.status) << r.err;
  EXPECT_NE(r.err.find(std::string(" by ") + start.signal + " after "), std::string::npos) << r.err;
  EXPECT_NE(zt::readFile("out/summary.csv").find(",interrupted,"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Faults, HangUp,
                         ::testing::Values(Start{"AsUsual", false, 129, "SIGHUP"},
                                           Start{"UnderNohup", true, 143, "SIGTERM"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
