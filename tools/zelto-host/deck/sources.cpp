/*
 * Replays a deck's vehicle statements onto a car while tracking each value's origin. carValues()
 * begins with startCar(), passes the statements in order to apply(), then reads the result out.
 * The vectors in BuiltCar share their index with vehicle::kParameterNames, so startCar() must size
 * them first.
 */
#include "deck/sources.h"

#include <iterator>
#include <variant>

namespace deck {

namespace {

std::size_t indexOfParameter(const vehicle::Parameter& p) {
  for (std::size_t i = 0; i < std::size(vehicle::kParameterNames); ++i) {
    if (vehicle::kParameterNames[i].parameter == p) return i;
  }
  // The table's size stands for "not found"; callers compare it with the vector's size before
  // indexing.
  return std::size(vehicle::kParameterNames);
}

void applyOverrides(BuiltCar& car, const settings::Overrides& o) {
  for (const settings::Override& v : o) {
    vehicle::set(car.parameters, v.parameter, v.value);
    const std::size_t i = indexOfParameter(v.parameter);
    if (i < car.origins.size()) car.origins[i] = v.origin;
  }
}

}  // namespace

std::size_t indexOf(std::string_view key) {
  for (std::size_t i = 0; i < std::size(vehicle::kParameterNames); ++i) {
    if (vehicle::kParameterNames[i].key == key) return i;
  }
  return std::size(vehicle::kParameterNames);
}

BuiltCar startCar(const settings::Overrides& o) {
  BuiltCar car;
  car.origins.resize(std::size(vehicle::kParameterNames));
  car.given.resize(std::size(vehicle::kParameterNames), 0);
  applyOverrides(car, o);
  return car;
}

void apply(BuiltCar& car, const Deck& d, const Statement& st, const settings::Overrides& o) {
  const auto* v = std::get_if<VehicleStatement>(&st.body);
  if (!v) return;
  // Counted before the loop, so the first vehicle statement is 1 and 0 stays free for values no
  // statement gave.
  ++car.statements;
  for (const auto& [parameter, value] : v->settings) {
    vehicle::set(car.parameters, parameter, value);
    const std::size_t i = indexOfParameter(parameter);
    if (i >= car.origins.size()) continue;
    car.origins[i] = {settings::Origin::From::deck, std::string(fileOf(d, st, "")), st.line};
    car.given[i] = car.statements;
  }
  // The loop may have overwritten command-line values. With mass overridden to 1500 and a
  // statement giving 1800, this puts back both 1500 and its origin.
  applyOverrides(car, o);
}

std::vector<CarValue> carValues(const Deck& d, std::string_view deckName,
                                const settings::Overrides& o, std::size_t before) {
  BuiltCar car = startCar(o);
  // `before` counts statements of every kind: 2 replays the first two, vehicle statements or not.
  for (std::size_t k = 0; k < d.statements.size() && k < before; ++k) {
    apply(car, d, d.statements[k], o);
  }
  std::vector<CarValue> out;
  for (std::size_t i = 0; i < std::size(vehicle::kParameterNames); ++i) {
    const vehicle::ParameterName& n = vehicle::kParameterNames[i];
    CarValue value{&n, vehicle::get(car.parameters, n.parameter), car.origins[i]};
    // An empty file name marks a statement that needs the deck's name; origins from the command
    // line are left as they are.
    if (value.origin.from == settings::Origin::From::deck && value.origin.file.empty()) {
      value.origin.file = std::string(deckName);
    }
    out.push_back(std::move(value));
  }
  return out;
}

}  // namespace deck
