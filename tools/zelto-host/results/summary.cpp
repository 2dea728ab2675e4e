#include "results/summary.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "sys/output.h"
#include "sys/text.h"

namespace summary {

namespace {

std::string wheel(const Row& r) {
  return r.lift ? std::string(vehicle::kWheelNames[r.lift->wheel]) : "";
}

std::string side(double sign) {
  return sign > 0.0 ? "left" : sign < 0.0 ? "right" : "-";
}

}  // namespace

std::pair<std::string, std::string> describe(const vehicle::Steer& steer, double from) {
  if (std::holds_alternative<vehicle::Straight>(steer)) return {"none", "-"};
  if (std::holds_alternative<vehicle::HandsOff>(steer)) return {"hands-off", "-"};
  if (const auto* r = std::get_if<vehicle::Ramp>(&steer)) {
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

namespace {

std::string sideName(vehicle::Side side) {
  return side == vehicle::Side::left ? "left" : "right";
}

// The largest lift of each wheel, front-left/front-right/rear-left/rear-right, mm.
std::string lifts(const Row& r, int decimals, char separator) {
  std::string out;
  for (std::size_t k = 0; k < 4; ++k) {
    if (k) out += separator;
    out += text::fixed(r.maxLift[k], decimals);
  }
  return out;
}

// What happened beyond the peaks, in words: "" when nothing did.
std::string happenings(const Row& r) {
  std::string out;
  auto add = [&out](const std::string& text) { out += (out.empty() ? "" : "; ") + text; };
  if (r.twoWheelLift) {
    add("two-wheel lift " + sideName(r.twoWheelLift->side) + " at t = " +
        text::fixed(r.twoWheelLift->time, 3) + " s");
  }
  if (r.rolledOver) add("rolled over at t = " + text::fixed(*r.rolledOver, 3) + " s");
  if (r.spunOut) add("spun out at t = " + text::fixed(*r.spunOut, 3) + " s");
  if (r.interruptedAt) add("interrupted at t = " + text::fixed(*r.interruptedAt, 4) + " s");
  if (r.cutShort) add("cut short: " + *r.cutShort);
  return out;
}

}  // namespace

std::string sentence(const Row& r) {
  std::string out = text::fixed(r.speed, 1) + " km/h, " + r.profile;
  if (r.direction != "-") out += " " + r.direction;
  out += ", peak " + text::fixed(r.peakLateral, 3) + " g, roll " + text::fixed(r.peakRoll, 2) +
         " deg, yaw rate " + text::fixed(r.peakYawRate, 2) + " deg/s, sideslip " +
         text::fixed(r.peakSideslip, 2) + " deg, ";
  out += r.lift ? "wheel lift: " + wheel(r) + " at t = " + text::fixed(r.lift->time, 3) + " s"
                : "no wheel lift";
  const bool lifted = std::any_of(r.maxLift.begin(), r.maxLift.end(), [](double h) { return h > 0.0; });
  if (lifted) out += ", largest lift " + lifts(r, 1, '/') + " mm";
  const std::string more = happenings(r);
  if (!more.empty()) {
    out += ", " + more;
  } else if (r.lift || lifted) {
    out += ", no two-wheel lift";
  }
  if (r.handsOff) {
    out += r.settledAngle ? ", wheel settled at " + text::fixed(*r.settledAngle, 2) + " deg " +
                                text::fixed(*r.settleTime, 2) + " s after the release"
                          : ", wheel not settled";
  }
  if (r.showDrift) {
    out += ", drift " +
           (r.driftAt100m ? text::fixed(*r.driftAt100m, 3) + " m after 100 m, " : std::string()) +
           text::fixed(r.driftAtEnd, 3) + " m at the end";
  }
  return out + ", speed " + text::fixed(r.startSpeed, 1) + " to " + text::fixed(r.endSpeed, 1) + " km/h";
}

std::vector<std::string> table(const std::vector<Row>& rows) {
  std::vector<std::string> out;
  char buf[512];
  bool drift = false;
  for (const Row& r : rows) drift = drift || r.showDrift;
  // Decks that let go of the wheel get its settling and the drift before the wheel lift.
  auto handsOffColumns = [drift](const std::string& settled, const std::string& time,
                                 const std::string& at100, const std::string& atEnd) {
    if (!drift) return std::string();
    char part[96];
    std::snprintf(part, sizeof part, " %11s %9s %12s %11s", settled.c_str(), time.c_str(),
                  at100.c_str(), atEnd.c_str());
    return std::string(part);
  };
  std::snprintf(buf, sizeof buf, "%4s %7s  %-18s %-5s %8s %8s %9s %8s %23s %13s%s  %s", "sim",
                "km/h", "steer", "dir", "ay g", "roll deg", "yaw deg/s", "slip deg",
                "lift mm fl/fr/rl/rr", "speed km/h",
                handsOffColumns("settled deg", "settle s", "drift@100m m", "drift end m").c_str(),
                "wheel lift");
  out.emplace_back(buf);
  for (const Row& r : rows) {
    std::string lift =
        r.lift ? "yes, " + wheel(r) + " at t = " + text::fixed(r.lift->time, 3) + " s" : "no";
    const std::string more = happenings(r);
    if (!more.empty()) lift += "; " + more;
    const std::string speeds = text::fixed(r.startSpeed, 1) + "-" + text::fixed(r.endSpeed, 1);
    const std::string settled = !r.handsOff ? "-" : r.settledAngle ? text::fixed(*r.settledAngle, 2)
                                                                   : "not settled";
    const std::string settleTime = r.settleTime ? text::fixed(*r.settleTime, 2) : "-";
    const std::string at100 = r.driftAt100m ? text::fixed(*r.driftAt100m, 3) : "-";
    std::snprintf(buf, sizeof buf, "%4d %7s  %-18s %-5s %8s %8s %9s %8s %23s %13s%s  %s",
                  r.simulation, text::fixed(r.speed, 1).c_str(), r.profile.c_str(),
                  r.direction.c_str(), text::fixed(r.peakLateral, 3).c_str(),
                  text::fixed(r.peakRoll, 2).c_str(), text::fixed(r.peakYawRate, 2).c_str(),
                  text::fixed(r.peakSideslip, 2).c_str(), lifts(r, 1, '/').c_str(), speeds.c_str(),
                  handsOffColumns(settled, settleTime, at100, text::fixed(r.driftAtEnd, 3)).c_str(),
                  lift.c_str());
    out.emplace_back(buf);
  }
  return out;
}

namespace {

std::string jsonText(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    if (static_cast<unsigned char>(c) < 32) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\u%04x", static_cast<unsigned>(c));
      out += hex;
      continue;
    }
    out += c;
  }
  return out + '"';
}

// completed (a rollover included), interrupted (by a signal) or cut-short.
std::string state(const Row& r) {
  return r.interruptedAt ? "interrupted" : r.cutShort ? "cut-short" : "completed";
}

// A value that may not apply: `absent` where it does not (an empty CSV cell, JSON's null).
std::string orAbsent(const std::optional<double>& v, int decimals, const char* absent) {
  return v ? text::fixed(*v, decimals) : std::string(absent);
}

std::string orNull(const std::optional<double>& v, int decimals) {
  return orAbsent(v, decimals, "null");
}

}  // namespace

std::optional<std::string> write(const std::filesystem::path& folder, const std::vector<Row>& rows,
                                 const Extras& extras) {
  std::string csv =
      "simulation,speed_km_h,steer,direction,peak_lateral_acceleration_g,peak_roll_deg,"
      "peak_yaw_rate_deg_s,wheel_lift,lift_wheel,lift_time_s,state,interrupted_at_s,"
      "max_lift_front_left_mm,max_lift_front_right_mm,max_lift_rear_left_mm,"
      "max_lift_rear_right_mm,two_wheel_lift,two_wheel_lift_side,two_wheel_lift_time_s,"
      "rolled_over,rolled_over_time_s,spun_out,spun_out_time_s,peak_sideslip_deg,"
      "start_speed_km_h,end_speed_km_h,settled_wheel_deg,settle_time_s,drift_100m_m,"
      "drift_end_m\n";
  std::string json = "{\n\"simulations\": [\n";
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Row& r = rows[i];
    const std::string time = r.lift ? text::fixed(r.lift->time, 4) : "";
    const std::string side = r.twoWheelLift ? sideName(r.twoWheelLift->side) : "";
    const std::string sideTime = r.twoWheelLift ? text::fixed(r.twoWheelLift->time, 4) : "";
    csv += std::to_string(r.simulation) + ',' + text::fixed(r.speed, 3) + ',' + r.profile + ',' +
           r.direction + ',' + text::fixed(r.peakLateral, 4) + ',' + text::fixed(r.peakRoll, 3) + ',' +
           text::fixed(r.peakYawRate, 3) + ',' + (r.lift ? "yes" : "no") + ',' + wheel(r) + ',' + time;
    csv += ',' + state(r) + ',' + orAbsent(r.interruptedAt, 4, "");
    csv += ',' + lifts(r, 2, ',');
    csv += std::string(",") + (r.twoWheelLift ? "yes" : "no") + ',' + side + ',' + sideTime;
    csv += std::string(",") + (r.rolledOver ? "yes" : "no") + ',' + orAbsent(r.rolledOver, 4, "");
    csv += std::string(",") + (r.spunOut ? "yes" : "no") + ',' + orAbsent(r.spunOut, 4, "");
    csv += ',' + text::fixed(r.peakSideslip, 3) + ',' + text::fixed(r.startSpeed, 3) + ',' +
           text::fixed(r.endSpeed, 3);
    csv += ',' + orAbsent(r.settledAngle, 3, "") + ',' + orAbsent(r.settleTime, 3, "") + ',' +
           orAbsent(r.driftAt100m, 4, "") + ',' + text::fixed(r.driftAtEnd, 4) + '\n';
    // One field at a time: a single long concatenation trips GCC 12's -Wrestrict at -O3.
    const std::string liftWheel = r.lift ? '"' + wheel(r) + '"' : std::string("null");
    json += "  {\"simulation\": " + std::to_string(r.simulation);
    json += ", \"speed_km_h\": " + text::fixed(r.speed, 3);
    json += ", \"steer\": \"" + r.profile + '"';
    json += ", \"direction\": \"" + r.direction + '"';
    json += ", \"peak_lateral_acceleration_g\": " + text::fixed(r.peakLateral, 4);
    json += ", \"peak_roll_deg\": " + text::fixed(r.peakRoll, 3);
    json += ", \"peak_yaw_rate_deg_s\": " + text::fixed(r.peakYawRate, 3);
    json += std::string(", \"wheel_lift\": ") + (r.lift ? "true" : "false");
    json += ", \"lift_wheel\": " + liftWheel;
    json += ", \"lift_time_s\": " + (r.lift ? time : std::string("null"));
    json += ", \"state\": \"" + state(r) + '"';
    json += ", \"interrupted_at_s\": " + orNull(r.interruptedAt, 4);
    json += ", \"max_lift_mm\": [" + lifts(r, 2, ',') + ']';
    json += std::string(", \"two_wheel_lift\": ") + (r.twoWheelLift ? "true" : "false");
    json += ", \"two_wheel_lift_side\": " + (r.twoWheelLift ? '"' + side + '"' : "null");
    json += ", \"two_wheel_lift_time_s\": " + (r.twoWheelLift ? sideTime : "null");
    json += std::string(", \"rolled_over\": ") + (r.rolledOver ? "true" : "false");
    json += ", \"rolled_over_time_s\": " + orNull(r.rolledOver, 4);
    json += std::string(", \"spun_out\": ") + (r.spunOut ? "true" : "false");
    json += ", \"spun_out_time_s\": " + orNull(r.spunOut, 4);
    json += ", \"peak_sideslip_deg\": " + text::fixed(r.peakSideslip, 3);
    json += ", \"start_speed_km_h\": " + text::fixed(r.startSpeed, 3);
    json += ", \"end_speed_km_h\": " + text::fixed(r.endSpeed, 3);
    json += ", \"fishhook_amplitude_deg\": " + orNull(r.amplitude, 4);
    json += ", \"cut_short\": " + (r.cutShort ? jsonText(*r.cutShort) : std::string("null"));
    json += ", \"settled_wheel_deg\": " + orNull(r.settledAngle, 3);
    json += ", \"settle_time_s\": " + orNull(r.settleTime, 3);
    json += ", \"drift_100m_m\": " + orNull(r.driftAt100m, 4);
    json += ", \"drift_end_m\": " + text::fixed(r.driftAtEnd, 4);
    json += i + 1 < rows.size() ? "},\n" : "}\n";
  }
  json += "],\n\"protocol_verdict\": " + (extras.verdict.empty() ? "null" : extras.verdict);
  json += ",\n\"tilt_tables\": " + (extras.tiltTables.empty() ? "[]" : extras.tiltTables);
  json += "\n}\n";
  if (auto e = output::writeFile(folder / "summary.csv", csv)) return e;
  return output::writeFile(folder / "summary.json", json);
}

}  // namespace summary
