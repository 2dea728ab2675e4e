/*
 * Builds charts and legend pieces as strings of SVG markup. The chart function gathers the finite
 * range of its data, fits it to round ticks or to one scale shared by both axes, and then maps
 * values to pixels. Labels, ids and colours go through escape() on their way into the markup, and
 * coordinates through num(). The order of output is the order of painting, so the grid lies under
 * the lines and the markers lie on top. Nothing is kept between calls but a constant colour table.
 */
#include "page_svg.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "page_html.h"

namespace pages::svg {

namespace {

// Pixels kept free around the plot frame for the title, tick labels and axis labels. The default
// 540 by 250 chart leaves a frame of 464 by 180.
constexpr double kLeft = 60, kRight = 16, kTop = 28, kBottom = 42;

// The range must be above zero, since its logarithm is taken; callers run openUp() first. A range
// of 17 with target 5 gives raw 3.4, power 1 and f 3.4, so the step is 2.
double niceStep(double range, int target) {
  const double raw = range / std::max(target, 1);
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  const double f = raw / power;
  return (f < 1.5 ? 1 : f < 3.5 ? 2 : f < 7.5 ? 5 : 10) * power;
}

// Decimals needed to tell ticks apart: step 0.5 gives 1, 0.02 gives 2, 20 gives 0. The 1e-9 keeps
// a step that rounding left just under 0.1 from asking for a second decimal.
int decimalsFor(double step) {
  return std::clamp(static_cast<int>(-std::floor(std::log10(step) + 1e-9)), 0, 6);
}

// Widens an empty or degenerate range so that it can be drawn.
void openUp(double& lo, double& hi) {
  // The ends are still infinite when no finite value was seen; 0 to 1 then gives an empty chart
  // its axes.
  if (!std::isfinite(lo) || !std::isfinite(hi)) {
    lo = 0;
    hi = 1;
  }
  // A flat range would make the pixel mapping divide by zero. The limit grows with the values, as
  // rounding does. 5 to 5 becomes 4.5 to 5.5, and 0 to 0 becomes -1 to 1.
  if (hi - lo < 1e-12 * std::max({1.0, std::fabs(lo), std::fabs(hi)})) {
    const double pad = lo == 0 ? 1.0 : std::fabs(lo) * 0.1;
    lo -= pad;
    hi += pad;
  }
}

std::vector<double> ticksWithin(double lo, double hi, int target) {
  const double step = niceStep(hi - lo, target);
  std::vector<double> out;
  // The small tolerances keep a tick that rounding has put just outside either end.
  for (double v = std::ceil(lo / step - 1e-9) * step; v <= hi + step * 1e-9; v += step) {
    // Repeated adding can leave a tiny residue where zero belongs; an exact 0 keeps it, and a
    // stray minus sign, out of the label.
    out.push_back(std::fabs(v) < step * 1e-9 ? 0.0 : v);
  }
  return out;
}

// A coordinate to a tenth of a pixel, written without the general number formatter: a chart
// writes tens of thousands of them.
std::string num(double v) {
  // Rounding to a long long is only defined for values that fit, so the rest take the general
  // formatter.
  if (!std::isfinite(v) || std::fabs(v) > 1e9) return fixed(v, 1);
  long long tenths = std::llround(v * 10);
  std::string out;
  // The sign is written apart because -4 tenths divided by 10 is 0, which would lose it: -0.4 must
  // not come out as 0.4.
  if (tenths < 0) {
    out += '-';
    tenths = -tenths;
  }
  out += std::to_string(tenths / 10);
  if (tenths % 10 != 0) {
    out += '.';
    out += static_cast<char>('0' + tenths % 10);
  }
  return out;
}

}  // namespace

// Changes lo and hi in place, so map to pixels only afterwards. 3 to 47 with target 5 gives step
// 10, range 0 to 50 and six ticks. ticksWithin() works out the step again from the widened range,
// so it may be coarser than the one that rounded the ends.
std::vector<double> ticks(double& lo, double& hi, int target) {
  openUp(lo, hi);
  const double step = niceStep(hi - lo, target);
  lo = std::floor(lo / step + 1e-9) * step;
  hi = std::ceil(hi / step - 1e-9) * step;
  return ticksWithin(lo, hi, target);
}

// The index wraps, so 12 gives the third colour again. The reference stays valid, as the table is
// static.
const std::string& colour(std::size_t i) {
  static const std::string kColours[] = {"#1f5fa8", "#d1495b", "#2e8b57", "#e08a00", "#7b4fa0",
                                         "#00898a", "#8c564b", "#c44fa0", "#5d6d7e", "#9a9a1a"};
  return kColours[i % std::size(kColours)];
}

// Centred on x, y. SVG's y grows downwards, so subtracting from y moves a corner up. Each case
// returns a single closed element, which lets chart() put it in a group with a title.
std::string shape(Shape s, double x, double y, const std::string& col, double r) {
  const std::string c = escape(col);
  switch (s) {
    case Shape::circle:
      return "<circle cx=\"" + num(x) + "\" cy=\"" + num(y) + "\" r=\"" + num(r) +
             "\" fill=\"#fff\" stroke=\"" + c + "\" stroke-width=\"1.8\"/>";
    case Shape::triangle:
      return "<path d=\"M" + num(x) + " " + num(y - r * 1.15) + "L" + num(x + r) + " " +
             num(y + r * 0.7) + "L" + num(x - r) + " " + num(y + r * 0.7) + "Z\" fill=\"" + c +
             "\" stroke=\"#fff\" stroke-width=\"0.8\"/>";
    case Shape::cross:
      return "<path d=\"M" + num(x - r) + " " + num(y - r) + "L" + num(x + r) + " " + num(y + r) +
             "M" + num(x - r) + " " + num(y + r) + "L" + num(x + r) + " " + num(y - r) +
             "\" stroke=\"" + c + "\" stroke-width=\"2.6\" fill=\"none\"/>";
    case Shape::diamond:
      return "<path d=\"M" + num(x) + " " + num(y - r * 1.2) + "L" + num(x + r) + " " + num(y) +
             "L" + num(x) + " " + num(y + r * 1.2) + "L" + num(x - r) + " " + num(y) +
             "Z\" fill=\"" + c + "\" stroke=\"#fff\" stroke-width=\"0.8\"/>";
    case Shape::square:
      return "<rect x=\"" + num(x - r) + "\" y=\"" + num(y - r) + "\" width=\"" + num(2 * r) +
             "\" height=\"" + num(2 * r) + "\" fill=\"" + c + "\"/>";
  }
  return {};
}

std::string lineSwatch(const std::string& col, const std::string& dash, double width) {
  std::string out =
      "<svg width=\"30\" height=\"10\" viewBox=\"0 0 30 10\" aria-hidden=\"true\"><line x1=\"1\" "
      "y1=\"5\" x2=\"29\" y2=\"5\" stroke=\"" +
      escape(col) + "\" stroke-width=\"" + num(width) + "\"";
  if (!dash.empty()) out += " stroke-dasharray=\"" + escape(dash) + "\"";
  return out + "/></svg>";
}

// An empty stroke takes the fill colour, so the square shows no separate border.
std::string boxSwatch(const std::string& col, const std::string& stroke) {
  return "<svg width=\"14\" height=\"14\" viewBox=\"0 0 14 14\" aria-hidden=\"true\"><rect x=\"1\" "
         "y=\"1\" width=\"12\" height=\"12\" fill=\"" +
         escape(col) + "\" stroke=\"" + escape(stroke.empty() ? col : stroke) + "\"/></svg>";
}

std::string chart(const Chart& c) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  // Starts inside out, so that the first finite value sets both ends.
  double x0 = inf, x1 = -inf, y0 = inf, y1 = -inf;
  // The axes are tested separately, so a rule can pass NaN for the axis it says nothing about.
  auto take = [&](double x, double y) {
    if (std::isfinite(x)) x0 = std::min(x0, x), x1 = std::max(x1, x);
    if (std::isfinite(y)) y0 = std::min(y0, y), y1 = std::max(y1, y);
  };
  for (const Series& s : c.series) {
    for (std::size_t i = 0; i < s.x.size() && i < s.y.size(); ++i) {
      // A pair with one unusable half is not drawn, so its other half must not stretch the range
      // either.
      if (std::isfinite(s.x[i]) && std::isfinite(s.y[i])) take(s.x[i], s.y[i]);
    }
  }
  for (const Marker& m : c.markers) take(m.x, m.y);
  for (const Rule& r : c.rules) {
    if (r.vertical) {
      take(r.value, std::numeric_limits<double>::quiet_NaN());
    } else {
      take(std::numeric_limits<double>::quiet_NaN(), r.value);
    }
  }
  // Skipped when there is no y data: the infinite ends would turn into 0 to 0, which openUp()
  // makes -1 to 1 instead of 0 to 1.
  if (c.zeroInRange && std::isfinite(y0)) y0 = std::min(y0, 0.0), y1 = std::max(y1, 0.0);
  const double w = c.width - kLeft - kRight, h = c.height - kTop - kBottom;
  std::vector<double> xt, yt;
  if (c.equalScale) {
    openUp(x0, x1);
    openUp(y0, y1);
    // Pixels per unit, taken from the tighter axis so that both fit, with 6% to spare. Data 100 by
    // 20 in a 464 by 180 frame gives min(4.64, 9) * 0.94 = 4.36, so the axes span about 106 and 41
    // units.
    const double scale = std::min(w / (x1 - x0), h / (y1 - y0)) * 0.94;
    const double xm = (x0 + x1) / 2, ym = (y0 + y1) / 2;
    x0 = xm - w / scale / 2, x1 = xm + w / scale / 2;
    y0 = ym - h / scale / 2, y1 = ym + h / scale / 2;
    // One step for both axes keeps the grid square. The ranges are not rounded out to ticks here,
    // as that would undo the equal scale.
    const double step = niceStep(std::max(x1 - x0, y1 - y0), 8);
    xt = ticksWithin(x0, x1, static_cast<int>((x1 - x0) / step));
    yt = ticksWithin(y0, y1, std::max(1, static_cast<int>((y1 - y0) / step)));
  } else {
    xt = ticks(x0, x1, 7);
    yt = ticks(y0, y1, 5);
  }
  auto px = [&](double x) { return kLeft + (x - x0) / (x1 - x0) * w; };
  // Flipped, because SVG's y grows downwards: y0 lands on the frame's bottom edge and y1 on its
  // top.
  auto py = [&](double y) { return kTop + (1 - (y - y0) / (y1 - y0)) * h; };
  const int xd = xt.size() > 1 ? decimalsFor(xt[1] - xt[0]) : 0;
  const int yd = yt.size() > 1 ? decimalsFor(yt[1] - yt[0]) : 0;

