/*
 * Presents the results of a run's simulations, one Row each, as a sentence, as a text table, and
 * as summary.csv and summary.json in a folder. describe gives the words for a steer input's
 * profile and direction; the other public functions that take rows only read them. Measured values
 * pass through fixed, so the outputs share one way of rounding, and the files carry more decimals
 * than the table and the sentence. A missing 100 m drift, for example, is "-" in the table, blank
 * in the CSV and null in the JSON.
 */
#include "summary.h"

#include <charconv>
#include <cstdio>

#include "output.h"

namespace summary {

// to_chars ignores the locale, so the decimal mark is a point and cannot clash with the CSV's
// commas. It writes no terminating null, so r.ptr marks the end of the text.
std::string fixed(double value, int decimals) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
  std::string out(buf, r.ptr);
  // A small negative value can round to zero and keep its sign: -0.0004 at three decimals gives
  // "-0.000", which becomes "0.000". "-0.010" holds a 1 and keeps its minus.
  if (out.front() == '-' && out.find_first_not_of("-0.") == std::string::npos) out.erase(0, 1);
  return out;
}

namespace {

// Empty without a lift, which leaves the CSV's lift_wheel cell blank.
std::string wheel(const Row& r) {
  return r.lift ? std::string(vehicle::kWheelNames[r.lift->wheel]) : "";
}

std::string side(double sign) {
  return sign > 0.0 ? "left" : sign < 0.0 ? "right" : "-";
}

}  // namespace

// from is the angle that a target or a step is measured against, and only the sign of the
// difference counts: a step to 5 from 20 gives -15, so "right", though 5 itself is positive.
std::pair<std::string, std::string> describe(const vehicle::Steer& steer, double from) {
  if (std::holds_alternative<vehicle::Straight>(steer)) return {"none", "-"};
  if (std::holds_alternative<vehicle::HandsOff>(steer)) return {"hands-off", "-"};
  if (const auto* r = std::get_if<vehicle::Ramp>(&steer)) {
    // A ramp with a target is named by where it ends relative to from, not by its rate.
    if (r->target) return {"ramp-and-hold", side(*r->target - from)};
    return {"ramp", side(r->rate)};
  }
  if (const auto* st = std::get_if<vehicle::Step>(&steer)) return {"step", side(st->angle - from)};
  // std::get throws for any other alternative, so a new kind of steer needs its own branch above.
  const auto& f = std::get<vehicle::Fishhook>(steer);
  return {f.rollRateThreshold ? "fishhook-roll-rate" : "fishhook", side(f.direction)};
}

std::string sentence(const Row& r) {
  std::string out = fixed(r.speed, 1) + " km/h, " + r.profile;
  // side's "-" means no direction and is left out of the sentence.
  if (r.direction != "-") out += " " + r.direction;
  out += ", peak " + fixed(r.peakLateral, 3) + " g, roll " + fixed(r.peakRoll, 2) +
         " deg, yaw rate " + fixed(r.peakYawRate, 2) + " deg/s, ";
  out += r.lift ? "wheel lift: " + wheel(r) + " at t = " + fixed(r.lift->time, 3) + " s"
                : "no wheel lift";
  // settledAngle and settleTime must be set together: only the angle is tested before both are
  // read.
  if (r.handsOff) {
    out += r.settledAngle ? ", wheel settled at " + fixed(*r.settledAngle, 2) + " deg " +
                                fixed(*r.settleTime, 2) + " s after the release"
                          : ", wheel not settled";
  }
  if (r.showDrift) {
    out += ", drift " +
           (r.driftAt100m ? fixed(*r.driftAt100m, 3) + " m after 100 m, " : std::string()) +
           fixed(r.driftAtEnd, 3) + " m at the end";
  }
  return out;
}

