// Files that cannot be opened or written, for every handler that writes one: an empty name, a
// directory, a folder that does not exist, a file or folder the user may not write, a full disk.
// Each gives one clear report through ERRMES (the file's name and the reason, the handler's id,
// "STOP"), no crash, and nothing that looks done: no file appears, an existing file keeps its
// content, and a conversion whose form cannot be opened sends no ARRAY/779 command.
#include <gtest/gtest.h>
#include <hostsim/hostsim.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <tuple>

#include "faults/faults.h"
#include "support/library.h"

namespace {

namespace fs = std::filesystem;

struct Failure {
  const char* name;  // for test names
  const char* file;
  const char* reason;  // as the report gives it
  bool unprivileged;   // checked as a user without write permission
  // The reason when the handler appends, which needs an existing file (nullptr: the same).
  const char* appendReason = nullptr;
};

const Failure kFailures[] = {
    {"EmptyName", "", "empty file name", false},
    {"Directory", "dir", "Is a directory", false},
    {"MissingFolder", "no/such/folder/x.txt", "No such file or directory", false},
#if !defined(_WIN32)  // no full-disk device, and no child process of another user
    {"FullDisk", "/dev/full", "No space left on device", false},
    {"ReadOnlyFile", "readonly.txt", "Permission denied", true},
    {"ReadOnlyFolder", "readonly/x.txt", "Permission denied", true, "No such file or directory"},
#endif
};

constexpr const char* kReadOnlyContent = "kept as it was\r\n";

using Case = std::tuple<faults::Writer, Failure>;

class UnwritableFile : public ::testing::TestWithParam<Case> {};

void PrintTo(const Failure& failure, std::ostream* os) {
  *os << failure.name;
}

void check(const faults::Writer& writer, const Failure& failure) {
  hostsim::clearRecords();
  writer.run();

  ASSERT_EQ(hostsim::errors().size(), 1u) << "one report, and only one";
  const hostsim::ErrorReport& e = hostsim::errors()[0];
  const char* reason =
      writer.appends && failure.appendReason ? failure.appendReason : failure.reason;
  const std::string tail = std::string(": ") + failure.file + " (" + reason + ")";
  EXPECT_TRUE(e.message == "COULD NOT OPEN FILE" + tail ||
              e.message == "COULD NOT WRITE FILE" + tail)
      << e.message;
  EXPECT_EQ(e.flag, -1);
  EXPECT_EQ(e.id, writer.id);
  EXPECT_EQ(e.endFlag, "STOP");

  EXPECT_FALSE(fs::exists("no/such")) << "no folder is made";
  EXPECT_FALSE(fs::exists("readonly/x.txt"));
  EXPECT_TRUE(fs::is_directory("dir"));
  EXPECT_EQ(zt::readFile("readonly.txt"), kReadOnlyContent);
  if (writer.isForm && e.message.starts_with("COULD NOT OPEN FILE")) {
    EXPECT_TRUE(hostsim::commands().empty()) << "no ARRAY/779 without a form";
  }
}

TEST_P(UnwritableFile, IsReportedOnceAndNothingLooksDone) {
  const auto& [writer, failure] = GetParam();
  zt::freshWorkdir();
  faults::prepare();
  fs::create_directory("dir");
  fs::create_directory("readonly");
  zt::writeFile("readonly.txt", kReadOnlyContent);
  writer.aim(failure.file);
  if (!failure.unprivileged) {
    check(writer, failure);
    return;
  }
#if !defined(_WIN32)
  fs::permissions("readonly", fs::perms::owner_read | fs::perms::owner_exec |
                                  fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
  fs::permissions("readonly.txt",
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  // The work folder itself must be open to the unprivileged user.
  fs::permissions(fs::current_path(), fs::perms::all);
  if (!faults::runUnprivileged([&] { check(writer, failure); })) {
    GTEST_SKIP() << "running as root without a user 'nobody' to drop to: the permission check "
                    "needs a user that may not write the files";
  }
#endif
}

std::string caseName(const ::testing::TestParamInfo<Case>& info) {
  return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(Faults, UnwritableFile,
                         ::testing::Combine(::testing::ValuesIn(faults::writers()),
                                            ::testing::ValuesIn(kFailures)),
                         caseName);

}  // namespace

namespace {

// A device is written as it is: naming the null device throws the lines away without a report.
#if defined(_WIN32)
constexpr const char* kNullDevice = "NUL";
#else
constexpr const char* kNullDevice = "/dev/null";
#endif

class DeviceFile : public ::testing::TestWithParam<faults::Writer> {};

TEST_P(DeviceFile, IsWrittenWithoutReport) {
  const faults::Writer& writer = GetParam();
  zt::freshWorkdir();
  faults::prepare();
  writer.aim(kNullDevice);
  writer.run();
  EXPECT_TRUE(hostsim::errors().empty());
  if (writer.isForm) {
    EXPECT_EQ(hostsim::commands().size(), 1u);
  }
}

INSTANTIATE_TEST_SUITE_P(Faults, DeviceFile, ::testing::ValuesIn(faults::writers()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

#if !defined(_WIN32)  // no child process of another user
namespace {

// The conversion only reads its control file: one the user may read but not write converts as
// any other; one the user may not read is reported with that reason (not as a missing file), and
// keeps its content.
struct ControlCase {
  const char* name;
  fs::perms perms;
  const char* report;  // nullptr: the conversion completes without a report
};

class ControlFilePermissions : public ::testing::TestWithParam<ControlCase> {};

TEST_P(ControlFilePermissions, DecideWhetherTheConversionRuns) {
  const ControlCase& c = GetParam();
  zt::freshWorkdir();
  faults::prepare();
  const std::string content = zt::readFile("control.txt");
  fs::permissions("control.txt", c.perms);
  fs::permissions(fs::current_path(), fs::perms::all);
  const bool ran = faults::runUnprivileged([&] {
    zt::control({1151, 12, 1});
    if (c.report == nullptr) {
      EXPECT_TRUE(hostsim::errors().empty());
      EXPECT_EQ(hostsim::commands().size(), 1u);
      EXPECT_TRUE(fs::exists("form.txt"));
    } else {
      ASSERT_EQ(hostsim::errors().size(), 1u);
      EXPECT_EQ(hostsim::errors()[0].message, c.report);
      EXPECT_EQ(hostsim::errors()[0].id, 1151);
      EXPECT_TRUE(hostsim::commands().empty());
      EXPECT_FALSE(fs::exists("form.txt"));
    }
  });
  if (!ran) GTEST_SKIP() << "running as root without a user 'nobody' to drop to";
  fs::permissions("control.txt", fs::perms::owner_read);
  EXPECT_EQ(zt::readFile("control.txt"), content);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ControlFilePermissions,
    ::testing::Values(
        ControlCase{"ReadOnly",
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read,
                    nullptr},
        ControlCase{"Unreadable", fs::perms::none,
                    "COULD NOT OPEN FILE: control.txt (Permission denied)"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
#endif
