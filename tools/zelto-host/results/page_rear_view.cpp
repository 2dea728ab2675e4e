// The rear view: the worst run of each speed (or of each car) seen from behind and drawn to
// scale at its largest roll, with its frames for the script that plays it.
#include <vehicle/parameters.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

#include "page_html.h"
#include "page_sections.h"

namespace pages {

namespace {

// How bad a run went, for the choice of the run each speed shows.
std::tuple<int, int, int, double, double> badness(const Simulation& s) {
  // The largest lift of the four wheels in mm, whichever wheel it was.
  const double lift = *std::max_element(s.maxLift.begin(), s.maxLift.end());
  // Tuples compare from the left, so a later value counts only when all before it are equal: a run
  // with a two-wheel lift and 60 mm ranks above one with 200 mm and none. The roll counts by size,
  // to either side alike.
  return {s.rolledOver, s.spunOut, s.twoWheelLiftTime.has_value(), lift, std::fabs(s.peakRoll)};
}

// The car's measures that the drawing needs, in metres, with the track being that of the rear
// axle.
struct Geometry {
  double track, cgHeight, wheelRadius, rollCentre;
  // True only when both the rear track and the centre of gravity height come from the run; the
  // wheel radius and roll centre may be defaults even then.
  bool recorded;
};

// Each value falls back to the built-in car's on its own, so a run that records only some of them
// is drawn with a mixture.
Geometry geometryOf(const RunFolder& run) {
  const vehicle::Parameters defaults;
  const Summary& s = run.summary;
  Geometry g{s.carNumber("rear_track").value_or(defaults.rearTrack),
             s.carNumber("cg_height").value_or(defaults.cgHeight),
             s.carNumber("wheel_radius").value_or(defaults.wheelRadius),
             s.carNumber("rear_roll_centre").value_or(defaults.rearRollCentre),
             s.carNumber("rear_track") && s.carNumber("cg_height")};
  return g;
}

// Coordinates to a tenth of a pixel, enough for the picture. The script's f1 rounds to the same
// number of decimals.
std::string n1(double v) {
  return fixed(v, 1);
}

// Returns one complete view: the still picture, its controls and the frames as JSON. The lambdas
// below work out the transforms for the picture, and show in kRearViewScript works them out again
// from the JSON, so a change to one must be made in the other. The id must be unique on the page.
std::string rearView(const Car& car, const Trace& tr, const std::string& id,
                     const std::string& heading) {
  const Geometry g = geometryOf(*car.run);
  // The frames: at most about 400 of the thinned rows.
  std::vector<std::size_t> frames;
  const std::size_t n = tr.t.size();
  // The row count divided by 400 and rounded up, at least 1. For 2000 rows the step is 5, giving
  // rows 0 to 1995, which is 400 frames.
  const std::size_t step = std::max<std::size_t>(1, (n + 399) / 400);
  for (std::size_t i = 0; i < n; i += step) frames.push_back(i);
  // Adds the last row when the step missed it, so that playing reaches the end of the run: 2000
  // rows then give 401 frames. The test for empty comes first, because n - 1 would wrap around for
  // no rows.
  if (!frames.empty() && frames.back() != n - 1) frames.push_back(n - 1);
  // A value missing from a row (an empty or unreadable cell) is drawn as 0, so that the picture
  // and its data stay numbers.
  auto finite = [](double v) { return std::isfinite(v) ? v : 0.0; };
  // Wheels are numbered as in Trace::lift: 0 front-left, 1 front-right, 2 rear-left, 3 rear-right.
  // A column the file lacks is an empty vector and reads as no lift, so it must be tested before
  // it is indexed.
  auto liftAt = [&](int k, std::size_t i) {
    return tr.lift[k].empty() ? 0.0 : finite(tr.lift[k][i]);
  };
  auto rollAt = [&](std::size_t i) { return tr.roll.empty() ? 0.0 : finite(tr.roll[i]); };
  // Time counts from the start of this simulation, not from the start of the file.
  auto timeAt = [&](std::size_t i) { return finite(tr.t[i] - tr.start); };
  // The still picture shows the moment of the largest roll.
  std::size_t shown = 0;
  // Searches the frames and not all rows, because the slider can stand only on a frame; shown is
  // an index into frames, not a row. On equal rolls the earliest stays.
  for (std::size_t f = 0; f < frames.size(); ++f) {
    if (std::fabs(rollAt(frames[f])) > std::fabs(rollAt(frames[shown]))) shown = f;
  }
  // The roof height is derived from the centre of gravity and held between 1.2 and 3.4 m: a height
  // of 0.55 m gives 1.43 m, while 0.4 m would give 1.04 m and is raised to 1.2 m.
  const double roof = std::clamp(2.6 * g.cgHeight, 1.2, 3.4);
  const double W = 380, H = 320, ground = 262;
  // One scale for both directions, the smaller of what the width and the height allow, so that the
  // car fits and keeps its proportions. A track of 1.5 m and a roof of 1.43 m allow 124.3 and
  // 132.9, so 124.3 px per m is taken.
  const double s = std::min(230.0 / (g.track + 0.35), 190.0 / roof);  // px per m
  const double k = s / 1000.0;                                        // px per mm
  // In SVG y grows downwards, so heights above the road are subtracted from ground. The point cx,
  // cy is the roll centre with the car at rest.
  const double cx = W / 2, cy = ground - g.rollCentre * s;
  const double half = g.track / 2 * s, tyreW = 0.21 * s, r = g.wheelRadius * s;
  // Draws a wheel standing on the road with its centre line at x. It knows nothing of lift: the
  // group around it moves it.
  auto wheel = [&](int which, double x, bool front) {
    std::string out = "<g class=\"wheel\" data-wheel=\"" + std::to_string(which) + "\"><rect x=\"" +
                      n1(x - tyreW / 2) + "\" y=\"" + n1(ground - 2 * r) + "\" width=\"" +
                      n1(tyreW) + "\" height=\"" + n1(2 * r) + "\" rx=\"" + n1(tyreW * 0.25) + "\"";
    out += front ? " fill=\"none\" stroke=\"#8a94a1\" stroke-dasharray=\"3 2\"/>"
                 : " fill=\"#2b2f36\"/><rect x=\"" + n1(x - tyreW * 0.3) + "\" y=\"" +
                       n1(ground - r - r * 0.45) + "\" width=\"" + n1(tyreW * 0.6) +
                       "\" height=\"" + n1(r * 0.9) + "\" fill=\"#9aa3ad\"/>";
    return out + "</g>";
  };
  // The body reaches 0.62 of a tyre width beyond the wheel's centre line, just past the tyre's
  // outer edge at 0.5.
  const double bodyHalf = half + tyreW * 0.62, bottom = ground - g.wheelRadius * 1.05 * s,
               shoulder = ground - roof * 0.6 * s, top = ground - roof * s;
  // The body is drawn upright and at rest; its roll comes only from the group it is put in. Later
  // shapes paint over earlier ones, so the window, lamps and centre of gravity mark must follow
  // the outline.
  std::string body =
      "<path d=\"M" + n1(cx - bodyHalf) + " " + n1(bottom) + "L" + n1(cx + bodyHalf) + " " +
      n1(bottom) + "L" + n1(cx + bodyHalf) + " " + n1(shoulder) + "L" + n1(cx + bodyHalf * 0.78) +
      " " + n1(shoulder - 4) + "L" + n1(cx + bodyHalf * 0.62) + " " + n1(top) + "L" +
      n1(cx - bodyHalf * 0.62) + " " + n1(top) + "L" + n1(cx - bodyHalf * 0.78) + " " +
      n1(shoulder - 4) + "L" + n1(cx - bodyHalf) + " " + n1(shoulder) +
      "Z\" fill=\"#c9d6e6\" fill-opacity=\"0.88\" stroke=\"#24598f\" stroke-width=\"1.5\"/>" +
      "<path d=\"M" + n1(cx - bodyHalf * 0.7) + " " + n1(shoulder - 8) + "L" +
      n1(cx - bodyHalf * 0.57) + " " + n1(top + 7) + "L" + n1(cx + bodyHalf * 0.57) + " " +
      n1(top + 7) + "L" + n1(cx + bodyHalf * 0.7) + " " + n1(shoulder - 8) +
      "Z\" fill=\"#eef3f9\" stroke=\"#24598f\" stroke-width=\"0.8\"/>" +
      // Lamps, so that the side that rises is plain to see.
      "<rect x=\"" + n1(cx - bodyHalf + 4) + "\" y=\"" + n1(shoulder + 6) +
      "\" width=\"16\" height=\"8\" fill=\"#d1495b\"/>" + "<rect x=\"" + n1(cx + bodyHalf - 20) +
      "\" y=\"" + n1(shoulder + 6) + "\" width=\"16\" height=\"8\" fill=\"#d1495b\"/>" +
      // The centre of gravity.
      "<circle cx=\"" + n1(cx) + "\" cy=\"" + n1(ground - g.cgHeight * s) +
      "\" r=\"5.5\" fill=\"#fff\" stroke=\"#1d2430\" stroke-width=\"1.2\"/><path d=\"M" + n1(cx) +
      " " + n1(ground - g.cgHeight * s - 5.5) + "A5.5 5.5 0 0 1 " + n1(cx + 5.5) + " " +
      n1(ground - g.cgHeight * s) + "L" + n1(cx) + " " + n1(ground - g.cgHeight * s) + "Z M" +
      n1(cx) + " " + n1(ground - g.cgHeight * s + 5.5) + "A5.5 5.5 0 0 1 " + n1(cx - 5.5) + " " +
      n1(ground - g.cgHeight * s) + "L" + n1(cx) + " " + n1(ground - g.cgHeight * s) +
      "Z\" fill=\"#1d2430\"/>";
  // The state at one frame, as the script sets it too.
  const std::size_t i0 = frames.empty() ? 0 : frames[shown];
  // The rear axle pivots about the lower wheel's contact point by the tilt its two lifts give
  // it and rises by the lower lift; the body rolls on it, about the roll centre, by what is left
  // of its roll angle to the road.
  auto tilt = [&](std::size_t i) {
    // In degrees, positive when the left rear wheel is the higher, which matches SVG, where a
    // positive angle turns clockwise and raises the left side. Left 150 mm and right 0 mm on a 1.5
    // m track give 5.71 degrees.
    return std::atan2((liftAt(2, i) - liftAt(3, i)) / 1000.0, g.track) * 180.0 / 3.14159265358979;
  };
  auto axleTransform = [&](std::size_t i) {
    const double l = liftAt(2, i), rr = liftAt(3, i);
    // SVG applies the rightmost step first: the axle turns about the lower wheel's foot, then
    // rises. With left 150 mm and right 30 mm it turns about the right foot and rises by 30 mm. On
    // equal lifts the tilt is 0, so the choice of pivot does not show.
    return "translate(0 " + n1(-std::min(l, rr) * k) + ") rotate(" + fixed(tilt(i), 2) + " " +
           n1(l >= rr ? cx + half : cx - half) + " " + n1(ground) + ")";
  };
  auto bodyTransform = [&](std::size_t i) {
    // The body's group lies inside the axle's and has already turned with it, so the tilt is taken
    // off to avoid counting it twice: a roll of 8 degrees on a tilt of 5.71 leaves 2.29. The pivot
    // is given in the axle's own coordinates, so the roll centre moves with the axle.
    return "rotate(" + fixed(rollAt(i) - tilt(i), 2) + " " + n1(cx) + " " + n1(cy) + ")";
  };
  auto lifted = [&](int which, std::size_t i) {
    // For the front wheels, which rise straight up without tilting; the minus sign means up.
    return "translate(0 " + n1(-liftAt(which, i) * k) + ")";
  };
  // The script reads these names: k is the scale in px per mm, cx and cy the roll centre, hx half
  // the track in px, gy the road and tr the track in metres.
  std::string data = "{\"k\":" + fixed(k, 5) + ",\"cx\":" + n1(cx) + ",\"cy\":" + n1(cy) +
                     ",\"hx\":" + n1(half) + ",\"gy\":" + n1(ground) +
                     ",\"tr\":" + fixed(g.track, 4) + ",\"t\":[";
  // Appended: GCC 12 at -O3 reports a false -Wrestrict for a literal joined to a std::string.
  for (std::size_t f = 0; f < frames.size(); ++f)
    data.append(f ? "," : "").append(fixed(timeAt(frames[f]), 3));
  data += "],\"roll\":[";
  for (std::size_t f = 0; f < frames.size(); ++f)
    data.append(f ? "," : "").append(fixed(rollAt(frames[f]), 2));
  // One list per wheel, then one value per frame, as the script indexes it. All four lists are
  // written even when the file lacks a column, holding zeros then, so that the script needs no
  // test for it.
  data += "],\"lift\":[";
  for (int w = 0; w < 4; ++w) {
    if (w) data += ',';
    data += '[';
    for (std::size_t f = 0; f < frames.size(); ++f)
      data.append(f ? "," : "").append(fixed(liftAt(w, frames[f]), 1));
    data += "]";
  }
  data += "]}";
  // Each side shows the higher of its front and rear wheel: front-left at 12 mm and rear-left at
  // 85 mm read "lift left 85 mm". The script writes the same wording when the slider moves.
  auto status = [&](std::size_t i) {
    return "t = " + fixed(timeAt(i), 2) + " s \u00b7 roll " + fixed(rollAt(i), 1) +
           "\u00b0 \u00b7 lift left " + fixed(std::max(liftAt(0, i), liftAt(2, i)), 0) +
           " mm, right " + fixed(std::max(liftAt(1, i), liftAt(3, i)), 0) + " mm";
  };
  // The view box equals the width and height, so one unit is one pixel until the page's style
  // shrinks the picture to fit.
  std::string out = "<div class=\"rear\" id=\"" + escape(id) + "\"><h3>" + escape(heading) +
                    "</h3><svg viewBox=\"0 0 " + n1(W) + " " + n1(H) + "\" width=\"" + n1(W) +
                    "\" height=\"" + n1(H) + "\" role=\"img\" aria-label=\"rear view\">";
  out += "<rect x=\"0\" y=\"" + n1(ground) + "\" width=\"" + n1(W) + "\" height=\"" +
         n1(H - ground) + "\" fill=\"#eceff3\"/><line x1=\"0\" y1=\"" + n1(ground) + "\" x2=\"" +
         n1(W) + "\" y2=\"" + n1(ground) + "\" stroke=\"#5b6573\" stroke-width=\"1.5\"/>";
  out += "<text class=\"tk\" x=\"8\" y=\"16\">left</text><text class=\"tk\" x=\"" + n1(W - 8) +
         "\" y=\"16\" text-anchor=\"end\">right</text>";
  // Front wheels (behind, dashed), then the rear axle and its wheels, then the body.
  out += "<g transform=\"" + lifted(0, i0) + "\" class=\"lift0\">" + wheel(0, cx - half, true) +
         "</g>";
  // The script finds the two front groups by the class names lift0 and lift1, so these must keep
  // the wheel's number.
  out += "<g transform=\"" + lifted(1, i0) + "\" class=\"lift1\">" + wheel(1, cx + half, true) +
         "</g>";
  // The body's group is nested here so that it follows the axle, and comes last so that it covers
  // the wheels. The axle's line lies at the height of the wheel centres.
  out += "<g class=\"axle\" transform=\"" + axleTransform(i0) + "\"><line x1=\"" + n1(cx - half) +
         "\" y1=\"" + n1(ground - r) + "\" x2=\"" + n1(cx + half) + "\" y2=\"" + n1(ground - r) +
         "\" stroke=\"#5b6573\" stroke-width=\"4\" stroke-linecap=\"round\"/>" +
         wheel(2, cx - half, false) + wheel(3, cx + half, false) +
         "<g class=\"body\" transform=\"" + bodyTransform(i0) + "\">" + body + "</g></g>";
  // Dimensions, at the car's rest.
  const double dim = ground + 24;
  // The dimensions lie outside the moving groups and keep showing the measures at rest while the
  // car moves.
  out += "<path d=\"M" + n1(cx - half) + " " + n1(dim - 5) + "v10M" + n1(cx + half) + " " +
         n1(dim - 5) + "v10M" + n1(cx - half) + " " + n1(dim) + "H" + n1(cx + half) +
         "\" stroke=\"#5b6573\" fill=\"none\"/><text class=\"tk\" x=\"" + n1(cx) + "\" y=\"" +
         n1(dim + 15) + "\" text-anchor=\"middle\">track " + fixed(g.track, 2) + " m</text>";
  const double cgx = 12, cgy = ground - g.cgHeight * s;
  out += "<path d=\"M" + n1(cgx - 4) + " " + n1(ground) + "h8M" + n1(cgx - 4) + " " + n1(cgy) +
         "h8M" + n1(cgx) + " " + n1(ground) + "V" + n1(cgy) +
         "\" stroke=\"#5b6573\" fill=\"none\"/><text class=\"tk\" x=\"" + n1(cgx - 4) + "\" y=\"" +
         n1(dim + 15) + "\">CG height " + fixed(g.cgHeight, 2) + " m</text>";
  // The controls start disabled and the script enables them, so a page whose script does not run
  // offers no dead button. The slider's value is a frame's index, starting at the one drawn. The
  // JSON block has a type that browsers do not execute, and holds only the numbers and fixed names
  // put together above.
  out +=
      "</svg><div class=\"ctl\"><button type=\"button\" class=\"play\" disabled>Play</button>"
      "<input type=\"range\" min=\"0\" max=\"" +
      std::to_string(frames.empty() ? 0 : frames.size() - 1) + "\" value=\"" +
      std::to_string(shown) +
      "\" step=\"1\" disabled aria-label=\"time\"></div>"
      "<div class=\"note status\">" +
      escape(status(i0)) +
      "</div>"
      "<script type=\"application/json\">" +
      data + "</script></div>";
  return out;
}

}  // namespace

// Picks the runs to show, draws each by rearView and wraps them in one section with its note.
// Gives an empty string when no run can be drawn. With onePerCar, each car adds at most one view,
// whatever its speeds.
std::string rearViewSection(const std::vector<Car>& cars, bool onePerCar) {
  std::string views;
  int count = 0;
  bool defaults = false;
  for (const Car& car : cars) {
    // The worst run of each speed (or of the whole car).
    std::map<double, const Simulation*> worst;
    for (const Simulation& s : car.run->summary.simulations) {
      const Trace* t = car.run->traces.find(s.number);
      // A run without a time history cannot be drawn, so it is passed over before the choice: the
      // worst run shown is the worst of those that have one.
      if (!t || t->t.empty()) continue;
      // The map sorts by key, so views come in rising speed: runs at 80, 60 and 80 km/h give two
      // views, 60 then 80. With one view per car all runs share the key 0.
      const double key = onePerCar ? 0.0 : s.speed;
      auto& w = worst[key];
      // A new key starts as a null pointer, so the first run takes it. Only a strictly worse run
      // replaces it, so on a tie the earlier one stays. The pointers lead into the run's own list,
      // which must not change while they are used.
      if (!w || badness(s) > badness(*w)) w = &s;
    }
    // A car that gets no view does not bring up the note about default values.
    if (!geometryOf(*car.run).recorded) defaults = defaults || !worst.empty();
    for (const auto& [speed, sim] : worst) {
      // The lookup cannot fail here, because only runs with a trace were put in the map.
      const Trace& t = *car.run->traces.find(sim->number);
      std::string heading =
          (cars.size() > 1 ? car.label + ": " : std::string()) + speedText(sim->speed) +
          ", simulation " + std::to_string(sim->number) + " (" + sim->steer +
          (sim->direction == "left" || sim->direction == "right" ? ", " + sim->direction + " first"
                                                                 : std::string()) +
          ")";
      // The counter runs on over all cars, so ids stay distinct even when two cars have the same
      // prefix.
      views += rearView(car, t, car.idPrefix + "rear-" + std::to_string(count++), heading);
    }
  }
  if (views.empty()) return "";
  return "<section id=\"" +
         escape(cars.size() == 1 ? cars.front().idPrefix + "rear-section" : "rear-section") +
         "\"><h2>Rear view</h2>\n<p class=\"note\">" +
         std::string(onePerCar ? "The worst run of each car" : "The worst run of each speed") +
         " (a rollover before a spin-out, before a two-wheel lift, before the largest lift), seen "
         "from behind and drawn to scale: the rear axle tilted by its wheels' lifts, the body "
         "on it at its roll angle to the road, turning about the rear roll centre; the rear "
         "wheels solid, the front ones dashed behind. "
         "The picture shows the moment of the largest roll; the slider and Play step through the "
         "run. " +
         (defaults ? "The car's values are not recorded: the track, centre of gravity height, "
                     "wheel radius and roll centre are the built-in car's defaults."
                   : std::string()) +
         "</p>" + views + "</section>\n";
}

// Must run after the views are in the document, since it looks them up at once; each view then
// keeps its own timer. Play sets its zero so that the clock agrees with the slider: from a frame
// at 2 s, t0 lies 2000 ms back. Every 40 ms it moves to the latest frame already due, skipping
// some if need be, so a run plays in its own time. From the last frame Play starts over, and
// moving the slider stops it.
const char* const kRearViewScript = R"js(
(function () {
  'use strict';
  function f1(v) { return (Math.round(v * 10) / 10).toFixed(1); }
  document.querySelectorAll('.rear').forEach(function (view) {
    var data = JSON.parse(view.querySelector('script[type="application/json"]').textContent);
    var slider = view.querySelector('input[type=range]');
    var play = view.querySelector('button.play');
    var status = view.querySelector('.status');
    var body = view.querySelector('g.body');
    var axle = view.querySelector('g.axle');
    var lifts = [0, 1].map(function (w) { return view.querySelector('g.lift' + w); });
    var timer = null;
    function show(i) {
      var L = data.lift, k = data.k, left = L[2][i], right = L[3][i];
      var tilt = Math.atan2((left - right) / 1000, data.tr) * 180 / Math.PI;
      var pivot = left >= right ? data.cx + data.hx : data.cx - data.hx;
      axle.setAttribute('transform', 'translate(0 ' + f1(-Math.min(left, right) * k) + ') rotate(' +
        tilt.toFixed(2) + ' ' + f1(pivot) + ' ' + data.gy + ')');
      body.setAttribute('transform', 'rotate(' + (data.roll[i] - tilt).toFixed(2) + ' ' + data.cx +
        ' ' + data.cy + ')');
      for (var w = 0; w < 2; w++) lifts[w].setAttribute('transform', 'translate(0 ' + f1(-L[w][i] * k) + ')');
      status.textContent = 't = ' + data.t[i].toFixed(2) + ' s \u00b7 roll ' + data.roll[i].toFixed(1) +
        '\u00b0 \u00b7 lift left ' + Math.max(L[0][i], L[2][i]).toFixed(0) + ' mm, right ' +
        Math.max(L[1][i], L[3][i]).toFixed(0) + ' mm';
    }
    function stop() { if (timer) { clearInterval(timer); timer = null; play.textContent = 'Play'; } }
    slider.disabled = false;
    play.disabled = false;
    slider.addEventListener('input', function () { stop(); show(+slider.value); });
    play.addEventListener('click', function () {
      if (timer) { stop(); return; }
      var last = data.t.length - 1;
      if (+slider.value >= last) slider.value = 0;
      var t0 = performance.now() - data.t[+slider.value] * 1000;
      play.textContent = 'Pause';
      timer = setInterval(function () {
        var now = (performance.now() - t0) / 1000, i = +slider.value;
        while (i < last && data.t[i + 1] <= now) i++;
        slider.value = i;
        show(i);
        if (i >= last) stop();
      }, 40);
    });
  });
})();
)js";

}  // namespace pages
