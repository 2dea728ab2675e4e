// Steady state of the calls the host makes at every output step or solver iteration (the cases
// of bench/cases.h): once a case is steady, a call allocates no memory and makes no system call
// beyond what its work needs.
//
// Allocations are counted by this program's own malloc family, which every allocation in the
// process goes through: the library's (its C++ runtime is linked in statically, but its operator
// new still ends in malloc), the C library's and hostsim's. hostsim runs quiet during the count,
// so that it records nothing and allocates nothing; HostsimQuiet checks that, which makes any
// allocation counted the library's own.
//
// System calls are counted by strace over the driver program zelto_calls, run with N and with
// 10 N calls: the difference is what 9 N calls cost.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <hostsim/hostsim.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cases.h"
#include "host/host.h"
#include "support/library.h"

// ---- Allocation counting --------------------------------------------------------------------

namespace {
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};

void count() {
  if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1);
}
}  // namespace

// glibc's allocator under its own names; the definitions below put a count in front of it.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t n, std::size_t size);
void* __libc_realloc(void* p, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* p);

void* malloc(std::size_t size) noexcept {
  count();
  return __libc_malloc(size);
}
void* calloc(std::size_t n, std::size_t size) noexcept {
  count();
  return __libc_calloc(n, size);
}
void* realloc(void* p, std::size_t size) noexcept {
  count();
  return __libc_realloc(p, size);
}
void* memalign(std::size_t alignment, std::size_t size) noexcept {
  count();
  return __libc_memalign(alignment, size);
}
void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept {
  count();
  return __libc_memalign(alignment, size);
}
int posix_memalign(void** p, std::size_t alignment, std::size_t size) noexcept {
  count();
  *p = __libc_memalign(alignment, size);
  return *p == nullptr ? ENOMEM : 0;
}
void free(void* p) noexcept {
  __libc_free(p);
}
}

namespace {

// Allocations made while fn runs `calls` times.
template <typename F>
long allocationsDuring(int calls, F&& fn) {
  allocations = 0;
  counting = true;
  for (int i = 0; i < calls; ++i) fn();
  counting = false;
  return allocations;
}

std::vector<std::string> caseNames(bool systemCallsPromised) {
  std::vector<std::string> names;
  for (const cases::Case& c : cases::all()) {
    if (!systemCallsPromised || c.systemCallsPerCall >= 0) names.emplace_back(c.name);
  }
  return names;
}

// The method: every allocation of the process is counted, including those of other shared
// objects, and hostsim's quiet services allocate nothing.
TEST(HostsimQuiet, AllocationsAreCountedAndQuietServicesMakeNone) {
  // The library's references to malloc bind to the first definition in the process: this one.
  EXPECT_EQ(reinterpret_cast<void*>(dlsym(RTLD_DEFAULT, "malloc")),
            reinterpret_cast<void*>(&malloc));

  hostsim::setString(5, "a file name");
  hostsim::setArray(777, {41.5});
  hostsim::setFunction("TACC", {1, 2, 1}, {1.0, 2.0, 3.0});
  const int ids[3] = {1, 2, 1};
  const int two = 2, three = 3, id = 5, array = 777;
  char text[80];
  double values[1024];
  int count = 0, error = 0;
  auto services = [&] {
    SYSARY("TACC", 4, ids, &three, values, &count, &error);
    SYSFNC("AZ", 2, ids, &two, values, &error);
    GTSTRG(&id, text, sizeof text, &count, &error);
    GTARAY(&array, values, &count, &error);
    TIMGET(values);
    GTGRAV(values);
    KLV_GETENV("KLV_C2C", 7, text, 10);
  };
  EXPECT_GT(allocationsDuring(1, services), 0) << "hostsim records calls when not quiet";
  hostsim::setQuiet(true);
  EXPECT_EQ(allocationsDuring(100, services), 0);
  hostsim::setQuiet(false);
}

// The conversion case converts the whole report: its measurements are of the full work.
TEST(ConversionCase, WritesTheWholeFormAndSendsTheWeight) {
  zt::freshWorkdir();
  const cases::Case& c = *cases::find("CON1151");
  ASSERT_TRUE(cases::prepare(c, c.call)) << hostsim::errors().front().message;
  EXPECT_EQ(zt::readLines("vehicle.vhi").size(), 272u);
  ASSERT_TRUE(hostsim::array(779));
  EXPECT_NEAR(hostsim::array(779)->at(0), 1500.0, 0.01);
}

class Allocations : public testing::TestWithParam<std::string> {};

TEST_P(Allocations, NoneOnceSteady) {
  zt::freshWorkdir();
  const cases::Case& c = *cases::find(GetParam());
  ASSERT_TRUE(cases::prepare(c, c.call)) << hostsim::errors().front().message;
  hostsim::setQuiet(true);
  const long made = allocationsDuring(100, c.call);
  hostsim::setQuiet(false);
  EXPECT_TRUE(hostsim::errors().empty());
  EXPECT_EQ(made, 0) << "allocations in 100 calls of " << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, Allocations, testing::ValuesIn(caseNames(false)),
                         [](const auto& info) { return info.param; });

// ---- System calls -----------------------------------------------------------------------------

std::string findProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "/usr/bin:/bin");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    const std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

