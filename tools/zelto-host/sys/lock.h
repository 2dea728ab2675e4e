// A run folder or batch folder is used by one zelto-host at a time. Taking it takes the system's
// lock on the folder's lock file, .zelto-host.lock (flock on POSIX, LockFileEx on Windows), made
// when missing; the lock is held for as long as the run and the system lets it go when the
// process ends, however it ends (a kill -9 or a crash included). So a lock file nobody holds is
// free whatever it holds: the id of a process that has ended, nothing at all (a process killed
// between making the file and writing into it), or another process's id that the system gave out
// again. The holder writes its process id into the file, for the message of a zelto-host that is
// refused, and removes the file when it lets go.
//
// Removing the file is safe against a process that opened it just before: whoever gets the lock
// then checks that the file it locked is still the one at that name, and starts again if not.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace lock {

inline constexpr const char* kFileName = ".zelto-host.lock";

class Folder {
 public:
  Folder() = default;
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  Folder(Folder&& other) noexcept;
  Folder& operator=(Folder&& other) noexcept;
  ~Folder();

  // Takes the folder (which must exist); nothing on success, else why not: "the run folder
  // out/x is in use by another zelto-host (process 1234)", or the system's reason. A folder
  // this process has no right to write is not locked (nothing can be written there).
  std::optional<std::string> take(const std::filesystem::path& folder, const std::string& what);
  void release();

 private:
  std::filesystem::path file_;
#if defined(_WIN32)
  void* handle_ = nullptr;
#else
  int fd_ = -1;
#endif
};

}  // namespace lock
