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

std::string join(std::span<const double> values, std::string_view separator) {
  std::string out;
  for (double v : values) {
    if (!out.empty()) out += separator;
    out += number(v == 0.0 ? 0.0 : v);
  }
  return out;
}

std::string printable(std::string_view text) {
  std::string out;
  for (char c : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    out += (u >= 32 && u != 127) ? c : '?';
  }
  return out;
}

std::string trimmed(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return std::string(text);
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
