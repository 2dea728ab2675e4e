// The vehicle characteristics conversion: control handlers 1151 and its twin 122.
//
// PAR(2) is the STRING id of the conversion control file's name and PAR(3) the update switch,
// both with their fractions dropped. The handler reads the control file (channel 68), the
// characteristics report it names (channel 69), writes the handling information form it names
// (channel 67) and, when the update switch is 1, sends the total weight to ARRAY 779.
//
// The twins differ only in the value of the form's global VEHNUM: CON1151 writes the control
// file's vehname text there when the environment variable KLV_C2C holds a non-blank character,
// and otherwise "CAE_Tag" blank-filled to 80 characters; CON122 never reads KLV_C2C and writes the
// seven characters "CAE_Tag".
#pragma once

#include "abi/handler_types.h"

ZELTO_EXPORT void CON1151(const double* par);
ZELTO_EXPORT void CON122(const double* par);
