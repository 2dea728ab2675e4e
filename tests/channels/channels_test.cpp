#include "textio/channels.h"

#include <gtest/gtest.h>
#include <hostsim/hostsim.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/library.h"
#include "support/names.h"

#if !defined(_WIN32)
#include <sys/resource.h>

#include <csignal>
#endif

namespace {

namespace fs = std::filesystem;
using textio::Mode;

// Built from pointer and size, so zero bytes and the blanks that fill the record stay in the
// comparison.
std::string recordText(const textio::Record& r) {
  return std::string(r.data(), r.size());
}

// Every line of a file as the channel reads it.
std::vector<std::string> readAll(const std::string& name) {
  std::vector<std::string> lines;
  // EXPECT rather than ASSERT, because ASSERT returns without a value and this function returns
  // one. After a failed open the first read returns false and the result is empty.
  EXPECT_TRUE(textio::open(69, name, Mode::Read, 1));
  textio::Record r;
  while (textio::read(69, r)) lines.push_back(recordText(r));
  // Gives the channel up, so that the next call starts at a first line; a file that is still held
  // would keep its position.
  textio::close(69);
  return lines;
}

// The second open finds the name the channel already holds, so it neither truncates nor rewinds,
// although the mode is CreateOrOverwrite: "three" lands after "two".
TEST(Channels, ReopeningTheSameFileKeepsThePosition) {
  zt::freshWorkdir();
  {
    textio::CallScope call;
    // The last argument is the id that an error report for this file carries, as OpenFailures
    // checks with 1162.
    ASSERT_TRUE(textio::open(68, "table.txt", Mode::CreateOrOverwrite, 102));
    textio::write(68, "one");
    textio::write(68, "two");
  }
  {
    textio::CallScope call;
    ASSERT_TRUE(textio::open(68, "table.txt", Mode::CreateOrOverwrite, 102));
    textio::write(68, "three");
  }
  EXPECT_EQ(zt::readFile("table.txt"), "one\r\ntwo\r\nthree\r\n");
  EXPECT_TRUE(hostsim::errors().empty());
}

TEST(Channels, OpeningAnotherFileClosesTheFirstWithItsLines) {
  zt::freshWorkdir();
  textio::CallScope call;
  ASSERT_TRUE(textio::open(68, "first.txt", Mode::CreateOrOverwrite, 1));
  textio::write(68, "kept");
  ASSERT_TRUE(textio::open(68, "second.txt", Mode::CreateOrOverwrite, 1));
  // The call has not ended yet, so it is the change of file that brought the waiting line to
  // first.txt.
  EXPECT_EQ(zt::readFile("first.txt"), "kept\r\n");
  // Opening the first file again starts it afresh.
  ASSERT_TRUE(textio::open(68, "first.txt", Mode::CreateOrOverwrite, 1));
  textio::write(68, "new");
  // Still inside the same call: the line has to be flushed before it can be read back from the
  // file.
  textio::flushAll();
  EXPECT_EQ(zt::readFile("first.txt"), "new\r\n");
}

TEST(Channels, CreateOrOverwriteDiscardsContentOnlyWhenALineIsWritten) {
  zt::freshWorkdir();
  zt::writeFile("control.txt", "keep me\n");
  ASSERT_TRUE(textio::open(68, "control.txt", Mode::CreateOrOverwrite, 1151));
  textio::Record r;
  ASSERT_TRUE(textio::read(68, r));
  EXPECT_EQ(recordText(r), zt::padded("keep me", 80));
  textio::close(68);
  EXPECT_EQ(zt::readFile("control.txt"), "keep me\n");

  // The close above let the file go, so this open starts at its beginning and the first line
  // written replaces the whole content.
  ASSERT_TRUE(textio::open(68, "control.txt", Mode::CreateOrOverwrite, 1151));
  textio::write(68, "replaced");
  textio::close(68);
  EXPECT_EQ(zt::readFile("control.txt"), "replaced\r\n");
}

// The first line written after a read goes where the read stopped, though the channel read
// ahead; a read between two calls' lines hands the first ones on and the next line follows them.
TEST(Channels, ALineWrittenAfterAReadFollowsTheLineRead) {
  zt::freshWorkdir();
  zt::writeFile("control.txt", "one\ntwo\nthree\n");
  {
    textio::CallScope call;
    ASSERT_TRUE(textio::open(68, "control.txt", Mode::CreateOrOverwrite, 1151));
    textio::Record r;
    ASSERT_TRUE(textio::read(68, r));
    EXPECT_EQ(recordText(r), zt::padded("one", 80));
    // Reading "one" used up four bytes with its LF. The new line starts at that offset, and "two"
    // and "three" behind it are dropped.
    textio::write(68, "new");
  }
  {
    textio::CallScope call;
    ASSERT_TRUE(textio::open(68, "control.txt", Mode::CreateOrOverwrite, 1151));
    textio::write(68, "next");
    textio::Record r;
    // Nothing follows the line just written, so the read meets the end of the file. "next" must
    // survive this read, and "last" must come after it.
    EXPECT_FALSE(textio::read(68, r));
    textio::write(68, "last");
  }
  EXPECT_EQ(zt::readFile("control.txt"), "one\nnew\r\nnext\r\nlast\r\n");
  textio::close(68);
  EXPECT_TRUE(hostsim::errors().empty());
}

// The content of table.txt before and after; `name` becomes part of the test's name, so it holds
// letters only.
struct AppendCase {
  const char* name;
  std::string before;
  std::string after;  // after two lines, "added" and "more", in one open
};

class Append : public ::testing::TestWithParam<AppendCase> {};

// A missing line end is supplied with the first line written, not on opening: "a\nold" stays as it
// is after the bare open and close, then becomes "a\nold\r\nadded\r\nmore\r\n". A last line that
// is already ended gets nothing extra, and existing LF ends are not turned into CRLF.
TEST_P(Append, AddsLinesAfterTheLastLineAndLeavesTheRestAsItWas) {
  const AppendCase& c = GetParam();
  zt::freshWorkdir();
  zt::writeFile("table.txt", c.before);
  // Opened and closed again without a line written: nothing changes.
  ASSERT_TRUE(textio::open(68, "table.txt", Mode::Append, 1159));
  textio::close(68);
  EXPECT_EQ(zt::readFile("table.txt"), c.before);

  {
    textio::CallScope call;
    ASSERT_TRUE(textio::open(68, "table.txt", Mode::Append, 1159));
    textio::write(68, "added");
  }
  {
    textio::CallScope call;
    ASSERT_TRUE(textio::open(68, "table.txt", Mode::Append, 1159));  // still open: no change
    textio::write(68, "more");
  }
  textio::close(68);
  EXPECT_EQ(zt::readFile("table.txt"), c.after);
  EXPECT_TRUE(hostsim::errors().empty());
}

INSTANTIATE_TEST_SUITE_P(
    LastLines, Append,
    ::testing::Values(AppendCase{"Empty", "", "added\r\nmore\r\n"},
                      AppendCase{"LfEnded", "a\nold\n", "a\nold\nadded\r\nmore\r\n"},
                      AppendCase{"LfUnended", "a\nold", "a\nold\r\nadded\r\nmore\r\n"},
                      AppendCase{"CrLfEnded", "a\r\nold\r\n", "a\r\nold\r\nadded\r\nmore\r\n"},
                      AppendCase{"CrLfUnended", "a\r\nold", "a\r\nold\r\nadded\r\nmore\r\n"},
                      AppendCase{"EmptyLastLine", "old\n\n", "old\n\nadded\r\nmore\r\n"},
                      // A lone CR at the end ends the line as well: no empty line is put between.
                      AppendCase{"CrEnded", "old\r", "old\radded\r\nmore\r\n"}),
    [](const auto& info) { return info.param.name; });

TEST(Channels, ReadTakesEightyColumnsOfEveryKindOfLine) {
  zt::freshWorkdir();
  const std::string longLine(100000, 'x');
  // The explicit length 8 keeps the zero byte and what follows it; built from the bare literal,
  // the string would end after "nul".
  zt::writeFile("in.txt", "lf\ncrlf\r\n" + longLine + "\r\n" + std::string("nul\0byte", 8) +
                              "\n\n" + std::string(79, 'y') + "\r\nlast without end");
  const auto lines = readAll("in.txt");
  // Seven records for seven lines: the 99920 characters of the long line past column 80 are
  // skipped, not delivered as further records.
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0], zt::padded("lf", 80));
  EXPECT_EQ(lines[1], zt::padded("crlf", 80));
  EXPECT_EQ(lines[2], std::string(80, 'x'));
  EXPECT_EQ(lines[3], zt::padded(std::string("nul\0byte", 8), 80));
  // An empty line is a record of blanks and does not end the reading.
  EXPECT_EQ(lines[4], std::string(80, ' '));
  // With 79 characters the CR stands in column 80; it belongs to the line end, so the column reads
  // as a blank.
  EXPECT_EQ(lines[5], std::string(79, 'y') + " ");
  EXPECT_EQ(lines[6], zt::padded("last without end", 80));
}

