#include "faults/faults.h"

#include <gtest/gtest.h>
#include <hostsim/hostsim.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#if !defined(_WIN32)
#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#endif

#include "support/library.h"

namespace faults {

namespace {

constexpr int kFileString = 10;
constexpr int kControlString = 12;

void named(const std::string& fileName) {
  hostsim::setString(kFileString, fileName);
}

// The fixture control file with the form named `formName`.
void writeControl(const std::string& formName) {
  // The fixture must contain this exact key, three blanks included; otherwise find gives npos and
  // replace throws std::out_of_range.
  std::string text = vehicleData("control.txt");
  const std::string key = "vhifile   form.txt";
  text.replace(text.find(key), key.size(), "vhifile   " + formName);
  zt::writeFile("control.txt", text);
}

void table102() {
  zt::control({102, kFileString, 1.5});
}
void table1162() {
  zt::control({1162, kFileString, 1.5});
}
void table1159New() {
  zt::control({1159, kFileString, 1, 100, 0.5, 10, 2, 1});
}
// Differs from table1159New only in the last element, 2 for appending instead of 1 for creating.
void table1159Append() {
  zt::control({1159, kFileString, 1, 100, 0.5, 10, 2, 2});
}
void summary1153() {
  zt::control({1153, kFileString, 1, 1});
}
void velocityLog1154() {
  zt::request({1154, 80, 1, kFileString, 5, 60, 1, 100, 1.5, 0, 2});
}
void form1151() {
  zt::control({1151, kControlString, 1});
}
void form122() {
  zt::controlNamed("CON122", {122, kControlString, 1});
}

}  // namespace

std::string vehicleData(const std::string& name) {
  return zt::readFile(std::filesystem::path(VEHCHAR_DATA) / name);
}

void prepare() {
  zt::writeFile("report.txt", vehicleData("report_kg.txt"));
  writeControl("form.txt");
  hostsim::setString(kControlString, "control.txt");
}

const std::vector<Writer>& writers() {
  // Test data table lines, the swept-steer summary and the velocity log go to the file STRING 10
  // names; the conversions read the control file STRING 12 names, which names the form.
  static const std::vector<Writer> all = {
      {"Table102", 102, named, table102, false, false},
      {"Table1162", 1162, named, table1162, false, false},
      {"Table1159New", 1159, named, table1159New, false, false},
      {"Table1159Append", 1159, named, table1159Append, false, true},
      {"SweptSteerSummary1153", 1153, named, summary1153, false, false},
      {"VelocityLog1154", 1154, named, velocityLog1154, false, false},
      {"Form1151", 1151, writeControl, form1151, true, false},
      {"Form122", 122, writeControl, form122, true, false},
  };
  return all;
}

void PrintTo(const Writer& writer, std::ostream* os) {
  *os << writer.name;
}

#if !defined(_WIN32)
bool runUnprivileged(const std::function<void()>& check) {
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) {
    ADD_FAILURE() << "fork failed";
    return true;
  }
  if (child == 0) {
    if (geteuid() == 0) {
      const passwd* nobody = getpwnam("nobody");
      if (nobody == nullptr || nobody->pw_uid == 0 || setgroups(0, nullptr) != 0 ||
          setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0) {
        std::_Exit(77);
      }
    }
    check();
    std::fflush(nullptr);
    std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 77) return false;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "the unprivileged check failed (status " << status << ")";
  return true;
}

void runWithAlarm(const std::function<void()>& check, unsigned seconds) {
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) {
    ADD_FAILURE() << "fork failed";
    return;
  }
  if (child == 0) {
    alarm(seconds);  // its default action ends the child
    check();
    std::fflush(nullptr);
    std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM) {
    ADD_FAILURE() << "the check did not end within " << seconds << " s";
    return;
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "the check failed (status " << status << ")";
}
#endif

}  // namespace faults
