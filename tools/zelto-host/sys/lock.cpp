#include "sys/lock.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>

#include "sys/output.h"
#include "sys/platform.h"

#if defined(_WIN32)
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#else
#include <unistd.h>
#endif

namespace lock {

namespace fs = std::filesystem;

namespace {

// Creates the file only when it does not exist yet, with our process id in it; false with errno.
bool create(const fs::path& file) {
#if defined(_WIN32)
  const int fd = _open(file.string().c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY,
                       _S_IREAD | _S_IWRITE);
#else
  const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
#endif
  if (fd < 0) return false;
  const std::string text = std::to_string(platform::processId()) + "\n";
#if defined(_WIN32)
  const bool ok = _write(fd, text.data(), static_cast<unsigned>(text.size())) ==
                  static_cast<int>(text.size());
  _close(fd);
#else
  const bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  close(fd);
#endif
  if (!ok) {
    const int code = errno;
    std::error_code ec;
    fs::remove(file, ec);
    errno = code;
  }
  return ok;
}

// The process id in a lock file, or 0 when it holds none (a lock being written, or garbage).
long holder(const fs::path& file) {
  std::FILE* in = std::fopen(file.string().c_str(), "rb");
  if (in == nullptr) return 0;
  long pid = 0;
  if (std::fscanf(in, "%ld", &pid) != 1) pid = 0;
  std::fclose(in);
  return pid;
}

}  // namespace

Folder::Folder(Folder&& other) noexcept : file_(std::move(other.file_)) {
  other.file_.clear();
}

Folder& Folder::operator=(Folder&& other) noexcept {
  if (this != &other) {
    release();
    file_ = std::move(other.file_);
    other.file_.clear();
  }
  return *this;
}

Folder::~Folder() {
  release();
}

std::optional<std::string> Folder::take(const fs::path& folder, const std::string& what) {
  release();
  // Absolute: the run works in its folder, and the lock must still be found on the way out.
  std::error_code ec;
  const fs::path file = fs::absolute(folder, ec) / kFileName;
  // Two tries: the second after a stale lock was removed.
  for (int attempt = 0; attempt < 2; ++attempt) {
    errno = 0;
    if (create(file)) {
      file_ = file;
      return std::nullopt;
    }
    // A folder this process may not write needs no lock: no run of it can write there either,
    // and its first file reports why.
    if (errno == EACCES || errno == EPERM || errno == EROFS) return std::nullopt;
    if (errno != EEXIST) {
      return "cannot lock the " + what + " " + folder.string() + ": cannot create " +
             file.string() + ": " + output::reason(errno);
    }
    const long pid = holder(file);
    if (pid > 0 && !platform::processRuns(pid)) {
      fs::remove(file, ec);  // stale: its process has ended
      continue;
    }
    return "the " + what + " " + folder.string() + " is in use by another zelto-host" +
           (pid > 0 ? " (process " + std::to_string(pid) + ")" : std::string()) +
           "; if none runs there, remove " + file.string();
  }
  return "the " + what + " " + folder.string() + " is in use by another zelto-host";
}

void Folder::release() {
  if (file_.empty()) return;
  std::error_code ec;
  fs::remove(file_, ec);
  file_.clear();
}

}  // namespace lock
