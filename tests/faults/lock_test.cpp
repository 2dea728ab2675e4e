// Two zelto-host runs started together into one folder, whose lock file is left as a run that
// ended, was killed or crashed leaves it, or as something else entirely: exactly one runs and the
// other is refused, naming the folder and, when it can, the process that holds it. A lock file
// nobody holds never keeps a folder from being taken, whatever it holds; the system's lock, not
// the file's content, decides.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>

#include "program.h"
#include "support/library.h"

namespace {

namespace fs = std::filesystem;

// A run that goes on until it is stopped (a signal ends it on the row it has written); a run of
// it that is let into the folder still runs when the other has been refused.
constexpr const char* kEndlessDeck =
    "vehicle speed=80\n"
    "answer AZ 1 2 vehicle\n"
    "answer TACC 3 4 3 vehicle\n"
    "simulate end=100000 step=0.1\n";

long endedProcessId() {
  const pid_t gone = fork();
  if (gone == 0) _exit(0);
  waitpid(gone, nullptr, 0);
  return gone;
}

// What is in the folder when both runs start.
struct LockFile {
  const char* name;  // for test names
  // The lock file's content; nothing: no lock file.
  std::function<std::optional<std::string>()> content;
  int pairs;
};

void PrintTo(const LockFile& lock, std::ostream* os) {
  *os << lock.name;
}

const LockFile kLockFiles[] = {
    // Left by a run killed outright, or one that crashed.
    {"IdOfAnEndedProcess", [] { return std::to_string(endedProcessId()) + "\n"; }, 200},
    // Left by a kill between the file's making and its first byte.
    {"Empty", [] { return std::string(); }, 200},
    {"NoFile", [] { return std::nullopt; }, 20},
    {"NoProcessId", [] { return std::string("not a process id\n"); }, 20},
    // The id of an ended run, given out again by the system to a process that runs (this test).
    {"IdOfAnotherProcess", [] { return std::to_string(getpid()) + "\n"; }, 20},
};

// The number a text starts with, or 0.
long leadingNumber(std::string_view text) {
  long n = 0;
  for (std::size_t i = 0; i < text.size() && text[i] >= '0' && text[i] <= '9' && i < 18; ++i) {
    n = n * 10 + (text[i] - '0');
  }
  return n;
}

// The process a refusal names, or 0.
long namedProcess(const std::string& message) {
  const std::string head = "(process ";
  const std::size_t at = message.find(head);
  return at == std::string::npos
             ? 0
             : leadingNumber(std::string_view(message).substr(at + head.size()));
}

class FolderLock : public ::testing::TestWithParam<LockFile> {};

TEST_P(FolderLock, LetsOneOfTwoRunsInAndRefusesTheOther) {
  const LockFile& lock = GetParam();
  zt::freshWorkdir();
  zh::plainEnvironment();
  zt::writeFile("endless.deck", kEndlessDeck);
  const std::vector<std::string> args = {"run", "endless.deck", "--out", "out"};
  for (int pair = 0; pair < lock.pairs; ++pair) {
    SCOPED_TRACE("pair " + std::to_string(pair + 1) + " of " + std::to_string(lock.pairs));
    fs::remove_all("out");
    fs::create_directory("out");
    const std::optional<std::string> content = lock.content();
    if (content) zt::writeFile("out/.zelto-host.lock", *content);
    const long heldBefore = content ? leadingNumber(*content) : 0;

    const zh::Background runs[2] = {zh::start(args), zh::start(args)};
    // The first to end is the one refused; the other runs until it is stopped.
    std::optional<zh::Run> first;
    int refused = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!first && std::chrono::steady_clock::now() < deadline) {
      for (refused = 0; refused < 2 && !(first = zh::poll(runs[refused])); ++refused) {
      }
      if (!first) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!first) {
      for (const zh::Background& b : runs) zh::signal(b, SIGKILL);
      for (const zh::Background& b : runs) zh::wait(b);
      FAIL() << "both runs went on in the folder for 60 s";
    }
    const zh::Background& other = runs[1 - refused];
    zh::signal(other, SIGTERM);
    const zh::Run ran = zh::wait(other);

    EXPECT_EQ(first->status, 2) << first->out << first->err;
    EXPECT_TRUE(
        first->err.starts_with("zelto-host: the run folder out is in use by another "
                               "zelto-host"))
        << first->err;
    // The holder writes its id just after taking the lock; a refusal in between may name none,
    // or still the id the file held before.
    const long named = namedProcess(first->err);
    EXPECT_TRUE(named == 0 || named == other.pid || (heldBefore > 0 && named == heldBefore))
        << first->err << " (the run let in is process " << other.pid << ")";
    EXPECT_EQ(ran.status, 143) << "the run let in was interrupted: " << ran.err;
    if (HasFailure()) break;
  }
  // The last run let in removed its lock file on the way out.
  EXPECT_FALSE(fs::exists("out/.zelto-host.lock"));
}

INSTANTIATE_TEST_SUITE_P(Faults, FolderLock, ::testing::ValuesIn(kLockFiles),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
