#include "textio/fields.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace textio {

// ---- Output ---------------------------------------------------------------------------------

namespace {

// n copies of c, as far as the line has room.
void repeat(Line& line, char c, std::size_t n) {
  n = std::min(n, kLineCapacity - line.size);
  if (n == 0) return;  // most fields have no padding or no trailing zeros: no call for nothing
  std::memset(line.chars.data() + line.size, c, n);
  line.size += n;
}

// The characters of a field before it is right-aligned: `text` followed by `zeros` more zeros,
// or nothing but asterisks.
struct Field {
  std::string_view text;
  std::size_t zeros = 0;
  bool stars = false;
};

constexpr Field kStars{{}, 0, true};

std::size_t length(const Field& field) {
  return field.text.size() + field.zeros;
}

// Fits a field into `width` characters (0: its own length).
Field fit(Field field, std::size_t width) {
  if (width > 0 && length(field) > width) return kStars;
  return field;
}

// Appends a field in `width` characters (0: its own length); what lies past the line's capacity
// is dropped, so the line holds the leading part of the field.
void append(Line& line, const Field& field, std::size_t width) {
  if (field.stars) return repeat(line, '*', width);
  if (width > length(field)) repeat(line, ' ', width - length(field));
  text(line, field.text);
  repeat(line, '0', field.zeros);
}

// The same in exactly out.size() characters.
void place(std::span<char> out, const Field& field) {
  if (field.stars || length(field) > out.size()) {
    std::fill(out.begin(), out.end(), '*');
    return;
  }
  const std::size_t pad = out.size() - length(field);
  std::fill_n(out.begin(), pad, ' ');
  std::memcpy(out.data() + pad, field.text.data(), field.text.size());
  std::fill_n(out.begin() + static_cast<std::ptrdiff_t>(pad + field.text.size()), field.zeros, '0');
}

// A double has at most 1074 digits after the point and 309 before it; digits asked for beyond
// the exact expansion are zeros.
constexpr int kExactDecimals = 1074;
using FixedBuffer = std::array<char, 1 + 309 + 1 + kExactDecimals + 1>;

// %w.df of value (w = 0: the shortest form), written into buffer where it needs characters.
Field fixedField(FixedBuffer& buffer, double value, std::size_t width, int decimals) {
  const bool shortest = width == 0;
  const bool negative = std::signbit(value);
  if (std::isnan(value)) return fit({"NaN"}, width);
  if (std::isinf(value)) {
    if (shortest) return {negative ? "-Inf" : "Inf"};
    if (width < 3) return kStars;
    if (negative) return fit({width >= 9 ? "-Infinity" : "-Inf"}, width);
    return {width >= 8 ? "Infinity" : "Inf"};
  }
  const std::size_t d = static_cast<std::size_t>(std::max(decimals, 0));
  if (!shortest && d + 1 > width) return kStars;  // not even room for the point and the fraction

  // The exact decimal expansion correctly rounded to d decimals: exact binary ties go to the even
  // digit, as GNU Fortran's runtime writes them; a negative value that rounds to zero keeps its
  // minus sign.
  const int shown = static_cast<int>(std::min<std::size_t>(d, kExactDecimals));
  char* const begin = buffer.data();
  char* end =
      std::to_chars(begin, begin + buffer.size() - 1, value, std::chars_format::fixed, shown).ptr;
  if (d == 0) *end++ = '.';  // F editing always writes the decimal point
  Field field{{begin, static_cast<std::size_t>(end - begin)}, d - static_cast<std::size_t>(shown)};

  // The zero before the point is optional: it is left out where there is no room for it, and in
  // the shortest form unless it is the only digit.
  if (field.text.substr(negative ? 1 : 0, 2) == "0." &&
      (shortest ? d > 0 : length(field) > width)) {
    // A field needs at least one digit: "." and "-." are no numbers.
    if (d == 0) return kStars;
    if (negative) {
      begin[1] = '-';
      field.text = std::string_view(begin + 1, field.text.size() - 1);
    } else {
      field.text.remove_prefix(1);
    }
  }
  return fit(field, width);
}

// The common case: a field of at most kShort characters that its digits fill without asterisks,
// in a line with room for kShort more. The digits are written after kShort blanks, and the
// field's `width` characters, which end with them, go into the line in one move of kShort
// characters; the line's size grows by `width` only, so what the move leaves past the field is
// overwritten by whatever comes next.
constexpr std::size_t kShort = 32;

struct ShortField {
  std::array<char, 2 * kShort> chars;
  ShortField() { chars.fill(' '); }
  char* digits() { return chars.data() + kShort; }
  char* limit() { return chars.data() + chars.size(); }
};

bool roomForShort(const Line& line, int width) {
  return width > 0 && static_cast<std::size_t>(width) <= kShort &&
         kLineCapacity - line.size >= kShort;
}

// Appends the field whose digits end at `end`, when they fit in width characters.
bool placeShort(Line& line, ShortField& field, const char* end, int width) {
  if (end - field.digits() > width) return false;
  std::memcpy(line.chars.data() + line.size, end - width, kShort);
  line.size += static_cast<std::size_t>(width);
  return true;
}

// %wd of value (w = 0: the shortest form), written into buffer.
Field integerField(std::array<char, 24>& buffer, long long value, std::size_t width) {
  char* const end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value).ptr;
  return fit({{buffer.data(), static_cast<std::size_t>(end - buffer.data())}}, width);
}

}  // namespace

