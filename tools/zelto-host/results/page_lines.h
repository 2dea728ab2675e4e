// What the readers of a run folder's text files share: a line read without its CR, what a page
// says of a last row left out, and the system's reason for a failed read.
#pragma once

#include <filesystem>
#include <istream>
#include <string>

namespace pages {

// The system's words for the last failure (errno).
std::string reason();

// The next line of `in` without its line end (LF or CR LF); false at the end of the file.
bool getLine(std::istream& in, std::string& line);

// What the page says of a last row left out, as merge says it of a log's last line.
std::string cutRow(const std::filesystem::path& file, int line);

}  // namespace pages
