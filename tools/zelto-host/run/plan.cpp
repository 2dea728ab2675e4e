#include "run/plan.h"

#include "results/row.h"

namespace runner {

std::vector<verdict::Planned> plannedFishhooks(const deck::Deck& deck,
                                               const settings::Overrides& overrides) {
  std::vector<verdict::Planned> out;
  if (!deck::usesVehicle(deck)) return out;
  // The car's speed and steer as the run sets them: the deck's vehicle statements, each with the
  // command line's values in force after it (run/loop.cpp).
  vehicle::Parameters car;
  settings::apply(car, overrides);
  const vehicle::Steer* steer = nullptr;
  for (const deck::Statement& st : deck.statements) {
    if (const auto* v = std::get_if<deck::VehicleStatement>(&st.body)) {
      for (const auto& [parameter, value] : v->settings) vehicle::set(car, parameter, value);
      settings::apply(car, overrides);
    } else if (const auto* s = std::get_if<deck::SteerStatement>(&st.body)) {
      steer = &s->steer;
    } else if (std::holds_alternative<deck::SimulateStatement>(st.body) && steer &&
               std::holds_alternative<vehicle::Fishhook>(*steer)) {
      out.push_back({car.speed, summary::describe(*steer, 0.0).second});
    }
  }
  return out;
}

}  // namespace runner
