// Hands-off test and run control: the angle kept during the hands-off portion and handed to the
// model at its end, the gate on the previous run, and the reference marker placement.
#pragma once

#include "abi/handler_types.h"

namespace handsoff {

// The negated "AZ" angle of the last evaluation of REQ1163 or REQ203 (radians). Both request
// families write it and both control families read it; 0.0 at load, never reset.
extern double handsOffAngle;

// 1 when the previous simulation of the sequence ended with VX below 0. Nothing in the library
// measures VX, so it keeps its load value 0.
extern int previousRunReversed;

// The hands-off portion is complete once the simulation time reaches the largest single-precision
// number below 2, compared in double precision.
inline constexpr double kHandsOffEnd = static_cast<double>(1.9999999f);

}  // namespace handsoff

// Keep the angle: "AZ" for the markers PAR(2), PAR(3). The result array is not written.
ZELTO_EXPORT void REQ1163(const int* id, const double* time, const double* par, const int* npar,
                          const int* iflag, double* result);
ZELTO_EXPORT void REQ203(const int* id, const double* time, const double* par, const int* npar,
                         const int* iflag, double* result);

// Check the time and write the kept angle into ARRAY 1531.
ZELTO_EXPORT void CON1167(const double* par);
ZELTO_EXPORT void CON207(const double* par);

// Stop the sequence when the previous run ended reversed.
ZELTO_EXPORT void CON1163(const double* par);

// Move marker 5141 midway between the markers named in ARRAY 77780 and 77781.
ZELTO_EXPORT void CON206(const double* par);
