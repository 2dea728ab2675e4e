/*
 * Turns vehicle settings given as text into typed values and checks the car a deck builds with
 * those values in force. A setting is split at its equals sign, its key looked up, and its value
 * read as one of two words or as a finite number within the key's range. The check then walks the
 * deck's statements in order, carrying one car and the state of the driver's hands along, and
 * examines that car only where a simulate statement is about to use it.
 */
#include "deck/overrides.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "sys/text.h"

namespace overrides {

std::optional<double> parseValue(const vehicle::ParameterName& name, std::string_view value,
                                 std::string& error) {
  double v = 0.0;
  if (name.choice()) {
    if (value == name.words[0]) return 0.0;
    if (value == name.words[1]) return 1.0;
    error = std::string(name.key) + " must be " + std::string(name.words[0]) + " or " +
            std::string(name.words[1]) + ", not \"" + std::string(value) + "\"";
    return std::nullopt;
  }
  // std::from_chars takes no leading plus sign, so one is dropped here to let "+5" read as 5.
  if (!value.empty() && value.front() == '+') value.remove_prefix(1);
  auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), v);
  // The whole text must be consumed, so "80km" fails although 80 was read. std::from_chars also
  // accepts "inf" and "nan", which the finite test turns away.
  if (value.empty() || ec != std::errc() || end != value.data() + value.size() ||
      !std::isfinite(v)) {
    error = "expected a number for " + std::string(name.key) + " (" + std::string(name.unit) +
            "), found \"" + std::string(value) + "\"";
    return std::nullopt;
  }
  if (auto message = vehicle::outOfRange(name, v)) {
    error = *message;
    return std::nullopt;
  }
  return v;
}

std::optional<std::pair<vehicle::Parameter, double>> parse(std::string_view setting,
                                                           std::string& error) {
  const std::size_t eq = setting.find('=');
  if (eq == std::string_view::npos) {
    error = "expected KEY=VALUE, found \"" + std::string(setting) + "\"";
    return std::nullopt;
  }
  const std::string_view key = setting.substr(0, eq);
  const vehicle::ParameterName* name = vehicle::findParameter(key);
  if (!name) {
    std::string keys;
    std::vector<std::string> names;
    for (const auto& n : vehicle::kParameterNames) {
      keys += (keys.empty() ? "" : ", ") + std::string(n.key);
      names.emplace_back(n.key);
    }
    if (auto hint = deck::closest(key, names)) {
      error = "unknown vehicle key \"" + std::string(key) + "\"; did you mean " + *hint + "?";
    } else {
      error = "unknown vehicle key \"" + std::string(key) + "\" (the keys: " + keys + ")";
    }
    return std::nullopt;
  }
  auto v = parseValue(*name, setting.substr(eq + 1), error);
  if (!v) return std::nullopt;
  return std::pair{name->parameter, *v};
}

// Values are set in list order, so for a parameter given twice the later one is set last.
void apply(vehicle::Parameters& p, const Overrides& o) {
  for (const auto& [which, value] : o) vehicle::set(p, which, value);
}

std::vector<Finding> checkVehicle(const deck::Deck& deck, const Overrides& o) {
  std::vector<Finding> out;
  vehicle::Parameters p;
  bool handsOff = false;  // the last steer statement lets go of the wheel
  int handsOffLine = 0;
  // Adds at most one finding per call, errors before the critical-speed warning.
  auto look = [&](int line) {
    if (auto bad = vehicle::check(p)) {
      out.push_back({line, bad->message, false});
      return;
    }
    if (handsOff) {
      if (auto bad = vehicle::checkHandsOff(p)) {
        out.push_back({std::max(line, handsOffLine), bad->message, false});
        return;
      }
    }
    if (p.model != vehicle::Model::linear) return;
    if (auto critical = vehicle::criticalSpeed(p); critical && p.speed > *critical) {
      out.push_back({line,
                     "the linear vehicle's critical speed is " + text::number(*critical, 6) + " km/h; at " +
                         text::number(p.speed, 6) + " km/h its motion grows without bound",
                     true});
    }
  };
  bool vehicleUsed = false;
  for (const deck::Statement& st : deck.statements) {
    if (const auto* a = std::get_if<deck::AnswerStatement>(&st.body)) {
      vehicleUsed = vehicleUsed || std::holds_alternative<deck::FromVehicle>(a->source);
    }
  }
  // Without an answer taken from the vehicle the car is not checked at all.
  if (!vehicleUsed) return out;
  // The car is looked at where it runs: at each simulate statement, as the vehicle statements
  // before it left it (several statements may build one car), named by the last of them.
  apply(p, o);
  int last = 0;
  bool pending = true;
  for (const deck::Statement& st : deck.statements) {
    if (const auto* steer = std::get_if<deck::SteerStatement>(&st.body)) {
      const bool off = std::holds_alternative<vehicle::HandsOff>(steer->steer);
      // Letting go adds a check and so calls for a new look; taking the wheel again only removes
      // one.
      pending = pending || (off && !handsOff);
      if (off && !handsOff) handsOffLine = st.line;
      handsOff = off;
    } else if (const auto* v = std::get_if<deck::VehicleStatement>(&st.body)) {
      for (const auto& [which, value] : v->settings) vehicle::set(p, which, value);
      // The overrides go on again after each vehicle statement, which may just have replaced them.
      apply(p, o);
      last = st.line;
      pending = true;
    } else if (std::holds_alternative<deck::SimulateStatement>(st.body) && pending) {
      look(last);
      pending = false;
      // An error ends the walk, while a warning lets later cars be checked too.
      if (!out.empty() && !out.back().warning) break;
    }
  }
  return out;
}

}  // namespace overrides
