// zelto_csv_compare GOLDEN GOT: exit 0 when the two CSV (or JSON) files hold the same cells, each
// the same text or the same number within the tolerance below; 1 when they differ (the first
// difference on standard error), 2 when a file cannot be read. Cells end at a comma or a line
// end, and in JSON also at the marks around its values (: { } [ ] and spaces).
//
// A platform's maths library may give the last digits differently, and a vehicle's motion after
// a wheel lift carries such differences on: between glibc and MinGW up to 35 units of the last
// written decimal were seen (0.035 mm/s of lateral velocity). Cells match when they are the same
// number to 1e-4 relative plus 50 units of the golden's last decimal.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> cells(const std::string& text) {
  std::vector<std::string> out;
  std::string cell;
  for (char c : text) {
    if (c == ',' || c == '\n' || c == ':' || c == ' ' || c == '{' || c == '}' || c == '[' ||
        c == ']') {
      out.push_back(cell + c);  // with the mark it ends at, which must match too
      cell.clear();
    } else {
      cell += c;
    }
  }
  out.push_back(cell);
  return out;
}

int decimalsOf(const std::string& text) {
  const std::size_t point = text.find('.');
  if (point == std::string::npos || text.find_first_of("eE") != std::string::npos) return 0;
  std::size_t end = text.find_first_not_of("0123456789", point + 1);
  if (end == std::string::npos) end = text.size();
  return static_cast<int>(end - point - 1);
}

bool read(const char* path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  text = s.str();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string golden, got;
  if (argc != 3 || !read(argv[1], golden) || !read(argv[2], got)) {
    std::fprintf(stderr, "usage: zelto_csv_compare GOLDEN GOT (both readable)\n");
    return 2;
  }
  const auto want = cells(golden), have = cells(got);
  if (want.size() != have.size()) {
    std::fprintf(stderr, "%zu cells against %zu\n", have.size(), want.size());
    return 1;
  }
  for (std::size_t i = 0; i < want.size(); ++i) {
    if (want[i] == have[i]) continue;
    char* endA = nullptr;
    char* endB = nullptr;
    const double y = std::strtod(want[i].c_str(), &endA);
    const double x = std::strtod(have[i].c_str(), &endB);
    const double unit = std::pow(10.0, -decimalsOf(want[i]));
    const bool numbers = endA != want[i].c_str() && endB != have[i].c_str() &&
                         std::string(endA) == std::string(endB);
    if (!numbers || std::fabs(x - y) > 1e-4 * std::max(std::fabs(x), std::fabs(y)) +
                                          (decimalsOf(want[i]) > 0 ? 50.0 * unit : 0.0)) {
      std::fprintf(stderr, "cell %zu: \"%s\" against \"%s\"\n", i, have[i].c_str(),
                   want[i].c_str());
      return 1;
    }
  }
  return 0;
}