TEST(Channels, ReadOfAnEmptyOrCrOnlyFile) {
  zt::freshWorkdir();
  zt::writeFile("empty.txt", "");
  EXPECT_TRUE(readAll("empty.txt").empty());
  zt::writeFile("cr.txt", "a\rb\rc\r");
  const auto lines = readAll("cr.txt");
  ASSERT_EQ(lines.size(), 1u);
  // Only LF separates lines when reading, so the whole file is one line. The CRs inside it are
  // kept as characters, and the one at the very end is dropped.
  EXPECT_EQ(lines[0], zt::padded("a\rb\rc", 80));
}

// A file is read for its first 64 MB and then ends, as a file of the proc file system that never
// ends must (it gives its size as 0). The file is sparse: 64 MB of NUL bytes cost no disk.
TEST(Channels, ReadEndsAfterTheFirst64Megabytes) {
  zt::freshWorkdir();
  constexpr std::streamoff kLimit = 64 * 1024 * 1024;
  {
    std::ofstream out("big.txt", std::ios::binary);
    // The line "abc" ends on the limit's last byte; "def" comes after it.
    out.seekp(kLimit - 5);
    out << "\nabc\ndef\n";
  }
  const auto lines = readAll("big.txt");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], std::string(80, '\0'));
  EXPECT_EQ(lines[1], zt::padded("abc", 80));
  // Opened again, the file is read from its start with the whole allowance again.
  EXPECT_EQ(readAll("big.txt").size(), 2u);
}

