// Files the library reads that are no text files: the conversion's control file (named by a
// STRING), its characteristics report (named by the control file) and the fishhook set-up's angle
// file (named by a STRING), each in turn a folder, a FIFO, a device that never ends, a file of the
// proc file system that never ends and gives its size as 0, and a regular file longer than 64 MB.
// Whatever it is, the handler ends at once:
// - what is no regular file is refused before it is opened, as a file that cannot be opened, and
//   the handler gives its own report for that;
// - a regular file is read for its first 64 MB, as if it ended there.
// On POSIX each case runs in a child process under an alarm, so that a read that never ends fails
// its test instead of hanging the suite.
#include <gtest/gtest.h>
#include <hostsim/hostsim.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <tuple>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include "faults/faults.h"
#include "support/library.h"

namespace {

namespace fs = std::filesystem;

constexpr int kControlString = 12;
constexpr int kAngleString = 4;

// ---- The readers ------------------------------------------------------------------------------

// A file the library reads, and what its handler does with one it cannot open and with one that
// holds nothing it can use.
struct Reader {
  const char* name;  // for test names
  // Makes the handler's next run read `file` (the work folder holds the conversion's files).
  std::function<void(const std::string& file)> aim;
  std::function<void()> run;
  // What a file of this reader's holds, for a file that has it only past the limit.
  std::function<std::string()> content;
  // The checks after a run on a file that cannot be opened for the reason given, and on one that
  // holds nothing the reader can use.
  std::function<void(const std::string& file, const std::string& reason)> refused;
  std::function<void(const std::string& file)> empty;
};

void PrintTo(const Reader& reader, std::ostream* os) {
  *os << reader.name;
}

std::string controlNaming(const std::string& report) {
  std::string text = faults::vehicleData("control.txt");
  const std::string key = "svcfile   report.txt";
  text.replace(text.find(key), key.size(), "svcfile   " + report);
  return text;
}

// One report, with the handler's id and "STOP".
void expectReport(const std::string& message, int id) {
  ASSERT_EQ(hostsim::errors().size(), 1u) << "one report, and only one";
  EXPECT_EQ(hostsim::errors()[0].message, message);
  EXPECT_EQ(hostsim::errors()[0].id, id);
  EXPECT_EQ(hostsim::errors()[0].endFlag, "STOP");
}

void expectNoConversion() {
  EXPECT_TRUE(hostsim::commands().empty()) << "no ARRAY/779";
  EXPECT_FALSE(fs::exists("form.txt")) << "no form";
}

void convert() {
  zt::control({1151, kControlString, 1});
}

const Reader kReaders[] = {
    {"ControlFile", [](const std::string& file) { hostsim::setString(kControlString, file); },
     convert, [] { return faults::vehicleData("control.txt"); },
     [](const std::string& file, const std::string& reason) {
       expectReport("COULD NOT OPEN FILE: " + file + " (" + reason + ")", 1151);
       expectNoConversion();
     },
     // No "endfile" line: no conversion, and nothing to say.
     [](const std::string&) {
       EXPECT_TRUE(hostsim::errors().empty());
       expectNoConversion();
     }},
    {"Report", [](const std::string& file) { zt::writeFile("control.txt", controlNaming(file)); },
     convert, [] { return faults::vehicleData("report_kg.txt"); },
     [](const std::string&, const std::string&) {
       expectReport("NO SVC FILE. CHECK MODEL.", 1151);
       expectNoConversion();
     },
     // A form of zeros, and no weight to send.
     [](const std::string&) {
       expectReport("TOTAL WEIGHT IS ZERO. ARRAY/779 NOT SET.", 1151);
       EXPECT_TRUE(fs::exists("form.txt"));
       EXPECT_TRUE(hostsim::commands().empty());
     }},
    {"AngleFile", [](const std::string& file) { hostsim::setString(kAngleString, file); },
     [] {
       zt::control({1153, 0, 0, 2, kAngleString});
     },
     [] { return std::string("  41.5\n"); },
     [](const std::string& file, const std::string&) {
       expectReport("COULD NOT OPEN ANGLE FILE: " + file, 1153);
     },
     [](const std::string& file) {
       expectReport("NO ANGLE IN COLUMNS 1-12 OF ANGLE FILE: " + file, 1153);
     }},
};

// ---- The files ----------------------------------------------------------------------------

struct Hostile {
  const char* name;  // for test names
  // Makes the file in the work folder, or names one of the system's; returns its name.
  std::function<std::string(const Reader&)> make;
  // The reason a file that is no regular file is refused for; nullptr: a regular file, read up
  // to the limit.
  const char* reason;
};

void PrintTo(const Hostile& hostile, std::ostream* os) {
  *os << hostile.name;
}

constexpr const char* kNotRegular = "not a regular file";

// 64 MB of NUL bytes (a hole: no disk), then a line break and what the reader's file holds.
std::string pastTheLimit(const Reader& reader) {
  std::ofstream out("long.txt", std::ios::binary);
  out.seekp(64 * 1024 * 1024);
  out << "\n" << reader.content();
  return "long.txt";
}

const Hostile kHostiles[] = {
    {"Folder",
     [](const Reader&) {
       fs::create_directory("folder");
       return std::string("folder");
     },
     "Is a directory"},
    {"PastTheLimit", pastTheLimit, nullptr},
#if defined(_WIN32)
    {"NullDevice", [](const Reader&) { return std::string("NUL"); }, kNotRegular},
#else
    {"Fifo",
     [](const Reader&) {
       mkfifo("fifo", 0644);
       return std::string("fifo");
     },
     kNotRegular},
    {"DevZero", [](const Reader&) { return std::string("/dev/zero"); }, kNotRegular},
    {"DevUrandom", [](const Reader&) { return std::string("/dev/urandom"); }, kNotRegular},
    {"DevNull", [](const Reader&) { return std::string("/dev/null"); }, kNotRegular},
    {"ProcPagemap", [](const Reader&) { return std::string("/proc/self/pagemap"); }, nullptr},
#endif
};

// ---- The driver -----------------------------------------------------------------------------

using Case = std::tuple<Reader, Hostile>;

class HostileInput : public ::testing::TestWithParam<Case> {};

TEST_P(HostileInput, EndsAtOnceWithTheReadersOwnReport) {
  const auto& [reader, hostile] = GetParam();
  zt::freshWorkdir();
  faults::prepare();
  auto check = [&] {
    const std::string file = hostile.make(reader);
    reader.aim(file);
    hostsim::clearRecords();
    reader.run();
    if (hostile.reason != nullptr) {
      reader.refused(file, hostile.reason);
    } else {
      reader.empty(file);
    }
  };
#if defined(_WIN32)
  check();
#else
  faults::runWithAlarm(check, 20);
#endif
}

std::string caseName(const ::testing::TestParamInfo<Case>& info) {
  return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(Faults, HostileInput,
                         ::testing::Combine(::testing::ValuesIn(kReaders),
                                            ::testing::ValuesIn(kHostiles)),
                         caseName);

}  // namespace
