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

std::vector<std::string> lines(const fs::path& path) {
  return zt::split(zt::readFile(path), '\n');
}

// Every line of a CSV file zelto-host wrote has as many cells as its header, and the file ends
// on a line end; returns the last row's first two cells ("simulation,time"). With
// `lastMayBeCut`, the last row may end part way (what SIGKILL may leave), and is not looked at.
std::string expectWholeRows(const fs::path& file, bool lastMayBeCut = false) {
  const std::string text = zt::readFile(file);
  EXPECT_FALSE(text.empty()) << file;
  if (text.empty()) return "";
  if (!lastMayBeCut) {
    EXPECT_EQ(text.back(), '\n') << file << " ends part way through a row";
  }
  std::vector<std::string> rows = zt::split(text, '\n');
  if (text.back() != '\n' && rows.size() > 1) rows.pop_back();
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
  // The cut run ends without its page; made later, it says the same.
  EXPECT_FALSE(fs::exists("out/report.html"));
  ASSERT_EQ(zh::host({"report", "out"}).status, 0);
  EXPECT_TRUE(has(zt::readFile("out/report.html"), "Incomplete protocol"));
}

// SIGKILL gives the program no say, and the system may stop a write part way when it comes: what
// is promised is what the system gives. Every row is whole but the last, which may be cut; the
// summaries, written whole at the end, are not there. The next run takes the folder (the system
// let go of the lock), names the earlier file when its last row was cut, and writes its own
// whole.
TEST(InterruptedRun, KilledOutrightLeavesAtMostItsLastRowCut) {
  zt::freshWorkdir();
  zh::plainEnvironment();
  zt::writeFile("long.deck", kLongDeck);
  const zh::Background b = zh::start({"run", "long.deck", "--out", "out"});
  ASSERT_TRUE(zh::waitForFile("out/vehicle.csv", 300 * 1024, 30.0));
  zh::signal(b, SIGKILL);
  EXPECT_EQ(zh::wait(b).status, 128 + SIGKILL);
  const std::string text = zt::readFile("out/vehicle.csv");
  const bool cut = !text.empty() && text.back() != '\n';
  expectWholeRows("out/vehicle.csv", true);
  EXPECT_FALSE(fs::exists("out/summary.csv"));
  EXPECT_FALSE(fs::exists("out/summary.json"));

  zt::writeFile("short.deck", kShortDeck);
  const zh::Run again = zh::host({"run", "short.deck", "--out", "out"});
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(has(again.err, "vehicle.csv ended part way through a row"), cut) << again.err;
  expectWholeRows("out/vehicle.csv");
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
  const zh::Table t = zh::readTable("b/batch-summary.csv");
  ASSERT_EQ(t.rows.size(), 3u) << r.out;
  for (std::size_t i : {0u, 1u}) {
    EXPECT_EQ(t.at(i, "state"), "interrupted");
    EXPECT_EQ(t.at(i, "exit_status"), "143");
    EXPECT_EQ(t.at(i, "simulations"), "2");
    EXPECT_TRUE(has(t.at(i, "reason"), " by SIGTERM")) << t.at(i, "reason");
  }
  EXPECT_EQ(t.at(0, "cg_height"), "0.5");
  EXPECT_EQ(t.at(1, "cg_height"), "0.6");
  EXPECT_EQ(t.at(2, "cg_height"), "0.7");
  EXPECT_EQ(t.at(2, "state"), "not started");
  EXPECT_EQ(t.at(2, "exit_status"), "");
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
  // The batch's summary was written before its variants started: every row is in it.
  const zh::Table t = zh::readTable("b/batch-summary.csv");
  ASSERT_EQ(t.rows.size(), 2u);
  for (std::size_t i = 0; i < t.rows.size(); ++i) {
    const std::string state = t.at(i, "state");
    EXPECT_TRUE(state == "running" || state == "waiting") << "never \"not started\": " << state;
  }
  EXPECT_FALSE(fs::exists("b/batch-summary.csv.part"));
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
  const zh::Table t = zh::readTable("b/batch-summary.csv");
  ASSERT_EQ(t.rows.size(), 2u);
  for (std::size_t i = 0; i < t.rows.size(); ++i) {
    EXPECT_EQ(t.at(i, "state"), "failed");
    EXPECT_EQ(t.at(i, "exit_status"), "2");
    EXPECT_EQ(t.at(i, "simulations"), "0");
    EXPECT_TRUE(has(t.at(i, "reason"), "sprung_mass")) << "the deck check's error: " << t.at(i, "reason");
  }
  EXPECT_FALSE(fs::exists("b/mu=0.8/summary.csv"));
  EXPECT_FALSE(has(second.out, " done ")) << second.out;
}