// Mode::Read returns false without telling the host, unlike the writing modes in OpenFailures. The
// channel then holds nothing, and a read from it returns false as well.
TEST(Channels, ReadModeFailureIsLeftToTheCaller) {
  zt::freshWorkdir();
  EXPECT_FALSE(textio::open(69, "missing.txt", Mode::Read, 1151));
  EXPECT_FALSE(textio::open(69, "", Mode::Read, 1151));
  fs::create_directory("dir");
  EXPECT_FALSE(textio::open(69, "dir", Mode::Read, 1151));
  EXPECT_TRUE(hostsim::errors().empty());
  textio::Record r;
  EXPECT_FALSE(textio::read(69, r));
}

// One open that must fail: `name` is both the path tried and the text expected in the message, and
// `reason` is what stands in parentheses after it.
struct OpenFailure {
  const char* name;
  Mode mode;
  const char* reason;
};

void PrintTo(const OpenFailure& f, std::ostream* os) {
  *os << (*f.name ? f.name : "no name") << (f.mode == Mode::Append ? " append" : " create");
}

class OpenFailures : public ::testing::TestWithParam<OpenFailure> {};

// The two writes after the failed open are dropped silently, so the count of reports stays at one
// for the whole call.
TEST_P(OpenFailures, AreReportedOnceWithNameReasonAndIdAndNothingIsWritten) {
  zt::freshWorkdir();
  fs::create_directory("dir");
  const OpenFailure& f = GetParam();
  {
    textio::CallScope call;
    EXPECT_FALSE(textio::open(68, f.name, f.mode, 1162));
    textio::write(68, "lost");
    textio::write(68, "lost");
  }
  ASSERT_EQ(hostsim::errors().size(), 1u);
  const auto& e = hostsim::errors()[0];
  EXPECT_EQ(e.message, std::string("COULD NOT OPEN FILE: ") + f.name + " (" + f.reason + ")");
  EXPECT_EQ(e.id, 1162);
  EXPECT_EQ(e.endFlag, "STOP");
  EXPECT_EQ(e.flag, -1);
}

