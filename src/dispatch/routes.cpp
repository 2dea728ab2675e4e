#include "dispatch/routes.h"

// Each subsystem's handlers, grouped as the tables below are.
#include "command/command.h"
#include "handsoff/handsoff.h"
#include "measure/measure.h"

namespace dispatch {
namespace {

constexpr ControlRoute kControl[] = {
    // command
    {1154, CON1154},
    {1161, CON1161},

    // sweptsteer

    // handsoff
    {206, CON206},
    {207, CON207},
    {1163, CON1163},
    {1167, CON1167},

    // vehchar
    {0, nullptr},
};

constexpr RequestRoute kRequest[] = {
    // sweptsteer

    // handsoff
    {203, REQ203},
    {1163, REQ1163},

    // measure
    {204, REQ204},
    {1164, REQ1164},
    {0, nullptr},
};

constexpr VariableRoute kVariable[] = {
    // measure
    {1101, VAR1101},
    {0, nullptr},
};

// The last row of each table only closes it; it is never routed to.
template <typename Route, std::size_t N>
constexpr std::span<const Route> routed(const Route (&table)[N]) {
  return std::span<const Route>(table, N - 1);
}

}  // namespace

std::span<const ControlRoute> controlRoutes() {
  return routed(kControl);
}
std::span<const RequestRoute> requestRoutes() {
  return routed(kRequest);
}
std::span<const VariableRoute> variableRoutes() {
  return routed(kVariable);
}

}  // namespace dispatch
