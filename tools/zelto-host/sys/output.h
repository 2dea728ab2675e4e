// The files zelto-host writes itself (results.csv, vehicle.csv, plots and their inputs,
// summaries), each through a checked writer: the open, every write, the flush and the close are
// checked, and the first failure is kept as a message that names the file and the system's
// reason ("cannot write out/run/results.csv: No space left on device").
//
// A file is written in whole lines: the text is kept until a chunk of whole lines is ready, and
// each write to the system ends on a line end and stays within one page of the file where the
// lines allow, so that a process killed at any point (even by SIGKILL) leaves every file ending
// on a line end. A write that fails part way (a full disk) is
// cut back to the last whole line; what came before stays. Callers hand over whole lines.
//
//   output::File f;
//   if (!f.open(folder / "results.csv")) return fail(*f.error());
//   f.write("simulation,time\n");   // false once anything failed; later writes do nothing
//   if (!f.close()) return fail(*f.error());
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sys/error.h"

namespace output {

class File {
 public:
  File() = default;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();  // closes without reporting; call close() to learn whether the file is complete

  // Creates the file, or empties it when it exists. False, with error(), when it cannot.
  bool open(const std::filesystem::path& path);
  // Adds the text (whole lines). False, with error(), when a write or an earlier step failed.
  bool write(std::string_view text);
  // Flushes and closes. False, with error(), when this or an earlier step failed. A file that
  // was never opened closes without error.
  bool close();

  bool isOpen() const { return file_ != nullptr; }
  bool failed() const { return error_.has_value(); }
  // "cannot create PATH: REASON" or "cannot write PATH: REASON"; nothing while all went well.
  const std::optional<error::Error>& error() const { return error_; }

 private:
  // Hands what is kept to the system now. False, with error(), on a failure.
  bool flush();
  void fail(const char* what, int code);

  std::FILE* file_ = nullptr;
  std::string pending_;        // whole lines not yet handed to the system
  std::uintmax_t written_ = 0;  // bytes the system took, all of them whole lines
  std::filesystem::path path_;
  std::optional<error::Error> error_;
};

// Writes a whole file at once: nullopt when it is complete, else the error of File. The text
// goes into a file beside it (partName) that is then renamed over it, so that the file is never
// seen part written: a process killed at any point, even by SIGKILL, leaves it as it was or
// whole.
std::optional<error::Error> writeFile(const std::filesystem::path& path, std::string_view text);
// ".NAME.part" beside the file: where writeFile writes it first.
std::filesystem::path partName(const std::filesystem::path& path);

// Every file of this process whose writing failed, as its path was given: a run lists none of
// them as written.
const std::vector<std::filesystem::path>& failedFiles();

// ---- Standard output, the run's log ------------------------------------------------------

// What zelto-host shows goes through here, a whole line per write, each checked: the log never
// ends part way through a line, and the first failure is kept ("cannot write out/x/stdout.txt:
// No space left on device"); later lines are dropped. The name is "standard output" unless
// named (--log FILE).
void logName(const std::string& name);
bool say(std::string_view line);                       // adds the line end
const std::optional<error::Error>& logError();         // nothing while all went well
void logIsFile(bool yes);

// ---- Standard error --------------------------------------------------------------------------

// Shows an error (sys/error.h): on standard error, and in the log too when the log is a file of
// its own. Every error of zelto-host is shown here.
void show(const error::Error& e);
// A line on standard error that is no error (the wall time, a signal's notice).
void note(std::string_view line);

// The system's text for an errno value.
std::string reason(int code);

// Why a file cannot be read: nullopt when it can be opened for reading, else "it is a folder"
// or the system's reason.
std::optional<std::string> unreadable(const std::filesystem::path& path);

// ---- What zelto-host writes into a run directory --------------------------------------------

// Every file zelto-host itself may write into a run directory, with what it holds for the list
// at the end of a run. A run removes them first (see clearRunFiles), so that none of them is
// left over from an earlier run. The library's files are not among them.
struct RunFile {
  std::string_view name;
  std::string_view content;
};
inline constexpr RunFile kRunFiles[] = {
    {"results.csv", "requests and variables at every output step"},
    {"vehicle.csv", "the built-in vehicle at every output step"},
    {"summary.csv", "one row per simulation"},
    {"summary.json", "how the run ended, its car, one entry per simulation, the verdict"},
    {"swept-steer.svg", "the swept-steer plot"},
    {"swept-steer.png", "the swept-steer plot"},
    {"swept-steer.gp", "the plot's gnuplot input"},
    {"swept-steer.dat", "the plot's gnuplot input"},
    {"fishhooks.svg", "the fishhook plot"},
    {"fishhooks.png", "the fishhook plot"},
    {"fishhooks.gp", "the plot's gnuplot input"},
    {"fishhooks.dat", "the plot's gnuplot input"},
    {"report.html", "the run's page: verdict, car, tables and plots in one file"},
};

// What each of those files holds, for the list at the end of a run; nullopt for other names.
std::optional<std::string_view> describeRunFile(std::string_view name);

// Removes those of kRunFiles that exist in the folder as files (or links), and what a killed run
// left of one being written (partName); a folder or anything else of the same name stays, and
// the run's own write then reports it. A CSV file of the earlier run that ends part way through a
// row (a run killed while writing it: the system may cut a write short then) is named on
// standard error. Returns the errors, each naming the file and the reason.
std::vector<error::Error> clearRunFiles(const std::filesystem::path& folder);

}  // namespace output
