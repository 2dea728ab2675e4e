// Argument lists of the host's subroutine entries, shared by the dispatching entries and the
// handlers they route to.
#pragma once

#include "abi/export.h"

using ControlHandler = void(const double* par);
using RequestHandler = void(const int* id, const double* time, const double* par, const int* npar,
                            const int* iflag, double* result);
using VariableHandler = void(const int* id, const double* time, const double* par, const int* npar,
                             const int* dflag, const int* iflag, double* value);
