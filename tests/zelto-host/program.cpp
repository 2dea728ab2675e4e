/*
 * Starts zelto-host as a child process, captures what it prints and how it ends in a Run, and
 * reads back the CSV files it writes. Foreground runs go through the shell into a temporary folder
 * or, for a terminal, through fork and a pseudo-terminal. Background runs go from start() to
 * signal(), then to wait() or poll(), sharing the process id and folder held in Background.
 * Collecting a run deletes its folder, so each Background is collected once. The remaining helpers
 * wait for files, name test paths and prepare the environment.
 */
#include "program.h"

#include <chrono>
#include <cstdlib>
#include <random>
#include <thread>
#include <stdexcept>

#include "support/library.h"

#if defined(_WIN32)
#include <stdlib.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace zh {

namespace {

// Keeps a path or argument with spaces as one shell word. Nothing inside is escaped, so `s` must
// not hold a double quote itself.
std::string quote(const std::string& s) {
  return "\"" + s + "\"";
}

// The wall-time line that ends standard error, taken off into `wallTime`.
void dropWallTime(Run& r) {
  const std::string head = "zelto-host: wall time ";
  const std::size_t last = r.err.rfind(head);
  // The text counts only as a whole line at the very end: it starts the output or follows a line
  // end, and the first line end after it is the last character. Elsewhere it stays in `err`.
  if (last != std::string::npos && (last == 0 || r.err[last - 1] == '\n') &&
      r.err.ends_with(" s\n") && r.err.find('\n', last) == r.err.size() - 1) {
    r.err.erase(last);
    r.wallTime = true;
  }
}

}  // namespace