void textToCapacity(Line& line, std::string_view literal) {
  const std::size_t n = std::min(literal.size(), kLineCapacity - line.size);
  if (n == 0) return;
  std::memcpy(line.chars.data() + line.size, literal.data(), n);
  line.size += n;
}

void blanksToCapacity(Line& line, std::size_t n) {
  repeat(line, ' ', n);
}

namespace {

// The general path of fixed and integer: any value, any width. A function of its own, so that
// the common case needs none of its registers.
[[gnu::noinline]] void appendFixed(Line& line, double value, int width, int decimals) {
  if (width < 0) return;
  const auto w = static_cast<std::size_t>(width);
  FixedBuffer buffer;
  append(line, fixedField(buffer, value, w, decimals), w);
}

[[gnu::noinline]] void appendInteger(Line& line, long long value, int width) {
  if (width < 0) return;
  const auto w = static_cast<std::size_t>(width);
  std::array<char, 24> buffer;
  append(line, integerField(buffer, value, w), w);
}

}  // namespace

void fixed(Line& line, double value, int width, int decimals) {
  // A finite value with decimals, whose digits fit the width: what to_chars writes, right-aligned,
  // as fixedField leaves it. Everything else (NaN, the infinities, no decimals, asterisks, a
  // zero left out before the point, the shortest form) takes the general path.
  if (roomForShort(line, width) && decimals > 0 && std::isfinite(value)) {
    ShortField field;
    const auto [end, error] =
        std::to_chars(field.digits(), field.limit(), value, std::chars_format::fixed, decimals);
    if (error == std::errc() && placeShort(line, field, end, width)) return;
  }
  appendFixed(line, value, width, decimals);
}

void integer(Line& line, long long value, int width) {
  if (roomForShort(line, width)) {
    ShortField field;
    if (placeShort(line, field, std::to_chars(field.digits(), field.limit(), value).ptr, width)) {
      return;
    }
  }
  appendInteger(line, value, width);
}

void formatFixed(std::span<char> out, double value, int decimals) {
  if (out.empty()) return;
  FixedBuffer buffer;
  place(out, fixedField(buffer, value, out.size(), decimals));
}

void formatInteger(std::span<char> out, long long value) {
  if (out.empty()) return;
  std::array<char, 24> buffer;
  place(out, integerField(buffer, value, out.size()));
}

std::array<char, 200> command(const Line& line) {
  std::array<char, 200> out;
  out.fill(' ');
  std::memcpy(out.data(), line.chars.data(), std::min(line.size, out.size()));
  return out;
}

// ---- Input ----------------------------------------------------------------------------------

