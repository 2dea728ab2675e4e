// zelto-host under hostile decks and a hostile system: every run ends in bounded time and
// memory, or is refused with a message that says why; nothing runs in the wrong place.
//
// Runs that could take long are given a process time limit: a run past it ends by a signal
// (status -1), which fails the test without waiting for the run.
#include <gtest/gtest.h>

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

// Setting up the run (the columns of results.csv, the statements in effect) takes time in
// proportion to the deck: 150,000 requests took about 40 s when it grew with their square.
TEST(Bounds, SetUpGrowsInProportionToTheStatements) {
  std::string deck = "answer AZ 7 8 constant 0.25\n";
  for (int id = 1; id <= 150000; ++id) deck += "request " + std::to_string(id) + " 1163 7 8\n";
  deck += "simulate end=1 step=1\n";
  zh::Run r = runDeck(deck);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(has(r.out, "run completed at t = 1")) << r.err;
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
