// A run folder or batch folder is used by one zelto-host at a time: a lock file in it
// (.zelto-host.lock, holding the process id) is made when the folder is taken and removed when
// the lock ends, on every way out of the program. A lock whose process no longer runs is stale
// and taken over.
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
};

}  // namespace lock
