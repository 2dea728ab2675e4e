#include "sys/output.h"

#include <cerrno>
#include <cstring>
#include <system_error>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace output {

namespace fs = std::filesystem;

std::string reason(int code) {
  if (code == 0) return "the system gave no reason";
  return std::strerror(code);
}

std::optional<std::string> unreadable(const fs::path& path) {
  std::error_code ec;
  if (fs::is_directory(path, ec)) return "it is a folder";
  errno = 0;
  std::FILE* f = std::fopen(path.string().c_str(), "rb");
  if (f == nullptr) return reason(errno);
  std::fclose(f);
  return std::nullopt;
}

namespace {

// Lines are handed to the system in chunks of about this size, a page of the file at a time.
constexpr std::size_t kChunk = 64 * 1024;
constexpr std::size_t kPage = 4096;

std::vector<fs::path> failures;

// Cuts the file back to `size` bytes after a write that went part way.
void cutBack(std::FILE* file, std::uintmax_t size) {
#if defined(_WIN32)
  (void)_chsize_s(_fileno(file), static_cast<long long>(size));
#else
  (void)ftruncate(fileno(file), static_cast<off_t>(size));
#endif
}

// One write of the whole text to an unbuffered stream; false, with errno, when it fell short,
// with `done` the bytes that went.
bool putAll(std::FILE* file, std::string_view text, std::size_t& done) {
  errno = 0;
  done = std::fwrite(text.data(), 1, text.size(), file);
  return done == text.size();
}

bool putAll(std::FILE* file, std::string_view text) {
  std::size_t done = 0;
  return putAll(file, text, done);
}

}  // namespace

const std::vector<fs::path>& failedFiles() {
  return failures;
}

File::~File() {
  if (file_ != nullptr) {
    flush();
    std::fclose(file_);
  }
}

void File::fail(const char* what, int code) {
  if (!error_) {
    error_ = error::doing(what, path_.string(), reason(code));
    failures.push_back(path_);
  }
}

bool File::open(const fs::path& path) {
  if (file_ != nullptr) close();
  path_ = path;
  error_.reset();
  pending_.clear();
  written_ = 0;
  errno = 0;
  file_ = std::fopen(path.string().c_str(), "wb");
  if (file_ == nullptr) {
    fail("cannot create", errno);
    return false;
  }
  // No buffer of the stream's own: each chunk is one write, so none splits a line.
  std::setvbuf(file_, nullptr, _IONBF, 0);
  return true;
}

bool File::write(std::string_view text) {
  if (file_ == nullptr || failed()) return false;
  pending_.append(text);
  if (pending_.size() >= kChunk && !pending_.empty() && pending_.back() == '\n') return flush();
  return true;
}

bool File::flush() {
  if (file_ == nullptr || failed()) return false;
  // The system may stop a write between two pages of the file when the process is killed, so
  // each write holds the whole lines that end before the next page boundary; only a line that
  // crosses one is a write of its own across it.
  std::string_view rest = pending_;
  while (!rest.empty()) {
    const std::size_t room = kPage - static_cast<std::size_t>(written_ % kPage);
    std::size_t end = rest.substr(0, room).rfind('\n');
    if (end == std::string_view::npos) end = rest.find('\n');
    const std::string_view piece =
        rest.substr(0, end == std::string_view::npos ? rest.size() : end + 1);
    std::size_t done = 0;
    if (!putAll(file_, piece, done)) {
      const int code = errno;
      // Keep the whole lines that went; cut off the part of one.
      const std::size_t last = piece.substr(0, done).rfind('\n');
      cutBack(file_, written_ + (last == std::string_view::npos ? 0 : last + 1));
      fail("cannot write", code);
      pending_.clear();
      return false;
    }
    written_ += piece.size();
    rest.remove_prefix(piece.size());
  }
  pending_.clear();
  return true;
}

bool File::close() {
  if (file_ == nullptr) return !failed();
  flush();
  errno = 0;
  if (std::fclose(file_) != 0) fail("cannot write", errno);
  file_ = nullptr;
  return !failed();
}

fs::path partName(const fs::path& path, std::string_view piece) {
  // Appended: GCC 12 at -O3 reports a false -Wrestrict for "." + std::string.
  std::string name = ".";
  name.append(path.filename().string());
  if (!piece.empty()) name.append(".").append(piece);
  name.append(".part");
  return path.parent_path() / name;
}

