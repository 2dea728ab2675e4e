// Running the zelto-host program from a test, as a user runs it from a shell.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zh {

struct Run {
  int status = -1;        // -1 when the program did not end by itself (a signal)
  std::string out;        // standard output
  std::string err;        // standard error, without the last line when it is the wall time
  bool wallTime = false;  // standard error ended with "zelto-host: wall time T s"
};

// Limits of the process a test runs zelto-host in (POSIX; none on Windows). Past its processor
// time the program is ended by a signal, so its status is -1.
struct Limits {
  int cpuSeconds = 0;        // 0: none
  long addressSpaceKb = 0;   // 0: none
};

// Runs zelto-host with the arguments in the current directory and waits for it.
Run host(const std::vector<std::string>& args, const Limits& limits = {});

// Runs zelto-host with its standard error on a terminal (a pseudo-terminal), standard output
// thrown away; `err` is what the terminal showed. Not on Windows.
Run hostOnTerminal(const std::vector<std::string>& args);

// zelto-host started in the background (not on Windows), its standard output and error into
// files; a signal can be sent to it while it runs, and wait() collects it as host() would.
struct Background {
  long pid = 0;
  std::filesystem::path dir;  // where its standard output and error go
};
// With `hangUpIgnored`, zelto-host starts with SIGHUP ignored, as nohup starts a program.
Background start(const std::vector<std::string>& args, bool hangUpIgnored = false);
void signal(const Background& b, int signal);
// The run, with `status` 128 + N when signal N ended the process.
Run wait(const Background& b);
// The run when the process has ended, as wait() gives it; nothing, without waiting, while it runs.
std::optional<Run> poll(const Background& b);
// Waits up to `seconds` until the file exists and holds at least `bytes`; false if it did not.
bool waitForFile(const std::filesystem::path& file, std::uintmax_t bytes, double seconds);

// A CSV file zelto-host wrote, its cells as RFC 4180 has them (a quoted cell may hold commas,
// quotes and line ends), each row's cells by the header's names.
struct Table {
  std::vector<std::string> header;
  std::vector<std::vector<std::string>> rows;
  // The cell of the named column; "<no column NAME>" when the header has none.
  std::string at(std::size_t row, const std::string& column) const;
};
Table readTable(const std::filesystem::path& file);

std::filesystem::path examples();    // the examples folder of the source tree
std::string hostsimLibrary();        // a shared library that is not the library
std::string crashingLibrary();       // one with the library's entries, whose CONSUB aborts
bool libraryHas(const char* entry);  // the library under test exports the entry

// Unsets every variable the library reads, so that its messages do not depend on the caller's.
void plainEnvironment();

}  // namespace zh
