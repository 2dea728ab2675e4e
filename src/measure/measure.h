// Accelerometer outputs: the acceleration a sensor fixed to marker PAR(2) senses, relative to the
// reference marker PAR(3), gravity included, resolved in the sensor's axes and scaled by PAR(4).
#pragma once

#include "abi/handler_types.h"

namespace measure {

// What one evaluation takes from PAR and the host. The host's answers stay where it wrote them
// and are read from there, each value on its own.
struct Reading {
  double a[3];       // "TACC": ax, ay, az, mm/s^2
  double angles[3];  // "RDISP": the 3-1-3 angles, radians; the second is theta, the third phi
  double s;          // scale factor, unchanged

  double theta() const { return angles[1]; }
  double phi() const { return angles[2]; }
};

// The sensed component that K selects, as REQ1164 reports it: 1 result(2), 2 result(3),
// anything else result(4). Computes only the sine and cosine that component needs.
double component(int k, const Reading& r);

}  // namespace measure

// result(2..4): the sensed components, the two horizontal ones reversed in sign; result(6..8) 0.
ZELTO_EXPORT void REQ1164(const int* id, const double* time, const double* par, const int* npar,
                          const int* iflag, double* result);
// result(2..4): all three sensed components reversed; result(6): the vertical acceleration with
// the gravity part reversed; result(7..8) 0.
ZELTO_EXPORT void REQ204(const int* id, const double* time, const double* par, const int* npar,
                         const int* iflag, double* result);
// The REQ1164 component that PAR(5) selects: 1 result(2), 2 result(3), anything else result(4).
ZELTO_EXPORT void VAR1101(const int* id, const double* time, const double* par, const int* npar,
                          const int* dflag, const int* iflag, double* value);