// Runs argv with its standard error in errPath; returns the exit status (-1 when it did not
// exit normally).
int run(const std::vector<std::string>& args, const std::string& errPath) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// The calls column of `strace -c` per system call name.
std::map<std::string, long> readSummary(const std::string& path) {
  std::map<std::string, long> calls;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::vector<std::string> f;
    for (std::string w; fields >> w;) f.push_back(w);
    // "% time  seconds  usecs/call  calls  [errors]  syscall"
    if (f.size() < 5 || f.size() > 6 || f.back() == "total" || f.back() == "syscall") continue;
    if (f[0].find_first_not_of("0123456789.") != std::string::npos) continue;
    calls[f.back()] = std::stol(f[3]);
  }
  return calls;
}

class SystemCalls : public testing::TestWithParam<std::string> {};

TEST_P(SystemCalls, OnlyWhatTheWorkNeeds) {
  const std::string strace = findProgram("strace");
  if (strace.empty()) GTEST_SKIP() << "strace is not installed: system calls not counted";
  const std::filesystem::path dir = zt::freshWorkdir();
  const cases::Case& c = *cases::find(GetParam());
  const std::string name(c.name);

  constexpr long kCalls = 1000;
  std::map<std::string, long> summary[2];
  for (int i = 0; i < 2; ++i) {
    const std::string out = (dir / ("strace" + std::to_string(i))).string();
    const std::string err = out + ".err";
    const long calls = i == 0 ? kCalls : 10 * kCalls;
    const int status =
        run({strace, "-f", "-c", "-o", out, ZELTO_CALLS_PATH, name, std::to_string(calls)}, err);
    if (status != 0) {
      // strace cannot trace in some sandboxes (no ptrace); the driver alone must still work.
      ASSERT_EQ(run({ZELTO_CALLS_PATH, name, std::to_string(calls)}, err), 0)
          << "zelto_calls failed: " << zt::readFile(err);
      GTEST_SKIP() << "strace cannot trace here: " << zt::readFile(err);
    }
    summary[i] = readSummary(out);
    ASSERT_FALSE(summary[i].empty()) << "no strace summary in " << out;
  }

  // 9 N more calls make 9 N times the system calls the work needs (its writes), and no other.
  const long extra = 9 * kCalls;
  std::map<std::string, long> expected = summary[0];
  if (c.systemCallsPerCall > 0) expected["write"] += extra * c.systemCallsPerCall;
  std::string differences;
  for (const auto* names : {&expected, &summary[1]}) {
    for (const auto& [call, _] : *names) {
      const long want = expected[call], got = summary[1][call];
      if (want != got && differences.find(" " + call + ":") == std::string::npos) {
        differences +=
            " " + call + ": " + std::to_string(got) + " instead of " + std::to_string(want) + ";";
      }
    }
  }
  EXPECT_EQ(differences, "") << "system calls in " << 10 * kCalls << " calls of " << name
                             << " (with " << summary[0]["write"] << " writes in " << kCalls
                             << " calls)";
}

INSTANTIATE_TEST_SUITE_P(Cases, SystemCalls, testing::ValuesIn(caseNames(true)),
                         [](const auto& info) { return info.param; });

}  // namespace
