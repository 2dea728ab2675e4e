// Runs and batches that are stopped from outside (a signal, a scheduler's time limit, kill -9),
// that share a folder with another zelto-host, or whose folders come from elsewhere and are
// merged; and the log when it cannot be written. What must hold: every CSV file ends on a whole
// row, the summary says which simulation was cut and where, and a batch or merge reports each
// variant as it is (done, interrupted, failed, not started).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "program.h"
#include "support/library.h"

#if !defined(_WIN32)
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

std::vector<std::string> lines(const fs::path& path) {
  return zt::split(zt::readFile(path), '\n');
}

// A short swept steer, then a long one a signal can cut: about 8 MB of vehicle.csv a second.
constexpr const char* kLongDeck =
    "vehicle speed=80\n"
    "answer AZ 1 2 vehicle\n"
    "answer TACC 3 4 3 vehicle\n"
    "steer ramp rate=-1 angle=-5\n"
    "simulate end=1 step=0.01\n"
    "simulate end=5000 step=0.001\n";

// A fishhook of a few hundred steps, for studies that must finish.
constexpr const char* kShortDeck =
    "answer AZ 1 2 vehicle\nanswer TACC 3 4 3 vehicle\n"
    "steer fishhook amplitude=150 rate=720 dwell=roll-rate direction=right\n"
    "simulate end=3 step=0.1\n";

#if !defined(_WIN32)

// Every line of a CSV file zelto-host wrote has as many cells as its header, and the file ends
// on a line end; returns the last row's first two cells ("simulation,time").
std::string expectWholeRows(const fs::path& file) {
  const std::string text = zt::readFile(file);
  EXPECT_FALSE(text.empty()) << file;
  if (text.empty()) return "";
  EXPECT_EQ(text.back(), '\n') << file << " ends part way through a row";
  const std::vector<std::string> rows = zt::split(text, '\n');
  const auto cells = [](const std::string& l) { return std::count(l.begin(), l.end(), ','); };
  for (std::size_t i = 1; i < rows.size(); ++i) {
    if (cells(rows[i]) != cells(rows[0])) {
      ADD_FAILURE() << file << " row " << i + 1 << " is cut: " << rows[i];
      break;
    }
  }
  const std::string& last = rows.back();
  return last.substr(0, last.find(',', last.find(',') + 1));
}

struct Stop {
  int signal;
  int status;
  const char* name;
};

class InterruptedRun : public ::testing::TestWithParam<Stop> {};

TEST_P(InterruptedRun, EndsOnWholeRowsWithTheCutSimulationMarked) {
  zt::freshWorkdir();
  zh::plainEnvironment();
  zt::writeFile("long.deck", kLongDeck);
  const zh::Background b = zh::start({"run", "long.deck", "--out", "out"});
  ASSERT_TRUE(zh::waitForFile("out/vehicle.csv", 300 * 1024, 30.0));
  zh::signal(b, GetParam().signal);
  const zh::Run r = zh::wait(b);
  EXPECT_EQ(r.status, GetParam().status) << r.out << r.err;
  EXPECT_TRUE(r.wallTime) << r.err;
  EXPECT_TRUE(has(r.err, "zelto-host: run interrupted at t = ")) << r.err;
  EXPECT_TRUE(has(r.err, std::string(" by ") + GetParam().name + " after ")) << r.err;
  EXPECT_TRUE(has(r.out, "run interrupted at t = ")) << r.out;

  const std::string last = expectWholeRows("out/vehicle.csv");
  EXPECT_EQ(last.substr(0, 2), "2,");
  const auto summary = lines("out/summary.csv");
  ASSERT_EQ(summary.size(), 3u) << zt::readFile("out/summary.csv");
  // The state and its time are the 11th and 12th columns.
  auto column = [&summary](std::size_t row, std::size_t k) {
    return zt::split(summary[row], ',').at(k);
  };
  EXPECT_EQ(column(0, 10), "state");
  EXPECT_EQ(column(0, 11), "interrupted_at_s");
  EXPECT_EQ(column(1, 10), "completed") << summary[1];
  EXPECT_EQ(column(1, 11), "") << summary[1];
  // The cut simulation ends on the time of the last row written.
  const double cut = std::stod(last.substr(2));
  ASSERT_EQ(column(2, 10), "interrupted") << summary[2];
  EXPECT_NEAR(std::stod(column(2, 11)), cut, 1e-4) << summary[2];
  EXPECT_TRUE(has(zt::readFile("out/summary.json"), "\"state\": \"interrupted\""));
  EXPECT_FALSE(fs::exists("out/.zelto-host.lock"));
}

