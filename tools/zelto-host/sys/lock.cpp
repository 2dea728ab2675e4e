#include "sys/lock.h"

#include <cerrno>
#include <chrono>
#include <string_view>
#include <thread>

#include "sys/output.h"
#include "sys/platform.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace lock {

namespace fs = std::filesystem;

namespace {

// How often a lock is tried again when the file it locked had been removed by the holder that
// just let go (each new try means another process took and let go of the folder meanwhile).
constexpr int kTries = 1000;

// The process id a lock file holds, or 0 when it holds none (or a number no process id is).
long parseId(std::string_view text) {
  auto digit = [&text](std::size_t i) {
    return i < text.size() && text[i] >= '0' && text[i] <= '9';
  };
  long pid = 0;
  std::size_t i = 0;
  for (; digit(i) && i < 9; ++i) pid = pid * 10 + (text[i] - '0');
  return digit(i) ? 0 : pid;
}

std::string idText() {
  return std::to_string(platform::processId()) + "\n";
}

std::string inUse(const fs::path& folder, const std::string& what, long pid) {
  return "the " + what + " " + folder.string() + " is in use by another zelto-host" +
         (pid > 0 ? " (process " + std::to_string(pid) + ")" : std::string());
}

// The holder of a lock writes its id just after taking it: a file read in between holds nothing
// yet, or the id of an earlier holder that has ended. A few short waits for the id of a process
// that runs; 0 when none comes (the holder could not write its id).
template <typename Read>
long holderId(Read read) {
  for (int i = 0; i < 10; ++i) {
    const long pid = parseId(read());
    if (pid > 0 && platform::processRuns(pid)) return pid;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return 0;
}

#if defined(_WIN32)
using Handle = HANDLE;
#else
using Handle = int;
#endif

// What one try at the lock file came to: the lock taken (the file open and locked, its process
// id written), no lock needed (a folder this process may not write), the lock held by another
// process, the file removed under this one by a holder that let go (to be tried again), or a
// failure with the system's reason.
struct Try {
  enum Outcome { taken, notNeeded, held, removed, failed };
  Outcome outcome;
  Handle handle{};    // taken
  long holder = 0;    // held: the holder's process id, 0 when it gives none
  std::string why{};  // failed
};

// One try, as the platform takes its lock (below).
Try tryLock(const fs::path& file);

}  // namespace

Folder::Folder(Folder&& other) noexcept {
  *this = std::move(other);
}

Folder& Folder::operator=(Folder&& other) noexcept {
  if (this != &other) {
    release();
    file_ = std::move(other.file_);
    other.file_.clear();
#if defined(_WIN32)
    handle_ = other.handle_;
    other.handle_ = nullptr;
#else
    fd_ = other.fd_;
    other.fd_ = -1;
#endif
  }
  return *this;
}

Folder::~Folder() {
  release();
}

#if defined(_WIN32)

namespace {

std::string systemReason(DWORD code) {
  char text[512] = {};
  FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                 sizeof text, nullptr);
  std::string reason = text;
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' ||
                             reason.back() == ' ' || reason.back() == '.')) {
    reason.pop_back();
  }
  return reason.empty() ? "system error " + std::to_string(code) : reason;
}

// Windows' locks keep other processes from reading the bytes they cover: the lock covers one
// byte far past the end of the file, so that the process id at its start can still be read.
OVERLAPPED lockedRange() {
  OVERLAPPED range{};
  range.Offset = 0xFFFFFFFEu;
  range.OffsetHigh = 0x7FFFFFFFu;
  return range;
}

std::string readAll(HANDLE h) {
  char text[32] = {};
  OVERLAPPED at{};
  DWORD n = 0;
  if (!ReadFile(h, text, sizeof text - 1, &n, &at)) return "";
  return std::string(text, n);
}

