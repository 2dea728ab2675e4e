// Output and input field kinds. Output fields follow Fortran's F and I edit descriptors as GNU
// Fortran's runtime writes them; input fields follow Fortran's F editing (blanks ignored) and
// list-directed input.
#pragma once

#include <array>
#include <cstddef>
#include <cstring>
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

// The part of a literal or of n blanks that fits, for a line without room for all of it.
void textToCapacity(Line& line, std::string_view literal);
void blanksToCapacity(Line& line, std::size_t n);

// text: the literal exactly as given, trailing blanks included. text and blanks are compiled into
// the caller, so that a literal or a count known there is stored without a call. (The first
// test shows the compiler that a literal longer than any line never reaches the store.)
inline void text(Line& line, std::string_view literal) {
  if (literal.size() > kLineCapacity || literal.size() > kLineCapacity - line.size) {
    return textToCapacity(line, literal);
  }
  if (literal.empty()) return;
  std::memcpy(line.chars.data() + line.size, literal.data(), literal.size());
  line.size += literal.size();
}
// blanks(n). A short run in a line with room for kShortRun more is one store of kShortRun blanks;
// the line grows by n, and the next field overwrites the rest.
inline constexpr std::size_t kShortRun = 16;
inline void blanks(Line& line, std::size_t n) {
  if (n > kShortRun || line.size > kLineCapacity - kShortRun) return blanksToCapacity(line, n);
  std::memset(line.chars.data() + line.size, ' ', kShortRun);
  line.size += n;
}

// %w.df: fixed point, rounded to d decimals (exact binary ties to even), right-aligned in w
// characters; w asterisks when the value needs more than w characters. The 0 before the point is
// written only where there is room; a negative value that rounds to zero keeps its minus sign;
// NaN and infinities are written as "NaN", "Inf", "Infinity" with their sign, as far as w allows.
// A width of 0 writes the shortest form (Fortran's F0.d).
void fixed(Line& line, double value, int width, int decimals);
// %wd: an integer right-aligned in w characters; w asterisks when it needs more. A width of 0
// writes the shortest form (Fortran's I0).
void integer(Line& line, long long value, int width);

// The same fields written into exactly out.size() characters (an empty span receives nothing).
void formatFixed(std::span<char> out, double value, int decimals);
void formatInteger(std::span<char> out, long long value);

// A model command: the line blank-filled to 200 characters (cut at 200).
std::array<char, 200> command(const Line& line);

// ---- Input ----------------------------------------------------------------------------------

// A fixed field with implied decimals (Fortran's F input with blanks ignored): blanks anywhere
// are ignored, an all-blank field is 0, a number without a decimal point has its last `decimals`
// digits as the fraction, an exponent may follow ("1.5E2", "1.5e+2", "1.5D2", "1.5Q2", "1.5+2";
// the implied decimals apply to the digits before it). A comma ends the number; the rest of the
// field is not read. "INF", "INFINITY", "NAN" in any case, with a sign, read as such. The result
// is correctly rounded. A field that holds no readable number gives 0 and sets *ok to false; a
// readable one sets *ok to true (when ok is given).
double readFixed(std::string_view field, int decimals, bool* ok = nullptr);

// Free-format numbers (Fortran's list-directed input): the first out.size() items of text,
// separated by a comma or a slash, each with blanks around it, or by blanks alone, each item a
// number in any decimal form (an integer keeps its integer value) or r*number for r copies. An
// item left empty between two commas (or before a first comma, or written r*) is a null: its
// element keeps its value. Reading stops at a slash, at the end of text, or at the first item
// that is not a number. Returns how many elements were passed, nulls included; the elements of
// out not reached are left as they were.
std::size_t readFree(std::string_view text, std::span<double> out);

}  // namespace textio
