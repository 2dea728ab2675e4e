// zelto-host under hostile decks and a hostile system: every run ends in bounded time and
// memory, or is refused with a message that says why; nothing runs in the wrong place.
//
// Runs that could take long are given a process time limit: a run past it ends by a signal
// (status -1), which fails the test without waiting for the run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "program.h"
#include "support/library.h"

#if !defined(_WIN32)
#include "faults/faults.h"
#endif

namespace {

namespace fs = std::filesystem;

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Processor time a run that should take a fraction of a second may use.
constexpr int kSeconds = 10;

zh::Run runDeck(const std::string& deck, std::vector<std::string> extra = {},
                zh::Limits limits = {kSeconds, 0}) {
  zt::freshWorkdir();
  zh::plainEnvironment();
  zt::writeFile("test.deck", deck);
  std::vector<std::string> args = {"run", "test.deck", "--out", "out"};
  args.insert(args.end(), extra.begin(), extra.end());
  return zh::host(args, limits);
}

// Checking and setting up a run (the columns of results.csv, the statements in effect) take time
// in proportion to the deck: 150,000 requests took about 40 s to set up when it grew with their
// square.
TEST(Bounds, SetUpGrowsInProportionToTheStatements) {
  std::string deck = "answer AZ 7 8 constant 0.25\n";
  for (int id = 1; id <= 150000; ++id) deck += "request " + std::to_string(id) + " 1163 7 8\n";
  deck += "simulate end=1 step=1\n";
  zh::Run r = runDeck(deck);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(has(r.out, "run completed at t = 1")) << r.err;

  // The check of a deck with the built-in vehicle looked at every request at every simulate
  // statement: 25,000 of each took 10 s.
  std::string many = "answer AZ 7 8 vehicle\n";
  for (int id = 1; id <= 40000; ++id) many += "request " + std::to_string(id) + " 1163 7 8\n";
  for (int t = 1; t <= 40000; ++t) many += "simulate end=" + std::to_string(t) + " step=1\n";
  zt::writeFile("many.deck", many);
  zh::Run check = zh::host({"check", "many.deck"}, {kSeconds, 0});
  EXPECT_EQ(check.status, 0) << check.err;
  EXPECT_EQ(check.out, "many.deck: 80001 statements, no errors\n");
}

// Long simulated spans of few output steps: the car is integrated only when the deck answers
// a host function from it (the first took 62 s when it was integrated regardless); run and
// check refuse the span the car cannot cover within the step limit, naming it and the option.
TEST(Bounds, LongSpansRunOrAreRefused) {
  for (const char* deck : {"simulate end=1e6 step=1e5\n", "simulate end=1e12 step=1e6\n"}) {
    zh::Run r = runDeck(deck);
    EXPECT_EQ(r.status, 0) << deck << r.err;
    EXPECT_TRUE(has(r.out, "run completed")) << deck << r.out;
  }
  const std::string car = "answer AZ 1 2 vehicle\nsimulate end=1e12 step=1e6\n";
  const std::string refused =
      "test.deck:2: error: simulate runs the built-in vehicle for 1e+12 s, at least 2.5e+13 "
      "integrator steps of at most 0.04 s, more than the limit of 100000000 for one simulate "
      "statement; simulate a shorter time, or raise the limit with --max-steps N\n";
  zh::Run run = runDeck(car);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, refused);
  zh::Run check = zh::host({"check", "test.deck"}, {kSeconds, 0});
  EXPECT_EQ(check.status, 2);
  EXPECT_EQ(check.err, refused);
}