INSTANTIATE_TEST_SUITE_P(Signals, InterruptedRun,
                         ::testing::Values(Stop{SIGTERM, 143, "SIGTERM"},
                                           Stop{SIGINT, 130, "SIGINT"},
                                           Stop{SIGHUP, 129, "SIGHUP"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The protocol's fishhooks, each long enough for a signal to land in one: left first at 56 and
// 64 km/h, then right first.
std::string protocolDeck() {
  std::string deck = "vehicle drive=coast cg_height=0.8\nanswer AZ 1 2 vehicle\nanswer TACC 3 4 3 vehicle\n";
  double end = 0.0;
  for (const char* direction : {"left", "right"}) {
    for (const char* speed : {"56", "64"}) {
      end += 6.0;
      deck += std::string("vehicle speed=") + speed + "\nsettle\nsteer fishhook amplitude=260 " +
              "rate=720 dwell=roll-rate hold=3 direction=" + direction + "\nsimulate end=" +
              std::to_string(static_cast<int>(end)) + " step=0.0002\n";
    }
  }
  return deck;
}

// A protocol cut by SIGTERM in its fishhooks is incomplete wherever the signal lands: in the
// verdict shown, in summary.json, and in the cut run's row of summary.csv; never a "no" or "no
// tip-up at any speed".
TEST(InterruptedRun, AProtocolCutInItsFishhooksIsIncomplete) {
  zt::freshWorkdir();
  zh::plainEnvironment();
  zt::writeFile("protocol.deck", protocolDeck());
  const zh::Background b = zh::start({"run", "protocol.deck", "--out", "out"});
  ASSERT_TRUE(zh::waitForFile("out/vehicle.csv", 200 * 1024, 30.0));
  zh::signal(b, SIGTERM);
  const zh::Run r = zh::wait(b);
  ASSERT_EQ(r.status, 143) << r.out << r.err;
  EXPECT_TRUE(has(r.out, "\n  incomplete: ")) << r.out;
  EXPECT_FALSE(has(r.out, "no tip-up at any speed")) << r.out;
  EXPECT_TRUE(has(r.out, "right first: not run")) << r.out;
  const std::string json = zt::readFile("out/summary.json");
  EXPECT_TRUE(has(json, "\"state\": \"incomplete\", \"missing\": [\"")) << json;
  EXPECT_TRUE(has(json, "\"state\": \"interrupted\", \"exit_status\": 143, \"signal\": "
                        "\"SIGTERM\""))
      << json;
  EXPECT_TRUE(has(json, "{\"tip_up\": null, ")) << json;
  const auto rows = lines("out/summary.csv");
  ASSERT_GE(rows.size(), 2u);
  const std::string& cut = rows.back();
  EXPECT_TRUE(has(cut, ",interrupted,")) << cut;
  EXPECT_TRUE(cut.ends_with(",incomplete") || cut.ends_with(",yes")) << cut;
  for (std::size_t i = 1; i + 1 < rows.size(); ++i) EXPECT_TRUE(has(rows[i], ",completed,"));
}

TEST(InterruptedRun, KilledOutrightStillLeavesWholeRows) {
  zt::freshWorkdir();
  zh::plainEnvironment();
  zt::writeFile("long.deck", kLongDeck);
  const zh::Background b = zh::start({"run", "long.deck", "--out", "out"});
  ASSERT_TRUE(zh::waitForFile("out/vehicle.csv", 300 * 1024, 30.0));
  zh::signal(b, SIGKILL);
  EXPECT_EQ(zh::wait(b).status, 128 + SIGKILL);
  expectWholeRows("out/vehicle.csv");
  // The lock of the killed run is stale: the next run takes the folder.
  zt::writeFile("short.deck", kShortDeck);
  const zh::Run again = zh::host({"run", "short.deck", "--out", "out"});
  EXPECT_EQ(again.status, 0) << again.err;
}

TEST(InterruptedBatch, PassesTheSignalOnAndSaysWhatBecameOfEachVariant) {
  zt::freshWorkdir();
  zh::plainEnvironment();
  zt::writeFile("long.deck", kLongDeck);
  const zh::Background b =
      zh::start({"batch", "long.deck", "--vary", "cg_height=0.5,0.6,0.7", "-j", "2", "--out", "b"});
  ASSERT_TRUE(zh::waitForFile("b/cg_height=0.5/vehicle.csv", 200 * 1024, 30.0));
  ASSERT_TRUE(zh::waitForFile("b/cg_height=0.6/vehicle.csv", 200 * 1024, 30.0));
  zh::signal(b, SIGTERM);
  const zh::Run r = zh::wait(b);
  EXPECT_EQ(r.status, 143) << r.out << r.err;
  EXPECT_TRUE(has(r.err, "zelto-host: batch interrupted by SIGTERM")) << r.err;
  // The variants' own lines come labelled.
  EXPECT_TRUE(has(r.err, "cg_height=0.5: zelto-host: run interrupted at t = ")) << r.err;
  const auto rows = lines("b/batch-summary.csv");
  ASSERT_EQ(rows.size(), 4u) << r.out;
  EXPECT_TRUE(rows[1].starts_with("0.5,interrupted,143,2,")) << rows[1];
  EXPECT_TRUE(rows[2].starts_with("0.6,interrupted,143,2,")) << rows[2];
  EXPECT_TRUE(rows[3].starts_with("0.7,not started,,0,")) << rows[3];
  for (const char* v : {"b/cg_height=0.5", "b/cg_height=0.6"}) {
    expectWholeRows(fs::path(v) / "vehicle.csv");
    EXPECT_TRUE(has(zt::readFile(fs::path(v) / "summary.csv"), ",interrupted,")) << v;
    EXPECT_FALSE(fs::exists(fs::path(v) / ".zelto-host.lock")) << v;
  }
  EXPECT_FALSE(fs::exists("b/cg_height=0.7"));
  EXPECT_FALSE(fs::exists("b/.zelto-host.lock"));
}

TEST(InterruptedBatch, KilledOutrightTakesItsVariantsAlong) {
  zt::freshWorkdir();
  zh::plainEnvironment();
  zt::writeFile("long.deck", kLongDeck);
  const zh::Background b =
      zh::start({"batch", "long.deck", "--vary", "cg_height=0.5,0.6", "-j", "2", "--out", "b"});
  ASSERT_TRUE(zh::waitForFile("b/cg_height=0.5/vehicle.csv", 200 * 1024, 30.0));
  ASSERT_TRUE(zh::waitForFile("b/cg_height=0.6/vehicle.csv", 200 * 1024, 30.0));
  zh::signal(b, SIGKILL);
  zh::wait(b);
  // Each variant ends as a signalled run does: its lock released, its summary written.
  for (const char* v : {"b/cg_height=0.5", "b/cg_height=0.6"}) {
    ASSERT_TRUE(zh::waitForFile(fs::path(v) / "summary.csv", 1, 10.0)) << v << " runs on";
    for (int i = 0; i < 500 && fs::exists(fs::path(v) / ".zelto-host.lock"); ++i) usleep(10000);
    EXPECT_FALSE(fs::exists(fs::path(v) / ".zelto-host.lock")) << v;
    expectWholeRows(fs::path(v) / "vehicle.csv");
  }
}

// A lock file that no zelto-host holds (the id of an ended process, nothing at all) is taken
// over: tests/faults/lock_test.cpp.
TEST(FolderLock, AFolderInUseIsRefusedNamingTheRunThatHoldsIt) {
  zt::freshWorkdir();
  zh::plainEnvironment();
  zt::writeFile("long.deck", kLongDeck);
  zt::writeFile("short.deck", kShortDeck);
  const zh::Background holder = zh::start({"run", "long.deck", "--out", "out"});
  ASSERT_TRUE(zh::waitForFile("out/vehicle.csv", 1, 30.0));
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"run", "short.deck", "--out", "out"},
        std::vector<std::string>{"batch", "short.deck", "--vary", "mu=0.8", "--out", "out"}}) {
    const zh::Run r = zh::host(args);
    EXPECT_EQ(r.status, 2) << args[0];
    EXPECT_EQ(r.err, "zelto-host: the " + std::string(args[0] == "run" ? "run" : "batch") +
                         " folder out is in use by another zelto-host (process " +
                         std::to_string(holder.pid) + ")\n")
        << args[0];
  }
  EXPECT_FALSE(fs::exists("out/summary.csv")) << "a refused run writes nothing";
  EXPECT_FALSE(fs::exists("out/mu=0.8"));
  zh::signal(holder, SIGTERM);
  EXPECT_EQ(zh::wait(holder).status, 143);
  const zh::Run r = zh::host({"run", "short.deck", "--out", "out"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(fs::exists("out/.zelto-host.lock"));
}

TEST(Log, AFailedWriteIsAnErrorNamingTheLog) {
  zt::freshWorkdir();
  zh::plainEnvironment();
  zt::writeFile("short.deck", kShortDeck);
  const zh::Run r = zh::host({"run", "short.deck", "--out", "out", "--log", "/dev/full"});
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(has(r.err, "zelto-host: cannot write /dev/full: No space left on device")) << r.err;
}

#endif  // !_WIN32

TEST(Log, TheRunFolderIsMadeBeforeTheLogAndTheLogHoldsTheErrors) {
  zt::freshWorkdir();
  zh::plainEnvironment();
  zt::writeFile("short.deck", kShortDeck);
  const zh::Run r = zh::host(
      {"run", "short.deck", "--out", "new/run", "--log", "new/run/stdout.txt", "--set", "mu=0.9"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(has(zt::readFile("new/run/stdout.txt"), "run completed at t = 3"));
  // A variant whose deck check fails: its errors reach its stdout.txt.
  zt::writeFile("bad.deck", std::string(kShortDeck) + "simulate end=4 step=0\n");
  const zh::Run b = zh::host({"batch", "bad.deck", "--vary", "mu=0.8,0.9", "--out", "b"});
  EXPECT_EQ(b.status, 2);
  const std::string log = zt::readFile("b/mu=0.8/stdout.txt");
  EXPECT_TRUE(has(log, "bad.deck:5: error: ")) << log;
  EXPECT_TRUE(has(b.err, "mu=0.8: ")) << b.err;  // each variant's lines, labelled
}

TEST(Batch, ReportsOnlyWhatItRan) {
  zt::freshWorkdir();
  zh::plainEnvironment();
  zt::writeFile("short.deck", kShortDeck);
  const zh::Run first = zh::host({"batch", "short.deck", "--vary", "mu=0.8,0.9", "--out", "b"});
  ASSERT_EQ(first.status, 0) << first.err;
  // The same folders again, every variant refused by the deck check.
  const zh::Run second = zh::host(
      {"batch", "short.deck", "--vary", "mu=0.8,0.9", "--out", "b", "--set", "sprung_mass=5000"});
  EXPECT_EQ(second.status, 2);
  const auto rows = lines("b/batch-summary.csv");
  ASSERT_EQ(rows.size(), 3u);
  for (std::size_t i = 1; i < rows.size(); ++i) {
    EXPECT_TRUE(has(rows[i], ",failed,2,0,0.0000,0.000,no,")) << rows[i];
  }
  EXPECT_FALSE(fs::exists("b/mu=0.8/summary.csv"));
  EXPECT_FALSE(has(second.out, " done ")) << second.out;
}

TEST(Merge, FoldersMadeAnywhereWithTheirStates) {
  zt::freshWorkdir();
  zh::plainEnvironment();
  zt::writeFile("short.deck", kShortDeck);
  const zh::Run batch = zh::host({"batch", "short.deck", "--vary", "cg_height=0.5,1.2", "--out",
                                  "b", "-j", "2"});
  ASSERT_EQ(batch.status, 0) << batch.err;
  // The batch's folders merged give the batch's summary.
  const zh::Run same =
      zh::host({"merge", "b/cg_height=0.5", "b/cg_height=1.2", "--out", "merged.csv"});
  EXPECT_EQ(same.status, 0) << same.err;
  EXPECT_EQ(zt::readFile("merged.csv"), zt::readFile("b/batch-summary.csv"));

  // Folders made by hand: one done, one whose summary cannot be read, one never made.
  for (const char* v : {"0.5", "0.7"}) {
    const std::string folder = std::string("s/cg_height=") + v;
    ASSERT_EQ(zh::host({"run", "short.deck", "--set", std::string("cg_height=") + v, "--out",
                        folder, "--log", folder + "/stdout.txt"})
                  .status,
              0);
  }
  zt::writeFile("s/cg_height=0.7/summary.csv",
                "simulation,speed_km_h,steer,direction,peak_lateral_acceleration_g,peak_roll_deg,"
                "peak_yaw_rate_deg_s,wheel_lift,lift_wheel,lift_time_s,state,interrupted_at_s\n"
                "1,80.000,fishhook,right,-,2.0,3.0,no,,,completed,\n");
  // One run without --log: no stdout.txt, its summary tells.
  ASSERT_EQ(zh::host({"run", "short.deck", "--set", "cg_height=0.8", "--out", "s/cg_height=0.8"})
                .status,
            0);
  // Summaries read by their columns' names, whatever their order, and each simulation's state
  // from summary.json: a run cut by a signal without a log of its own; one whose two files
  // disagree.
  fs::create_directories("s/cg_height=0.6");
  fs::create_directories("s/cg_height=0.65");
  zt::writeFile("s/cg_height=0.6/summary.csv",
                "state,cut_short,lift_wheel,wheel_lift,peak_roll_deg,simulation,"
                "peak_lateral_acceleration_g,speed_km_h\n"
                "completed,,front-left,yes,3.25,1,0.51,72.000\n"
                "interrupted,\"cut, at t = 2\",,no,4.5,2,0.62,64.000\n");
  zt::writeFile("s/cg_height=0.6/summary.json",
                "{\"simulations\": [{\"simulation\": 1, \"state\": \"completed\"},\n"
                "{\"simulation\": 2, \"state\": \"interrupted\"}], \"tilt_tables\": []}\n");
  zt::writeFile("s/cg_height=0.65/summary.csv", zt::readFile("s/cg_height=0.6/summary.csv"));
  zt::writeFile("s/cg_height=0.65/summary.json",
                "{\"simulations\": [{\"state\": \"completed\"}]}\n");
  const zh::Run r = zh::host({"merge", "s/cg_height=0.5", "s/cg_height=0.6", "s/cg_height=0.65",
                              "s/cg_height=0.7", "s/cg_height=0.8", "s/cg_height=0.9"});
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(has(r.err, "summary.csv:2: error: \"-\" is not a number")) << r.err;
  EXPECT_TRUE(has(r.err, "summary.json: error: it holds 1 simulations where summary.csv beside "
                         "it has 2"))
      << r.err;
  const auto rows = lines("s/batch-summary.csv");
  ASSERT_EQ(rows.size(), 7u) << r.out;
  EXPECT_EQ(rows[0].substr(0, 25), "cg_height,state,exit_stat");
  EXPECT_TRUE(rows[1].starts_with("0.5,done,0,1,")) << rows[1];
  EXPECT_EQ(rows[2], "0.6,interrupted,,2,0.6200,4.500,yes,72.0,front-left,cg_height=0.6");
  EXPECT_TRUE(rows[3].starts_with("0.65,failed,,2,")) << rows[3];
  EXPECT_TRUE(rows[4].starts_with("0.7,failed,0,0,")) << rows[4];
  EXPECT_TRUE(rows[5].starts_with("0.8,done,,1,")) << rows[5];
  EXPECT_TRUE(rows[6].starts_with("0.9,not started,,0,")) << rows[6];
}

// Many variants at once, many workers: each variant's folder is made and checked before it
// starts, so none fails for want of it (the figure for ten such batches is in the report of the
// change that made it so; CI runs one).
TEST(BatchAtScale, ThreeThousandVariantsFifteenAtATimeAllDone) {
#if defined(_WIN32)
  GTEST_SKIP() << "3,000 processes take too long under the emulator; the Linux suite runs it";
#endif
  zt::freshWorkdir();
  zh::plainEnvironment();
  zt::writeFile("tiny.deck",
                "answer AZ 1 2 vehicle\nanswer TACC 3 4 3 vehicle\nsimulate end=0.2 step=0.1\n");
  std::string values;
  char buf[32];
  for (int i = 0; i < 3000; ++i) {
    std::snprintf(buf, sizeof buf, "%s%.4f", i == 0 ? "" : ",", 0.4 + 0.0001 * i);
    values += buf;
  }
  const zh::Run r =
      zh::host({"batch", "tiny.deck", "--vary", "cg_height=" + values, "-j", "15", "--out", "b"});
  EXPECT_EQ(r.status, 0) << r.err.substr(0, 2000);
  const auto rows = lines("b/batch-summary.csv");
  ASSERT_EQ(rows.size(), 3001u);
  const auto notDone = std::count_if(rows.begin() + 1, rows.end(), [](const std::string& row) {
    return !has(row, ",done,0,1,");
  });
  EXPECT_EQ(notDone, 0);
}

}  // namespace
