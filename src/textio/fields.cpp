#include "textio/fields.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace textio {

void text(Line& line, std::string_view literal) {
  const std::size_t n = std::min(literal.size(), kLineCapacity - line.size);
  std::memcpy(line.chars.data() + line.size, literal.data(), n);
  line.size += n;
}

void blanks(Line& line, std::size_t n) {
  n = std::min(n, kLineCapacity - line.size);
  std::memset(line.chars.data() + line.size, ' ', n);
  line.size += n;
}

void integer(Line& line, long long value, int width) {
  const std::size_t w = std::min(static_cast<std::size_t>(width < 0 ? 0 : width),
                                 kLineCapacity - line.size);
  formatInteger(std::span<char>(line.chars.data() + line.size, w), value);
  line.size += w;
}

void formatInteger(std::span<char> out, long long value) {
  char digits[24];
  auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
  const std::size_t n = static_cast<std::size_t>(end - digits);
  if (ec != std::errc() || n > out.size()) {
    std::fill(out.begin(), out.end(), '*');
    return;
  }
  std::fill(out.begin(), out.end() - static_cast<std::ptrdiff_t>(n), ' ');
  std::memcpy(out.data() + out.size() - n, digits, n);
}

std::array<char, 200> command(const Line& line) {
  std::array<char, 200> out;
  out.fill(' ');
  std::memcpy(out.data(), line.chars.data(), std::min(line.size, out.size()));
  return out;
}

}  // namespace textio
