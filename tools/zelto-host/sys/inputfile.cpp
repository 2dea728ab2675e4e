#include "sys/inputfile.h"

#include <cerrno>
#include <cstdio>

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
  return output::unreadable(path);
}

std::optional<std::string> read(const fs::path& path, std::string& why) {
  if (auto r = refused(path)) {
    why = *r;
    return std::nullopt;
  }
  errno = 0;
  std::FILE* in = std::fopen(path.string().c_str(), "rb");
  if (in == nullptr) {
    why = output::reason(errno);
    return std::nullopt;
  }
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
