// The catalogue of calls whose cost users pay at every output step or solver iteration: each
// case sets up a model with constant answers, makes one call of a handler through its
// dispatching entry (CONSUB, REQSUB or VARSUB, looked up by name in the loaded library, as a
// host does), and has a floor beside it: the same host calls and the same arithmetic written
// plainly, with no dispatch and no handler. The floors of the request and variable cases are
// built into a shared library of their own (floors.cpp), looked up by name and bound to the host
// as the library is; those of the control cases are written inline here.
//
// The host is the one the driver program is linked with (model.h): hostsim, or the host that
// costs nothing (nullhost.h), on which only the request and variable cases run.
//
// The benchmarks time both; the steady-state tests check that a call allocates nothing and makes
// no system call beyond what its work needs; the driver programs (calls.cpp) run a case a given
// number of times for system call and instruction counts.
#pragma once

#include <filesystem>
#include <span>
#include <string_view>

namespace cases {

enum class Entry { Control, Request, Variable };

struct Case {
  std::string_view name;
  Entry entry;
  // System calls one call needs once the case is steady, all of them writes (the lines it writes
  // reach the operating system before it returns); -1 where no count is promised (the control
  // handlers, whose files are opened and closed as their work says).
  int systemCallsPerCall;
  // Sets the model up (answers, STRING statements, input files) and the PAR of the case. It may
  // run again before each series of calls and leaves the model as the first run did.
  void (*setup)();
  void (*call)();   // one call through the dispatching entry
  void (*floor)();  // the same host calls and arithmetic, plainly
};

// The cases that run on this program's host.
std::span<const Case> all();
// The case of that name, or nullptr.
const Case* find(std::string_view name);

// Runs a case's setup and one call of fn (the entry or the floor) so that files are open and
// the handler's state is steady; leaves the host recording. Returns false when the host got an
// error report.
bool prepare(const Case& c, void (*fn)());

// A fresh, empty temporary directory made the working directory: the cases' files land there.
// leaveScratchDirectory goes back to `previous` and removes it with all it holds.
std::filesystem::path enterScratchDirectory();
void leaveScratchDirectory(const std::filesystem::path& scratch,
                           const std::filesystem::path& previous);

}  // namespace cases
