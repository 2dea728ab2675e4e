// Shared by the fault tests: the handlers that write files, each run on a file name of the test's
// choosing, and a way to run a check as a user without the right to write the test's files.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace faults {

// A handler that writes a file, run through the library's entries with hostsim as the host.
struct Writer {
  const char* name;  // for test names
  int id;            // the id its reports carry
  // Makes the handler's next run write the file `fileName` (a STRING statement, or the control
  // file that names the form); the current folder holds what else it reads (see prepare()).
  std::function<void(const std::string& fileName)> aim;
  // Runs the handler once.
  std::function<void()> run;
  bool isForm;   // a conversion: a form that cannot be opened sends no ARRAY/779 command
  bool appends;  // opens the file for appending, which needs an existing file
};

void PrintTo(const Writer& writer, std::ostream* os);

// Every handler that writes a file: the test data table (102, 1162, 1159 creating and
// appending), the swept-steer summary (1153), the fishhook velocity log (request 1154) and the
// handling information form (1151, 122).
const std::vector<Writer>& writers();

// Puts into the current folder what the writers read: the conversion's report (report.txt) and
// control file (control.txt, naming form.txt as the form).
void prepare();

// The content of a file of the vehicle characteristics fixtures.
std::string vehicleData(const std::string& name);

// Runs `check` in a child process as a user that may not write the current folder's files: the
// child drops root to the user "nobody" when it runs as root. Returns false when the check could
// not run (root without a user to drop to); a failure inside the child fails the calling test.
// Not on Windows.
bool runUnprivileged(const std::function<void()>& check);

// Runs `check` in a child process that an alarm ends after `seconds`, so that a check that never
// ends (a read that waits for ever) fails the calling test instead of hanging the suite; a
// failure inside the child fails the calling test. Not on Windows.
void runWithAlarm(const std::function<void()>& check, unsigned seconds);

}  // namespace faults