INSTANTIATE_TEST_SUITE_P(
    Names, OpenFailures,
    ::testing::Values(OpenFailure{"", Mode::CreateOrOverwrite, "empty file name"},
                      OpenFailure{"dir", Mode::CreateOrOverwrite, "Is a directory"},
                      OpenFailure{"dir", Mode::Append, "Is a directory"},
                      OpenFailure{"no/such/folder/x.txt", Mode::CreateOrOverwrite,
                                  "No such file or directory"},
                      OpenFailure{"missing.txt", Mode::Append, "No such file or directory"}),
    zt::PrintedName());

#if !defined(_WIN32)
TEST(Channels, AFullDiskIsReportedOnceAndEndsWritingForTheCall) {
  zt::freshWorkdir();
  {
    textio::CallScope call;
    ASSERT_TRUE(textio::open(68, "/dev/full", Mode::Append, 1159));
    textio::write(68, "lost");
  }
  ASSERT_EQ(hostsim::errors().size(), 1u);
  EXPECT_EQ(hostsim::errors()[0].message,
            "COULD NOT WRITE FILE: /dev/full (No space left on device)");
  EXPECT_EQ(hostsim::errors()[0].id, 1159);
  // Many more lines than one buffer holds: still a single report.
  {
    textio::CallScope call;
    ASSERT_TRUE(textio::open(68, "/dev/full", Mode::Append, 1159));
    for (int i = 0; i < 2000; ++i) textio::write(68, std::string(100, 'z'));
  }
  EXPECT_EQ(hostsim::errors().size(), 2u);
}

// A disk that fills up part of the way through a write (here the file size limit of the process,
// which the system meets the same way): the write stops short, the next one fails. That is
// reported as any write failure, and the file keeps whole lines only, never one cut off after
// its CR or inside its text.
TEST(Channels, AWriteCutShortIsReportedAndLeavesWholeLines) {
  zt::freshWorkdir();
  struct rlimit old;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  struct Case {
    rlim_t limit;         // bytes the file may hold
    std::size_t kept;     // bytes of whole lines in it afterwards
  };
  // Lines of 30 characters and CR LF: 32 bytes each. The second limit cuts between CR and LF.
  for (const Case c : {Case{1000, 992}, Case{1023, 992}, Case{1024, 1024}}) {
    hostsim::clearRecords();
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = c.limit;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    {
      textio::CallScope call;
      ASSERT_TRUE(textio::open(68, "t.txt", Mode::CreateOrOverwrite, 1162));
      for (int i = 0; i < 100; ++i) textio::write(68, std::string(30, 'a' + i % 26));
    }
    textio::close(68);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &old), 0);
    ASSERT_EQ(hostsim::errors().size(), 1u) << c.limit;
    EXPECT_EQ(hostsim::errors()[0].message, "COULD NOT WRITE FILE: t.txt (File too large)");
    EXPECT_EQ(hostsim::errors()[0].id, 1162);
    const std::string kept = zt::readFile("t.txt");
    EXPECT_EQ(kept.size(), c.kept) << c.limit;
    EXPECT_TRUE(kept.ends_with(std::string(30, 'a' + (kept.size() / 32 - 1) % 26) + "\r\n"))
        << c.limit;
  }
}

TEST(Channels, AFileWithoutWritePermissionIsReported) {
  if (geteuid() == 0) GTEST_SKIP() << "root may write any file; run as another user to check";
  zt::freshWorkdir();
  zt::writeFile("ro.txt", "x\n");
  fs::permissions("ro.txt", fs::perms::owner_read);
  {
    textio::CallScope call;
    // Opening succeeds without write permission, since this mode leaves the file alone until a
    // line is written; the report comes from the write.
    ASSERT_TRUE(textio::open(68, "ro.txt", Mode::CreateOrOverwrite, 102));
    textio::write(68, "y");
  }
  ASSERT_EQ(hostsim::errors().size(), 1u);
  // Only the start of the message is compared; the reason in parentheses is left open.
  EXPECT_EQ(hostsim::errors()[0].message.rfind("COULD NOT WRITE FILE: ro.txt (", 0), 0u);
  EXPECT_EQ(zt::readFile("ro.txt"), "x\n");
}
#endif

TEST(Channels, LinesReachTheSystemWhenTheCallEnds) {
  zt::freshWorkdir();
  {
    textio::CallScope call;
    ASSERT_TRUE(textio::open(68, "t.txt", Mode::CreateOrOverwrite, 1));
    textio::write(68, "a");
  }
  // The channel stays open, but another reader already sees the line.
  EXPECT_EQ(zt::readFile("t.txt"), "a\r\n");
}

