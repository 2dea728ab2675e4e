// The fixed input field reader (Fortran F input with blanks ignored) over any field and any count
// of implied decimals: the first byte gives the count (-16 to 15), the rest is the field.
//
// Checked besides running clean: a field that holds no readable number gives +0 and is flagged;
// a field that is a plain decimal number reads as its correctly rounded value, the implied
// decimals applied when it has no point, and is flagged unreadable when that exponent lies
// beyond ±9999.
#include <cmath>
#include <cstdint>

#include "common.h"
#include "decimal.h"
#include "textio/fields.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const int decimals = static_cast<std::int8_t>(data[0]) / 8;
  const std::string_view field = fuzz::text(data + 1, size - 1);

  bool ok = false;
  const double value = textio::readFixed(field, decimals, &ok);
  if (!ok) FUZZ_CHECK(value == 0.0 && !std::signbit(value));

  if (const auto plain = fuzz::plainDecimal(field)) {
    long long exponent = plain->exponent;
    std::string mantissa = plain->mantissa;
    if (!plain->point) exponent -= std::max(decimals, 0);
    if (exponent < -9999 || exponent > 9999) {
      FUZZ_CHECK(!ok);
    } else {
      FUZZ_CHECK(ok);
      const double expected = fuzz::decimalValue(mantissa, exponent);
      FUZZ_CHECK(value == expected);
      FUZZ_CHECK(std::signbit(value) == std::signbit(expected));
    }
  }
  return 0;
}
