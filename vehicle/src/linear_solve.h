// The car's small dense linear systems, solved by Gaussian elimination: the closed forms'
// quasi-static roll plane and the equilibrium's Newton steps.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <utility>

namespace vehicle {

// Solves h x = b by Gaussian elimination with partial pivoting; false when h is singular.
template <std::size_t N>
bool solveLinear(std::array<std::array<double, N>, N> h, std::array<double, N> b,
                 std::array<double, N>& x) {
  constexpr int n = static_cast<int>(N);
  for (int c = 0; c < n; ++c) {
    int pivot = c;
    for (int r = c + 1; r < n; ++r) {
      if (std::fabs(h[r][c]) > std::fabs(h[pivot][c])) pivot = r;
    }
    if (!(std::fabs(h[pivot][c]) > 0.0)) return false;
    std::swap(h[c], h[pivot]);
    std::swap(b[c], b[pivot]);
    for (int r = c + 1; r < n; ++r) {
      const double f = h[r][c] / h[c][c];
      for (int k = c; k < n; ++k) h[r][k] -= f * h[c][k];
      b[r] -= f * b[c];
    }
  }
  for (int r = n - 1; r >= 0; --r) {
    double s = b[r];
    for (int k = r + 1; k < n; ++k) s -= h[r][k] * x[k];
    x[r] = s / h[r][r];
  }
  return true;
}

}  // namespace vehicle
