// The line reading and the failure's words that the run folder's readers share.
#include "page_lines.h"

#include <cerrno>
#include <cstring>

namespace pages {

std::string reason() {
  return std::strerror(errno);
}

bool getLine(std::istream& in, std::string& line) {
  if (!std::getline(in, line)) return false;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

std::string cutRow(const std::filesystem::path& file, int line) {
  return file.string() + ":" + std::to_string(line) +
         ": the last row is cut short (the run was killed while writing it): left out";
}

}  // namespace pages
