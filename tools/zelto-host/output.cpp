/*
 * Writes files so that a failed open, write or close is reported with its path and the system's
 * reason. A File keeps its first error: after it, write refuses more text and close releases the
 * stream but returns false, until open starts afresh. The kRunFiles table decides which names are
 * described and which are cleared from a folder.
 */
#include "output.h"

#include <cerrno>
#include <cstring>
#include <system_error>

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

File::~File() {
  if (file_ != nullptr) std::fclose(file_);
}

void File::fail(const char* what, int code) {
  if (error_.empty()) error_ = std::string(what) + " " + path_.string() + ": " + reason(code);
}

bool File::open(const fs::path& path) {
  if (file_ != nullptr) close();
  path_ = path;
  error_.clear();
  errno = 0;
  file_ = std::fopen(path.string().c_str(), "wb");
  if (file_ == nullptr) {
    fail("cannot create", errno);
    return false;
  }
  return true;
}

bool File::write(std::string_view text) {
  if (file_ == nullptr || failed()) return false;
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), file_) != text.size()) {
    fail("cannot write", errno);
    return false;
  }
  return true;
}

bool File::close() {
  if (file_ == nullptr) return !failed();
  errno = 0;
  // fwrite may only have filled the buffer, so a full disk can first show up here or in fclose.
  if (std::fflush(file_) != 0) fail("cannot write", errno);
  errno = 0;
  if (std::fclose(file_) != 0) fail("cannot write", errno);
  // The stream is gone even when fclose fails; null keeps the destructor from closing it twice.
  file_ = nullptr;
  return !failed();
}

std::optional<std::string> writeFile(const fs::path& path, std::string_view text) {
  File f;
  if (f.open(path) && f.write(text) && f.close()) return std::nullopt;
  // Needed after a failed write, does nothing after a failed open, and keeps the error.
  f.close();
  return f.error();
}

std::optional<std::string_view> describeRunFile(std::string_view name) {
  for (const RunFile& f : kRunFiles) {
    if (f.name == name) return f.content;
  }
  return std::nullopt;
}

std::vector<std::string> clearRunFiles(const fs::path& folder) {
  std::vector<std::string> errors;
  for (const RunFile& f : kRunFiles) {
    const fs::path file = folder / f.name;
    std::error_code ec;
    // Looks at a link itself, not its target. Folders and absent names are passed over.
    const fs::file_status status = fs::symlink_status(file, ec);
    if (ec || !(fs::is_regular_file(status) || fs::is_symlink(status))) continue;
    // False without an error code means the file had already gone, which is no failure.
    if (!fs::remove(file, ec) && ec) {
      errors.push_back("cannot remove " + file.string() + " of an earlier run: " + ec.message());
    }
  }
  return errors;
}

}  // namespace output
