// The free-format number reader (Fortran list-directed input) over any text and any count of
// numbers wanted: the first byte gives the count (0 to 7), the rest is the text.
//
// Checked besides running clean: the count passed never exceeds the count wanted, the elements
// not reached keep their value to the bit, and text that starts with plain decimal numbers
// separated by blanks gives at least those numbers, each correctly rounded.
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <span>

#include "common.h"
#include "decimal.h"
#include "textio/fields.h"

namespace {

// Values no reading gives by chance: a NaN with a payload.
double sentinel(std::size_t i) {
  const std::uint64_t bits = 0x7ff4000000000000ULL | (0x5a5a00ULL + i);
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

bool sameBits(double a, double b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::size_t wanted = data[0] % 8;
  const std::string_view text = fuzz::text(data + 1, size - 1);

  std::array<double, 7> values;
  for (std::size_t i = 0; i < values.size(); ++i) values[i] = sentinel(i);
  const std::size_t count = textio::readFree(text, std::span(values).first(wanted));
  FUZZ_CHECK(count <= wanted);
  for (std::size_t i = count; i < values.size(); ++i) FUZZ_CHECK(sameBits(values[i], sentinel(i)));

  // The leading plain numbers: blank-separated items that hold a plain decimal number.
  std::size_t at = 0;
  for (std::size_t i = 0; i < wanted; ++i) {
    while (at < text.size() && text[at] == ' ') ++at;
    const std::size_t end = std::min(text.find(' ', at), text.size());
    if (end == at) break;
    const auto plain = fuzz::plainDecimal(text.substr(at, end - at));
    if (!plain) break;
    FUZZ_CHECK(count > i);
    const double expected = fuzz::decimalValue(plain->mantissa, plain->exponent);
    FUZZ_CHECK(values[i] == expected);
    FUZZ_CHECK(std::signbit(values[i]) == std::signbit(expected));
    at = end;
  }
  return 0;
}
