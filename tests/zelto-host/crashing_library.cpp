// A stand-in for a broken build of the library: it has every entry zelto-host calls, and its
// control entry aborts.
#include <cstdlib>

#define ENTRY extern "C" __attribute__((visibility("default")))

ENTRY void zelto_solver_initialize() {}
ENTRY void zelto_solver_terminate() {}
ENTRY void CONSUB(const double*) {
  std::abort();
}
ENTRY void REQSUB() {}
ENTRY void VARSUB() {}
