/*
 * Turns a command's arguments into an Arguments and holds the texts that explain them.
 * parseOptions goes through the words left to right once, most options guarded by the commands
 * that take them, and then checks that the command was given something to work on; the command new
 * has a reader of its own. a.command must be set before the call, because the guards and the final
 * checks read it. The first problem ends the reading and is returned, with the Arguments left
 * partly filled, and usage shows such a problem and supplies the exit status.
 */
#include "cli/options.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

#include "results/plot.h"
#include "run/runner.h"
#include "sys/output.h"

namespace cli {

// The three texts are constant pointers, which would be private to this file by default; the
// extern declarations in the header give them external linkage, so the header must stay included
// above. Nothing ties the text to parseOptions: an option added or renamed there has to be changed
// here and in kHelp by hand.
const char* const kUsage =
    "usage: zelto-host run DECK [--car FILE] [--lib PATH] [--out DIR] [--plot[=svg|png]]\n"
    "                      [--set KEY=VALUE]... [--log FILE] [--trace] [--max-steps N]\n"
    "                      [--no-report]\n"
    "       zelto-host batch DECK [--vary KEY=V1,V2,...|KEY=START:STOP:STEP]... [--car FILE]...\n"
    "                      [-j N] [--lib PATH] [--out DIR] [--set KEY=VALUE]... [--max-steps N]\n"
    "       zelto-host merge RUN_FOLDER... [--out FILE]\n"
    "       zelto-host report FOLDER... [--out FILE]\n"
    "       zelto-host compare RUN_FOLDER RUN_FOLDER... [--out FILE]\n"
    "       zelto-host check DECK [--car FILE] [--set KEY=VALUE]... [--max-steps N]\n"
    "       zelto-host convert CONTROL_FILE [--no-update] [--lib PATH] [--trace]\n"
    "       zelto-host new fishhook-protocol|swept-steer|hands-off|tilt-table [--SETTING "
    "VALUE]...\n"
    "       zelto-host --version\n"
    "       zelto-host --help\n";

const char* const kHelpPointer = "zelto-host --help shows the commands and their options";

// The defaults and exit statuses told here are plain text and are not computed from the code, so a
// change to either needs an edit here too. The adjacent literals join into one string, which is
// why each line carries its own \n.
const char* const kHelp =
    "zelto-host runs the zelto_solver library the way the solver does, with a substitute host.\n"
    "\n"
    "  run DECK           run the model and test sequence of a deck: the library's messages,\n"
    "                     error reports and model commands appear here; request and variable\n"
    "                     values go to results.csv, the library's files to the run directory\n"
    "  batch DECK         run the deck once per variant of --vary (every combination of the\n"
    "                     values of its keys, and of two or more --car FILE), each in a process\n"
    "                     of its own and a run folder DIR/KEY=VALUE[,KEY=VALUE...] of its own\n"
    "                     (car=NAME for a car file; default DIR: out/<deck name>-batch), then\n"
    "                     write batch-summary.csv across them\n"
    "  merge FOLDER...    write batch-summary.csv across run folders made anywhere (by batch,\n"
    "                     by hand, by GNU Parallel or a scheduler), or the run folders in\n"
    "                     folders of them, each folder's state shown\n"
    "  report FOLDER...   write report.html, one self-contained page, in each run folder or\n"
    "                     study folder (batch-summary.csv) named; a run writes its own\n"
    "  compare FOLDER...  write one page (default compare.html) with the runs of several run\n"
    "                     folders side by side\n"
    "  check DECK         check a deck without running it: every statement, and every control,\n"
    "                     request and variable against the handlers of the library\n"
    "  convert FILE       run one characteristics conversion (control 1151) on a conversion\n"
    "                     control file, in the control file's folder, and show the total\n"
    "                     weight that ARRAY 779 received\n"
    "  new PROTOCOL       write the protocol's standard deck to standard output, ready to run\n"
    "                     on the default car or a car file's (--car); its settings, each\n"
    "                     --SETTING VALUE, are listed in the deck's opening comment:\n"
    "                       fishhook-protocol  --speeds 56,64,72,76,80 --directions left,right\n"
    "                                          --scale 6.5 --sweep-time 4\n"
    "                       swept-steer        --speed 80 --rate 13.5 --time 4\n"
    "                       hands-off          --speed 130 --crown 3 --time 3\n"
    "                       tilt-table         --rate 0.5\n"
    "\n"
    "options:\n"
    "  --lib PATH         the library to load (default: the one built next to zelto-host)\n"
    "  --out DIR          run directory (default: out/<deck name>); created when missing;\n"
    "                     (merge) the summary file (default: batch-summary.csv beside the\n"
    "                     folders)\n"
    "  --plot[=svg|png]   after a swept-steer deck, draw steering-wheel angle against lateral\n"
    "                     acceleration with gnuplot (default svg), and the fishhooks' time\n"
    "                     histories on one page\n"
    "  --car FILE         a car file (vehicle statements) whose values win over the deck's;\n"
    "                     (batch) given two or more times, one variant per car file\n"
    "  --set KEY=VALUE    a value of the built-in vehicle (as a vehicle statement writes it)\n"
    "                     that wins over the deck's and --car's; may be given more than once\n"
    "  --log FILE         (run) write what the run shows, its errors included, into FILE\n"
    "                     instead of standard output (after the run directory is made)\n"
    "  --vary KEY=V1,...  (batch) a vehicle key to vary and its values, or KEY=START:STOP:STEP;\n"
    "                     once per key\n"
    "  -j N               (batch) run N variants at a time (default 1)\n"
    "  --max-steps N      (run, batch, check) the most steps one simulate statement may take:\n"
    "                     output steps, and the built-in vehicle's integrator steps\n"
    "                     (default 100000000)\n"
    "  --no-update        convert without sending the total weight to ARRAY 779\n"
    "  --trace            show every host service call the library makes\n"
    "  --no-report        (run) write no report.html (batch's variants: their study's page\n"
    "                     links to the command that makes one)\n"
    "  --version          show the version of zelto-host and of the library\n"
    "  --help             show this text\n"
    "\n"
    "exit status: 0 the run completed, 1 the library stopped it (ERRMES with \"STOP\"),\n"
    "             2 a usage, deck or set-up error, 130/143/129 SIGINT/SIGTERM/SIGHUP cut it\n"
    "             short (the rows written are whole and the summary says where it was cut)\n"
    "\n"
    "The deck format is described in docs/zelto-host.md.\n";

// Shows the problem first and then the one-line pointer, not the whole of kUsage. It does not end
// the program: the status is returned for the caller to pass on.
int usage(const error::Error& problem) {
  output::show(problem);
  output::note(kHelpPointer);
  return runner::failed;
}

namespace {

// new PROTOCOL [--NAME VALUE | --NAME=VALUE]...: the protocol's settings, checked by the protocol.
std::optional<error::Error> newOptions(const std::vector<std::string>& args, Arguments& a) {
  // Starts at 1 because args[0] is the command itself.
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (!arg.starts_with("--")) {
      // The protocol's name is kept in a.file, the field that holds the deck or control file for
      // other commands. It may stand before, between or after the settings, but a second bare word
      // is refused.
      if (!a.file.empty()) return error::plain("one protocol at a time: " + arg);
      a.file = arg;
      continue;
    }
    const std::size_t eq = arg.find('=');
    // The argument starts with --, so an = is found at index 2 or later and eq - 2 cannot wrap
    // round. For --speed=80, eq is 7 and the name is the 5 characters from index 2, speed. The
    // first = is the one that splits, so a later one stays in the value.
    std::string name = arg.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
    std::string value;
    if (eq != std::string::npos) {
      value = arg.substr(eq + 1);
    } else if (i + 1 < args.size()) {
      // The next word is taken whatever it looks like, so a negative number such as -3 can be a
      // value. Moving i on keeps the loop from reading that word again as a protocol or a setting.
      value = args[++i];
    }
    // An option that ends the command line leaves value empty and is caught here, as are --speed=
    // and a bare --. arg still refers to the option itself, although i may have moved on to its
    // value.
    if (name.empty() || value.empty()) return error::plain(arg + " needs a value");
    // Settings keep the order they were given in, and a repeated name is kept twice; names and
    // values are not judged here.
    a.protocolSettings.emplace_back(std::move(name), std::move(value));
  }
  if (a.file.empty()) {
    return error::plain(
        "new needs a protocol: fishhook-protocol, swept-steer, hands-off or "
        "tilt-table");
  }
  return std::nullopt;
}

}  // namespace

