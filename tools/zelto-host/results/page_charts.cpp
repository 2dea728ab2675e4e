// A run page's charts of the time histories in vehicle.csv: the swept steer, the fishhooks'
// panels, the hands-off runs and the path seen from above, for one car or several side by side.
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <set>

#include "page_html.h"
#include "page_sections.h"
#include "page_svg.h"

namespace pages {

namespace {

// Stands for "no value": a panel without a rule, or a reading from an empty series.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// One run as a chart draws it.
struct Drawn {
  // These pointers refer into the caller's cars and their runs, so a Drawn must not outlive them.
  const Car* car = nullptr;
  const Simulation* sim = nullptr;
  const Trace* trace = nullptr;
  std::string colour, dash, label;
  std::string tag;  // short, for hover texts: "sim 5"
};

// An empty pattern is a solid line. Runs with no left or right direction are solid too.
std::string dashOf(const std::string& direction) {
  return direction == "right" ? "7 4" : "";
}

// The runs of every car that `wanted` picks and that have time histories, with their styles.
std::vector<Drawn> drawn(const std::vector<Car>& cars,
                         const std::function<bool(const Simulation&)>& wanted) {
  std::vector<Drawn> out;
  for (const Car& car : cars) {
    for (const Simulation& s : car.run->summary.simulations) {
      if (!wanted(s)) continue;
      const Trace* t = car.run->traces.find(s.number);
      // A run without recorded times is left out here, and so is missing from the charts and from
      // a single car's legend alike.
      if (!t || t->t.empty()) continue;
      // Starts with the car's colour, which stays when several cars are compared; a single car's
      // runs are recoloured below.
      out.push_back({&car, &s, t, car.colour, dashOf(s.direction), "", ""});
    }
  }
  const bool several = cars.size() > 1;
  // One car: a colour per speed where each speed has at most one run each way, else per run.
  std::set<std::pair<double, std::string>> seen;
  // With runs at 60 left, 60 right and 70 left, the two at 60 share a colour and differ by dash. A
  // second run at 60 left would look the same as the first, so then every run gets a colour of its
  // own.
  bool perSpeed = !several;
  for (const Drawn& d : out) {
    // A run without a left or right direction also rules out colours by speed, as dashes could not
    // set it apart.
    if ((d.sim->direction != "left" && d.sim->direction != "right") ||
        !seen.insert({d.sim->speed, d.sim->direction}).second) {
      perSpeed = false;
    }
  }
  std::map<double, std::size_t> speeds;
  // Numbers the speeds in order of first appearance: 80, 60, 80 gives 80 the number 0 and 60 the
  // number 1. The size is taken before the insertion, and emplace leaves a speed already present
  // unchanged.
  for (const Drawn& d : out) speeds.emplace(d.sim->speed, speeds.size());
  for (std::size_t i = 0; i < out.size(); ++i) {
    Drawn& d = out[i];
    if (!several) d.colour = svg::colour(perSpeed ? speeds[d.sim->speed] : i);
    std::string dir = d.sim->direction == "left" || d.sim->direction == "right"
                          ? ", " + d.sim->direction + " first"
                          : "";
    d.label = (several ? d.car->label + ": " : std::string()) + "simulation " +
              std::to_string(d.sim->number) + ", " + speedText(d.sim->speed) + ", " + d.sim->steer +
              dir;
    d.tag =
        (several ? d.car->label + ", " : std::string()) + "sim " + std::to_string(d.sim->number);
  }
  return out;
}

std::string legend(const std::vector<Car>& cars, const std::vector<Drawn>& runs) {
  std::string out = "<div class=\"legend\">";
  // With several cars, colour means the car and dash the direction, so the legend explains those
  // two instead of listing the runs. With one car, each run has its own entry.
  if (cars.size() > 1) {
    for (const Car& c : cars) {
      out += "<span>" + svg::boxSwatch(c.colour) + escape(c.label) + "</span>";
    }
    out += "<span>" + svg::lineSwatch("#444", "") + "left first</span><span>" +
           svg::lineSwatch("#444", "7 4") + "right first</span>";
  } else {
    for (const Drawn& d : runs) {
      out += "<span>" + svg::lineSwatch(d.colour, d.dash) + escape(d.label) + "</span>";
    }
  }
  return out + "</div>\n";
}

// Deck time keeps counting from run to run; taking off the start lets runs be laid over one
// another from 0.
std::vector<double> since(const Trace& t) {
  std::vector<double> x(t.t.size());
  for (std::size_t i = 0; i < x.size(); ++i) x[i] = t.t[i] - t.start;
  return x;
}

// The value of `y` at deck time `time`, between the rows around it.
double at(const Trace& tr, const std::vector<double>& y, double time) {
  // Expects y to have a value for each row of the trace, and the times to be ascending. Outside
  // the recorded times it gives the first or last value and does not extrapolate.
  if (y.empty() || tr.t.empty()) return kNaN;
  const auto it = std::lower_bound(tr.t.begin(), tr.t.end(), time);
  if (it == tr.t.begin()) return y.front();
  if (it == tr.t.end()) return y.back();
  const std::size_t i = static_cast<std::size_t>(it - tr.t.begin());
  // The search leaves t[i - 1] < time <= t[i], so the divisor is above zero. With times 2 and 4,
  // values 10 and 20 and time 3, f is 0.5 and the result 15.
  const double f = (time - tr.t[i - 1]) / (tr.t[i] - tr.t[i - 1]);
  return y[i - 1] + f * (y[i] - y[i - 1]);
}

struct Event {
  svg::Shape shape;
  const char* name;
  // Points to the member of Simulation that holds the event's time; unset means that it did not
  // happen in that run. This lets one loop handle all kinds of event.
  std::optional<double> Simulation::*time;
};
// Both the legend and the markers are made from this list, so a new event added here appears in
// both.
const Event kEvents[] = {{svg::Shape::circle, "first wheel lift", &Simulation::liftTime},
                         {svg::Shape::triangle, "two-wheel lift", &Simulation::twoWheelLiftTime},
                         {svg::Shape::cross, "rollover", &Simulation::rolledOverTime},
                         {svg::Shape::diamond, "spin-out", &Simulation::spunOutTime}};

std::string eventLegend() {
  std::string out = "<div class=\"legend\">";
  for (const Event& e : kEvents) {
    out += "<span><svg width=\"14\" height=\"14\" viewBox=\"0 0 14 14\" aria-hidden=\"true\">" +
           svg::shape(e.shape, 7, 7, "#333", 4.5) + "</svg>" + e.name + "</span>";
  }
  return out + "</div>\n";
}

// The height a tip-up is judged on: the lower wheel of the higher side.
std::vector<double> sideLift(const Trace& t) {
  std::vector<double> out;
  // The wheels are front-left, front-right, rear-left, rear-right, so 0 and 2 are one side, 1 and
  // 3 the other. If a wheel has no data the result is empty and the run is left out of the lift
  // panel.
  if (t.lift[0].empty() || t.lift[1].empty() || t.lift[2].empty() || t.lift[3].empty()) return out;
  for (std::size_t i = 0; i < t.lift[0].size(); ++i) {
    // Lifts of 60, 0, 40 and 10 mm give 40 for the left side and 0 for the right, so 40.
    out.push_back(
        std::max(std::min(t.lift[0][i], t.lift[2][i]), std::min(t.lift[1][i], t.lift[3][i])));
  }
  return out;
}
std::vector<double> highestLift(const Trace& t) {
  std::vector<double> out;
  for (int k = 0; k < 4; ++k) {
    if (t.lift[k].empty()) return {};
  }
  for (std::size_t i = 0; i < t.lift[0].size(); ++i) {
    // For the same lifts of 60, 0, 40 and 10 mm this gives 60: one wheel high up does not make a
    // tip-up, which is why both curves are drawn.
    out.push_back(std::max({t.lift[0][i], t.lift[1][i], t.lift[2][i], t.lift[3][i]}));
  }
  return out;
}

// The car's prefix keeps ids apart where sections of single cars share a page. A section comparing
// several cars uses the plain name.
std::string idOf(const std::vector<Car>& cars, const std::string& name) {
  return (cars.size() == 1 ? cars.front().idPrefix : std::string()) + name;
}

}  // namespace

std::string sweptSteerSection(const std::vector<Car>& cars) {
  const auto runs = drawn(cars, [](const Simulation& s) { return s.steer == "ramp"; });
  // With no ramp run to draw, the section is an empty text, so it can be added to a page without a
  // check. The other sections do the same.
  if (runs.empty()) return "";
  svg::Chart c;
  c.id = idOf(cars, "swept-steer");
  c.title = "Lateral acceleration against steering-wheel angle";
  c.xLabel = "Steering-wheel angle (deg, either way)";
  c.yLabel = "Lateral acceleration (g, either way)";
  c.width = 720;
  c.height = 330;
  c.zeroInRange = true;
  for (const Drawn& d : runs) {
    // A trace may lack a column; such a run has no curve, though the legend still names it.
    if (d.trace->steer.empty() || d.trace->ay.empty()) continue;
    svg::Series s{{}, {}, d.colour, d.dash, 1.8, d.label};
    for (std::size_t i = 0; i < d.trace->steer.size(); ++i) {
      // Signs are dropped on both axes, so a ramp to -90 deg with -0.5 g lies on the same side as
      // one to 90 deg with 0.5 g.
      s.x.push_back(std::fabs(d.trace->steer[i]));
      s.y.push_back(std::fabs(d.trace->ay[i]));
    }
    c.series.push_back(std::move(s));
  }
  return "<section id=\"" + escape(idOf(cars, "swept-steer-section")) +
         "\"><h2>Swept steer</h2>\n" + legend(cars, runs) + "<figure>" + svg::chart(c) +
         "<figcaption>Each ramp steer's lateral acceleration as the steering wheel turns, "
         "from vehicle.csv; left and right ramps drawn on one side.</figcaption></figure>"
         "</section>\n";
}

std::string fishhookSection(const std::vector<Car>& cars, const std::string& verdict) {
  const auto runs = drawn(cars, [](const Simulation& s) { return s.fishhook(); });
  if (runs.empty()) return "";
  struct Panel {
    const char* id;
    const char* title;
    const char* unit;
    std::function<std::vector<double>(const Trace&)> y;
    // A horizontal line across the panel; left at NaN, none is drawn.
    double rule = kNaN;
    bool zero = true;  // the range takes in 0
  };
  // The height comes from the first car that has a verdict, and one line serves all cars. The
  // fixed value, in millimetres, is used when no car has one.
  const double tipUp = [&] {
    for (const Car& c : cars) {
      if (c.run->summary.verdict) return c.run->summary.verdict->tipUpLift;
    }
    return 50.8;
  }();
  // The figures follow this order. Lift alone has a rule, and speed alone leaves 0 out of its
  // range, so that small changes at speed stay visible.
  const std::vector<Panel> panels = {
      {"steer", "Steering-wheel angle", "deg", [](const Trace& t) { return t.steer; }},
      {"roll", "Roll angle", "deg", [](const Trace& t) { return t.roll; }},
      {"ay", "Lateral acceleration", "g", [](const Trace& t) { return t.ay; }},
      {"yaw", "Yaw rate", "deg/s", [](const Trace& t) { return t.yawRate; }},
      {"lift", "Wheel lift: both wheels of the higher side", "mm", sideLift, tipUp},
      {"sideslip", "Sideslip angle", "deg", [](const Trace& t) { return t.sideslip; }},
      {"speed", "Forward speed", "km/h", [](const Trace& t) { return t.speed; }, kNaN, false},
  };
  std::string out = "<section id=\"" + escape(idOf(cars, "fishhook-section")) +
                    "\"><h2>Fishhooks: " + escape(verdict) + "</h2>\n" + legend(cars, runs) +
                    eventLegend() + "<div class=\"panels\">";
  for (const Panel& p : panels) {
    svg::Chart c;
    c.id = idOf(cars, std::string("fishhook-") + p.id);
    c.title = p.title;
    c.xLabel = "Time from the start of the run (s)";
    // Both sides must be compared as strings, since the titles are plain character pointers. The
    // lift panel's long title is shortened to "Lift" on its axis.
    c.yLabel = std::string(p.title == std::string("Wheel lift: both wheels of the higher side")
                               ? "Lift"
                               : p.title) +
               " (" + p.unit + ")";
    c.zeroInRange = p.zero;
    if (std::isfinite(p.rule)) {
      c.rules.push_back({p.rule, false, "tip-up " + shortNumber(p.rule) + " mm", "#b3261e"});
    }
    for (const Drawn& d : runs) {
      const std::vector<double> y = p.y(*d.trace);
      // Skips the run in this panel only, markers included; panels whose data the trace has still
      // show it.
      if (y.empty()) continue;
      const std::vector<double> x = since(*d.trace);
      c.series.push_back({x, y, d.colour, d.dash, 1.6, d.tag});
      if (std::string(p.id) == "lift") {
        // The highest wheel, thin, behind the side's lift.
        c.series.push_back(
            {x, highestLift(*d.trace), d.colour, d.dash, 0.7, d.tag + ": highest wheel"});
      }
      // Markers sit on this panel's own curve, so one event appears at a different height in each
      // panel.
      for (const Event& e : kEvents) {
        const auto& when = d.sim->*e.time;
        if (!when) continue;
        // The event's time is deck time: the marker's place along the axis has the start taken
        // off, while the lookup and the hover text keep deck time. With a start of 2 s and an
        // event at 5.5 s, the marker stands at 3.5 and the text says t = 5.50 s.
        c.markers.push_back({*when - d.trace->start, at(*d.trace, y, *when), d.colour, e.shape,
                             d.tag + ": " + e.name + " at t = " + fixed(*when, 2) + " s"});
      }
    }
    out += "<figure>" + svg::chart(c) + "</figure>";
  }
  out +=
      "</div><p class=\"note\">From vehicle.csv, against the time from each run's start. The "
      "lift panel draws, per run, the lower wheel of the higher side (the height a tip-up is "
      "judged on) and, thin, the highest wheel.</p></section>\n";
  return out;
}

std::string handsOffSection(const std::vector<Car>& cars) {
  // Runs with the wheel held do not bring up this section by themselves; at least one hands-off
  // run must be present, even though both kinds are drawn.
  bool any = false;
  for (const Car& c : cars) {
    for (const Simulation& s : c.run->summary.simulations) any = any || s.steer == "hands-off";
  }
  if (!any) return "";
  // The hands-off runs and the runs beside them with the wheel held (the trimmed ones).
  const auto runs =
      drawn(cars, [](const Simulation& s) { return s.steer == "hands-off" || s.steer == "none"; });
  // Hands-off runs may be in the summary without any time histories, so the check above is not
  // enough.
  if (runs.empty()) return "";
  std::string out = "<section id=\"" + escape(idOf(cars, "hands-off-section")) +
                    "\"><h2>Hands off</h2>\n" + legend(cars, runs) + "<div class=\"panels\">";
  struct Panel {
    const char* id;
    const char* title;
    const char* yLabel;
    // Names the trace column to plot, which lets both charts share the loop below.
    std::vector<double> Trace::*y;
  };
  for (const Panel& p : {Panel{"handsoff-steer", "Steering-wheel angle",
                               "Steering-wheel angle (deg)", &Trace::steer},
                         Panel{"handsoff-drift", "Drift from the start line",
                               "Drift, left positive (m)", &Trace::drift}}) {
    svg::Chart c;
    c.id = idOf(cars, p.id);
    c.title = p.title;
    c.xLabel = "Time from the start of the run (s)";
    c.yLabel = p.yLabel;
    c.zeroInRange = true;
    for (const Drawn& d : runs) {
      // Binds to the trace's own column without a copy; the series then gets its values.
      const auto& y = (*d.trace).*p.y;
      if (!y.empty()) c.series.push_back({since(*d.trace), y, d.colour, d.dash, 1.8, d.tag});
    }
    out += "<figure>" + svg::chart(c) + "</figure>";
  }
  out +=
      "</div><p class=\"note\">Runs with steer hands-off (the wheel free: untrimmed) and with "
      "steer none (the wheel held, with any offset the library set: trimmed).</p></section>\n";
  return out;
}

std::string pathSection(const std::vector<Car>& cars) {
  // Takes every run, whatever its steer; those without a path are dropped in the loop.
  const auto runs = drawn(cars, [](const Simulation&) { return true; });
  bool fromFile = false, integrated = false;
  svg::Chart c;
  c.id = idOf(cars, "path");
  c.title = "Path on the ground, seen from above";
  c.xLabel = "Forward from the run's start (m)";
  c.yLabel = "To the left (m)";
  c.width = 1000;
  c.height = 340;
  // A metre is as long across as along, so the curves keep their true shape.
  c.equalScale = true;
  for (const Drawn& d : runs) {
    if (d.trace->x.empty()) continue;
    // Only runs that are drawn set these flags, so the caption speaks of the paths in the chart.
    // Both can end up set when cars differ in where their path comes from.
    fromFile = fromFile || d.car->run->traces.groundFromFile;
    integrated = integrated || d.car->run->traces.pathIntegrated;
    c.series.push_back({d.trace->x, d.trace->y, d.colour, d.dash, 1.6, d.tag});
    for (const Event& e : kEvents) {
      const auto& when = d.sim->*e.time;
      if (!when) continue;
      // Both coordinates are read at the same deck time, which puts the marker on the path where
      // the car was at the event.
      c.markers.push_back({at(*d.trace, d.trace->x, *when), at(*d.trace, d.trace->y, *when),
                           d.colour, e.shape, d.tag + ": " + e.name});
    }
  }
  // Tested on the curves and not on the runs, as runs can have time histories but no path.
  if (c.series.empty()) return "";
  // Exactly one flag set names that one source; the last wording covers a mixture.
  std::string how = fromFile && !integrated
                        ? "from vehicle.csv's ground position (ground_x_m, ground_y_m)"
                    : integrated && !fromFile
                        ? "worked out from vehicle.csv's speed, yaw angle and lateral velocity "
                          "(the file has no ground position); each run starts at the origin, "
                          "heading along the x axis"
                        : "from the ground position where the file has one, else worked out from "
                          "speed, yaw angle and lateral velocity";
  return "<section id=\"" + escape(idOf(cars, "path-section")) +
         "\"><h2>Top view of the path</h2>\n" + legend(cars, runs) + eventLegend() + "<figure>" +
         svg::chart(c) + "<figcaption>Equal scales across and along; the path " + escape(how) +
         ".</figcaption></figure></section>\n";
}

}  // namespace pages
