// The two ways a PAR element becomes an integer. Both are defined for every double: a value that
// is not a number, or whose result lies outside the signed 32-bit range, gives INT_MIN, the value
// the processor's own conversion yields for such input. Converting such a double to int directly
// would be undefined behaviour, so neither rule ever does.
#pragma once

#include <climits>
#include <cmath>

namespace par {

inline constexpr int kInvalid = INT_MIN;

// Drops the fraction (truncation toward zero): the function id and subsystem 5's parameters.
constexpr int truncate(double value) {
  // NaN fails both comparisons. The bounds are exact doubles; truncation keeps every value in
  // (INT_MIN - 1, INT_MAX + 1) inside the range.
  if (!(value > -2147483649.0 && value < 2147483648.0)) return kInvalid;
  return static_cast<int>(value);
}

// Nearest integer, halves away from zero: add 0.5 to a non-negative value or subtract 0.5 from
// a negative one, then drop the fraction.
constexpr int nearest(double value) {
  return truncate(value >= 0.0 ? value + 0.5 : value - 0.5);
}

// PAR(k), counted from 1 as the host's statements count.
inline double at(const double* p, int k) {
  return p[k - 1];
}

// PAR(k) of a request or variable statement that passed npar values: an element the statement
// does not have reads as 0 instead of whatever lies past the host's array.
inline double at(const double* p, const int* npar, int k) {
  return k <= *npar ? p[k - 1] : 0.0;
}

}  // namespace par
