// Accelerometer outputs. Every call evaluates the host's state afresh: "TACC" for (I, J, I), the
// acceleration of I relative to J in I's axes, and "RDISP" for (I, J), the 3-1-3 angles of I
// relative to J. The arithmetic keeps the order below to the last bit. REQ1164 and VAR1101 build
// each component with the same procedure, so that they cannot differ; VAR1101 computes only the
// sine and cosine its component needs.
#include <array>
#include <cmath>

#include "abi/par.h"
#include "host/services.h"
#include "measure/measure.h"

namespace measure {
namespace {

// Gravity in mm/s^2, fixed (the host's gravity setting is not asked for).
constexpr double G = 9807.0;

// PAR(2) to PAR(4) (p holds at least four elements). The host writes its answers straight into
// the reading, where the arithmetic takes them one value at a time; the scale is taken from PAR
// once the host has answered, so that it is not kept in memory across the host's calls.
[[gnu::always_inline]] inline Reading read(const double* p) {
  const int i = par::nearest(par::at(p, 2));
  const int j = par::nearest(par::at(p, 3));
  const int markers[3] = {i, j, i};
  Reading r;
  host::arrayFunction("TACC", markers, 3, r.a);
  host::arrayFunction("RDISP", markers, 2, r.angles);
  r.s = par::at(p, 4);
  return r;
}

// REQ1164's result(2), result(3), result(4) from the sines and cosines each takes.
double sensedX(const Reading& r, double sinTheta, double sinPhi) {
  return ((G * sinTheta) * sinPhi + r.a[0]) * (-r.s);
}
double sensedY(const Reading& r, double sinTheta, double cosPhi) {
  return ((G * sinTheta) * cosPhi + r.a[1]) * (-r.s);
}
double sensedZ(const Reading& r, double cosTheta) {
  return (G * cosTheta + r.a[2]) * r.s;
}

}  // namespace

// The sine of theta is taken first, then that of phi: each angle is loaded from the host's
// triple where it is used, and no copy of one is kept across the other's call.
double component(int k, const Reading& r) {
  if (k == 1) {
    const double sinTheta = std::sin(r.theta());
    return sensedX(r, sinTheta, std::sin(r.phi()));
  }
  if (k == 2) {
    const double sinTheta = std::sin(r.theta());
    return sensedY(r, sinTheta, std::cos(r.phi()));
  }
  return sensedZ(r, std::cos(r.theta()));
}

}  // namespace measure

using measure::Reading;

ZELTO_EXPORT void REQ1164(const int*, const double*, const double* par, const int* npar, const int*,
                          double* result) {
  std::array<double, 4> spare;
  const Reading r = measure::read(par::upTo(par, npar, spare));
  const double sinTheta = std::sin(r.theta());
  result[1] = measure::sensedX(r, sinTheta, std::sin(r.phi()));
  result[2] = measure::sensedY(r, sinTheta, std::cos(r.phi()));
  result[3] = measure::sensedZ(r, std::cos(r.theta()));
  result[5] = 0.0;
  result[6] = 0.0;
  result[7] = 0.0;
}

ZELTO_EXPORT void REQ204(const int*, const double*, const double* par, const int* npar, const int*,
                         double* result) {
  std::array<double, 4> spare;
  const Reading r = measure::read(par::upTo(par, npar, spare));
  const double s = r.s;
  const double ax = r.a[0], ay = r.a[1], az = r.a[2];
  const double sinTheta = std::sin(r.theta()), cosTheta = std::cos(r.theta());
  const double sinPhi = std::sin(r.phi()), cosPhi = std::cos(r.phi());
  result[1] = (-(measure::G * sinTheta) * sinPhi - ax) * s;
  result[2] = (-(measure::G * sinTheta) * cosPhi - ay) * s;
  result[3] = (-measure::G * cosTheta - az) * s;
  result[5] = (az - measure::G * cosTheta) * s;
  result[6] = 0.0;
  result[7] = 0.0;
}

ZELTO_EXPORT void VAR1101(const int*, const double*, const double* par, const int* npar, const int*,
                          const int*, double* value) {
  std::array<double, 5> spare;
  const double* p = par::upTo(par, npar, spare);
  // K before the host's calls, so that after them only the arithmetic is left.
  const int k = par::nearest(par::at(p, 5));
  *value = measure::component(k, measure::read(p));
}
