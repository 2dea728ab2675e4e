// Accelerometer outputs. Every call evaluates the host's state afresh: "TACC" for (I, J, I), the
// acceleration of I relative to J in I's axes, and "RDISP" for (I, J), the 3-1-3 angles of I
// relative to J. The arithmetic keeps the order below to the last bit; REQ1164 and VAR1101 share
// one computation so that they cannot differ.
#include <array>
#include <cmath>

#include "abi/par.h"
#include "host/services.h"
#include "measure/measure.h"

namespace {

// Gravity in mm/s^2, fixed (the host's gravity setting is not asked for).
constexpr double G = 9807.0;

struct Reading {
  std::array<double, 3> a;  // ax, ay, az
  double sinTheta, cosTheta, sinPhi, cosPhi;
  double s;  // scale factor, unchanged
};

Reading read(const double* par, const int* npar) {
  const int i = par::nearest(par::at(par, npar, 2));
  const int j = par::nearest(par::at(par, npar, 3));
  const std::array<int, 3> markers{i, j, i};
  Reading r;
  r.s = par::at(par, npar, 4);
  r.a = host::arrayFunction("TACC", markers.data(), 3);
  const std::array<double, 3> angles = host::arrayFunction("RDISP", markers.data(), 2);
  const double theta = angles[1];
  const double phi = angles[2];
  r.sinTheta = std::sin(theta);
  r.cosTheta = std::cos(theta);
  r.sinPhi = std::sin(phi);
  r.cosPhi = std::cos(phi);
  return r;
}

// REQ1164's result(2), result(3), result(4).
std::array<double, 3> sensed(const Reading& r) {
  const double fx = (G * r.sinTheta) * r.sinPhi + r.a[0];
  const double fy = (G * r.sinTheta) * r.cosPhi + r.a[1];
  const double fz = G * r.cosTheta + r.a[2];
  return {fx * (-r.s), fy * (-r.s), fz * r.s};
}

}  // namespace

ZELTO_EXPORT void REQ1164(const int*, const double*, const double* par, const int* npar, const int*,
                          double* result) {
  const std::array<double, 3> f = sensed(read(par, npar));
  result[1] = f[0];
  result[2] = f[1];
  result[3] = f[2];
  result[5] = 0.0;
  result[6] = 0.0;
  result[7] = 0.0;
}

ZELTO_EXPORT void REQ204(const int*, const double*, const double* par, const int* npar, const int*,
                         double* result) {
  const Reading r = read(par, npar);
  const double s = r.s;
  const double ax = r.a[0], ay = r.a[1], az = r.a[2];
  result[1] = (-(G * r.sinTheta) * r.sinPhi - ax) * s;
  result[2] = (-(G * r.sinTheta) * r.cosPhi - ay) * s;
  result[3] = (-G * r.cosTheta - az) * s;
  result[5] = (az - G * r.cosTheta) * s;
  result[6] = 0.0;
  result[7] = 0.0;
}

ZELTO_EXPORT void VAR1101(const int*, const double*, const double* par, const int* npar, const int*,
                          const int*, double* value) {
  const int k = par::nearest(par::at(par, npar, 5));
  const std::array<double, 3> f = sensed(read(par, npar));
  *value = k == 1 ? f[0] : k == 2 ? f[1] : f[2];
}
