// Calls of the swept-steer handlers linked into a unit test, with the library's state at hand.
#pragma once

#include <vector>

#include "support/library.h"
#include "sweptsteer/handlers.h"
#include "sweptsteer/state.h"

namespace sst {

// A request handler called as REQSUB calls it, with `npar` elements counted (all of them when
// negative); the result array starts as `initial`.
inline zt::Result request(RequestHandler* handler, std::vector<double> par, int npar = -1,
                          zt::Result initial = {}) {
  const int id = 1;
  const double time = 0.0;
  const int count = npar < 0 ? static_cast<int>(par.size()) : npar;
  const int flag = 0;
  handler(&id, &time, par.data(), &count, &flag, initial.data());
  return initial;
}

}  // namespace sst
