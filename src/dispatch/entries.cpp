// The three dispatching entries and their routing tables: each entry makes the function id from
// PAR(1), finds the id in its own table and calls the handler with its arguments unchanged, or
// reports the id as invalid. The tables sit beside the entries so that the search is compiled
// into them.
#include "abi/handler_types.h"

#include <array>
#include <cstring>
#include <string_view>
#include <utility>

#include "abi/par.h"
#include "dispatch/routes.h"
#include "host/services.h"
#include "textio/fields.h"

// Each subsystem's handlers, grouped as the tables below are.
#include "command/command.h"
#include "handsoff/handsoff.h"
#include "measure/measure.h"
#include "sweptsteer/handlers.h"
#include "vehchar/conversion.h"

namespace dispatch {

constexpr ControlRoute kControl[] = {
    // command
    {1154, CON1154},
    {1161, CON1161},

    // sweptsteer
    {102, CON102},
    {1153, CON1153},
    {1155, CON1155},
    {1159, CON1159},
    {1162, CON1162},

    // handsoff
    {206, CON206},
    {207, CON207},
    {1163, CON1163},
    {1167, CON1167},

    // vehchar
    {122, CON122},
    {1151, CON1151},
};

// The request and variable tables, from the lists in routes.h.
#define ZELTO_ROUTE_ROW(id, handler) {id, handler},

constexpr RequestRoute kRequest[] = {ZELTO_REQUEST_ROUTES(ZELTO_ROUTE_ROW)};
constexpr VariableRoute kVariable[] = {ZELTO_VARIABLE_ROUTES(ZELTO_ROUTE_ROW)};

std::span<const ControlRoute> controlRoutes() {
  return kControl;
}
std::span<const RequestRoute> requestRoutes() {
  return kRequest;
}
std::span<const VariableRoute> variableRoutes() {
  return kVariable;
}

}  // namespace dispatch

namespace {

// "Error in dispatcher subroutine conSUB: Invalid PAR(1): " and the id in four characters,
// blank-filled to 80 and reported with id 0. Ids that do not fit in four characters show as
// asterisks; shorter ones are right-aligned with leading blanks.
[[gnu::cold, gnu::noinline]] void reportInvalid(std::string_view entry, int id) {
  std::array<char, 80> text;
  text.fill(' ');
  constexpr std::string_view kHead = "Error in dispatcher subroutine ";
  constexpr std::string_view kTail = ": Invalid PAR(1): ";
  char* p = text.data();
  p = std::copy(kHead.begin(), kHead.end(), p);
  p = std::copy(entry.begin(), entry.end(), p);
  p = std::copy(kTail.begin(), kTail.end(), p);
  textio::formatInteger(std::span<char>(p, 4), id == par::kInvalid ? 99999 : id);
  host::stop(std::string_view(text.data(), text.size()), 0);
}

// Calls the handler of `id` in `routes` and returns true, or returns false when the id has none.
// The table is a constant, so this compiles into a chain of compares, each leading straight to
// its handler: no search loop, no call through a pointer.
template <const auto& routes, std::size_t... row, typename... Args>
bool routeRows(std::index_sequence<row...>, int id, Args... args) {
  return ((id == routes[row].id && (routes[row].handler(args...), true)) || ...);
}

template <const auto& routes, typename... Args>
bool route(int id, Args... args) {
  return routeRows<routes>(std::make_index_sequence<std::size(routes)>(), id, args...);
}

}  // namespace

ZELTO_EXPORT void CONSUB(const double* par) {
  const int id = par::truncate(par[0]);
  if (!route<dispatch::kControl>(id, par)) reportInvalid("conSUB", id);
}

#if ZELTO_ENTRY_JUMPS

// REQSUB and VARSUB are the jumps of dispatch/jumps.cpp; an id no row has comes here.
extern "C" {
ZELTO_INTERNAL void zeltoRequestUnrouted(const int*, const double*, const double* par, const int*,
                                         const int*, double*) {
  reportInvalid("reqSUB", par::truncate(par[0]));
}
ZELTO_INTERNAL void zeltoVariableUnrouted(const int*, const double*, const double* par, const int*,
                                          const int*, const int*, double*) {
  reportInvalid("varSUB", par::truncate(par[0]));
}
}

#else

ZELTO_EXPORT void REQSUB(const int* id, const double* time, const double* par, const int* npar,
                         const int* iflag, double* result) {
  const int fid = par::truncate(par[0]);
  if (!route<dispatch::kRequest>(fid, id, time, par, npar, iflag, result)) {
    reportInvalid("reqSUB", fid);
  }
}

ZELTO_EXPORT void VARSUB(const int* id, const double* time, const double* par, const int* npar,
                         const int* dflag, const int* iflag, double* value) {
  const int fid = par::truncate(par[0]);
  if (!route<dispatch::kVariable>(fid, id, time, par, npar, dflag, iflag, value)) {
    reportInvalid("varSUB", fid);
  }
}

#endif
