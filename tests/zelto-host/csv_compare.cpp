// zelto_csv_compare GOLDEN GOT: exit 0 when the two text files are the same but for numbers
// that match within the tolerance below; 1 when they differ (the first difference on standard
// error), 2 when a file cannot be read. It compares the example runs' CSV and JSON files and what
// they show on standard output: every character outside a number must be the same, and the
// numbers must come at the same places.
//
// A platform's maths library may give the last digits differently, and a vehicle's motion after
// a wheel lift carries such differences on: between glibc and MinGW up to 35 units of the last
// written decimal were seen (0.035 mm/s of lateral velocity), and a rounding that falls the other
// way flips the last digit of a summary. Where a wheel touches down and lifts again the motion
// is more sensitive still: a tall car's wheel load after a tip-up moved by 2 N of 13 kN, a
// lateral velocity crossing zero by 0.075 mm/s. Numbers match when they are the same to 1e-4
// relative plus 50 units of the golden's last decimal, or to 1e-3 of the largest magnitude the
// golden has at that place of a line (in a CSV file, its column).
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

bool digit(const std::string& s, std::size_t i) {
  return i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]));
}

// The length of the decimal number at `i` ([sign] digits [. digits] [e [sign] digits], or one
// that starts at the point), 0 when none starts there.
std::size_t numberAt(const std::string& s, std::size_t i) {
  std::size_t j = i;
  if (j < s.size() && (s[j] == '-' || s[j] == '+')) ++j;
  const std::size_t first = j;
  while (digit(s, j)) ++j;
  if (j < s.size() && s[j] == '.' && digit(s, j + 1)) {
    ++j;
    while (digit(s, j)) ++j;
  }
  if (j == first) return 0;
  if (j < s.size() && (s[j] == 'e' || s[j] == 'E')) {
    std::size_t k = j + 1;
    if (k < s.size() && (s[k] == '-' || s[k] == '+')) ++k;
    if (digit(s, k)) {
      while (digit(s, k)) ++k;
      j = k;
    }
  }
  return j - i;
}

int decimalsOf(const std::string& text) {
  const std::size_t point = text.find('.');
  if (point == std::string::npos || text.find_first_of("eE") != std::string::npos) return 0;
  std::size_t end = text.find_first_not_of("0123456789", point + 1);
  if (end == std::string::npos) end = text.size();
  return static_cast<int>(end - point - 1);
}

bool same(const std::string& want, const std::string& have, double columnScale) {
  const double y = std::strtod(want.c_str(), nullptr);
  const double x = std::strtod(have.c_str(), nullptr);
  const int decimals = decimalsOf(want);
  const double slack = decimals > 0 ? 50.0 * std::pow(10.0, -decimals) : 0.0;
  const double d = std::fabs(x - y);
  return d <= 1e-4 * std::max(std::fabs(x), std::fabs(y)) + slack || d <= 1e-3 * columnScale;
}

bool read(const char* path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  text = s.str();
  return true;
}

int differs(const std::string& golden, const std::string& got, std::size_t a, std::size_t b,
            std::size_t lengthA, std::size_t lengthB) {
  const std::size_t line = 1 + static_cast<std::size_t>(
                                   std::count(golden.begin(), golden.begin() + a, '\n'));
  std::fprintf(stderr, "line %zu: \"%s\" against \"%s\"\n", line,
               got.substr(b, std::max<std::size_t>(lengthB, 1)).c_str(),
               golden.substr(a, std::max<std::size_t>(lengthA, 1)).c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::string golden, got;
  if (argc != 3 || !read(argv[1], golden) || !read(argv[2], got)) {
    std::fprintf(stderr, "usage: zelto_csv_compare GOLDEN GOT (both readable)\n");
    return 2;
  }
  // A number starts only where the character before it cannot belong to a word or a number,
  // so that "e2" in a name or the "1" of "CL711" stays text.
  auto starts = [](const std::string& s, std::size_t i) {
    return i == 0 || !(std::isalnum(static_cast<unsigned char>(s[i - 1])) || s[i - 1] == '.' ||
                       s[i - 1] == '_');
  };
  // The largest magnitude of the golden's k-th number of a line, for each k.
  std::vector<double> scale;
  for (std::size_t i = 0, k = 0; i < golden.size();) {
    const std::size_t n = starts(golden, i) ? numberAt(golden, i) : 0;
    if (n == 0) {
      if (golden[i] == '\n') k = 0;
      ++i;
      continue;
    }
    if (scale.size() <= k) scale.resize(k + 1, 0.0);
    scale[k] = std::max(scale[k], std::fabs(std::strtod(golden.substr(i, n).c_str(), nullptr)));
    ++k;
    i += n;
  }
  std::size_t a = 0, b = 0, k = 0;
  while (a < golden.size() && b < got.size()) {
    const std::size_t na = starts(golden, a) ? numberAt(golden, a) : 0;
    const std::size_t nb = starts(got, b) ? numberAt(got, b) : 0;
    if (na > 0 && nb > 0) {
      if (!same(golden.substr(a, na), got.substr(b, nb), scale[k]))
        return differs(golden, got, a, b, na, nb);
      ++k;
      a += na;
      b += nb;
    } else if (na == 0 && nb == 0 && golden[a] == got[b]) {
      if (golden[a] == '\n') k = 0;
      ++a;
      ++b;
    } else {
      return differs(golden, got, a, b, na, nb);
    }
  }
  if (a < golden.size() || b < got.size()) {
    std::fprintf(stderr, "one file ends before the other\n");
    return 1;
  }
  return 0;
}