bool deletePending(HANDLE h) {
  FILE_STANDARD_INFO info{};
  return GetFileInformationByHandleEx(h, FileStandardInfo, &info, sizeof info) &&
         info.DeletePending;
}

// Whether the open that failed just now with "access denied" met a file being removed (the
// system's own status tells the two apart; Windows gives both as the same error).
bool removalPending() {
  using Status = LONG(WINAPI*)();
  static const auto lastStatus = reinterpret_cast<Status>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlGetLastNtStatus")));
  constexpr LONG kDeletePending = static_cast<LONG>(0xC0000056L);
  return lastStatus != nullptr && lastStatus() == kDeletePending;
}

bool sameFile(HANDLE a, HANDLE b) {
  BY_HANDLE_FILE_INFORMATION x{};
  BY_HANDLE_FILE_INFORMATION y{};
  return GetFileInformationByHandle(a, &x) && GetFileInformationByHandle(b, &y) &&
         x.dwVolumeSerialNumber == y.dwVolumeSerialNumber && x.nFileIndexHigh == y.nFileIndexHigh &&
         x.nFileIndexLow == y.nFileIndexLow;
}

// Removes the file of a lock still held, when the name is still that file's. The holder's own
// handle has no right to delete: a program that reads the file (type, an editor) could not open
// it otherwise. A file such a program holds open stays, and is taken over like any other.
void removeHeld(HANDLE held, const fs::path& file) {
  HANDLE h = CreateFileW(file.c_str(), DELETE | FILE_READ_ATTRIBUTES,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return;
  if (sameFile(held, h)) {
    FILE_DISPOSITION_INFO gone{TRUE};
    SetFileInformationByHandle(h, FileDispositionInfo, &gone, sizeof gone);
  }
  CloseHandle(h);
}

Try tryLock(const fs::path& file) {
  // Shared for deleting too: the holder removes the file while others may have it open, as on
  // POSIX.
  HANDLE h = CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    // A file its holder has just removed stays, refusing every open, until the last process
    // that had it open lets it go: a moment.
    if (code == ERROR_ACCESS_DENIED && removalPending()) {
      Sleep(1);
      return {.outcome = Try::removed};
    }
    // A folder this process may not write needs no lock: no run of it can write there either.
    if (code == ERROR_ACCESS_DENIED || code == ERROR_WRITE_PROTECT) {
      return {.outcome = Try::notNeeded};
    }
    return {.outcome = Try::failed, .why = systemReason(code)};
  }
  OVERLAPPED range = lockedRange();
  if (!LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &range)) {
    const DWORD code = GetLastError();
    if (code != ERROR_LOCK_VIOLATION && code != ERROR_IO_PENDING) {
      CloseHandle(h);
      return {.outcome = Try::failed, .why = systemReason(code)};
    }
    const long pid = holderId([h] { return readAll(h); });
    CloseHandle(h);
    return {.outcome = Try::held, .holder = pid};
  }
  // Removed by the holder that let go while this process had it open: a new one is made.
  if (deletePending(h)) {
    CloseHandle(h);
    return {.outcome = Try::removed};
  }
  const std::string text = idText();
  DWORD n = 0;
  OVERLAPPED at{};
  if (!WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &n, &at) || n != text.size() ||
      SetFilePointer(h, static_cast<LONG>(n), nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER ||
      !SetEndOfFile(h)) {
    const DWORD code = GetLastError();
    removeHeld(h, file);
    CloseHandle(h);
    return {.outcome = Try::failed, .why = systemReason(code)};
  }
  return {.outcome = Try::taken, .handle = h};
}

}  // namespace

void Folder::release() {
  if (handle_ != nullptr) {
    // Removed while still held, and so before any other process can take it.
    removeHeld(handle_, file_);
    CloseHandle(handle_);
    handle_ = nullptr;
  }
  file_.clear();
}

#else

