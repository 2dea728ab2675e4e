/*
 * Turns a steering input or a finished row into the short words that the summaries print. describe
 * gives both fishhook profiles names with one prefix, and fishhook knows a row by that prefix, so
 * the two must agree. state puts an interruption or a cut before the other endings, while tipUp
 * lets a tip-up count first.
 */
#include "results/row.h"

namespace summary {

namespace {

std::string side(double sign) {
  return sign > 0.0 ? "left" : sign < 0.0 ? "right" : "-";
}

}  // namespace

std::pair<std::string, std::string> describe(const vehicle::Steer& steer, double from) {
  if (std::holds_alternative<vehicle::Straight>(steer)) return {"none", "-"};
  if (std::holds_alternative<vehicle::HandsOff>(steer)) return {"hands-off", "-"};
  if (const auto* r = std::get_if<vehicle::Ramp>(&steer)) {
    // The side is that of the change, not of the target: from 30 to a target of 10 is -20, hence
    // right.
    if (r->target) return {"ramp-and-hold", side(*r->target - from)};
    return {"ramp", side(r->rate)};
  }
  if (const auto* st = std::get_if<vehicle::Step>(&steer)) return {"step", side(st->angle - from)};
  const auto& f = std::get<vehicle::Fishhook>(steer);
  return {f.rollRateThreshold ? "fishhook-roll-rate" : "fishhook", side(f.direction)};
}

bool tippedUp(const Row& r) {
  return r.twoWheelLift.has_value() || r.rolledOver.has_value();
}

std::string state(const Row& r) {
  if (r.interruptedAt) return "interrupted";
  if (r.cutShort) return "cut-short";
  if (!r.ended) return "completed";
  return r.ended->why == vehicle::Ending::rolledOver ? "rolled over"
         : r.ended->why == vehicle::Ending::spunOut  ? "spun out"
                                                     : "came to rest";
}

bool fishhook(const Row& r) {
  return r.profile.starts_with("fishhook");
}

std::string tipUp(const Row& r) {
  if (!fishhook(r)) return "";
  if (tippedUp(r)) return "yes";
  // A spin or the car coming to rest answers too: the motion ended without a tip-up.
  return r.interruptedAt || r.cutShort ? "incomplete" : "no";
}

}  // namespace summary