namespace {

// The significant digits of a decimal number: value = digits × 10^scale. No double's rounding
// depends on more than 767 significant digits, so digits past kMaxDigits only matter through
// `sticky` (whether any of them is nonzero).
constexpr std::size_t kMaxDigits = 800;
struct Digits {
  std::array<char, kMaxDigits> chars;
  std::size_t count = 0;
  long long scale = 0;
  bool sticky = false;
  bool any = false;  // any digit at all, zeros included
};

void addDigit(Digits& digits, char c, bool fraction) {
  digits.any = true;
  if (digits.count == 0 && c == '0') {  // leading zeros only place the point
    if (fraction) --digits.scale;
  } else if (digits.count < kMaxDigits) {
    digits.chars[digits.count++] = c;
    if (fraction) --digits.scale;
  } else {
    digits.sticky = digits.sticky || c != '0';
    if (!fraction) ++digits.scale;
  }
}

// digits × 10^exponent, correctly rounded; beyond the range of doubles, infinity or zero.
double toDouble(const Digits& digits, long long exponent, bool negative) {
  double value = 0.0;
  if (digits.count > 0) {
    std::array<char, kMaxDigits + 32> text;
    std::memcpy(text.data(), digits.chars.data(), digits.count);
    std::size_t n = digits.count;
    long long e = digits.scale + exponent;
    if (digits.sticky) {  // stands for the dropped digits: same side of every rounding boundary
      text[n++] = '1';
      --e;
    }
    // Far outside the range of doubles either way; keeps the exponent short.
    e = std::clamp(e, -100000LL, 100000LL);
    const bool large = static_cast<long long>(n) + e > 0;  // the value is 0.digits × 10^(n + e)
    text[n++] = 'e';
    char* const end = std::to_chars(text.data() + n, text.data() + text.size(), e).ptr;
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec == std::errc::result_out_of_range) {
      value = large ? std::numeric_limits<double>::infinity() : 0.0;
    }
  }
  return negative ? -value : value;
}

// The characters of a number and how to read them.
struct Scan {
  std::string_view text;
  std::size_t at = 0;
  bool skipBlanks = false;  // F editing ignores blanks anywhere
};

// The next character, or 0 at the end.
char peek(Scan& scan) {
  if (scan.skipBlanks) {
    while (scan.at < scan.text.size() && scan.text[scan.at] == ' ') ++scan.at;
  }
  return scan.at < scan.text.size() ? scan.text[scan.at] : '\0';
}

bool atEnd(Scan& scan) {
  peek(scan);
  return scan.at == scan.text.size();
}

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

char upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool isExponentLetter(char c) {
  return c == 'E' || c == 'D' || c == 'Q';
}

// Consumes `word` (upper case) in any case, with no blanks inside it.
bool word(Scan& scan, std::string_view word) {
  peek(scan);
  const std::string_view rest = scan.text.substr(scan.at);
  if (rest.size() < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (upper(rest[i]) != word[i]) return false;
  }
  scan.at += word.size();
  return true;
}

// "INF", "INFINITY", "NAN" or "NAN(letters and digits)", in any case. The sign has been read.
bool special(Scan& scan, bool negative, double& value) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  if (word(scan, "INF")) {
    word(scan, "INITY");
    value = negative ? -kInf : kInf;
  } else if (word(scan, "NAN")) {
    if (scan.at < scan.text.size() && scan.text[scan.at] == '(') {
      const std::size_t close = scan.text.find(')', scan.at);
      if (close == std::string_view::npos) return false;
      for (std::size_t i = scan.at + 1; i < close; ++i) {
        const char c = upper(scan.text[i]);
        if (!isDigit(c) && !(c >= 'A' && c <= 'Z')) return false;
      }
      scan.at = close + 1;
    }
    value = std::copysign(std::numeric_limits<double>::quiet_NaN(), negative ? -1.0 : 1.0);
  } else {
    return false;
  }
  return true;
}

