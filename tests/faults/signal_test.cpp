// Signals sent to a run wherever it is, and as it was started.
// - Wherever the run is (between rows, inside one long output step of the car, inside a tilt
//   table), SIGTERM ends it at once: status 143, whole rows, the cut simulation marked. Each run
//   would go on for minutes by itself; one that has not ended 60 s after the signal fails.
// - A run started with SIGHUP ignored (`nohup zelto-host run ... &`, which a logout then sends
//   SIGHUP) goes on through it; SIGTERM still stops it, and a run started as usual stops at
//   SIGHUP.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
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

// ---- Wherever the run is -----------------------------------------------------------------

struct Place {
  const char* name;  // for test names
  const char* deck;
  const char* line;  // the log's line that says the run is there
  bool rows;         // whether it writes vehicle.csv and summary.csv
};

void PrintTo(const Place& p, std::ostream* os) {
  *os << p.name;
}

const Place kPlaces[] = {
    {"BetweenRows", kEndlessDeck, "simulate to t = 100000, output step 0.1", true},
    // One output step of almost 28 hours of the car's motion, after a simulation of 100 rows.
    {"InsideALongOutputStep",
     "vehicle speed=80\nanswer AZ 1 2 vehicle\nanswer TACC 3 4 3 vehicle\n"
     "steer ramp rate=-1 angle=-5\nsimulate end=1 step=0.01\nsimulate end=100000 step=99999\n",
     "simulate to t = 100000, output step 99999", true},
    // A tilt table at its slowest rate; repeated, so that the run lasts.
    {"InsideATiltTable",
     "vehicle\ntilt rate=0.05\ntilt rate=0.05\ntilt rate=0.05\ntilt rate=0.05\ntilt rate=0.05\n"
     "tilt rate=0.05\ntilt rate=0.05\ntilt rate=0.05\ntilt rate=0.05\ntilt rate=0.05\n",
     "tilt table: the car at rest", false},
};

bool logHas(const zh::Background& b, const std::string& line, double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (zt::readFile(b.dir / "stdout.txt").find(line) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

// The run once it has ended, or nothing after `seconds`.
std::optional<zh::Run> ended(const zh::Background& b, double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    if (auto r = zh::poll(b)) return r;
    if (std::chrono::steady_clock::now() > end) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

class Interrupted : public ::testing::TestWithParam<Place> {};

TEST_P(Interrupted, EndsAtOnceWithWholeRowsAndTheCutSimulationMarked) {
  const Place& place = GetParam();
  zt::freshWorkdir();
  zh::plainEnvironment();
  zt::writeFile("test.deck", place.deck);
  const zh::Background b = zh::start({"run", "test.deck", "--out", "out"});
  ASSERT_TRUE(logHas(b, place.line, 30.0)) << "the run did not get there";
  zh::signal(b, SIGTERM);
  const std::optional<zh::Run> r = ended(b, 60.0);
  if (!r) {
    zh::signal(b, SIGKILL);
    zh::wait(b);
    FAIL() << "the run went on for 60 s after SIGTERM";
  }
  EXPECT_EQ(r->status, 143) << r->err;
  EXPECT_NE(r->err.find(" by SIGTERM after "), std::string::npos) << r->err;
  if (!place.rows) return;
  const std::string rows = zt::readFile("out/vehicle.csv");
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows.back(), '\n');
  EXPECT_NE(zt::readFile("out/summary.csv").find(",interrupted,"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Faults, Interrupted, ::testing::ValuesIn(kPlaces),
                         [](const auto& info) { return std::string(info.param.name); });

// convert, signalled at once: 143 whether the signal comes before the library's call or during
// it (a report of 64 MB, read to its end in a moment).
TEST(SignalledConvert, EndsWithTheSignalsStatus) {
  zt::freshWorkdir();
  zh::plainEnvironment();
  std::string report;
  while (report.size() < 64u * 1000u * 1000u) {
    report += "    Track width (mm)                       1524.0\n";
  }
  zt::writeFile("report.txt", report);
  zt::writeFile("control.txt", "svcfile   report.txt\nvhifile   form.txt\nendfile\n");
  const zh::Background b = zh::start({"convert", "control.txt"});
  zh::signal(b, SIGTERM);
  EXPECT_EQ(zh::wait(b).status, 143);
}

// ---- As the run was started ----------------------------------------------------------------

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