// The channel's name is compared a word at a time with the last word overlapping: a name that
// differs in one character anywhere, at every length a word boundary can fall on, is another
// file; the same name is the file the channel holds.
TEST(Channels, ANameDifferingInOneCharacterIsAnotherFile) {
  zt::freshWorkdir();
  for (std::size_t n : {1, 2, 7, 8, 9, 15, 16, 17, 24, 31, 32, 33, 47, 48, 49, 80}) {
    const std::string held = std::string(n - 1, 'a') + "z";
    ASSERT_TRUE(textio::open(68, held, Mode::CreateOrOverwrite, 1)) << n;
    // The first, middle and last character in turn, for n = 9 the positions 0, 4 and 8. The held
    // name consists of 'a' and a final 'z', so a 'b' differs at any of them.
    for (std::size_t k : {std::size_t{0}, n / 2, n - 1}) {
      std::string other = held;
      other[k] = 'b';
      EXPECT_FALSE(textio::holds(68, other, 1)) << n << " " << k;
    }
    EXPECT_FALSE(textio::holds(68, held + "a", 1)) << n;
    // For n = 1 this is the empty name, which must not match a held one either.
    EXPECT_FALSE(textio::holds(68, held.substr(0, n - 1), 1)) << n;
    EXPECT_TRUE(textio::holds(68, held, 1)) << n;
  }
  textio::close(68);
  // After closing, the channel holds no file, and the empty name must not be taken for one.
  EXPECT_FALSE(textio::holds(68, "", 1));
  EXPECT_TRUE(hostsim::errors().empty());
}

TEST(Channels, OpenNamedFetchesTheNameAndLeavesTheChannelWhenTheStringIsUnreadable) {
  zt::freshWorkdir();
  hostsim::setString(5, "named.txt   ");
  hostsim::setStringUnreadable(8);
  {
    textio::CallScope call;
    ASSERT_TRUE(textio::openNamed(68, 5, Mode::CreateOrOverwrite, 1154));
    textio::write(68, "one");
  }
  {
    textio::CallScope call;
    // The failed fetch reports the error but leaves named.txt open at its position, which is why
    // "two" follows "one" instead of replacing it.
    EXPECT_FALSE(textio::openNamed(68, 8, Mode::CreateOrOverwrite, 1154));
    ASSERT_TRUE(textio::openNamed(68, 5, Mode::CreateOrOverwrite, 1154));
    textio::write(68, "two");
  }
  EXPECT_EQ(zt::readFile("named.txt"), "one\r\ntwo\r\n");
  ASSERT_EQ(hostsim::errors().size(), 1u);
  EXPECT_EQ(hostsim::errors()[0].message, "COULD NOT READ (STRING).");
  // The report carries the id of the STRING, not the 1154 given for the file.
  EXPECT_EQ(hostsim::errors()[0].id, 8);
}

TEST(FileNames, TakeTheCountedCharactersWithoutTrailingBlanks) {
  hostsim::setString(5, "out/table.txt   ");
  hostsim::setString(6, "");
  hostsim::setString(7, std::string(120, 'n'));
  hostsim::setStringUnreadable(8);
  textio::FileName name;
  ASSERT_TRUE(textio::fetchFileName(5, name));
  EXPECT_EQ(name.view(), "out/table.txt");
  // An empty STRING is fetched successfully as an empty name; it is the open that refuses it, with
  // "empty file name".
  ASSERT_TRUE(textio::fetchFileName(6, name));
  EXPECT_EQ(name.view(), "");
  ASSERT_TRUE(textio::fetchFileName(7, name));
  // A name is cut at 80 characters, here from 120, without a report.
  EXPECT_EQ(name.view(), std::string(80, 'n'));
  EXPECT_TRUE(hostsim::errors().empty());
  EXPECT_FALSE(textio::fetchFileName(8, name));
  ASSERT_EQ(hostsim::errors().size(), 1u);
  EXPECT_EQ(hostsim::errors()[0].message, "COULD NOT READ (STRING).");
  EXPECT_EQ(hostsim::errors()[0].id, 8);
  EXPECT_EQ(hostsim::errors()[0].endFlag, "STOP");
}

}  // namespace
