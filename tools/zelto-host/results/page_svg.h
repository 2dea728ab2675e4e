// Charts drawn as plain SVG: axes with ticks at round numbers and their units, lines, event
// markers and reference lines. Coordinates are written to a tenth of a pixel, and a point that
// falls within half a pixel of the one before is left out, so a chart of a long run stays small.
#pragma once

#include <string>
#include <vector>

namespace pages::svg {

enum class Shape { circle, triangle, cross, diamond, square };

struct Series {
  std::vector<double> x, y;  // a value that is not finite breaks the line
  std::string colour = "#24598f";
  std::string dash;  // SVG stroke-dasharray, empty for a solid line
  double width = 1.6;
  std::string title;  // shown on hover
};

struct Marker {
  double x = 0.0, y = 0.0;
  std::string colour;
  Shape shape = Shape::circle;
  std::string title;
};

// A reference line across the chart at y = value (or x = value when vertical).
struct Rule {
  double value = 0.0;
  bool vertical = false;
  std::string label;
  std::string colour = "#6b7686";
};

struct Chart {
  std::string id;
  std::string title;
  std::string xLabel, yLabel;  // words and unit: "time (s)"
  int width = 540, height = 250;
  bool equalScale = false;   // one metre is as long across as up (a top view)
  bool zeroInRange = false;  // the y range takes in 0
  std::vector<Series> series;
  std::vector<Marker> markers;
  std::vector<Rule> rules;
};

std::string chart(const Chart& c);

// A marker on its own, for legends: `size` is its half-width in pixels.
std::string shape(Shape s, double x, double y, const std::string& colour, double size);
// A small picture of a line (for a legend): solid or dashed.
std::string lineSwatch(const std::string& colour, const std::string& dash, double width = 2.0);
// A small filled square (for a legend).
std::string boxSwatch(const std::string& colour, const std::string& stroke = {});

// Tick values at round numbers (1, 2 or 5 times a power of ten) over [lo, hi], about `target`
// of them; the range is widened to the outer ticks.
std::vector<double> ticks(double& lo, double& hi, int target);

// Colours that tell ten lines apart, also in print; more lines take them again.
const std::string& colour(std::size_t i);

}  // namespace pages::svg
