#include "dispatch/routes.h"

// Each subsystem's handlers, grouped as the tables below are.
#include "vehchar/conversion.h"

namespace dispatch {
namespace {

constexpr ControlRoute kControl[] = {
    // command

    // sweptsteer

    // handsoff

    // vehchar
    {122, CON122},
    {1151, CON1151},
    {0, nullptr},
};

constexpr RequestRoute kRequest[] = {
    // sweptsteer

    // handsoff

    // measure
    {0, nullptr},
};

constexpr VariableRoute kVariable[] = {
    // measure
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