namespace {

bool sameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::string readAll(int fd) {
  char text[32];
  const ssize_t n = pread(fd, text, sizeof text, 0);
  return n > 0 ? std::string(text, static_cast<std::size_t>(n)) : std::string();
}

// The process id, in place of what the file held.
bool writeId(int fd) {
  const std::string text = idText();
  return pwrite(fd, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size()) &&
         ftruncate(fd, static_cast<off_t>(text.size())) == 0;
}

Try tryLock(const fs::path& file) {
  // Never through a symbolic link (the id is written into the file), never blocking on a FIFO.
  constexpr int kFlags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
  bool writable = true;
  int fd = open(file.c_str(), O_RDWR | O_CREAT | kFlags, 0644);
  if (fd < 0 && (errno == EACCES || errno == EPERM)) {
    // A lock file another user left in a folder this process may write is locked as it is.
    const int denied = errno;
    writable = false;
    fd = open(file.c_str(), O_RDONLY | kFlags);
    if (fd < 0) errno = denied;
  }
  if (fd < 0) {
    // A folder this process may not write needs no lock: no run of it can write there either,
    // and its first file reports why.
    if (errno == EACCES || errno == EPERM || errno == EROFS) return {.outcome = Try::notNeeded};
    if (errno == ELOOP) return {.outcome = Try::failed, .why = "it is a symbolic link"};
    return {.outcome = Try::failed, .why = output::reason(errno)};
  }
  struct stat held {};
  if (fstat(fd, &held) != 0 || !S_ISREG(held.st_mode)) {
    close(fd);
    return {.outcome = Try::failed, .why = "it is not a regular file"};
  }
  int locked;
  do {
    locked = flock(fd, LOCK_EX | LOCK_NB);
  } while (locked != 0 && errno == EINTR);
  if (locked != 0) {
    const int code = errno;
    if (code != EWOULDBLOCK) {
      close(fd);
      return {.outcome = Try::failed, .why = output::reason(code)};
    }
    const long pid = holderId([fd] { return readAll(fd); });
    close(fd);
    return {.outcome = Try::held, .holder = pid};
  }
  // The holder that let go just before removed the file this process had opened: another
  // process may already hold a new one under the name.
  struct stat named {};
  if (lstat(file.c_str(), &named) != 0 || !sameFile(held, named)) {
    close(fd);
    return {.outcome = Try::removed};
  }
  if (writable && !writeId(fd)) {
    const int code = errno;
    unlink(file.c_str());
    close(fd);
    return {.outcome = Try::failed, .why = output::reason(code)};
  }
  return {.outcome = Try::taken, .handle = fd};
}

}  // namespace

void Folder::release() {
  if (fd_ >= 0) {
    // Removed while still held, and only when the name is still this file's.
    struct stat held {};
    struct stat named {};
    if (fstat(fd_, &held) == 0 && lstat(file_.c_str(), &named) == 0 && sameFile(held, named)) {
      unlink(file_.c_str());
    }
    close(fd_);
    fd_ = -1;
  }
  file_.clear();
}

#endif

std::optional<std::string> Folder::take(const fs::path& folder, const std::string& what) {
  release();
  // Absolute: the run works in its folder, and the lock must still be found on the way out.
  std::error_code ec;
  const fs::path file = fs::absolute(folder, ec) / kFileName;
  for (int attempt = 0; attempt < kTries; ++attempt) {
    const Try t = tryLock(file);
    switch (t.outcome) {
      case Try::taken:
        file_ = file;
#if defined(_WIN32)
        handle_ = t.handle;
#else
        fd_ = t.handle;
#endif
        return std::nullopt;
      case Try::notNeeded:
        return std::nullopt;
      case Try::held:
        return inUse(folder, what, t.holder);
      case Try::failed:
        return "cannot lock the " + what + " " + folder.string() + ": " + file.string() + ": " +
               t.why;
      case Try::removed:
        break;
    }
  }
  return inUse(folder, what, 0);
}

}  // namespace lock
