/*
 * Pairs function ids with handlers in three constant tables, private to this file, and gives
 * callers read-only spans over them.
 */
#include "dispatch/routes.h"

// Each subsystem's handlers, grouped as the tables below are.
#include "command/command.h"
#include "handsoff/handsoff.h"
#include "measure/measure.h"
#include "sweptsteer/handlers.h"
#include "vehchar/conversion.h"

namespace dispatch {
namespace {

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

// Ids 1154, 1155 and 1163 also stand in kControl with other handlers, so an id names a handler
// only together with its table.
constexpr RequestRoute kRequest[] = {
    // sweptsteer
    {1154, REQ1154},
    {1155, REQ1155},

    // handsoff
    {203, REQ203},
    {1163, REQ1163},

    // measure
    {204, REQ204},
    {1164, REQ1164},
};

constexpr VariableRoute kVariable[] = {
    // measure
    {1101, VAR1101},
};

}  // namespace

std::span<const ControlRoute> controlRoutes() {
  // The span refers to the table itself, which has static storage, so it stays valid after the
  // return.
  return kControl;
}
std::span<const RequestRoute> requestRoutes() {
  return kRequest;
}
std::span<const VariableRoute> variableRoutes() {
  return kVariable;
}

}  // namespace dispatch
