// The three dispatching entries and their routing tables: each entry makes the function id from
// PAR(1), finds the id in its own table and calls the handler with its arguments unchanged, or
// reports the id as invalid. The tables sit beside the entries so that the search is compiled
// into them.
#include "abi/entries.h"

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

// The request and variable routes, each row as X(id, handler). The entry compares the id with
// each row in turn, so the handlers that do least come first, where the compares cost them least.
// One list makes both the table and, on x86-64 ELF, the entry's compares (below).
#define ZELTO_REQUEST_ROUTES(X)     \
  X(1163, REQ1163) /* handsoff */   \
  X(203, REQ203)   /* handsoff */   \
  X(1154, REQ1154) /* sweptsteer */ \
  X(1155, REQ1155) /* sweptsteer */ \
  X(1164, REQ1164) /* measure */    \
  X(204, REQ204)   /* measure */

#define ZELTO_VARIABLE_ROUTES(X) X(1101, VAR1101) /* measure */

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

// The request and variable entries run at every output step and solver iteration, where the
// compiler's chain of compares costs two taken jumps a call: to the row's jump, then the jump to
// the handler. On x86-64 ELF each entry is written as the chain itself, each compare followed by
// a conditional jump straight into its handler, which gets the host's registers and stack as the
// host left them (the same tail call the compiled chain makes). The id is made as
// par::truncate makes it, by the processor's truncating conversion (INT_MIN for NaN and every
// value outside the range); an id no row has goes to the entry's report below. Elsewhere the
// entries are the compiled chain.
#if defined(__x86_64__) && defined(__ELF__)

// clang-format off
#if defined(__CET__)
#define ZELTO_ENTRY_START "    endbr64\n"
#else
#define ZELTO_ENTRY_START ""
#endif

#define ZELTO_ROUTE_JUMP(id, handler) \
  "    cmpl $" #id ", %eax\n"          \
  "    je " #handler "@PLT\n"

// An entry whose third argument, PAR, is in %rdx (System V AMD64): the id, the rows' compares
// and jumps, and the jump to `unrouted` for an id no row has.
#define ZELTO_ENTRY(name, rows, unrouted)    \
  asm(".pushsection .text\n"                 \
      "    .globl " #name "\n"               \
      "    .type " #name ", @function\n"     \
      "    .p2align 4\n"                     \
      #name ":\n"                            \
      "    .cfi_startproc\n"                 \
      ZELTO_ENTRY_START                      \
      "    cvttsd2si (%rdx), %eax\n"         \
      rows                                   \
      "    jmp " #unrouted "\n"              \
      "    .cfi_endproc\n"                   \
      "    .size " #name ", .-" #name "\n"   \
      "    .popsection\n")
// clang-format on

extern "C" {
[[gnu::used, gnu::visibility("hidden")]] void zeltoRequestUnrouted(const int*, const double*,
                                                                   const double* par, const int*,
                                                                   const int*, double*) {
  reportInvalid("reqSUB", par::truncate(par[0]));
}
[[gnu::used, gnu::visibility("hidden")]] void zeltoVariableUnrouted(const int*, const double*,
                                                                    const double* par, const int*,
                                                                    const int*, const int*,
                                                                    double*) {
  reportInvalid("varSUB", par::truncate(par[0]));
}
}

ZELTO_ENTRY(REQSUB, ZELTO_REQUEST_ROUTES(ZELTO_ROUTE_JUMP), zeltoRequestUnrouted);
ZELTO_ENTRY(VARSUB, ZELTO_VARIABLE_ROUTES(ZELTO_ROUTE_JUMP), zeltoVariableUnrouted);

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
