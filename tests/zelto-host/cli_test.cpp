// zelto-host as its users run it: commands, exit status, what it shows and what it writes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "program.h"
#include "support/library.h"
#include "support/names.h"

namespace {

namespace fs = std::filesystem;

// An empty part is found in every text, so a check made with one would pass whatever the program
// printed.
bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Runs a deck written into a fresh working directory, with the run directory "out".
zh::Run runDeck(const std::string& deck, std::vector<std::string> extra = {}) {
  // The deck is written through dir but named relative to the current directory in args, so this
  // depends on freshWorkdir also making the new directory the current one. Tests rely on the same
  // when they read out/results.csv, or go on using test.deck after this returns.
  const auto dir = zt::freshWorkdir();
  zh::plainEnvironment();
  zt::writeFile(dir / "test.deck", deck);
  std::vector<std::string> args = {"run", "test.deck", "--out", "out"};
  // The extra words come after the deck and --out, so they can be a lone option such as --trace or
  // a pair such as --lib PATH. A second deck name here would be refused.
  args.insert(args.end(), extra.begin(), extra.end());
  return zh::host(args);
}

TEST(Cli, HelpAndVersion) {
  zh::Run help = zh::host({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(has(help.out, "usage: zelto-host run DECK [--car FILE] [--lib PATH] [--out DIR]"))
      << help.out;
  EXPECT_TRUE(has(help.out, "exit status: 0 the run completed, 1 the library stopped it"));

  zh::Run version = zh::host({"--version"});
  EXPECT_EQ(version.status, 0);
  // Only the fixed start of the library line is compared, up to the blanks where the library's own
  // text begins. The release is looked for separately below, so what stands between the two is
  // free to differ from one machine to another.
  EXPECT_TRUE(has(version.out, "zelto-host 2020.0.0-CL711253\nlibrary:   ")) << version.out;
  EXPECT_TRUE(has(version.out, "(release 2020.0.0-CL711253)")) << version.out;
}

// One refused command line. problem is the bare message: the test puts "zelto-host: " before it
// and the pointer to --help after it.
struct Usage {
  std::vector<std::string> args;
  const char* problem;
};

// googletest finds this overload by argument-dependent lookup and uses it to show a case. Each
// word is followed by a blank, and a case without words would print as nothing, hence the text
// that stands in for it.
void PrintTo(const Usage& u, std::ostream* os) {
  *os << (u.args.empty() ? "no arguments" : "");
  for (const std::string& a : u.args) *os << a << ' ';
}

class CliUsage : public ::testing::TestWithParam<Usage> {};

TEST_P(CliUsage, IsRefusedWithStatus2) {
  // None of the cases writes the deck or control file it names. A program that opened the file
  // before it had judged its arguments would give another message and fail the exact comparison
  // below.
  zh::Run r = zh::host(GetParam().args);
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(r.out.empty()) << r.out;
  // The problem on one line, and where the usage is told.
  EXPECT_EQ(r.err, std::string("zelto-host: ") + GetParam().problem +
                       "\nzelto-host --help shows the commands and their options\n");
}

// The cases hold both sides of a rule where there are two. A near miss (chek) gets a suggestion
// while walk gets none, and --out, which run accepts, is unknown to convert, because options
// belong to a command.
INSTANTIATE_TEST_SUITE_P(
    Arguments, CliUsage,
    ::testing::Values(Usage{{}, "no command"}, Usage{{"walk"}, "unknown command walk"},
                      Usage{{"chek", "a.deck"}, "unknown command chek; did you mean check?"},
                      Usage{{"run"}, "run needs a deck"},
                      Usage{{"convert"}, "convert needs a control file"},
                      Usage{{"run", "a.deck", "--fast"}, "unknown option --fast for run"},
                      Usage{{"run", "a.deck", "--plot=gif"}, "--plot takes svg or png, not gif"},
                      Usage{{"convert", "c.ctl", "--out", "x"}, "unknown option --out for convert"},
                      Usage{{"run", "a.deck", "b.deck"}, "one deck at a time: b.deck"},
                      Usage{{"run", "a.deck", "--lib"}, "--lib needs a value"},
                      Usage{{"--version", "x"}, "--version takes no arguments"}),
    zt::PrintedName());

TEST(Cli, BrokenDeckNamesFileAndLineAndRunsNothing) {
  zh::Run r = runDeck("string 12 a.txt\n\nsimulate end=1 stp=0.1\narray 5\ncontrol 1167\n");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err,
            "test.deck:3: error: expected one of end, step, found \"stp\"; did you mean step?\n"
            "test.deck:4: error: expected a value at the end of the line\n");
  EXPECT_TRUE(r.out.empty()) << r.out;
  EXPECT_FALSE(fs::exists("out"));

  // With no deck read there is no line to point at, so the message starts with the program's name
  // instead of file:line.
  zh::Run missing = zh::host({"run", "no-such.deck"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.err,
            "zelto-host: cannot read the deck no-such.deck: No such file or directory\n");
}

TEST(Cli, CheckFindsWhatTheHandlersNeedAndRunsNothing) {
  zt::freshWorkdir();
  zt::writeFile("good.deck",
                "answer AZ 1 2 vehicle\nrequest 40 1154 64 1 12 8 56 1 72 6.5 2\n"
                "vehicle speed=56\nsimulate end=1 step=0.5\n");
  zh::Run good = zh::host({"check", "good.deck"});
  EXPECT_EQ(good.status, 0) << good.err;
  EXPECT_EQ(good.out, "good.deck: 4 statements, no errors, 2 warnings\n");
  EXPECT_EQ(good.err,
            "good.deck:2: warning: request 40 (function 1154) gives the velocity 64 km/h, but "
            "the vehicle runs at 56 km/h in the simulation at line 4\n"
            "good.deck:2: warning: request 40 (function 1154) logs fishhooks before any control "
            "1153 (the fishhook set-up) has run: the summary of the swept steer and the "
            "amplitude it heads the log with waits for one; put control 1153 12 1 1 after both "
            "swept steers\n");
  // A check runs no simulation, so it must not report a wall time as a run does.
  EXPECT_FALSE(good.wallTime);

  const std::string bad =
      "request 30 1155 1 2 3 4\nsimulate end=1 step=0.5\ncontrol 9999\nrequest 60 1164 3 4\n";
  zt::writeFile("bad.deck", bad);
  zh::Run checked = zh::host({"check", "bad.deck"});
  EXPECT_EQ(checked.status, 2);
  EXPECT_TRUE(checked.out.empty()) << checked.out;
  EXPECT_TRUE(has(checked.err, "bad.deck:1: error: request 30 (function 1155) gives 5 values"))
      << checked.err;
  EXPECT_TRUE(has(checked.err, "bad.deck:3: error: control 9999: the library has no control "))
      << checked.err;
  EXPECT_TRUE(has(checked.err, "bad.deck:4: error: request 60 (function 1164) gives 3 values"))
      << checked.err;

  // A run checks first: the same errors, and nothing runs.
  zh::Run run = zh::host({"run", "bad.deck", "--out", "out"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, checked.err);
  EXPECT_TRUE(run.out.empty()) << run.out;
  EXPECT_FALSE(fs::exists("out"));
}

TEST(Cli, DeckFiles) {
  zh::Run bom = runDeck("\xEF\xBB\xBF! saved by an editor that marks UTF-8\ncontrol 1163\n");
  EXPECT_EQ(bom.status, 0) << bom.err;

  // This goes on in the directory runDeck made. On some systems a folder can be opened like a file
  // and only reading it fails, so the expected message is a plain one that says what the path is.
  fs::create_directory("folder.deck");
  zh::Run folder = zh::host({"run", "folder.deck"});
  EXPECT_EQ(folder.status, 2);
  EXPECT_EQ(folder.err, "zelto-host: cannot read the deck folder.deck: it is a folder\n");
  EXPECT_TRUE(folder.out.empty()) << folder.out;
  EXPECT_EQ(zh::host({"check", "folder.deck"}).status, 2);

  // A regular file in the place of the parent makes creating blocker/run fail whatever the user's
  // permissions are. The deck is the valid one left by runDeck above, so the run directory is the
  // only thing that can go wrong.
  zt::writeFile("blocker", "a file where the run directory's parent should be\n");
  zh::Run blocked = zh::host({"run", "test.deck", "--out", "blocker/run"});
  EXPECT_EQ(blocked.status, 2);
  const std::string head = "zelto-host: cannot create the run directory blocker/run: ";
  EXPECT_EQ(blocked.err.substr(0, head.size()), head) << blocked.err;
  // The reason comes from the system and differs between platforms, so only its presence is
  // checked. A message with no reason would be the head and a newline, exactly head.size() + 1
  // characters.
  EXPECT_GT(blocked.err.size(), head.size() + 1) << "no reason given";
}

TEST(Cli, RunClearsItsOwnFilesOfAnEarlierRunOnly) {
  zt::freshWorkdir();
  zt::writeFile("test.deck",
                "answer AZ 7 8 constant 0.25\nrequest 30 1163 7 8\nsimulate end=1 step=1\n");
  // The run may clear a file called swept-steer.png, but this is a folder, which can hold
  // anything, so clearing must look at the kind of entry and not at the name alone.
  fs::create_directories("out/swept-steer.png");  // a folder of the same name stays
  // All but mine.txt are names the run itself uses for its output. mine.txt stands for whatever
  // else a user keeps in the directory, and has to survive with its content unchanged.
  for (const char* f : {"results.csv", "vehicle.csv", "swept-steer.svg", "swept-steer.gp",
                        "fishhooks.png", "mine.txt"}) {
    zt::writeFile(fs::path("out") / f, "from an earlier run\n");
  }
  zh::Run r = zh::host({"run", "test.deck", "--out", "out"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  // The header is 18 characters with its newline. The old text is therefore gone, and no column
  // follows the time, since request 1163 fills no result slot.
  EXPECT_EQ(zt::readFile("out/results.csv").substr(0, 18), "simulation,time_s\n");
  // This deck has no built-in vehicle and asks for no plot, so the run writes none of these again.
  // One that still exists would be a stale result lying beside the new results.csv.
  for (const char* f : {"vehicle.csv", "swept-steer.svg", "swept-steer.gp", "fishhooks.png"}) {
    EXPECT_FALSE(fs::exists(fs::path("out") / f)) << f;
  }
  EXPECT_EQ(zt::readFile("out/mine.txt"), "from an earlier run\n");
  EXPECT_TRUE(fs::is_directory("out/swept-steer.png"));
}

#if !defined(_WIN32)
TEST(Cli, LongSimulationShowsProgressOnATerminalOnly) {
  zt::freshWorkdir();
  zh::plainEnvironment();
  // The two decks lie on either side of the point where progress begins: 2 s / 0.0001 s is 20000
  // output steps and shows it, 1 s / 0.0001 s is 10000 and does not.
  zt::writeFile("long.deck", "simulate end=2 step=0.0001\n");   // 20000 output steps
  zt::writeFile("short.deck", "simulate end=1 step=0.0001\n");  // 10000
  zh::Run terminal = zh::hostOnTerminal({"run", "long.deck", "--out", "out"});
  EXPECT_EQ(terminal.status, 0) << terminal.err;
  // The carriage return sends the cursor back to the start of the line, so each report overwrites
  // the one before it instead of scrolling the terminal.
  EXPECT_TRUE(has(terminal.err, "\r   50%  t = 1 of 2 s")) << terminal.err;
  EXPECT_TRUE(has(terminal.err, "\r  100%  t = 2 of 2 s")) << terminal.err;
  EXPECT_TRUE(has(terminal.err, "zelto-host: wall time ")) << terminal.err;

  zh::Run shorter = zh::hostOnTerminal({"run", "short.deck", "--out", "out"});
  EXPECT_FALSE(has(shorter.err, "%")) << shorter.err;
  EXPECT_TRUE(has(shorter.err, "zelto-host: wall time ")) << shorter.err;

  // The same long deck, but with standard error not a terminal: the progress is left out, since
  // carriage returns would only clutter a log. The wall time is still reported, and is seen here
  // through the wallTime flag, not in err.
  zh::Run file = zh::host({"run", "long.deck", "--out", "out"});
  EXPECT_EQ(file.err, "");
  EXPECT_TRUE(file.wallTime);
}
#endif

TEST(Cli, LibraryStopEndsTheRunWithStatus1) {
  zh::Run r = runDeck(
      "answer AZ 7 8 constant 0.25\n"
      "request 30 1163 7 8\n"
      "simulate end=1 step=0.5\n"
      "control 1167\n"
      "control 1163\n");
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  // The stop takes effect when the call returns, not at once. The command the handler sends in
  // that same call is therefore still carried out, and the model's array holds -0.25 for the
  // answer of 0.25.
  EXPECT_TRUE(has(r.out,
                  "line 4: control 1167  (t = 1)\n"
                  "*** ERROR (id 1167) from the control at line 4, t = 1:\n"
                  "*** handsoff portion did not complete.\n"
                  "*** end flag \"stop\": the run stops when this call returns\n"
                  "  command: ARRAY/1531, NUM =-0.2500000\n"
                  "  model: ARRAY/1531 = -0.25\n"))
      << r.out;
  EXPECT_FALSE(has(r.out, "line 5")) << r.out;
  EXPECT_TRUE(has(r.out, "run stopped by the library at t = 1 (line 4)\n")) << r.out;
  EXPECT_TRUE(r.wallTime) << r.err;
  // The results are written although the run was stopped: the simulation had finished by then, so
  // all three of its output steps are there.
  const auto csv = zt::readFile("out/results.csv");
  // The request's handler writes no result slot: its rows hold the time alone.
  EXPECT_EQ(csv, "simulation,time_s\n1,0\n1,0.5\n1,1\n");
}

TEST(Cli, StopInsideAnOutputStepEndsTheSimulation) {
  // A left-hand swept-steer request with neither event done stops the run at its first call.
  zh::Run r = runDeck(
      "request 30 1155 1 2 3 4 3 2\n"
      "request 31 1164 3 4 1\n"
      "simulate end=1 step=0.5\n"
      "control 1167\n");
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_TRUE(has(r.out, "*** ERROR (id 207) from REQUEST/30 (line 1), t = 0:\n")) << r.out;
  EXPECT_FALSE(has(r.out, "line 4")) << r.out;
  // One row: the request that stopped the run, and empty cells for the one after it.
  const std::string csv = zt::readFile("out/results.csv");
  // Everything after the header is compared, which proves there is just one row. It holds
  // simulation 1 and time 0, then six empty cells for the six columns of request 31 (function
  // 1164); request 30 (function 1155) has no column of its own.
  EXPECT_EQ(csv.substr(csv.find('\n') + 1), "1,0,,,,,,\n");
}

// The columns of results.csv: a slot the handler writes by its name and unit, a variable by
// the component it holds, nothing for a handler that writes no slot, and numbers for an id
// defined with two functions (its cells mean different things in different rows).
TEST(Cli, ResultColumnsNameTheirSlotUnitAndComponent) {
  // Variable 70 keeps one component, 3, and is named for z. Variable 71 is defined with component
  // 1 and then 2, so its name gives the quantity without an axis. Request 62 changes from function
  // 1164 to 204 and falls back to plain slot numbers. It is defined after the variables, yet its
  // columns come before theirs.
  zh::Run r = runDeck(
      "answer TACC 3 4 3 constant 0 1000 0\n"
      "answer RDISP 3 4 constant 0 0 0\n"
      "request 60 1164 3 4 1\n"
      "request 30 1155 1 2 3 4 3 1\n"
      "variable 70 1101 3 4 1 3\n"
      "variable 71 1101 3 4 1 1\n"
      "variable 71 1101 3 4 1 2\n"
      "request 62 1164 3 4 1\n"
      "request 62 204 3 4 1\n"
      "deactivate request 30\n"
      "simulate end=1 step=1\n");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::string csv = zt::readFile("out/results.csv");
  EXPECT_EQ(csv.substr(0, csv.find('\n')),
            "simulation,time_s,r60_x_acceleration_mm_s2,r60_y_acceleration_mm_s2,"
            "r60_z_acceleration_mm_s2,r60_6,r60_7,r60_8,r62_1,r62_2,r62_3,r62_4,r62_5,r62_6,r62_7,"
            "r62_8,v70_z_acceleration_mm_s2,v71_acceleration_mm_s2");
}

TEST(Cli, SweptSteerThatEndsShortSaysWhatToChange) {
  // One second at 13.5 deg/s reaches about 0.12 g, short of the fit's 0.375 g.
  zh::Run r = runDeck(
      "vehicle speed=80\nanswer AZ 1 2 vehicle\nanswer TACC 3 4 3 vehicle\n"
      "request 30 1155 1 2 3 4 3 1\nsteer ramp rate=-13.5\nsimulate end=1 step=0.05\n"
      "control 1155 1 2 3 4 3 1\ncontrol 1155 1 2 3 4 3 0\n");
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  // The peak is compared only to its first decimal, as its further digits depend on the vehicle
  // model. The flag is in capitals here and in small letters for control 1167, so the text is
  // matched as each handler gives it.
  EXPECT_TRUE(has(r.out,
                  "*** end flag \"STOP\": the run stops when this call returns\n"
                  "  note: the swept steer reached a peak lateral acceleration of right 0.1"))
      << r.out;
  EXPECT_TRUE(has(r.out, " g; the library needs more than 0.375 g on each side: end its simulate "
                         "later, or steer faster (steer ramp rate=...)\n"))
      << r.out;
  // The check said so before the run, with the end time the car needs.
  EXPECT_TRUE(has(r.err,
                  "test.deck:6: warning: the right-hand swept steer of request 30 reaches "
                  "0.375 g, as the library needs, only at about t = 3.01 s"))
      << r.err;
  // The advice leaves a margin: the 3.01 s the car needs becomes an end of 3.5 s. The decks below
  // that use this ramp run it for 4 s.
  EXPECT_TRUE(has(r.err, "make it end=3.5 or later, or steer faster")) << r.err;

  // Without an answer for TACC the handlers read zeros: the note says that, not to steer longer.
  r = runDeck(
      "vehicle speed=80\nanswer AZ 1 2 vehicle\n"
      "request 30 1155 1 2 3 4 3 1\nsteer ramp rate=-13.5\nsimulate end=4 step=0.05\n"
      "control 1155 1 2 3 4 3 1\ncontrol 1155 1 2 3 4 3 0\n");
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_TRUE(has(r.out,
                  "  note: the deck gives no answer for TACC 3 4 3, so the swept-steer "
                  "handlers read zeros: add answer TACC 3 4 3 vehicle before the swept "
                  "steer\n"))
      << r.out;
  EXPECT_FALSE(has(r.out, "steer faster")) << r.out;
}

// The hands-off check reports a portion cut short with its own id, 207 for control 207: the same
// id as the swept steer's report when neither side ran, but no advice about the swept steer.
TEST(Cli, HandsOffReportWithTheSweptSteersIdGetsNoSweptSteerAdvice) {
  // No request has run at all, so control 207 reports with its own id. Advice chosen by the id
  // alone would take this for a swept steer, so the host also has to look at which handler is
  // speaking.
  zh::Run r = runDeck("simulate end=1 step=0.5\ncontrol 207\n");
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_TRUE(has(r.out, "*** ERROR (id 207) from the control at line 2, t = 1:\n"
                         "*** handsoff portion did not complete.\n"))
      << r.out;
  EXPECT_FALSE(has(r.out, "swept steer")) << r.out;
}

TEST(Cli, LibraryThatCannotRun) {
  zh::Run none = zh::host({"run", "x.deck", "--lib", "/no/such/libzelto.so"});
  EXPECT_EQ(none.status, 2);  // the deck is read first
  // From here the deck exists and is valid, so the failure below can only come from the library
  // path.
  const auto dir = zt::freshWorkdir();
  zt::writeFile(dir / "x.deck", "control 1167\n");
  none = zh::host({"run", "x.deck", "--lib", "/no/such/libzelto.so"});
  EXPECT_EQ(none.status, 2);
  EXPECT_TRUE(has(none.err, "zelto-host: cannot load the library /no/such/libzelto.so: "))
      << none.err;
  EXPECT_TRUE(none.out.empty());

  // This library loads but is of another kind. All five missing entry points are named in one
  // message, so the user is not led through them one at a time.
  zh::Run other = zh::host({"run", "x.deck", "--lib", zh::hostsimLibrary()});
  EXPECT_EQ(other.status, 2);
  EXPECT_TRUE(has(other.err,
                  ": the library does not export zelto_solver_initialize, "
                  "zelto_solver_terminate, CONSUB, REQSUB, VARSUB\n"))
      << other.err;
}

TEST(Cli, ACrashInsideTheLibrarySaysWhere) {
  if (zh::crashingLibrary().empty()) GTEST_SKIP() << "no crashing stand-in on this platform";
  zh::Run r = runDeck("simulate end=1 step=0.5\ncontrol 1167\n", {"--lib", zh::crashingLibrary()});
  // How a process that aborts is reported differs between shells and platforms, so the test asks
  // only for a failure and not for a certain number.
  EXPECT_NE(r.status, 0);
  // (the shell may add a line of its own)
  EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1),
            "zelto-host: the library crashed (abort) in the control at line 2, t = 1\n");
}

TEST(Cli, DeckErrorsFoundWhileRunning) {
  zh::Run r = runDeck("input no-such.svc\ncontrol 1167\n");
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(has(r.err, "test.deck:1: error: cannot read the input file ")) << r.err;
  EXPECT_TRUE(has(r.err, "no-such.svc: No such file or directory\n")) << r.err;
  EXPECT_FALSE(has(r.out, "Zedra")) << r.out;  // nothing ran

  // An amplitude from an ARRAY that nothing sets is found before the run, naming what sets it.
  r = runDeck("simulate end=1 step=0.5\nsteer fishhook array=777 scale=6.5\ncontrol 1167\n");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err,
            "test.deck:2: error: the fishhook amplitude comes from ARRAY 777, which no statement "
            "before this line sets: control 1153 (the fishhook set-up, after both swept steers) "
            "sends the swept steer's angle at 0.3 g there, or array 777 ANGLE gives it\n");
  EXPECT_FALSE(has(r.out, "Zedra")) << r.out;  // nothing ran

  // An amplitude the parser would refuse as amplitude=DEG is refused from an ARRAY too.
  for (const char* value : {"1e+308", "-1e+308"}) {
    r = runDeck(std::string("array 777 ") + value +
                "\nsteer fishhook array=777 scale=10\nsimulate end=1 step=0.5\n");
    EXPECT_EQ(r.status, 2) << value;
    EXPECT_EQ(r.err, std::string("test.deck:2: error: the fishhook amplitude from ARRAY/777 is ") +
                         value + " times scale 10, not a finite angle in degrees\n");
    EXPECT_FALSE(has(r.out, "simulate")) << r.out;
  }
}

TEST(Cli, ShowsCommandsNotesAndTrace) {
  // Markers 21 and 22 appear in no answer, so request 31 makes the model answer zeros for both
  // TACC and RDISP. Each gets a note, but neither is an error: the status stays 0 and the second
  // simulation goes on from t = 2 to 3.
  zh::Run r = runDeck(
      "answer AZ 7 8 constant 0.25\n"
      "request 30 1163 7 8\n"
      "simulate end=2 step=1\n"
      "control 1167\n"
      "request 31 1164 21 22 1\n"
      "simulate end=3 step=1\n",
      {"--trace"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(has(r.out,
                  "line 4: control 1167  (t = 2)\n"
                  "  . TIMGET\n"
                  "  command: ARRAY/1531, NUM =-0.2500000\n"
                  "  model: ARRAY/1531 = -0.25\n"))
      << r.out;
  EXPECT_TRUE(has(r.out,
                  "  note: the deck gives no answer for TACC 21 22 21; the model answers "
                  "zeros\n"))
      << r.out;
  EXPECT_TRUE(has(r.out,
                  "  note: the deck gives no answer for RDISP 21 22; the model answers "
                  "zeros\n"))
      << r.out;
  EXPECT_TRUE(has(r.out,
                  "files written in out:\n  report.html   the run's page: verdict, car, tables "
                  "and plots in one file\n  results.csv   requests and variables at every "
                  "output step\n  summary.json  how the run ended, its car, one entry per "
                  "simulation, the verdict\nrun completed at t = 3\n"))
      << r.out;
}

TEST(Cli, PlotNeedsASweptSteerRequest) {
  // Asking for a plot that the deck gives no data for does not fail the run. The output says why
  // there is none, and the status stays 0.
  zh::Run r = runDeck("answer AZ 7 8 constant 0.25\nrequest 30 1163 7 8\nsimulate end=1 step=1\n",
                      {"--plot"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(has(r.out,
                  "no plot: the deck evaluated no swept-steer request (function 1155, "
                  "side 1 or 2)\n"))
      << r.out;
}

// The right-hand sweep (side 1) runs for 4 s, the car then goes 3 s without steering, and the
// left-hand sweep (side 2) takes the last 4 s. At 13.5 deg/s each sweep is 54 degrees. The right
// hand has to come first, as a left-hand request with neither event done stops the run. Control
// 1153 stands last because it needs the results of both.
const char* kSweptSteer =
    "answer AZ 1 2 vehicle\nanswer TACC 3 4 3 vehicle\n"
    "request 30 1155 1 2 3 4 3 1\nsteer ramp rate=-13.5\nsimulate end=4 step=0.05\n"
    "deactivate request 30\nsteer none\nsimulate end=7 step=1\n"
    "request 30 1155 1 2 3 4 3 2\nsteer ramp rate=13.5\nsimulate end=11 step=0.05\n"
    "deactivate request 30\ncontrol 1153 12 0 1\n";

TEST(Cli, PlotsTheSweptSteer) {
  ASSERT_TRUE(zh::libraryHas("REQ1155")) << "the library has no swept-steer recorder";
#if defined(_WIN32)
  GTEST_SKIP() << "no Windows gnuplot on the build machine";
#endif
  zh::Run r = runDeck(kSweptSteer, {"--plot=png"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  const std::string png = zt::readFile("out/swept-steer.png");
  // A PNG file starts with an eight-byte signature whose second to fourth bytes are the letters
  // PNG. A size above 8 means there is something after the signature, and also keeps the substr
  // below within the text.
  ASSERT_GT(png.size(), 8u) << r.out;
  EXPECT_EQ(png.substr(1, 3), "PNG");
  EXPECT_TRUE(has(r.out, "  swept-steer.png  ")) << r.out;
  const std::string script = zt::readFile("out/swept-steer.gp");
  EXPECT_TRUE(has(script, "ARRAY 777: ")) << script;
  EXPECT_TRUE(has(script, "built-in vehicle, steady state")) << script;
}

TEST(Cli, PlotWithoutGnuplotSaysSo) {
  ASSERT_TRUE(zh::libraryHas("REQ1155")) << "the library has no swept-steer recorder";
  zt::setEnv("PATH", "");
  // A missing gnuplot is not a failure of the run. The status stays 0, and the script is kept with
  // its data so that the plot can be drawn later or on another machine.
  zh::Run r = runDeck(kSweptSteer, {"--plot"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(has(r.out,
                  "no plot: gnuplot is not installed (on Debian: apt-get install "
                  "gnuplot-nox); swept-steer.gp and swept-steer.dat are ready for it\n"))
      << r.out;
  EXPECT_TRUE(fs::exists("out/swept-steer.gp"));
}

#if !defined(_WIN32)
TEST(Cli, PlotThatGnuplotCannotDrawIsAnError) {
  const auto dir = zt::freshWorkdir();
  fs::create_directory(dir / "bin");
  zt::writeFile(dir / "bin" / "gnuplot",
                "#!/bin/sh\necho 'cannot write the picture' >&2\nexit 3\n");
  // The file is written as plain text, and the system will not start it as a program until it has
  // the execute permission.
  fs::permissions(dir / "bin" / "gnuplot", fs::perms::owner_all);
  zt::setEnv("PATH", ((dir / "bin").string() + ":/usr/bin:/bin").c_str());
  zt::writeFile("test.deck", kSweptSteer);
  zh::Run r = zh::host({"run", "test.deck", "--out", "out", "--plot=png"});
  // Unlike a gnuplot that is not installed, one that fails makes the whole run an error. Its own
  // message is passed on, "run completed" is held back although the simulations are over, and the
  // script stays for a second try.
  EXPECT_EQ(r.status, 2) << r.out << r.err;
  EXPECT_TRUE(has(r.err, "cannot write the picture\n")) << r.err;
  EXPECT_TRUE(has(r.err, "zelto-host: gnuplot could not draw ")) << r.err;
  EXPECT_TRUE(has(r.err, "swept-steer.png: exit status 3\n")) << r.err;
  EXPECT_FALSE(has(r.out, "run completed")) << r.out;
  EXPECT_TRUE(fs::exists("out/swept-steer.gp"));
}
#endif

// A conversion control file and a report in kilograms from the conversion example, in a folder
// of their own.
fs::path conversionFolder() {
  const auto dir = zt::freshWorkdir();
  zh::plainEnvironment();
  fs::create_directory(dir / "car");
  // The files are copied because the conversion writes its result beside them, and that must not
  // end up among the examples.
  for (const char* f : {"convert-kg.ctl", "car-kg.svc"}) {
    fs::copy_file(zh::examples() / "conversion" / f, dir / "car" / f);
  }
  return dir;
}

TEST(Cli, ConvertSendsTheTotalWeight) {
  ASSERT_TRUE(zh::libraryHas("CON1151")) << "the library has no conversion handler";
  const auto dir = conversionFolder();
  // The command is given from the folder above the control file, while the result is expected in
  // car/. File names are therefore taken from the control file's place and not from the current
  // directory.
  zh::Run r = zh::host({"convert", "car/convert-kg.ctl"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(has(r.out, "control 1151 1 1  (t = 0)\n  command: ARRAY/779, NUM =")) << r.out;
  EXPECT_TRUE(has(r.out, "total weight sent to ARRAY 779: ")) << r.out;
  EXPECT_TRUE(has(r.out, " kg\n")) << r.out;
  EXPECT_EQ(zt::readLines(dir / "car" / "car-kg.vhi").size(), 272u);

  // The conversion itself still succeeds. Only the command that would set ARRAY 779 is held back,
  // and the output says so, so that the missing update is not a surprise.
  zh::Run quiet = zh::host({"convert", "car/convert-kg.ctl", "--no-update"});
  EXPECT_EQ(quiet.status, 0) << quiet.out << quiet.err;
  EXPECT_FALSE(has(quiet.out, "command:")) << quiet.out;
  EXPECT_TRUE(has(quiet.out, "ARRAY 779 not updated (--no-update)\n")) << quiet.out;
}

TEST(Cli, ConvertProblems) {
  // This comes before the test for the handler because an unreadable control file is refused by
  // the host itself, with status 2, whatever the library can do.
  zh::Run missing = zh::host({"convert", "no-such.ctl"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.err,
            "zelto-host: cannot read the control file no-such.ctl: No such file or directory\n");
  ASSERT_TRUE(zh::libraryHas("CON1151")) << "the library has no conversion handler";

  const auto dir = conversionFolder();
  // Both files are named but the closing line is missing. The library does not count this as an
  // error, so the status is 0, and the host's note is the only sign that no report was made.
  zt::writeFile(dir / "car" / "open.ctl", "svcfile   car-kg.svc\nvhifile   car.vhi\n");
  zh::Run open = zh::host({"convert", "car/open.ctl"});
  EXPECT_EQ(open.status, 0) << open.out << open.err;
  EXPECT_TRUE(has(open.out,
                  "note: nothing was written; a control file without an \"endfile\" "
                  "line converts nothing\n"))
      << open.out;

  // The control file is complete but gone.svc does not exist. Here the library finds the problem,
  // so the status is 1 and the message is on standard output. It names the control without a line,
  // as no deck is involved.
  zt::writeFile(dir / "car" / "lost.ctl", "svcfile   gone.svc\nvhifile   car.vhi\nendfile\n");
  zh::Run lost = zh::host({"convert", "car/lost.ctl"});
  EXPECT_EQ(lost.status, 1) << lost.out << lost.err;
  EXPECT_TRUE(has(lost.out,
                  "*** ERROR (id 1151) from the control, t = 0:\n*** NO SVC FILE. "
                  "CHECK MODEL.\n"))
      << lost.out;
}

}  // namespace
