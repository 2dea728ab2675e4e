// summary.csv and the other CSV files of the project's own, read as text cells: quoted cells
// (which may hold commas and line ends), and a last row cut short left out and said.
#include <algorithm>
#include <fstream>

#include "page_data.h"
#include "page_lines.h"

namespace pages {

std::vector<std::string> splitCells(std::string_view line) {
  if (line.find('"') == std::string_view::npos) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
      const std::size_t comma = line.find(',', start);
      out.emplace_back(line.substr(start, comma - start));
      if (comma == std::string_view::npos) return out;
      start = comma + 1;
    }
  }
  std::vector<std::string> out(1);
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
        out.back() += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        out.back() += c;
      }
    } else if (c == '"' && out.back().empty()) {
      quoted = true;
    } else if (c == ',') {
      out.emplace_back();
    } else {
      out.back() += c;
    }
  }
  return out;
}

int Csv::column(std::string_view name) const {
  for (std::size_t i = 0; i < header.size(); ++i) {
    if (header[i] == name) return static_cast<int>(i);
  }
  return -1;
}

const std::string& Csv::cell(std::size_t row, int col) const {
  static const std::string kNone;
  if (col < 0 || row >= rows.size()) return kNone;
  const auto& r = rows[row];
  return static_cast<std::size_t>(col) < r.size() ? r[col] : kNone;
}

std::optional<std::string> readCsv(const fs::path& file, Csv& out, std::size_t keep) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return "cannot read " + file.string() + ": " + reason();
  std::string line;
  if (!getLine(in, line)) return file.string() + " is empty";
  out.header = splitCells(line);
  // A quoted cell may hold a line end (a folder's name may): a row goes on while a quote is open.
  auto open = [](const std::string& text) {
    return std::count(text.begin(), text.end(), '"') % 2 == 1;
  };
  for (int number = 2; getLine(in, line); ++number) {
    const int first = number;
    std::string more;
    while (open(line) && getLine(in, more)) {
      line += "\n" + more;
      ++number;
    }
    // The file ends inside the row: without its line end, or inside a quote.
    if (in.eof() || open(line)) {
      out.cut = cutRow(file, first);
      break;
    }
    if (line.empty()) continue;
    if (out.rows.size() < keep) out.rows.push_back(splitCells(line));
    ++out.count;
  }
  if (in.bad()) return "cannot read " + file.string() + ": " + reason();
  return std::nullopt;
}

}  // namespace pages
