/*
 * Draws all fishhook runs on one gnuplot page by building a data text and a script in memory and
 * handing both to render. Runs without points are dropped first, and a run's index in the
 * remaining list then ties everything together: its data set, its line type and its entry in the
 * key. Both texts must therefore go through the runs in the same order. The page is a grid of six
 * cells, five panels and a shared key.
 */
#include "results/fishhook_plot.h"

#include <cstdio>
#include <sstream>

#include "sys/output.h"
#include "sys/text.h"

namespace plot {

namespace {

// Colours far enough apart to tell ten runs apart; more runs take them again.
constexpr const char* kColours[] = {"#1f77b4", "#d62728", "#2ca02c", "#ff7f0e",
                                    "#9467bd", "#8c564b", "#e377c2", "#17becf",
                                    "#7f7f7f", "#bcbd22", "#000080", "#008080"};

// A text inside gnuplot's double quotes.
std::string quotedText(const std::string& text) {
  // gnuplot reads backslash escapes inside double quotes, so quotes and backslashes get a
  // backslash in front. Control characters, line breaks among them, become spaces, which keeps the
  // text within one line of the script.
  std::string out;
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += (static_cast<unsigned char>(c) < 32) ? ' ' : c;
  }
  return out;
}

}  // namespace

Outcome fishhooks(const std::vector<summary::Trace>& all, const std::filesystem::path& folder,
                  const std::string& format, const std::string& title) {
  std::vector<summary::Trace> runs;  // a run that ended at its start has nothing to draw
  for (const summary::Trace& t : all) {
    if (!t.points.empty()) runs.push_back(t);
  }
  const std::string image = "fishhooks." + format;
  std::ostringstream dat;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    // Two blank lines separate data sets in gnuplot; with fewer, "index" could not pick out a
    // single run.
    if (i > 0) dat << "\n\n";
    dat << "# simulation " << runs[i].simulation << ", " << text::fixed(runs[i].speed, 1)
        << " km/h, " << runs[i].direction
        << " first: time [s], steering-wheel angle [deg], roll angle [deg], lateral "
           "acceleration [g], yaw rate [deg/s], lift of the front-left, front-right, "
           "rear-left and rear-right wheels [mm]\n";
    // gnuplot counts columns from 1, so p[0], the time, is column 1 and p[3], the lateral
    // acceleration, is column 4. The wheel lifts start at p[5], column 6.
    for (const auto& p : runs[i].points) {
      dat << text::fixed(p[0], 4) << ' ' << text::fixed(p[1], 4) << ' ' << text::fixed(p[2], 4)
          << ' ' << text::fixed(p[3], 5) << ' ' << text::fixed(p[4], 4);
      for (std::size_t k = 5; k < summary::kTraceColumns; ++k) {
        dat << ' ' << text::fixed(p[k], 3);
      }
      dat << '\n';
    }
  }
  std::ostringstream gp;
  gp << terminal(format, 1600, 1200, 10);
  gp << "set output \"" << image << "\"\n"
     << "set multiplot layout 3,2 columnsfirst title \"" << quotedText(title)
     << "\\nfishhooks against the time from the start of each run; solid: left first, dashed: "
        "right first\" font \",12\"\n"
     << "set grid\nset xlabel \"time from the start of the run [s]\"\n"
     // A tip-up needs both wheels of one side up: the lower of the two, on the higher side.
     << "lower(a, b) = a < b ? a : b\nhigher(a, b) = a > b ? a : b\n"
     << "tipup(fl, fr, rl, rr) = higher(lower(fl, rl), lower(fr, rr))\n";
  // Line types are numbered from 1. With twelve colours, the thirteenth run takes the first colour
  // again; the dash pattern still tells its direction.
  for (std::size_t i = 0; i < runs.size(); ++i) {
    gp << "set linetype " << i + 1 << " linecolor rgb \""
       << kColours[i % (sizeof kColours / sizeof kColours[0])] << "\" linewidth 1.5 dashtype "
       << (runs[i].direction == "right" ? "2" : "1") << "\n";
  }
  struct Panel {
    const char* column;
    const char* label;
  };
  // The grid fills column by column: the first three panels make up the left side, lift height and
  // yaw rate begin the right, and the key takes the last cell. The order here is thus the layout.
  const Panel panels[] = {
      {"2", "steering-wheel angle [deg]"}, {"3", "roll angle [deg]"},
      {"4", "lateral acceleration [g]"},   {"", "lift height [mm]"},
      {"5", "yaw rate [deg/s]"},
  };
  // Converted to millimetres, the unit of the lifts in the data, since the script draws it as a
  // line in the same panel.
  const std::string tipUp = text::fixed(vehicle::kTipUpLift * vehicle::kMillimetresPerMetre, 1);
  auto name = [&runs](std::size_t i) {
    return "sim " + std::to_string(runs[i].simulation) + ", " + text::fixed(runs[i].speed, 0) +
           " km/h " + runs[i].direction + " first";
  };
  gp << "unset key\n";
  for (const Panel& panel : panels) {
    // The empty column marks the lift panel, whose curves are computed from four columns instead
    // of read from one.
    const bool lift = *panel.column == '\0';
    gp << "set ylabel \"" << panel.label << "\"\n";
    if (lift) {
      gp << "set title \"thick: the lower wheel of the higher side (a tip-up at " << tipUp
         << " mm); thin: the highest wheel\"\n"
         << "set yrange [0:*]\n";
    }
    gp << "plot ";
    if (lift) {
      // Comes first in the plot command and brings its own comma, so the runs after it can start
      // without one.
      gp << tipUp << " with lines linecolor rgb \"black\" linewidth 1 dashtype 3, \\\n     ";
    }
    for (std::size_t i = 0; i < runs.size(); ++i) {
      const std::string data = "\"fishhooks.dat\" index " + std::to_string(i) + " using 1:";
      gp << (i ? ", \\\n     " : "");
      if (lift) {
        // Columns 6 to 9 are front-left, front-right, rear-left and rear-right. Each run gets two
        // curves of the same line type, told apart by width.
        gp << data << "(higher(higher($6, $7), higher($8, $9))) with lines linetype " << i + 1
           << " linewidth 0.8, \\\n     " << data << "(tipup($6, $7, $8, $9)) with lines linetype "
           << i + 1 << " linewidth 2.5";
      } else {
        gp << data << panel.column << " with lines linetype " << i + 1;
      }
    }
    gp << "\n";
    // Settings last from one panel to the next in a multiplot, so the title and the fixed lower
    // bound are undone before the yaw rate is drawn.
    if (lift) gp << "unset title\nset yrange [*:*]\n";
  }
  // The last cell holds the key: every run by colour and line style, and the tip-up line.
  gp << "unset border\nunset tics\nunset xlabel\nunset ylabel\nunset grid\n"
     << "set key center center vertical box\nset yrange [0:1]\nplot ";
  // A NaN curve draws nothing but still gets its entry in the key. It gives gnuplot no values to
  // scale by, hence the fixed range set just before.
  gp << "NaN with lines linecolor rgb \"black\" linewidth 1 dashtype 3 title \"tip-up, " << tipUp
     << " mm\"";
  for (std::size_t i = 0; i < runs.size(); ++i) {
    gp << ", \\\n     NaN with lines linetype " << i + 1 << " title \"" << name(i) << "\"";
  }
  gp << "\n";
  gp << "unset multiplot\n";
  return render(folder, "fishhooks", format, "fishhook plot", dat.str(), gp.str());
}

}  // namespace plot
