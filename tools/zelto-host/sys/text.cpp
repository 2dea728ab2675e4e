#include "sys/text.h"

#include <charconv>

namespace text {

std::string number(double value, int precision) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, precision);
  return std::string(buf, r.ptr);
}

std::string shortest(double value) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, r.ptr);
}

std::string fixed(double value, int decimals) {
  char buf[400];  // the largest double has 309 digits before the point
  auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
  std::string out(buf, r.ptr);
  if (out.front() == '-' && out.find_first_not_of("-0.") == std::string::npos) out.erase(0, 1);
  return out;
}

std::string unitSuffix(std::string_view unit) {
  if (unit == "-" || unit.empty()) return "";
  std::string out;
  for (char c : unit) {
    if (c == '/') {
      out += '_';
    } else if (c != '^') {
      out += c;
    }
  }
  return out;
}

}  // namespace text