// GCC 12 at -O2 and above reports -Wrestrict inside libstdc++ for the command joined with
// operator+ here: a false positive of its inlined std::string code.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
Run host(const std::vector<std::string>& args, const Limits& limits) {
  std::random_device rd;
  const auto dir =
      std::filesystem::temp_directory_path() / ("zelto-host-run-" + std::to_string(rd()));
  std::filesystem::create_directories(dir);
  const auto out = dir / "stdout.txt";
  const auto err = dir / "stderr.txt";
  std::string command;
#if !defined(_WIN32)
  if (limits.cpuSeconds > 0) command += "ulimit -t " + std::to_string(limits.cpuSeconds) + "; ";
  if (limits.addressSpaceKb > 0) {
    command += "ulimit -v " + std::to_string(limits.addressSpaceKb) + "; ";
  }
  // The limits are set in the shell and inherited. With exec the program replaces that shell, so a
  // signal that ends it reaches the status below as a signal, not as the shell's exit code 128 +
  // N.
  if (!command.empty()) command += "exec ";
#else
  (void)limits;
#endif
  command += quote(ZELTO_HOST_PATH);
  for (const std::string& a : args) command += " " + quote(a);
  command += " > " + quote(out.string()) + " 2> " + quote(err.string());
#if defined(_WIN32)
  command = quote(command);  // cmd /c drops the outer pair of quotes
#endif
  const int raw = std::system(command.c_str());
  Run r;
#if defined(_WIN32)
  r.status = raw;
#else
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
#endif
  r.out = zt::readFile(out);
  r.err = zt::readFile(err);
  // Every run ends with its wall time, which differs from run to run.
  dropWallTime(r);
  std::filesystem::remove_all(dir);
  return r;
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

#if !defined(_WIN32)
Run hostOnTerminal(const std::vector<std::string>& args) {
  Run r;
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  // On failure the caller gets the default Run, with status -1 and no output.
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return r;
  const std::string slave = ptsname(master);
  std::vector<std::string> argv = {ZELTO_HOST_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  const pid_t child = fork();
  if (child == 0) {
    const int tty = open(slave.c_str(), O_RDWR);
    const int null = open("/dev/null", O_WRONLY);
    // _exit, not exit: the child must not run the test program's exit handlers or flush its copied
    // buffers.
    if (tty < 0 || null < 0) _exit(127);
    dup2(null, 1);
    dup2(tty, 2);
    std::vector<char*> raw;
    for (std::string& a : argv) raw.push_back(a.data());
    raw.push_back(nullptr);
    execv(raw[0], raw.data());
    _exit(127);
  }
  char buffer[4096];
  // Read before waitpid: a child that fills the terminal's buffer would block, and neither side
  // would go on. The loop ends when read gives 0 or an error, which on Linux is how a terminal
  // closed by its last user shows.
  for (ssize_t n; (n = read(master, buffer, sizeof buffer)) > 0;) r.err.append(buffer, n);
  int status = 0;
  waitpid(child, &status, 0);
  close(master);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}
#endif

#if !defined(_WIN32)
Background start(const std::vector<std::string>& args, bool hangUpIgnored) {
  std::random_device rd;
  Background b;
  b.dir = std::filesystem::temp_directory_path() / ("zelto-host-bg-" + std::to_string(rd()));
  std::filesystem::create_directories(b.dir);
  const std::string out = (b.dir / "stdout.txt").string();
  const std::string err = (b.dir / "stderr.txt").string();
  std::vector<std::string> argv = {ZELTO_HOST_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  const pid_t child = fork();
  if (child == 0) {
    const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (o < 0 || e < 0) _exit(127);
    dup2(o, 1);
    dup2(e, 2);
    // Not as the test program was started: a suite run under nohup starts its runs the same.
    ::signal(SIGHUP, hangUpIgnored ? SIG_IGN : SIG_DFL);
    std::vector<char*> raw;
    for (std::string& a : argv) raw.push_back(a.data());
    raw.push_back(nullptr);
    execv(raw[0], raw.data());
    _exit(127);
  }
  b.pid = child;
  return b;
}

// Only for a run not yet collected: after that the system may give the id to another process.
void signal(const Background& b, int signal) {
  kill(static_cast<pid_t>(b.pid), signal);
}

namespace {

Run ended(const Background& b, int status) {
  Run r;
  // SIGTERM (15) gives 143, the same number as a program that catches it and exits with 143;
  // host() gives -1 for a signal instead.
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  r.out = zt::readFile(b.dir / "stdout.txt");
  r.err = zt::readFile(b.dir / "stderr.txt");
  dropWallTime(r);
  std::filesystem::remove_all(b.dir);
  return r;
}

}  // namespace

Run wait(const Background& b) {
  int status = 0;
  waitpid(static_cast<pid_t>(b.pid), &status, 0);
  return ended(b, status);
}

std::optional<Run> poll(const Background& b) {
  int status = 0;
  // With WNOHANG, waitpid gives 0 while the process runs and its id once, when it has ended.
  if (waitpid(static_cast<pid_t>(b.pid), &status, WNOHANG) != static_cast<pid_t>(b.pid)) {
    return std::nullopt;
  }
  return ended(b, status);
}
#endif

bool waitForFile(const std::filesystem::path& file, std::uintmax_t bytes, double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    std::error_code ec;
    // On an error file_size returns the largest value, which would pass the comparison, so a
    // missing file is told apart by `ec`.
    if (std::filesystem::file_size(file, ec) >= bytes && !ec) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

std::filesystem::path examples() {
  return ZELTO_EXAMPLES_DIR;
}

std::string hostsimLibrary() {
  return ZELTO_HOSTSIM_PATH;
}

std::string crashingLibrary() {
#if defined(ZELTO_CRASHING_LIBRARY)
  return ZELTO_CRASHING_LIBRARY;
#else
  return "";
#endif
}

bool libraryHas(const char* entry) {
  try {
    return zt::entry(entry) != nullptr;
  } catch (const std::runtime_error&) {
    return false;
  }
}

// Changes this process's own environment, which runs started later inherit; call it before them.
void plainEnvironment() {
  for (const char* name : {"KLV_ZEDRA_NAME", "PQX_ZEDRA_SP_NATT", "PQX_ZEDRA_SP_DPIC",
                           "PQX_ZEDRA_SP_DISC", "PQX_ZEDRA_SP_ITFC", "KLV_C2C"}) {
    zt::unsetEnv(name);
  }
}

std::string Table::at(std::size_t row, const std::string& column) const {
  for (std::size_t k = 0; k < header.size(); ++k) {
    // The first column of that name counts. A row too short gives a marker that shows in a failed
    // comparison, but a row number out of range throws.
    if (header[k] == column) return k < rows.at(row).size() ? rows.at(row)[k] : "<short row>";
  }
  return "<no column " + column + ">";
}

// Goes through the text once, with `quoted` telling whether commas and line ends are data. The
// line a,"x, ""y""" gives two cells: a and x, "y".
Table readTable(const std::filesystem::path& file) {
  const std::string text = zt::readFile(file);
  std::vector<std::vector<std::string>> lines;
  std::vector<std::string> cells(1);
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        cells.back() += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        cells.back() += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      cells.emplace_back();
    } else if (c == '\n') {
      // Only a line end outside quotes completes a row, so text after the last one is left out.
      lines.push_back(cells);
      // One empty cell, never none: cells.back() needs a cell to add to.
      cells.assign(1, "");
    } else if (c != '\r') {
      cells.back() += c;
    }
  }
  Table t;
  if (lines.empty()) return t;
  t.header = lines.front();
  t.rows.assign(lines.begin() + 1, lines.end());
  return t;
}

}  // namespace zh
