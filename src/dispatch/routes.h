// The routing tables: function id to handler, one table per dispatching entry. An id is looked
// up only in the table of the entry that was called.
#pragma once

#include <span>

#include "abi/handler_types.h"

// The request and variable routes, each row as X(id, handler). The entry compares the id with
// each row in turn, so the handlers that do least come first, where the compares cost them least.
// One list makes both the table (entries.cpp) and, on x86-64, the entry's compares (jumps.cpp).
#define ZELTO_REQUEST_ROUTES(X)     \
  X(1163, REQ1163) /* handsoff */   \
  X(203, REQ203)   /* handsoff */   \
  X(1154, REQ1154) /* sweptsteer */ \
  X(1155, REQ1155) /* sweptsteer */ \
  X(1164, REQ1164) /* measure */    \
  X(204, REQ204)   /* measure */

#define ZELTO_VARIABLE_ROUTES(X) X(1101, VAR1101) /* measure */

// 1 where REQSUB and VARSUB are written as their chains of compares and jumps (jumps.cpp): x86-64,
// ELF or Windows. Elsewhere they are the compiled chain (entries.cpp).
#if defined(__x86_64__) && (defined(__ELF__) || defined(_WIN32))
#define ZELTO_ENTRY_JUMPS 1
#else
#define ZELTO_ENTRY_JUMPS 0
#endif

// What the jumping entries go to for an id no row has: defined in entries.cpp, reached only from
// jumps.cpp (so kept, and on ELF not exported).
#if defined(__ELF__)
#define ZELTO_INTERNAL [[gnu::used, gnu::visibility("hidden")]]
#else
#define ZELTO_INTERNAL [[gnu::used]]
#endif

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