// --max-steps reaches run, check and every variant of a batch.
TEST(Bounds, StepLimitIsAnOptionOfRunCheckAndBatch) {
  const std::string deck = "simulate end=1 step=0.1\n";
  const std::string refused =
      "test.deck:1: error: simulate asks for 10 output steps, more than the limit of 9 for one "
      "simulate statement; take a larger step, or raise the limit with --max-steps N\n";
  zh::Run run = runDeck(deck, {"--max-steps", "9"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, refused);
  zh::Run check = zh::host({"check", "test.deck", "--max-steps=9"});
  EXPECT_EQ(check.status, 2);
  EXPECT_EQ(check.err, refused);
  EXPECT_EQ(zh::host({"check", "test.deck", "--max-steps", "10"}).status, 0);
  zh::Run batch = zh::host({"batch", "test.deck", "--vary", "speed=50", "--max-steps", "9"});
  EXPECT_EQ(batch.status, 2) << batch.out << batch.err;
  EXPECT_TRUE(has(zt::readFile("out/test-batch/speed=50/stdout.txt") + batch.err +
                      batch.out,
                  "--max-steps"))
      << batch.out << batch.err;
  for (const char* bad : {"0", "x", "1e400", "-5"}) {
    zh::Run r = zh::host({"check", "test.deck", "--max-steps", bad});
    EXPECT_EQ(r.status, 2) << bad;
    EXPECT_TRUE(
        has(r.err, std::string("--max-steps takes a number of steps of 1 or more, not ") + bad))
        << r.err;
  }
}

// Cars at the edge of the model: each ends within the time limit, by running to its end or by
// a deck error that names the key at fault.
struct Degenerate {
  const char* name;
  const char* vehicle;  // the vehicle statement
  const char* steer;
  const char* key;  // named when the deck is refused
};

class DegenerateCar : public ::testing::TestWithParam<Degenerate> {};

TEST_P(DegenerateCar, EndsInBoundedTime) {
  const Degenerate& c = GetParam();
  zh::Run r = runDeck(std::string("answer AZ 1 2 vehicle\nanswer TACC 3 4 3 vehicle\n") +
                      c.vehicle + "\n" + c.steer + "\nsimulate end=6 step=0.01\n");
  ASSERT_NE(r.status, -1) << "still running after " << kSeconds << " s of processor time";
  if (r.status == 0) {
    EXPECT_TRUE(has(r.out, "run completed at t = 6")) << r.out;
  } else {
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_TRUE(has(r.err, "test.deck:3: error: ") && has(r.err, c.key)) << r.err;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cars, DegenerateCar,
    ::testing::Values(
        Degenerate{"RelaxationLength1e9", "vehicle relaxation_length=1e-9",
                   "steer fishhook amplitude=100", "relaxation_length"},
        Degenerate{"FrontAxleAtWalkingPace", "vehicle front_axle=1200.0 speed=0.08 model=linear",
                   "steer fishhook amplitude=100", "front_axle"},
        Degenerate{"SteeringRatio1e9", "vehicle steering_ratio=1e-9", "steer ramp rate=13.5",
                   "steering_ratio"}),
    [](const ::testing::TestParamInfo<Degenerate>& info) { return info.param.name; });

// A deck or an input file that is no regular file, or is larger than 64 MB, is refused before it
// is opened: a FIFO blocked the run for ever, /dev/zero filled the memory.
TEST(Bounds, InputThatIsNoRegularFileOrTooLargeIsRefused) {
  zt::freshWorkdir();
  zh::plainEnvironment();
  struct Case {
    std::string path;
    std::string why;
  };
  std::vector<Case> cases = {{"big.txt", "it is larger than 64 MB (67108865 bytes)"},
                             {"folder", "it is a folder"}};
  zt::writeFile("big.txt", "");
  fs::resize_file("big.txt", 64u * 1024u * 1024u + 1u);  // sparse: no disk space
  fs::create_directories("folder");
#if !defined(_WIN32)
  cases.push_back({"/dev/zero", "it is not a regular file (a device)"});
  ASSERT_EQ(std::system("mkfifo fifo"), 0);
  cases.push_back({"fifo", "it is not a regular file (a FIFO)"});
#endif
  for (const Case& c : cases) {
    zh::Run deck = zh::host({"run", c.path, "--out", "out"}, {kSeconds, 0});
    EXPECT_EQ(deck.status, 2) << c.path;
    EXPECT_EQ(deck.err, "zelto-host: cannot read the deck " + c.path + ": " + c.why + "\n");
    zh::Run check = zh::host({"check", c.path}, {kSeconds, 0});
    EXPECT_EQ(check.status, 2) << c.path;

    zt::writeFile("test.deck", "input " + c.path + "\n");
    zh::Run input = zh::host({"run", "test.deck", "--out", "out"}, {kSeconds, 0});
    EXPECT_EQ(input.status, 2) << c.path;
    const std::string shown =
        fs::path(c.path).is_absolute() ? c.path : (fs::current_path() / c.path).string();
    EXPECT_EQ(input.err, "test.deck:1: error: cannot read the input file " + shown + ": " +
                             c.why + "\n");
  }
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(_WIN32)  // the sanitizers reserve address space

// Memory that cannot be had is a message and status 2, not an abort: a deck of one ARRAY of five
// million values, checked within 100 MB of address space.
TEST(Bounds, OutOfMemoryIsAMessage) {
  std::string deck = "array 1";
  for (int k = 0; k < 5000000; ++k) deck += " 0";
  zh::Run r = runDeck(deck + "\n", {}, {kSeconds, 100000});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "zelto-host: out of memory\n");
}

// A fishhook keeps nothing per output step unless it is plotted: a million steps ran in 53 MB
// more than a short run, and now within 40 MB of address space in all.
TEST(Bounds, FishhookRunsInConstantMemory) {
  const std::string deck =
      "answer AZ 1 2 vehicle\nsteer fishhook amplitude=100\nsimulate end=10 step=1e-5\n";
  zh::Run r = runDeck(deck, {}, {30, 40000});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(has(r.out, "run completed at t = 10")) << r.out;
}

// A run keeps of its simulations only the table's first 1,000 rows: the summaries take each row
// as its simulation ends, and its page reads them a row at a time. 100,000 short simulations
// took 1.7 GB (summary.json built as one text, the page parsing it whole) and run now within
// 80 MB of address space, the deck's own 25 MB among them.
TEST(Bounds, ManySimulationsRunInTheMemoryOfTheirDeck) {
  constexpr int kSimulations = 100000;
  std::string deck = "answer AZ 1 2 vehicle\n";
  char line[64];
  for (int k = 1; k <= kSimulations; ++k) {
    std::snprintf(line, sizeof line, "simulate end=%.2f step=0.01\n", k * 0.01);
    deck += line;
  }
  zh::Run r = runDeck(deck, {}, {30, 80000});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(has(r.out, "  ... and 99000 more simulations: summary.csv and summary.json hold"))
      << r.err;
  const std::string csv = zt::readFile("out/summary.csv");
  EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), kSimulations + 1);
  const std::string json = zt::readFile("out/summary.json");
  EXPECT_TRUE(has(json, "{\"simulation\": 100000, ")) << json.substr(json.size() - 2000);
  EXPECT_TRUE(has(zt::readFile("out/report.html"), "This run is too large to draw here: it has "
                                                   "100000 simulations"));
}