// Folders made anywhere: the values of the study's keys from each run's record (a folder may be
// named anything), its state from the record, the closing line of its log where it has none,
// rows sorted by the values as numbers, names quoted where they hold a comma, a quote or a line
// end, and a folder of run folders merged whole.
TEST(Merge, FoldersMadeAnywhereWithTheirStates) {
  zt::freshWorkdir();
  zh::plainEnvironment();
  zt::writeFile("short.deck", kShortDeck);
  const zh::Run batch = zh::host({"batch", "short.deck", "--vary",
                                  "front_roll_stiffness=50000,110000", "--out", "b", "-j", "2"});
  ASSERT_EQ(batch.status, 0) << batch.err;
  const std::string batchSummary = zt::readFile("b/batch-summary.csv");
  const zh::Table bt = zh::readTable("b/batch-summary.csv");
  ASSERT_EQ(bt.rows.size(), 2u);
  EXPECT_EQ(bt.at(0, "front_roll_stiffness"), "50000") << "by value, not as text";
  // The batch's folders merged, or the batch folder itself, give the batch's summary.
  const zh::Run same = zh::host({"merge", "b/front_roll_stiffness=110000",
                                 "b/front_roll_stiffness=50000", "--out", "b/merged.csv"});
  EXPECT_EQ(same.status, 0) << same.err;
  EXPECT_EQ(zt::readFile("b/merged.csv"), batchSummary);
  fs::remove("b/merged.csv");
  EXPECT_EQ(zh::host({"merge", "b"}).status, 0);
  EXPECT_EQ(zt::readFile("b/batch-summary.csv"), batchSummary);

  // Made by hand: names that say nothing of the car, one with a comma and a quote, one with a
  // line end; one without --log; one whose summary.json is not one; one a deck error stopped
  // before anything ran; one never made.
#if defined(_WIN32)
  // Windows takes no line end and no double quote in a name.
  const std::string twoLines = "two lines", quoted = "x, 'y'";
#else
  const std::string twoLines = "two\nlines", quoted = "x, \"y\"";
#endif
  const std::vector<std::pair<std::string, std::string>> runs = {
      {"s/tallcar", "0.9"}, {"s/quoted", "0.7"}, {"s/" + twoLines, "0.8"}};
  for (const auto& [folder, cg] : runs) {
    ASSERT_EQ(zh::host({"run", "short.deck", "--set", "cg_height=" + cg, "--out", folder, "--log",
                        folder + "/stdout.txt"})
                  .status,
              0);
  }
  fs::rename("s/quoted", "s/" + quoted);  // a name no command line needs to carry
  ASSERT_EQ(zh::host({"run", "short.deck", "--set", "cg_height=0.6", "--out", "s/nolog"}).status, 0);
  ASSERT_EQ(zh::host({"run", "short.deck", "--set", "cg_height=0.5", "--out", "s/broken"}).status,
            0);
  zt::writeFile("s/broken/summary.json", "{\"simulations\": [\n");
  fs::create_directories("s/cg_height=0.4");
  zt::writeFile("s/cg_height=0.4/stdout.txt", "short.deck:5: error: simulate needs a step\n");
  // The folder of them all, and one that was never made.
  const zh::Run r =
      zh::host({"merge", "s", "s/cg_height=0.3", "--out", "s/batch-summary.csv"});
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(has(r.err, "summary.json: error: not a summary")) << r.err;
  EXPECT_TRUE(has(r.err, "broken")) << r.err;
  const zh::Table t = zh::readTable("s/batch-summary.csv");
  ASSERT_EQ(t.rows.size(), 7u) << r.out;
  EXPECT_EQ(t.header.front(), "cg_height");
  const std::vector<std::vector<std::string>> expected = {
      // cg_height, state, exit_status, run_folder
      {"0.3", "not started", "", "cg_height=0.3"},
      {"0.4", "failed", "", "cg_height=0.4"},
      {"0.6", "done", "0", "nolog"},
      {"0.7", "done", "0", quoted},
      {"0.8", "done", "0", twoLines},
      {"0.9", "done", "0", "tallcar"},
      {"", "failed", "", "broken"}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(t.at(i, "cg_height"), expected[i][0]) << i;
    EXPECT_EQ(t.at(i, "state"), expected[i][1]) << i;
    EXPECT_EQ(t.at(i, "exit_status"), expected[i][2]) << i;
    EXPECT_EQ(t.at(i, "run_folder"), expected[i][3]) << i;
  }
  EXPECT_TRUE(has(t.at(1, "reason"), "short.deck:5: error: simulate needs a step")) << t.at(1, "reason");
  EXPECT_EQ(t.at(2, "verdict"), "complete");
  EXPECT_EQ(t.at(2, "right_first_80_km_h"), "no");
}

