// The gate between two simulations of a sequence: a previous run that ended with the vehicle
// going backwards stops the sequence.
#include "handsoff/handsoff.h"
#include "host/services.h"

namespace handsoff {
int previousRunReversed = 0;
}

ZELTO_EXPORT void CON1163(const double*) {
  if (handsoff::previousRunReversed == 1) {
    host::stop("VX < 0 IN THE PREVIOUS RUN. NOT GOING TO NEXT SIM.", 1163);
  }
}