// merge reads a summary of any size a simulation at a time: one of more than 64 MB was refused
// as too large to read, and the run it records called failed.
TEST(Bounds, MergeReadsASummaryOfAnySize) {
  zt::freshWorkdir();
  zh::plainEnvironment();
  fs::create_directories("study/run");
  {
    std::FILE* f = std::fopen("study/run/summary.json", "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("{\n\"state\": \"completed\", \"exit_status\": 0, \"reason\": null,\n"
               "\"simulations\": [\n", f);
    const std::string padding(1000, 'x');
    constexpr int kSimulations = 70000;  // about 70 MB
    for (int k = 1; k <= kSimulations; ++k) {
      std::fprintf(f,
                   "  {\"simulation\": %d, \"state\": \"completed\", \"peak_roll_deg\": %d.5, "
                   "\"rolled_over\": false, \"note\": \"%s\"}%s\n",
                   k, k % 7, padding.c_str(), k < kSimulations ? "," : "");
    }
    std::fputs("],\n\"protocol_verdict\": null,\n\"tilt_tables\": []\n}\n", f);
    ASSERT_EQ(std::fclose(f), 0);
  }
  ASSERT_GT(fs::file_size("study/run/summary.json"), 64u * 1024 * 1024);
  zh::Run r = zh::host({"merge", "study"}, {kSeconds, 100000});
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string csv = zt::readFile("study/batch-summary.csv");
  EXPECT_TRUE(has(csv, "\nrun,done,0,")) << csv;
  EXPECT_TRUE(has(csv, ",70000,0.0000,6.500,")) << csv;
}

#endif

// The plot's time histories are decimated to what a page shows: a fishhook of 100,000 output
// steps gives about 2,000 points, its first and last among them.
TEST(Bounds, FishhookPlotIsDecimated) {
  zh::Run r = runDeck(
      "answer AZ 1 2 vehicle\nsteer fishhook amplitude=100\nsimulate end=1 step=1e-5\n",
      {"--plot"});
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string dat = zt::readFile("out/fishhooks.dat");
  std::vector<std::string> lines;
  for (std::size_t at = 0, next; at < dat.size(); at = next + 1) {
    next = dat.find('\n', at);
    if (next == std::string::npos) next = dat.size();
    lines.push_back(dat.substr(at, next - at));
  }
  ASSERT_GE(lines.size(), 3u);
  EXPECT_LE(lines.size(), 2002u);
  EXPECT_GE(lines.size(), 1000u);
  EXPECT_TRUE(lines[1].starts_with("0.0000 ")) << lines[1];
  EXPECT_TRUE(lines.back().starts_with("1.0000 ")) << lines.back();
}

// An input file the user may only read is copied so that the next run into the same folder can
// replace it, and the library may write it: the copy had the file's mode, and the next run
// failed with "Permission denied".
TEST(Bounds, ReadOnlyInputIsCopiedWritable) {
  zt::freshWorkdir();
  zh::plainEnvironment();
  zt::writeFile("car.svc", "input\n");
  fs::permissions("car.svc", fs::perms::owner_read | fs::perms::group_read |
                                 fs::perms::others_read);
  zt::writeFile("test.deck", "input car.svc\n");
  for (int run = 1; run <= 2; ++run) {
    zh::Run r = zh::host({"run", "test.deck", "--out", "out"});
    EXPECT_EQ(r.status, 0) << run << r.err;
    const fs::perms copied = fs::status("out/car.svc").permissions();
    EXPECT_NE(copied & fs::perms::owner_write, fs::perms::none) << run;
    EXPECT_EQ(zt::readFile("out/car.svc"), "input\n");
  }
}

#if !defined(_WIN32)

// A run directory the user may not enter: the library would write into the caller's folder.
TEST(Bounds, RunDirectoryThatCannotBeEnteredRunsNothing) {
  const fs::path dir = zt::freshWorkdir();
  zh::plainEnvironment();
  zt::writeFile("test.deck", "string 12 t.tdt\ncontrol 1162 12 1\n");
  fs::create_directories("out");
  fs::permissions(dir, fs::perms::all);
  fs::permissions("out", fs::perms::owner_read | fs::perms::owner_write);
  const bool ran = faults::runUnprivileged([] {
    zh::Run r = zh::host({"run", "test.deck", "--out", "out"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "zelto-host: cannot enter the run directory out: Permission denied\n");
    EXPECT_FALSE(has(r.out, "control 1162")) << r.out;
  });
  if (!ran) GTEST_SKIP() << "running as root without a user \"nobody\" to drop to";
  EXPECT_FALSE(fs::exists("t.tdt"));
  fs::permissions("out", fs::perms::owner_all);
  EXPECT_TRUE(fs::is_empty("out"));
}

#endif

}  // namespace
