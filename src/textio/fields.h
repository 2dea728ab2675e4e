// Output and input field kinds. Output fields follow Fortran's F and I edit descriptors as GNU
// Fortran's runtime writes them; input fields follow Fortran's F editing (blanks ignored) and
// list-directed input.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

namespace textio {

// ---- Output ---------------------------------------------------------------------------------

// A line or model command under construction: fields laid side by side in a fixed buffer.
// Appending past the capacity drops the excess; nothing is ever written past the buffer.
inline constexpr std::size_t kLineCapacity = 256;
struct Line {
  std::array<char, kLineCapacity> chars;
  std::size_t size = 0;
  std::string_view view() const { return {chars.data(), size}; }
};

// text: the literal exactly as given, trailing blanks included.
void text(Line& line, std::string_view literal);
// blanks(n)
void blanks(Line& line, std::size_t n);
// %w.df: fixed point, rounded to d decimals, right-aligned in w characters; w asterisks when the
// value needs more than w characters.
void fixed(Line& line, double value, int width, int decimals);
// %wd: an integer right-aligned in w characters; w asterisks when it needs more.
void integer(Line& line, long long value, int width);

// The same fields written into exactly out.size() characters.
void formatFixed(std::span<char> out, double value, int decimals);
void formatInteger(std::span<char> out, long long value);

// A model command: the line blank-filled to 200 characters (cut at 200).
std::array<char, 200> command(const Line& line);

// ---- Input ----------------------------------------------------------------------------------

// A fixed field with implied decimals: blanks anywhere are ignored, an all-blank field is 0, a
// number without a decimal point has its last `decimals` digits as the fraction, an exponent may
// follow. A field that holds no readable number gives 0 and sets *ok to false when ok is given.
double readFixed(std::string_view field, int decimals, bool* ok = nullptr);

// Free-format numbers: the first out.size() numbers of text, separated by blanks or commas, each
// in any decimal form. Returns how many were read; reading stops at the first item that is not a
// number, and the elements of out not read are left as they were.
std::size_t readFree(std::string_view text, std::span<double> out);

}  // namespace textio
