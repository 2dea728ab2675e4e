// The swept-steer, fishhook and test data table handlers, exported under their own names and
// routed from CONSUB and REQSUB.
#pragma once

#include "abi/handler_types.h"

// Test data table lines: header and files_are record (102, 1162), direction/scale record (1159).
ZELTO_EXPORT void CON102(const double* par);
ZELTO_EXPORT void CON1162(const double* par);
ZELTO_EXPORT void CON1159(const double* par);

// Swept-steer recorder (request 1155) and completion check (control 1155).
ZELTO_EXPORT void REQ1155(const int* id, const double* time, const double* par, const int* npar,
                          const int* iflag, double* result);
ZELTO_EXPORT void CON1155(const double* par);

// Fishhook set-up: hands the swept-steer angle to ARRAY 777 and writes the swept-steer summary.
ZELTO_EXPORT void CON1153(const double* par);

// Fishhook parameters: request results, fishhook summary and velocity/direction log.
ZELTO_EXPORT void REQ1154(const int* id, const double* time, const double* par, const int* npar,
                          const int* iflag, double* result);