// The tall car's protocol over a grid of two keys, run by one batch, equals the same variants
// run as two batches of one key (merged from a folder holding both) and as single runs into
// folders named anything: every column but where each run's folder is. One variant (the
// tallest on the stiffer front) is stopped by the library's swept-steer check: its row is the
// same everywhere too.
TEST(Merge, AGridEqualsItsBatchesAndItsSingleRuns) {
  zt::freshWorkdir();
  zh::plainEnvironment();
  const std::string deck =
      (zh::examples() / "fishhook-protocol-tall" / "fishhook-protocol-tall.deck").string();
  const zh::Run grid = zh::host({"batch", deck, "--vary", "cg_height=0.6:0.9:0.1", "--vary",
                                 "front_roll_stiffness=40000,80000", "-j", "4", "--out", "grid"});
  ASSERT_TRUE(grid.status == 0 || grid.status == 1) << grid.out << grid.err;
  for (const char* stiffness : {"40000", "80000"}) {
    zh::host({"batch", deck, "--vary", "cg_height=0.6,0.7,0.8,0.9", "--set",
              std::string("front_roll_stiffness=") + stiffness, "-j", "4", "--out",
              std::string("two/b") + stiffness});
  }
  int n = 0;
  std::vector<std::string> singles = {"merge"};
  for (const char* cg : {"0.9", "0.6", "0.8", "0.7"}) {
    for (const char* stiffness : {"80000", "40000"}) {
      singles.push_back("single/car" + std::to_string(++n));
      zh::host({"run", deck, "--set", std::string("cg_height=") + cg, "--set",
                std::string("front_roll_stiffness=") + stiffness, "--out", singles.back()});
    }
  }
  const zh::Run two = zh::host({"merge", "two"});
  const zh::Run single = zh::host(singles);
  EXPECT_EQ(two.status, grid.status == 0 ? 0 : 2);
  EXPECT_EQ(single.status, two.status);
  const zh::Table g = zh::readTable("grid/batch-summary.csv");
  ASSERT_EQ(g.rows.size(), 8u);
  EXPECT_EQ(g.at(0, "run_folder"), "cg_height=0.6,front_roll_stiffness=40000");
  EXPECT_EQ(g.at(7, "cg_height"), "0.9");
  EXPECT_EQ(g.at(7, "front_roll_stiffness"), "80000");
  for (std::size_t i = 0; i < g.rows.size(); ++i) {
    // Each variant's verdict, whole or not, with its lowest tip-up speed, rollovers and spins.
    EXPECT_TRUE(g.at(i, "verdict") == "complete" || g.at(i, "state") != "done") << i;
    for (const char* column : {"lowest_tip_up_speed_km_h", "rollovers", "spin_outs"}) {
      EXPECT_NE(g.at(i, column).substr(0, 4), "<no ") << column;
    }
  }
  for (const char* file : {"two/batch-summary.csv", "single/batch-summary.csv"}) {
    const zh::Table other = zh::readTable(file);
    ASSERT_EQ(other.header, g.header) << file;
    ASSERT_EQ(other.rows.size(), g.rows.size()) << file;
    for (std::size_t i = 0; i < g.rows.size(); ++i) {
      for (const std::string& column : g.header) {
        if (column == "run_folder") continue;
        EXPECT_EQ(other.at(i, column), g.at(i, column)) << file << " row " << i << " " << column;
      }
    }
  }
}

