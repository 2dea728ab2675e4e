// The routing tables: function id to handler, one table per dispatching entry. An id is looked
// up only in the table of the entry that was called.
#pragma once

#include <span>

#include "abi/entries.h"

namespace dispatch {

struct ControlRoute {
  int id;
  ControlHandler* handler;
};
struct RequestRoute {
  int id;
  RequestHandler* handler;
};
struct VariableRoute {
  int id;
  VariableHandler* handler;
};

std::span<const ControlRoute> controlRoutes();
std::span<const RequestRoute> requestRoutes();
std::span<const VariableRoute> variableRoutes();

}  // namespace dispatch