std::optional<error::Error> parseOptions(const std::vector<std::string>& args, Arguments& a) {
  if (a.command == "new") return newOptions(args, a);
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Reads the value of an option in either form, --lib PATH or --lib=PATH. It may be called only
    // when arg is the name itself or the name followed by =, since the second form just cuts off
    // the name and one character: --lib has 5 characters, so the path starts at index 6. It
    // captures i by reference, so that taking the next word also moves the main loop past it.
    auto value = [&](const char* name,
                     std::optional<std::string>& into) -> std::optional<error::Error> {
      const std::string n = name;
      if (arg == n) {
        if (i + 1 >= args.size()) return error::plain(n + " needs a value");
        into = args[++i];
      } else {
        into = arg.substr(n.size() + 1);
      }
      // Catches both --lib= and an empty word given as the value, so an option that was read
      // without error holds some text.
      if (into->empty()) return error::plain(n + " needs a value");
      return std::nullopt;
    };
    if (arg == "--lib" || arg.starts_with("--lib=")) {
      if (auto p = value("--lib", a.lib)) return p;
    } else if ((arg == "--out" || arg.starts_with("--out=")) &&
               (a.command == "run" || a.command == "batch" || a.command == "merge" ||
                a.command == "report" || a.command == "compare")) {
      if (auto p = value("--out", a.out)) return p;
    } else if (arg == "--plot" && a.command == "run") {
      // A bare --plot does not take the next word: in --plot png, png is read as the deck. A
      // format has to be joined on with =.
      a.plot = "svg";
    } else if (arg.starts_with("--plot=") && a.command == "run") {
      // 7 is the length of --plot= with its equals sign. The format is stored before it is
      // checked, which does no harm because a refusal ends the parse.
      a.plot = arg.substr(7);
      if (!plot::knownFormat(*a.plot))
        return error::plain("--plot takes svg or png, not " + *a.plot);
    } else if ((arg == "--log" || arg.starts_with("--log=")) && a.command == "run") {
      if (auto p = value("--log", a.log)) return p;
    } else if ((arg == "--vary" || arg.starts_with("--vary=")) && a.command == "batch") {
      // value() writes into one optional, while --vary may be repeated, so each goes through a
      // local and is then appended. --set and --car below do the same.
      std::optional<std::string> vary;
      if (auto p = value("--vary", vary)) return p;
      a.varies.push_back(*vary);
    } else if ((arg == "-j" || arg.starts_with("-j")) && a.command == "batch") {
      if (arg == "-j") {
        if (auto p = value("-j", a.jobs)) return p;
      } else {
        // The joined form has no =, so -j8 gives 8. Both forms keep the count as text; it is not
        // checked as a number here.
        a.jobs = arg.substr(2);
      }
    } else if ((arg == "--set" || arg.starts_with("--set=")) &&
               (a.command == "run" || a.command == "batch" || a.command == "check")) {
      std::optional<std::string> setting;
      if (auto p = value("--set", setting)) return p;
      std::string reason;
      // The setting is read at once, so a malformed one is reported as a usage error with the
      // reason that settings::read gives.
      const std::optional<settings::Setting> v = settings::read(*setting, reason);
      if (!v) return error::plain("--set " + reason);
      a.sets.push_back({v->first, v->second, {settings::Origin::From::set, "", 0}});
      a.setTexts.push_back(*setting);
    } else if ((arg == "--car" || arg.starts_with("--car=")) &&
               (a.command == "run" || a.command == "check" || a.command == "batch")) {
      std::optional<std::string> car;
      if (auto p = value("--car", car)) return p;
      // Two car files make sense for batch alone, where each is a variant; run and check stop at
      // the second and name both.
      if (!a.cars.empty() && a.command != "batch") {
        return error::plain("one car file at a time: --car " + a.cars.front() + " and --car " +
                            *car);
      }
      // Compares the words as typed, so a repeat is found when it is spelled the same way.
      if (std::find(a.cars.begin(), a.cars.end(), *car) != a.cars.end()) {
        return error::plain("--car " + *car + " is given twice");
      }
      a.cars.push_back(*car);
    } else if ((arg == "--max-steps" || arg.starts_with("--max-steps=")) &&
               a.command != "convert") {
      if (auto p = value("--max-steps", a.maxSteps)) return p;
      double n = 0.0;
      const char* end = a.maxSteps->data() + a.maxSteps->size();
      auto [stop, ec] = std::from_chars(a.maxSteps->data(), end, n);
      // The whole text must be a number, so 1e6 passes while 100x stops short of the end and is
      // refused. Writing !(n >= 1.0) instead of n < 1.0 also turns away NaN, for which both
      // comparisons are false, and isfinite turns away inf.
      if (ec != std::errc() || stop != end || !(n >= 1.0) || !std::isfinite(n)) {
        return error::plain("--max-steps takes a number of steps of 1 or more, not " + *a.maxSteps);
      }
      // A fraction is dropped, so 2.5 allows 2 steps; the result is at least 1 because of the test
      // above. The text stays in a.maxSteps beside the number.
      a.limits.maxSteps = std::floor(n);
    } else if (arg == "--no-report" && a.command == "run") {
      a.noReport = true;
    } else if (arg == "--no-update" && a.command == "convert") {
      a.noUpdate = true;
    } else if (arg == "--trace") {
      a.trace = true;
    } else if (arg.starts_with("-") && arg.size() > 1) {
      // An option that belongs to another command also ends up here, since its guard above failed:
      // --plot with batch is unknown. This branch must come after the options and before the bare
      // words, or a mistyped option would be taken for a deck. A lone - passes on as a name.
      return error::plain("unknown option " + arg + " for " + a.command);
    } else if (a.command == "merge" || a.command == "report" || a.command == "compare") {
      a.folders.push_back(arg);
    } else if (a.file.empty()) {
      a.file = arg;
    } else {
      return error::plain("one " + std::string(a.command == "convert" ? "control file" : "deck") +
                          " at a time: " + arg);
    }
  }
  // The three folder commands return from their own checks, because they leave a.file empty and
  // would fail the test for a deck further down.
  if (a.command == "merge") {
    if (a.folders.empty()) return error::plain("merge needs one or more run folders");
    return std::nullopt;
  }
  if (a.command == "report") {
    if (a.folders.empty()) return error::plain("report needs one or more run or study folders");
    return std::nullopt;
  }
  if (a.command == "compare") {
    if (a.folders.size() < 2) return error::plain("compare needs two or more run folders");
    return std::nullopt;
  }
  if (a.file.empty()) {
    return error::plain(a.command == "convert" ? "convert needs a control file"
                                               : a.command + " needs a deck");
  }
  // A single --car gives one variant and so nothing to compare; without --vary it takes two. One
  // --vary is enough by itself.
  if (a.command == "batch" && a.varies.empty() && a.cars.size() < 2) {
    return error::plain("batch needs --vary KEY=V1,V2,... or two or more --car FILE");
  }
  return std::nullopt;
}

}  // namespace cli