// Every run writes its page beside its files, a study its page beside its summary; a variant's
// page, and a comparison, are made on demand. A page that cannot be written fails the run, and
// its record says so.
TEST(Pages, ARunsAndAStudysPagesAndThoseMadeOnDemand) {
  zt::freshWorkdir();
  zh::plainEnvironment();
  zt::writeFile("short.deck", kShortDeck);
  ASSERT_EQ(zh::host({"run", "short.deck", "--out", "run"}).status, 0);
  EXPECT_TRUE(has(zt::readFile("run/report.html"), "<!DOCTYPE html>"));
  ASSERT_EQ(zh::host({"run", "short.deck", "--out", "bare", "--no-report"}).status, 0);
  EXPECT_FALSE(fs::exists("bare/report.html"));

  fs::create_directories("blocked/report.html");
  const zh::Run blocked = zh::host({"run", "short.deck", "--out", "blocked"});
  EXPECT_EQ(blocked.status, 2);
  EXPECT_TRUE(has(blocked.err, "report.html")) << blocked.err;
  const std::string record = zt::readFile("blocked/summary.json");
  EXPECT_TRUE(has(record, "\"state\": \"failed\", \"exit_status\": 2")) << record;
  EXPECT_TRUE(has(record, "report.html")) << record;

  const zh::Run b = zh::host({"batch", "short.deck", "--vary", "mu=0.8,0.9", "--out", "b"});
  ASSERT_EQ(b.status, 0) << b.err;
  EXPECT_TRUE(has(zt::readFile("b/report.html"), "mu=0.8"));
  EXPECT_FALSE(fs::exists("b/mu=0.8/report.html")) << "a variant's page is made on demand";
  const zh::Run report = zh::host({"report", "b/mu=0.8", "b"});
  EXPECT_EQ(report.status, 0) << report.err;
  EXPECT_TRUE(fs::exists("b/mu=0.8/report.html"));
  const zh::Run compare = zh::host({"compare", "b/mu=0.8", "b/mu=0.9", "--out", "both.html"});
  EXPECT_EQ(compare.status, 0) << compare.err;
  EXPECT_TRUE(has(zt::readFile("both.html"), "Comparison of 2 runs"));
  EXPECT_EQ(zh::host({"compare", "b/mu=0.8"}).status, 2);
  EXPECT_EQ(zh::host({"report", "nowhere"}).status, 2);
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
  const zh::Table t = zh::readTable("b/batch-summary.csv");
  ASSERT_EQ(t.rows.size(), 3000u);
  std::size_t notDone = 0;
  for (std::size_t i = 0; i < t.rows.size(); ++i) {
    notDone += t.at(i, "state") != "done" || t.at(i, "exit_status") != "0" ||
               t.at(i, "simulations") != "1";
  }
  EXPECT_EQ(notDone, 0u);
}

}  // namespace