// The heading and the rows have separate format strings with the same widths, which must change
// together. snprintf cuts a line at 255 characters.
std::vector<std::string> table(const std::vector<Row>& rows) {
  std::vector<std::string> out;
  char buf[256];
  bool drift = false;
  // One row with drift gives all rows the four extra columns, so that the lines stay aligned.
  for (const Row& r : rows) drift = drift || r.showDrift;
  // Decks that let go of the wheel get its settling and the drift before the wheel lift.
  auto handsOffColumns = [drift](const std::string& settled, const std::string& time,
                                 const std::string& at100, const std::string& atEnd) {
    // The empty string makes the columns vanish from the heading and the rows alike.
    if (!drift) return std::string();
    char part[96];
    std::snprintf(part, sizeof part, " %11s %9s %12s %11s", settled.c_str(), time.c_str(),
                  at100.c_str(), atEnd.c_str());
    return std::string(part);
  };
  std::snprintf(buf, sizeof buf, "%4s %7s  %-18s %-5s %8s %8s %9s%s  %s", "sim", "km/h", "steer",
                "dir", "ay g", "roll deg", "yaw deg/s",
                handsOffColumns("settled deg", "settle s", "drift@100m m", "drift end m").c_str(),
                "wheel lift");
  out.emplace_back(buf);
  for (const Row& r : rows) {
    const std::string lift =
        r.lift ? "yes, " + wheel(r) + " at t = " + fixed(r.lift->time, 3) + " s" : "no";
    // "-" means the wheel was not let go. "not settled" is 11 characters, exactly the width of its
    // column.
    const std::string settled = !r.handsOff ? "-" : r.settledAngle ? fixed(*r.settledAngle, 2)
                                                                   : "not settled";
    const std::string settleTime = r.settleTime ? fixed(*r.settleTime, 2) : "-";
    const std::string at100 = r.driftAt100m ? fixed(*r.driftAt100m, 3) : "-";
    // The temporaries behind the c_str() calls live until the end of this statement, so the
    // pointers hold throughout the call.
    std::snprintf(buf, sizeof buf, "%4d %7s  %-18s %-5s %8s %8s %9s%s  %s", r.simulation,
                  fixed(r.speed, 1).c_str(), r.profile.c_str(), r.direction.c_str(),
                  fixed(r.peakLateral, 3).c_str(), fixed(r.peakRoll, 2).c_str(),
                  fixed(r.peakYawRate, 2).c_str(),
                  handsOffColumns(settled, settleTime, at100, fixed(r.driftAtEnd, 3)).c_str(),
                  lift.c_str());
    out.emplace_back(buf);
  }
  return out;
}

// Both texts are complete in memory before either file is written. With no rows, the CSV is its
// heading alone and the JSON an empty array.
std::optional<std::string> write(const std::filesystem::path& folder,
                                 const std::vector<Row>& rows) {
  std::string csv =
      "simulation,speed_km_h,steer,direction,peak_lateral_acceleration_g,peak_roll_deg,"
      "peak_yaw_rate_deg_s,wheel_lift,lift_wheel,lift_time_s,settled_wheel_deg,settle_time_s,"
      "drift_100m_m,drift_end_m\n";
  std::string json = "[\n";
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Row& r = rows[i];
    const std::string time = r.lift ? fixed(r.lift->time, 4) : "";
    // Empty cells (null in JSON) where a value does not apply.
    auto maybe = [](const std::optional<double>& v, int decimals) {
      return v ? fixed(*v, decimals) : std::string();
    };
    const std::string settled = maybe(r.settledAngle, 3), settleTime = maybe(r.settleTime, 3);
    const std::string at100 = maybe(r.driftAt100m, 4), atEnd = fixed(r.driftAtEnd, 4);
    // The cells must follow the order of the heading above. The profile and direction go in
    // unquoted, which suits describe's words, as they hold no comma or quote.
    csv += std::to_string(r.simulation) + ',' + fixed(r.speed, 3) + ',' + r.profile + ',' +
           r.direction + ',' + fixed(r.peakLateral, 4) + ',' + fixed(r.peakRoll, 3) + ',' +
           fixed(r.peakYawRate, 3) + ',' + (r.lift ? "yes" : "no") + ',' + wheel(r) + ',' + time;
    csv += ',' + settled + ',' + settleTime + ',' + at100 + ',' + atEnd + '\n';
    // Reuses the text made for the CSV, so both files carry the same digits.
    auto orNull = [](const std::string& v) { return v.empty() ? std::string("null") : v; };
    // One field at a time: a single long concatenation trips GCC 12's -Wrestrict at -O3.
    const std::string liftWheel = r.lift ? '"' + wheel(r) + '"' : std::string("null");
    json += "  {\"simulation\": " + std::to_string(r.simulation);
    json += ", \"speed_km_h\": " + fixed(r.speed, 3);
    json += ", \"steer\": \"" + r.profile + '"';
    json += ", \"direction\": \"" + r.direction + '"';
    json += ", \"peak_lateral_acceleration_g\": " + fixed(r.peakLateral, 4);
    json += ", \"peak_roll_deg\": " + fixed(r.peakRoll, 3);
    json += ", \"peak_yaw_rate_deg_s\": " + fixed(r.peakYawRate, 3);
    json += std::string(", \"wheel_lift\": ") + (r.lift ? "true" : "false");
    json += ", \"lift_wheel\": " + liftWheel;
    json += ", \"lift_time_s\": " + (r.lift ? time : std::string("null"));
    json += ", \"settled_wheel_deg\": " + orNull(settled);
    json += ", \"settle_time_s\": " + orNull(settleTime);
    json += ", \"drift_100m_m\": " + orNull(at100);
    json += ", \"drift_end_m\": " + atEnd;
    // JSON allows no comma after the last element.
    json += i + 1 < rows.size() ? "},\n" : "}\n";
  }
  json += "]\n";
  // If the CSV fails, the JSON is not attempted; if the JSON fails, the new CSV stays.
  if (auto e = output::writeFile(folder / "summary.csv", csv)) return e;
  return output::writeFile(folder / "summary.json", json);
}

}  // namespace summary
