#include "run/events.h"

#include <charconv>
#include <cmath>
#include <numbers>
#include <optional>
#include <string_view>

#include "sys/output.h"
#include "sys/text.h"

namespace runner {

namespace {

// The swept-steer handlers' function id: request 1155 reports id 207 when neither side reached
// its target, control 1155 id 211 when one fell short. (Control 207, the hands-off check, reports
// a short hands-off portion with its own id, 207 too.)
constexpr int kSweptSteer = 1155;

// After the swept-steer handlers' report that a swept steer fell short: how far each side got,
// what it needs, and what to change.
void sweptSteerShort(const Session& s) {
  constexpr double kNeeded = 0.375;  // g: the swept-steer handlers fit up to this acceleration
  // Zeros read for want of an answer: no time or rate brings them up.
  for (const Key& k : s.noted) {
    if (k.first != "AZ" && k.first != "TACC") continue;
    std::string ids;
    for (int id : k.second) ids.append(" ").append(std::to_string(id));
    output::say("  note: the deck gives no answer for " + k.first + ids +
                ", so the swept-steer handlers read zeros: add answer " + k.first + ids +
                " vehicle before the swept steer");
    return;
  }
  std::string reached;
  for (std::size_t side : {0u, 1u}) {
    if (!s.sweepPeak[side]) continue;
    reached += std::string(reached.empty() ? "" : ", ") + (side == 0 ? "right " : "left ") +
               text::fixed(*s.sweepPeak[side], 3) + " g";
  }
  output::say("  note: the swept steer reached a peak lateral acceleration of " +
              (reached.empty() ? std::string("(no sample of request 1155)") : reached) +
              "; the library needs more than " + text::fixed(kNeeded, 3) +
              " g on each side: end its simulate later, or steer faster (steer ramp rate=...)");
}

void report(Session& s, const hostsim::ErrorReport& r) {
  std::string upper = text::trimmed(r.endFlag);
  for (char& c : upper) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  const bool stops = upper == "STOP";
  output::say(std::string("*** ") + (r.flag != 0 ? "ERROR" : "WARNING") + " (id " +
              std::to_string(r.id) + ") from " + s.caller + ", t = " +
              text::number(hostsim::time()) + ":");
  output::say("*** " + text::printable(text::trimmed(r.message)));
  // The handler may go on until it returns (a control still sends its command): the run stops
  // after this call.
  output::say("*** end flag \"" + text::printable(r.endFlag) +
              "\": " + (stops ? "the run stops when this call returns" : "the run goes on"));
  if (stops) s.stop = true;
  if ((r.id == 207 || r.id == 211) && s.function == kSweptSteer) sweptSteerShort(s);
}

// The id after "ARRAY/" or "MARKER/" at the start of a command.
std::optional<int> commandId(std::string_view text, std::string_view head) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  if (text.substr(0, head.size()) != head) return std::nullopt;
  text.remove_prefix(head.size());
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  int id = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
  if (ec != std::errc()) return std::nullopt;
  return id;
}

// The hands-off check (control 1167 or 207) wrote the angle its request kept into ARRAY 1531: a
// wheel that had not settled there gives no trim (the angle a released wheel passes through on
// its way), which the run and its summary say.
void unsettledTrim(Session& s) {
  if (!s.vehicleUsed || s.car.events.handsOff.empty()) return;
  const double now = hostsim::time();
  if (vehicle::wheelSettled(s.car, now)) return;
  const std::string warning =
      "control " + std::to_string(s.function.value_or(0)) + " at t = " + text::number(now) +
      " took the angle of a wheel that had not settled (it moved 0.5 deg or more in the 0.5 s "
      "before, or had been let go less than 0.5 s before): ARRAY 1531 is no settled angle, and "
      "the run trimmed with it drifts the other way; let the wheel settle first (the summary's "
      "settle time)";
  output::say("  warning: " + warning);
  s.warnings.push_back(warning);
}

void command(Session& s, const hostsim::Command& c) {
  output::say("  command: " + text::printable(text::trimmed(c.text)));
  if (!c.applied) {
    output::say("  the model does not understand this command; nothing changes");
    return;
  }
  if (auto id = commandId(c.text, "ARRAY/")) {
    if (auto values = hostsim::array(*id)) {
      output::say("  model: ARRAY/" + std::to_string(*id) + " = " + text::join(*values));
      if (*id == 777 && !values->empty()) s.sweep.fittedAngle = values->front();
      if (*id == kOffsetArray) unsettledTrim(s);
      takeOffset(s, *id, *values);
    }
  } else if (auto mid = commandId(c.text, "MARKER/")) {
    if (auto m = hostsim::marker(*mid)) {
      output::say("  model: MARKER/" + std::to_string(*mid) + " QP = " +
                  text::join(m->position, ", ") + "  REU = " + text::join(m->orientation, ", ") +
                  " (rad)");
    }
  }
}

}  // namespace

void takeOffset(Session& s, int id, const std::vector<double>& values) {
  if (id != kOffsetArray || values.empty() || !s.vehicleUsed) return;
  constexpr double kDeg = 180.0 / std::numbers::pi;
  const double offset = std::isfinite(values.front()) ? values.front() : 0.0;
  vehicle::setSteeringOffset(s.car, offset, hostsim::time());
  output::say("  vehicle: steering-wheel offset " + text::fixed(offset * kDeg, 4) +
              " deg (ARRAY/1531, rad) from t = " + text::number(hostsim::time()) + " on");
}

void observe(Session& s, const hostsim::Event& e) {
  if (e.service == "tq_msg_to_all") {
    output::say(text::printable(hostsim::messages().back()));
  } else if (e.service == "ERRMES") {
    report(s, hostsim::errors().back());
  } else if (e.service == "MODIFY") {
    command(s, hostsim::commands().back());
  } else if (s.options.trace) {
    // Appended: GCC 12 at -O3 reports a false -Wrestrict for " " + std::string.
    std::string line = "  . " + e.service;
    if (!e.detail.empty()) line.append(" ").append(text::printable(e.detail));
    output::say(line);
  }
}

}  // namespace runner