  std::string out = "<svg class=\"chart\"";
  if (!c.id.empty()) out += " id=\"" + escape(c.id) + "\"";
  out += " viewBox=\"0 0 " + std::to_string(c.width) + " " + std::to_string(c.height) +
         "\" width=\"" + std::to_string(c.width) + "\" height=\"" + std::to_string(c.height) +
         "\" role=\"img\" aria-label=\"" + escape(c.title) + "\">";
  out += "<text class=\"tt\" x=\"" + num(kLeft) + "\" y=\"17\">" + escape(c.title) + "</text>";
  for (double t : xt) {
    const std::string x = num(px(t));
    out += "<line class=\"gr\" x1=\"" + x + "\" y1=\"" + num(kTop) + "\" x2=\"" + x + "\" y2=\"" +
           num(kTop + h) + "\"/><text class=\"tk\" x=\"" + x + "\" y=\"" + num(kTop + h + 14) +
           "\" text-anchor=\"middle\">" + fixed(t, xd) + "</text>";
  }
  for (double t : yt) {
    const std::string y = num(py(t));
    out += "<line class=\"gr\" x1=\"" + num(kLeft) + "\" y1=\"" + y + "\" x2=\"" + num(kLeft + w) +
           "\" y2=\"" + y + "\"/><text class=\"tk\" x=\"" + num(kLeft - 6) + "\" y=\"" +
           num(py(t) + 3.5) + "\" text-anchor=\"end\">" + fixed(t, yd) + "</text>";
  }
  out += "<rect class=\"ax\" x=\"" + num(kLeft) + "\" y=\"" + num(kTop) + "\" width=\"" + num(w) +
         "\" height=\"" + num(h) + "\" fill=\"none\"/>";
  out += "<text class=\"lb\" x=\"" + num(kLeft + w / 2) + "\" y=\"" + num(c.height - 8.0) +
         "\" text-anchor=\"middle\">" + escape(c.xLabel) + "</text>";
  out += "<text class=\"lb\" transform=\"translate(14 " + num(kTop + h / 2) +
         ") rotate(-90)\" text-anchor=\"middle\">" + escape(c.yLabel) + "</text>";
  // Lines inside the frame only (a chart without an id is drawn unclipped).
  if (!c.id.empty()) {
    // The clip's id comes from the chart's, so charts on one page need different ids or they would
    // share a clip.
    const std::string clip = escape("clip-" + c.id);
    out += "<clipPath id=\"" + clip + "\"><rect x=\"" + num(kLeft) + "\" y=\"" + num(kTop) +
           "\" width=\"" + num(w) + "\" height=\"" + num(h) +
           "\"/></clipPath><g clip-path=\"url(#" + clip + ")\">";
  } else {
    out += "<g>";
  }
  for (const Rule& r : c.rules) {
    const std::string v = num(r.vertical ? px(r.value) : py(r.value));
    out += r.vertical ? "<line x1=\"" + v + "\" y1=\"" + num(kTop) + "\" x2=\"" + v + "\" y2=\"" +
                            num(kTop + h) + "\""
                      : "<line x1=\"" + num(kLeft) + "\" y1=\"" + v + "\" x2=\"" + num(kLeft + w) +
                            "\" y2=\"" + v + "\"";
    out += " stroke=\"" + escape(r.colour) + "\" stroke-width=\"1.2\" stroke-dasharray=\"5 4\"/>";
    if (!r.label.empty()) {
      out += r.vertical ? "<text class=\"tk\" x=\"" + num(px(r.value) + 4) + "\" y=\"" +
                              num(kTop + 12) + "\">"
                        : "<text class=\"tk\" x=\"" + num(kLeft + w - 4) + "\" y=\"" +
                              num(py(r.value) - 4) + "\" text-anchor=\"end\">";
      out += escape(r.label) + "</text>";
    }
  }
  for (const Series& s : c.series) {
    std::string d;
    bool pen = false;
    double lx = 0, ly = 0;
    for (std::size_t i = 0; i < s.x.size() && i < s.y.size(); ++i) {
      // Lifts the pen: the next finite point starts a new subpath, leaving a gap instead of a line
      // across it.
      if (!std::isfinite(s.x[i]) || !std::isfinite(s.y[i])) {
        pen = false;
        continue;
      }
      const double x = px(s.x[i]), y = py(s.y[i]);
      const bool last = i + 1 == s.x.size();
      // Measured from the last point written, not the last one read, so slow drift still shows: in
      // steps of 0.2 px, 0.2 and 0.4 are dropped and 0.6 is written. The final point is kept so
      // that the line reaches its end.
      if (pen && !last && std::fabs(x - lx) < 0.5 && std::fabs(y - ly) < 0.5) continue;
      // The points after a moveto are lines to them: "M0 0 1 1 2 2".
      d += pen ? " " : "M";
      d += num(x) + " " + num(y);
      pen = true;
      lx = x, ly = y;
    }
    if (d.empty()) continue;
    out += "<path d=\"" + d + "\" fill=\"none\" stroke=\"" + escape(s.colour) +
           "\" stroke-width=\"" + num(s.width) + "\" stroke-linejoin=\"round\"";
    if (!s.dash.empty()) out += " stroke-dasharray=\"" + escape(s.dash) + "\"";
    out += ">";
    if (!s.title.empty()) out += "<title>" + escape(s.title) + "</title>";
    out += "</path>";
  }
  out += "</g>";
  // Drawn after the clipped group has closed, so a symbol on the frame's edge is not cut in half.
  for (const Marker& m : c.markers) {
    if (!std::isfinite(m.x) || !std::isfinite(m.y)) continue;
    out += "<g>" + shape(m.shape, px(m.x), py(m.y), m.colour, 4.5);
    if (!m.title.empty()) out += "<title>" + escape(m.title) + "</title>";
    out += "</g>";
  }
  out += "</svg>";
  return out;
}

}  // namespace pages::svg