std::optional<error::Error> writeFile(const fs::path& path, std::string_view text) {
  // Written beside it under another name and renamed over it: a process killed at any point,
  // by SIGKILL too, leaves the file as it was or whole, never part of it.
  const fs::path part = partName(path);
  std::error_code ec;
  File f;
  bool written = f.open(part);
  // Handed on a chunk of whole lines at a time, so that a large text is not copied whole.
  while (written && !text.empty()) {
    std::size_t end = text.size() <= kChunk ? std::string_view::npos : text.find('\n', kChunk);
    end = end == std::string_view::npos ? text.size() : end + 1;
    written = f.write(text.substr(0, end));
    text.remove_prefix(end);
  }
  if (written && f.close()) {
    fs::rename(part, path, ec);
    if (!ec) return std::nullopt;
    fs::remove(part, ec);
    failures.push_back(path);
    // A folder standing where the file goes, say.
    return error::doing("cannot create", path.string(),
                        fs::is_directory(path, ec) ? reason(EISDIR) : ec.message());
  }
  f.close();
  fs::remove(part, ec);
  failures.push_back(path);
  error::Error e = *f.error();
  e.file = path.string();
  return e;
}

namespace {

std::string logFile = "standard output";
std::optional<error::Error> logFailure;
bool logOwnFile = false;

}  // namespace

void logName(const std::string& name) {
  logFile = name;
}

bool say(std::string_view line) {
  if (logFailure) return false;
  std::string text(line);
  text += '\n';
  // Where the log is a file, a line that goes part way is cut off again.
  const long before = std::ftell(stdout);
  std::fflush(stdout);  // what printf left in the stream's buffer goes first
  if (!putAll(stdout, text) || std::fflush(stdout) != 0) {
    const int code = errno;
    if (before >= 0) cutBack(stdout, static_cast<std::uintmax_t>(before));
    logFailure = error::doing("cannot write", logFile, reason(code));
    return false;
  }
  return true;
}

const std::optional<error::Error>& logError() {
  return logFailure;
}

void logIsFile(bool yes) {
  logOwnFile = yes;
}

void show(const error::Error& e) {
  const std::string line = error::text(e);
  note(line);
  if (logOwnFile) say(line);
}

void note(std::string_view line) {
  std::fputs((std::string(line) + "\n").c_str(), stderr);
  std::fflush(stderr);
}

std::optional<std::string_view> describeRunFile(std::string_view name) {
  for (const RunFile& f : kRunFiles) {
    if (f.name == name) return f.content;
  }
  return std::nullopt;
}

namespace {

// Whether a file's last byte is something other than a line end: a row cut short.
bool endsCut(const fs::path& file) {
  std::FILE* in = std::fopen(file.string().c_str(), "rb");
  if (in == nullptr) return false;
  int last = '\n';
  if (std::fseek(in, -1, SEEK_END) == 0) last = std::fgetc(in);
  std::fclose(in);
  return last != '\n' && last != EOF;
}

}  // namespace

std::vector<error::Error> clearRunFiles(const fs::path& folder) {
  std::vector<error::Error> errors;
  // What a run killed while writing a whole file left of it: ".NAME.part", ".NAME.PIECE.part".
  std::vector<fs::path> parts;
  std::error_code ec;
  for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator();
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!name.starts_with('.') || !name.ends_with(".part")) continue;
    for (const RunFile& f : kRunFiles) {
      const std::string_view rest = std::string_view(name).substr(1);
      if (rest.starts_with(f.name) && rest.substr(f.name.size()).starts_with('.')) {
        parts.push_back(it->path());
      }
    }
  }
  for (const fs::path& p : parts) fs::remove(p, ec);
  for (const RunFile& f : kRunFiles) {
    const fs::path file = folder / f.name;
    const fs::file_status status = fs::symlink_status(file, ec);
    if (ec || !(fs::is_regular_file(status) || fs::is_symlink(status))) continue;
    if (f.name.ends_with(".csv") && fs::is_regular_file(status) && endsCut(file)) {
      note("zelto-host: note: the earlier run's " + file.string() +
           " ended part way through a row (that run was killed while writing it)");
    }
    if (!fs::remove(file, ec) && ec) {
      errors.push_back(
          error::doing("cannot remove the earlier run's", file.string(), ec.message()));
    }
  }
  return errors;
}

}  // namespace output
