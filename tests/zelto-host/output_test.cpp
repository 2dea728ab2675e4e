// zelto-host's own files (results.csv, vehicle.csv, plots) when the system refuses them: a
// folder without the right to write, a full file system, a folder where a file goes. Each ends
// the run with status 2 and a message that names the file and the system's reason, and leaves
// what was written so far in place.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "program.h"
#include "support/library.h"

#if !defined(_WIN32)
#include <sys/mount.h>
#include <sys/stat.h>

#include "faults/faults.h"
#endif

namespace {

namespace fs = std::filesystem;

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// 10001 output steps of an accelerometer request: about 300 KB of results.csv.
constexpr const char* kLongDeck =
    "answer TACC 3 4 3 constant 0 1000 0\n"
    "answer RDISP 3 4 constant 0 0 0\n"
    "request 60 1164 3 4 1\n"
    "simulate end=10 step=0.001\n";

void expectWriteFailure(const zh::Run& r, const std::string& file, const std::string& reason) {
  EXPECT_EQ(r.status, 2) << r.out << r.err;
  EXPECT_TRUE(has(r.err, file + ": " + reason)) << r.err;
  EXPECT_FALSE(has(r.out, "run completed")) << r.out;
}

TEST(Output, FolderWhereTheFileGoesIsAnErrorAndStays) {
  zt::freshWorkdir();
  zh::plainEnvironment();
  zt::writeFile("test.deck", kLongDeck);
  fs::create_directories("out/results.csv");
  zh::Run r = zh::host({"run", "test.deck", "--out", "out"});
#if defined(_WIN32)
  expectWriteFailure(r, "results.csv", "");
#else
  expectWriteFailure(r, "results.csv", "Is a directory");
#endif
  EXPECT_TRUE(fs::is_directory("out/results.csv"));
}

#if !defined(_WIN32)

TEST(Output, ReadOnlyFolderAsAnUnprivilegedUser) {
  const fs::path dir = zt::freshWorkdir();
  zh::plainEnvironment();
  zt::writeFile("test.deck", kLongDeck);
  fs::create_directories("out");
  fs::permissions(dir, fs::perms::all);  // the user may reach the deck
  fs::permissions("out", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                             fs::perms::group_exec | fs::perms::others_read |
                             fs::perms::others_exec);
  const bool ran = faults::runUnprivileged([] {
    zh::Run r = zh::host({"run", "test.deck", "--out", "out"});
    expectWriteFailure(r, "results.csv", "Permission denied");
  });
  if (!ran) GTEST_SKIP() << "running as root without a user \"nobody\" to drop to";
  EXPECT_FALSE(fs::exists("out/results.csv"));
}

TEST(Output, FullFileSystemKeepsWhatWasWritten) {
  zt::freshWorkdir();
  zh::plainEnvironment();
  zt::writeFile("test.deck", kLongDeck);
  fs::create_directories("small");
  const std::string small = fs::absolute("small").string();
  if (mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k") != 0) {
    GTEST_SKIP() << "cannot mount a 64 KB file system here (needs root): " << std::strerror(errno);
  }
  zh::Run r = zh::host({"run", "test.deck", "--out", "small"});
  const std::string kept = zt::readFile("small/results.csv");
  umount(small.c_str());
  expectWriteFailure(r, "results.csv", "No space left on device");
  EXPECT_GT(kept.size(), 16u * 1024u);
  EXPECT_EQ(kept.substr(0, 18), "simulation,time_s,");
  // Cut back to the last whole row.
  EXPECT_EQ(kept.back(), '\n');
  const std::string header = kept.substr(0, kept.find('\n'));
  const std::string last = kept.substr(kept.rfind('\n', kept.size() - 2) + 1);
  EXPECT_EQ(std::count(last.begin(), last.end(), ','),
            std::count(header.begin(), header.end(), ','))
      << last;
}

TEST(Output, LogOnAFullDiskEndsOnAWholeLineAndFailsTheRun) {
  zt::freshWorkdir();
  zh::plainEnvironment();
  zt::writeFile("test.deck", kLongDeck);
  fs::create_directories("small");
  const std::string small = fs::absolute("small").string();
  if (mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k") != 0) {
    GTEST_SKIP() << "cannot mount a 64 KB file system here (needs root): " << std::strerror(errno);
  }
  // Every host service call is a line of the log: it fills the disk long before the run ends.
  zh::Run r = zh::host({"run", "test.deck", "--out", "out", "--log", "small/stdout.txt", "--trace"});
  const std::string log = zt::readFile("small/stdout.txt");
  umount(small.c_str());
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_TRUE(has(r.err, "zelto-host: cannot write small/stdout.txt: No space left on device"))
      << r.err;
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), '\n');
  EXPECT_FALSE(has(log, "run completed"));
}

TEST(Output, FileThatFailedIsNotListedAsWritten) {
  zt::freshWorkdir();
  zh::plainEnvironment();
  // The car's rows fill the disk; the summary after them then fails too.
  zt::writeFile("car.deck",
                "answer AZ 1 2 vehicle\nanswer TACC 3 4 3 vehicle\n"
                "steer fishhook amplitude=150 rate=720 dwell=roll-rate direction=right\n"
                "simulate end=3 step=0.001\n");
  fs::create_directories("small");
  const std::string small = fs::absolute("small").string();
  if (mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k") != 0) {
    GTEST_SKIP() << "cannot mount a 64 KB file system here (needs root): " << std::strerror(errno);
  }
  zh::Run r = zh::host({"run", "car.deck", "--out", "small"});
  const std::string vehicle = zt::readFile("small/vehicle.csv");
  umount(small.c_str());
  expectWriteFailure(r, "vehicle.csv", "No space left on device");
  EXPECT_EQ(vehicle.back(), '\n');
  const std::size_t list = r.out.find("files written in ");
  const std::string listed = list == std::string::npos ? "" : r.out.substr(list);
  EXPECT_FALSE(has(listed, "  vehicle.csv ")) << r.out;
  EXPECT_FALSE(has(listed, "  summary.csv ")) << r.out;
}

#endif

}  // namespace