// Reads the whole of scan.text as one number. F editing (fixedField): blanks ignored, a field of
// nothing but a sign reads as 0, the digits may be missing before an exponent ("E2" is 0), the
// last `decimals` digits are the fraction when there is no point, and the exponent, implied
// decimals included, lies within ±9999. A list-directed item: at least one digit, any exponent.
bool readNumber(Scan& scan, bool fixedField, int decimals, double& value) {
  bool negative = false;
  if (const char c = peek(scan); c == '+' || c == '-') {
    negative = c == '-';
    ++scan.at;
  }
  if (fixedField && atEnd(scan)) {
    value = 0.0;
    return true;
  }
  if (const char c = upper(peek(scan)); c == 'I' || c == 'N') {
    const bool blanks = scan.skipBlanks;
    scan.skipBlanks = false;  // no blanks inside the word
    const bool ok = special(scan, negative, value);
    scan.skipBlanks = blanks;
    return ok && atEnd(scan);
  }

  Digits digits;
  bool point = false;
  for (char c = peek(scan); isDigit(c) || c == '.'; c = peek(scan)) {
    if (c == '.') {
      if (point) return false;
      point = true;
    } else {
      addDigit(digits, c, point);
    }
    ++scan.at;
  }
  if (!fixedField && !digits.any) return false;

  long long exponent = 0;
  const char c = upper(peek(scan));
  if (isExponentLetter(c) || c == '+' || c == '-') {
    ++scan.at;
    bool sign = !isExponentLetter(c);
    bool negativeExponent = c == '-';
    if (!sign) {
      if (const char s = peek(scan); s == '+' || s == '-') {
        sign = true;
        negativeExponent = s == '-';
        ++scan.at;
      }
    }
    // An exponent needs digits; GNU Fortran's F input also takes an exponent sign followed by
    // nothing but blanks (at least one) as exponent 0: "1.5E+ " and "1.5- " read as 1.5.
    const bool blanksAfterSign = sign && scan.at < scan.text.size();
    if (!isDigit(peek(scan)) && !(fixedField && blanksAfterSign && atEnd(scan))) return false;
    for (char e = peek(scan); isDigit(e); e = peek(scan)) {
      exponent = std::min(exponent * 10 + (e - '0'), 1000000000LL);
      ++scan.at;
    }
    if (negativeExponent) exponent = -exponent;
  }
  if (!atEnd(scan)) return false;

  if (fixedField) {
    if (!point) exponent -= std::max(decimals, 0);
    if (exponent < -9999 || exponent > 9999) return false;
  }
  value = toDouble(digits, exponent, negative);
  return true;
}

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool isSeparator(char c) {
  return isBlank(c) || c == ',' || c == '/';
}

// A repeat count r of "r*": digits only, nonzero; 0 when text is no repeat count.
std::size_t repeatCount(std::string_view text) {
  if (text.empty()) return 0;
  std::size_t r = 0;
  for (const char c : text) {
    if (!isDigit(c)) return 0;
    r = std::min<std::size_t>(r * 10 + static_cast<std::size_t>(c - '0'), 1000000000);
  }
  return r;
}

}  // namespace

double readFixed(std::string_view field, int decimals, bool* ok) {
  // A comma ends a formatted input field, as in Fortran; what follows it is not read.
  field = field.substr(0, field.find(','));
  Scan scan{field, 0, true};
  double value = 0.0;
  const bool readable = readNumber(scan, true, decimals, value);
  if (ok != nullptr) *ok = readable;
  return readable ? value : 0.0;
}

// As in Fortran's list-directed input: "1,,3" and ",2" hold null items, which leave their
// element as it was but count as passed; "2*7" is 7 twice and "2*" two nulls; a slash ends the
// reading. Tabs, carriage returns and line feeds count as blanks. A semicolon is no separator
// (that is only so where a comma is the decimal symbol), and an item is not a number unless it
// has a digit: "." and "E5" stop the reading.
std::size_t readFree(std::string_view text, std::span<double> out) {
  std::size_t count = 0;
  std::size_t at = 0;
  const auto skipBlanks = [&] {
    while (at < text.size() && isBlank(text[at])) ++at;
  };
  while (count < out.size()) {
    skipBlanks();
    if (at == text.size() || text[at] == '/') break;
    if (text[at] == ',') {  // nothing between two separators: a null
      ++count;
      ++at;
      continue;
    }
    const std::size_t start = at;
    while (at < text.size() && !isSeparator(text[at])) ++at;
    std::string_view item = text.substr(start, at - start);

    std::size_t copies = 1;
    if (const std::size_t star = item.find('*'); star != std::string_view::npos) {
      copies = repeatCount(item.substr(0, star));
      if (copies == 0) break;
      item.remove_prefix(star + 1);
    }
    copies = std::min(copies, out.size() - count);
    if (item.empty()) {  // r*: r nulls
      count += copies;
    } else {
      Scan scan{item, 0, false};
      double value = 0.0;
      if (!readNumber(scan, false, 0, value)) break;
      std::fill_n(out.begin() + static_cast<std::ptrdiff_t>(count), copies, value);
      count += copies;
    }
    // The separator after an item: blanks, or a comma with blanks around it.
    skipBlanks();
    if (at < text.size() && text[at] == ',') ++at;
  }
  return count;
}

}  // namespace textio
