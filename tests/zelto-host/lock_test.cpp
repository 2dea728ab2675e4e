// The folder lock on its own, in one process: the system's lock is held per open file, so two
// locks of one process exclude each other as two processes' do, on POSIX and on Windows alike.
// Two processes racing for one folder: tests/faults/lock_test.cpp.
#include "sys/lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "sys/platform.h"
#if !defined(_WIN32)
#include "faults/faults.h"
#endif
#include "support/library.h"

namespace {

namespace fs = std::filesystem;

TEST(Lock, IsHeldUntilReleasedAndItsFileGoesWithIt) {
  zt::freshWorkdir();
  fs::create_directory("out");
  lock::Folder first;
  ASSERT_EQ(first.take("out", "run folder"), std::nullopt);
  EXPECT_EQ(zt::readFile("out/.zelto-host.lock"), std::to_string(platform::processId()) + "\n");

  lock::Folder second;
  EXPECT_EQ(second.take("out", "run folder"),
            "the run folder out is in use by another zelto-host (process " +
                std::to_string(platform::processId()) + ")");
  // Moved, the lock is still held.
  lock::Folder moved = std::move(first);
  EXPECT_NE(second.take("out", "run folder"), std::nullopt);
  moved.release();
  EXPECT_FALSE(fs::exists("out/.zelto-host.lock"));
  EXPECT_EQ(second.take("out", "run folder"), std::nullopt);
}

TEST(Lock, AFileNobodyHoldsIsTakenWhateverItHolds) {
  zt::freshWorkdir();
  fs::create_directory("out");
  for (const std::string content : {"", "1\n", "not a process id", "123456789012345678901234\n"}) {
    zt::writeFile("out/.zelto-host.lock", content);
    lock::Folder held;
    EXPECT_EQ(held.take("out", "run folder"), std::nullopt) << content;
  }
}

#if !defined(_WIN32)  // no child process of another user
// A lock file another user left, in a folder this user may write: locked as it is, without the
// right to write this process's id into it.
TEST(Lock, AFileOfAnotherUserIsLockedAsItIs) {
  zt::freshWorkdir();
  fs::create_directory("out");
  zt::writeFile("out/.zelto-host.lock", "1\n");
  fs::permissions("out/.zelto-host.lock",
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  fs::permissions("out", fs::perms::all);
  fs::permissions(fs::current_path(), fs::perms::all);
  const bool ran = faults::runUnprivileged([] {
    lock::Folder held;
    ASSERT_EQ(held.take("out", "run folder"), std::nullopt);
    lock::Folder second;
    EXPECT_NE(second.take("out", "run folder"), std::nullopt);
  });
  if (!ran) GTEST_SKIP() << "running as root without a user 'nobody' to drop to";
}
#endif

// Threads taking and letting go of one folder as fast as they can: each let-go removes the
// file another thread may just have opened, and never are two holders at once.
TEST(Lock, TakenAndReleasedAtOnceByManyNeverHasTwoHolders) {
  zt::freshWorkdir();
  fs::create_directory("out");
  std::atomic<int> holders{0};
  std::atomic<int> most{0};
  std::atomic<int> taken{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 1500; ++i) {
        lock::Folder held;
        if (held.take("out", "run folder")) continue;
        const int now = ++holders;
        int seen = most.load();
        while (now > seen && !most.compare_exchange_weak(seen, now)) {
        }
        ++taken;
        std::this_thread::yield();
        --holders;
        held.release();
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(most.load(), 1);
  EXPECT_GT(taken.load(), 0);
  EXPECT_FALSE(fs::exists("out/.zelto-host.lock"));
}

}  // namespace
