// The pieces the floors are written with: the plain code a user would write for the same work,
// with no channel, no field kinds and no checks beyond what the work needs.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "host/host.h"

namespace plain {

// Nearest integer, halves away from zero.
inline int nearest(double v) {
  return static_cast<int>(v >= 0.0 ? v + 0.5 : v - 0.5);
}

// The STRING's text with trailing blanks dropped, as a file name; false when the host cannot
// give it (the handlers must look at GTSTRG's flag and report; plain code looks at it and stops).
inline bool fetchName(int id, char (&name)[81]) {
  char text[80];
  int count = 0;
  int error = 0;
  GTSTRG(&id, text, sizeof text, &count, &error);
  if (error != 0) return false;
  std::size_t n = count < 1 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(count), 80);
  while (n > 0 && text[n - 1] == ' ') --n;
  std::memcpy(name, text, n);
  name[n] = '\0';
  return true;
}

// %w.df and %wd, right-aligned, w asterisks when the value needs more: the digits come from
// std::to_chars, as plain formatting code would take them.
inline char* fixed(char* p, double v, int width, int decimals) {
  char digits[400];
  const auto [end, ec] =
      std::to_chars(digits, digits + sizeof digits, v, std::chars_format::fixed, decimals);
  const long n = ec == std::errc() ? end - digits : width + 1;
  if (n > width) return std::fill_n(p, width, '*');
  return std::copy(digits, end, std::fill_n(p, width - n, ' '));
}

inline char* integer(char* p, int v, int width) {
  char digits[16];
  const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, v);
  const long n = end - digits;
  if (n > width) return std::fill_n(p, width, '*');
  return std::copy(digits, end, std::fill_n(p, width - n, ' '));
}

inline char* text(char* p, std::string_view literal) {
  return std::copy(literal.begin(), literal.end(), p);
}

inline void writeAll(int fd, const char* data, std::size_t n) {
  while (n > 0) {
    const ssize_t done = ::write(fd, data, n);
    if (done <= 0) return;
    data += done;
    n -= static_cast<std::size_t>(done);
  }
}

}  // namespace plain
