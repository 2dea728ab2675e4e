#include "sys/inputfile.h"

#include <cerrno>
#include <cstdio>

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "sys/output.h"

namespace inputfile {

namespace {

namespace fs = std::filesystem;

std::string tooLarge(std::uintmax_t bytes) {
  return "it is larger than 64 MB (" + std::to_string(bytes) + " bytes)";
}

// What a file that is not a regular one is, as a message shows it.
std::string kind(fs::file_type type) {
  switch (type) {
    case fs::file_type::fifo:
      return "it is not a regular file (a FIFO)";
    case fs::file_type::character:
    case fs::file_type::block:
      return "it is not a regular file (a device)";
    case fs::file_type::socket:
      return "it is not a regular file (a socket)";
    default:
      return "it is not a regular file";
  }
}

// Opens the file to read it, or nothing after setting `why`. On POSIX the open does not wait: the
// name may have been swapped for a FIFO since it was looked at (a link changed), and what the open
// finds must be a regular file too.
std::FILE* openRegular(const fs::path& path, std::string& why) {
  errno = 0;
#if defined(_WIN32)
  std::FILE* in = std::fopen(path.string().c_str(), "rb");
  if (in == nullptr) why = output::reason(errno);
  return in;
#else
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    why = output::reason(errno);
    return nullptr;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    why = S_ISFIFO(st.st_mode)                         ? kind(fs::file_type::fifo)
          : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? kind(fs::file_type::character)
          : S_ISDIR(st.st_mode)                        ? std::string("it is a folder")
                                                       : kind(fs::file_type::unknown);
    ::close(fd);
    return nullptr;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  std::FILE* in = ::fdopen(fd, "rb");
  if (in == nullptr) {
    why = output::reason(errno);
    ::close(fd);
  }
  return in;
#endif
}

}  // namespace

std::optional<std::string> refused(const fs::path& path) {
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  if (fs::is_directory(status)) return "it is a folder";
  // A FIFO would block the open below, and a device would be read for ever.
  if (!ec && !fs::is_regular_file(status)) return kind(status.type());
  if (!ec) {
    const std::uintmax_t bytes = fs::file_size(path, ec);
    if (!ec && bytes > kMaxBytes) return tooLarge(bytes);
  }
  std::string why;
  std::FILE* in = openRegular(path, why);
  if (in == nullptr) return why;
  std::fclose(in);
  return std::nullopt;
}

std::optional<std::string> read(const fs::path& path, std::string& why) {
  if (auto r = refused(path)) {
    why = *r;
    return std::nullopt;
  }
  std::FILE* in = openRegular(path, why);
  if (in == nullptr) return std::nullopt;
  // The size was looked at before the open; a file that grows since is cut off at the limit.
  std::string text;
  char buffer[65536];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) {
    text.append(buffer, n);
    if (text.size() > kMaxBytes) break;
  }
  const int code = std::ferror(in) ? errno : 0;
  std::fclose(in);
  if (code != 0) {
    why = output::reason(code);
    return std::nullopt;
  }
  if (text.size() > kMaxBytes) {
    why = tooLarge(text.size());
    return std::nullopt;
  }
  return text;
}

}  // namespace inputfile
