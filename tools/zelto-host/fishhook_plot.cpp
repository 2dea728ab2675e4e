/*
 * Turns fishhook traces into a data file and a gnuplot script with three stacked panels, then
 * passes the outcome to draw() for the image. The script refers to the data by position, so both
 * are built in the same run order. A failed write returns at once with its error, before the later
 * steps.
 */
#include "fishhook_plot.h"

#include <cstdio>
#include <sstream>

#include "output.h"

namespace plot {

Outcome fishhooks(const std::vector<summary::Trace>& runs, const std::filesystem::path& folder,
                  const std::string& format) {
  Outcome out;
  const std::string image = "fishhooks." + format;
  {
    std::ostringstream dat;
    for (std::size_t i = 0; i < runs.size(); ++i) {
      // Two blank lines separate gnuplot data blocks: the previous row has already ended its own
      // line, so these newlines make both. The first run needs none and stays at index 0.
      if (i > 0) dat << "\n\n";
      dat << "# simulation " << runs[i].simulation << ", " << summary::fixed(runs[i].speed, 1)
          << " km/h, " << runs[i].direction
          << " first: time [s], steering-wheel angle [deg], roll angle [deg], lateral "
             "acceleration [g]\n";
      for (const auto& p : runs[i].points) {
        dat << summary::fixed(p[0], 4) << ' ' << summary::fixed(p[1], 4) << ' '
            << summary::fixed(p[2], 4) << ' ' << summary::fixed(p[3], 5) << '\n';
      }
    }
    if (auto e = output::writeFile(folder / "fishhooks.dat", dat.str())) {
      out.error = *e;
      return out;
    }
  }
  std::ostringstream gp;
  gp << terminal(format, 1100, 1300, 10);
  gp << "set output \"" << image << "\"\n"
     << "set multiplot layout 3,1 title \"Fishhooks: time histories from the start of each run\"\n"
     << "set grid\nset key outside right top\nset xlabel \"time from the start of the run [s]\"\n";
  // The first element is a gnuplot column, counted from 1, so column 2 is p[1] of a point and
  // column 1, the time, is p[0].
  const char* panels[][2] = {{"2", "steering-wheel angle [deg]"},
                             {"3", "roll angle [deg]"},
                             {"4", "lateral acceleration [g]"}};
  for (const auto& panel : panels) {
    gp << "set ylabel \"" << panel[1] << "\"\nplot ";
    for (std::size_t i = 0; i < runs.size(); ++i) {
      gp << (i ? ", \\\n     " : "") << "\"fishhooks.dat\" index " << i << " using 1:" << panel[0]
         << " with lines linewidth 1.5 title \"sim " << runs[i].simulation << ", "
         << summary::fixed(runs[i].speed, 0) << " km/h " << runs[i].direction << "\"";
    }
    gp << "\n";
  }
  gp << "unset multiplot\n";
  if (auto e = output::writeFile(folder / "fishhooks.gp", gp.str())) {
    out.error = *e;
    return out;
  }

  draw(out, folder, "fishhooks", format, "fishhook plot");
  return out;
}

}  // namespace plot
