// The two ways a PAR element becomes an integer. Both are defined for every double: a value that
// is not a number, or whose result lies outside the signed 32-bit range, gives INT_MIN, the value
// the processor's own conversion yields for such input. Converting such a double to int directly
// would be undefined behaviour, so neither rule ever does.
#pragma once

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstddef>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace par {

inline constexpr int kInvalid = INT_MIN;

// Drops the fraction (truncation toward zero): the function id and subsystem 5's parameters.
constexpr int truncate(double value) {
#if defined(__SSE2__)
  // The processor's conversion gives INT_MIN for NaN and for every value outside the range, as
  // the portable form below does, in one instruction: every call of every handler makes its
  // function id this way.
  if (!std::is_constant_evaluated()) return _mm_cvttsd_si32(_mm_set_sd(value));
#endif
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

// nearest() of two consecutive elements, p[0] and p[1], into ids[0] and ids[1]: the marker pairs
// of the request and variable handlers, made at every call. With SSE2 both in one pass of the
// processor's paired operations: 0.5 with the sign of each value added to it (the sum the rule
// makes, for every double: -0.0 gets -0.5 where the rule adds 0.5, and both truncate to 0), then
// the paired conversion, which gives INT_MIN for NaN and out-of-range values as truncate() does.
// The two values are loaded one by one, each in the 8 bytes the host stored it in: a host that
// writes PAR value by value just before the call has its stores in flight still, and one 16-byte
// load of two of them would wait until both had reached the cache. (The empty asm keeps the
// compiler from merging the two loads into that one.)
inline void nearestPair(const double* p, int* ids) {
#if defined(__SSE2__)
  __m128d v = _mm_load_sd(p);
  asm("" : "+x"(v));
  v = _mm_loadh_pd(v, p + 1);
  const __m128d half = _mm_or_pd(_mm_and_pd(v, _mm_set1_pd(-0.0)), _mm_set1_pd(0.5));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(ids), _mm_cvttpd_epi32(_mm_add_pd(v, half)));
#else
  ids[0] = nearest(p[0]);
  ids[1] = nearest(p[1]);
#endif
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

// PAR of a request or variable statement that passed npar values, for a handler that reads
// PAR(1) to PAR(n): the host's own array when it holds all n, else `spare` holding what the
// statement passed and zeros after it, so that an element the statement does not have reads as
// 0 as with at(). One comparison for the call instead of one for each element read.
template <std::size_t n>
[[gnu::noinline]] const double* padded(const double* p, int count, std::array<double, n>& spare) {
  const std::size_t passed = count > 0 ? static_cast<std::size_t>(count) : 0;
  std::copy_n(p, passed, spare.begin());
  std::fill(spare.begin() + static_cast<std::ptrdiff_t>(passed), spare.end(), 0.0);
  return spare.data();
}

template <std::size_t n>
const double* upTo(const double* p, const int* npar, std::array<double, n>& spare) {
  const int count = *npar;
  if (count >= static_cast<int>(n)) [[likely]]
    return p;
  return padded(p, count, spare);
}

}  // namespace par
