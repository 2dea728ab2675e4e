#include "fishhook_plot.h"

#include <cstdio>
#include <sstream>

#include "output.h"

#include "platform.h"

namespace plot {

namespace {

std::string fixed(double v, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  std::string s = buf;
  if (s.front() == '-' && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);
  return s;
}

}  // namespace

Outcome fishhooks(const std::vector<summary::Trace>& runs, const std::filesystem::path& folder,
                  const std::string& format) {
  Outcome out;
  const std::string image = "fishhooks." + format;
  {
    std::ostringstream dat;
    for (std::size_t i = 0; i < runs.size(); ++i) {
      if (i > 0) dat << "\n\n";
      dat << "# simulation " << runs[i].simulation << ", " << fixed(runs[i].speed, 1) << " km/h, "
          << runs[i].direction
          << " first: time [s], steering-wheel angle [deg], roll angle [deg], lateral "
             "acceleration [g]\n";
      for (const auto& p : runs[i].points) {
        dat << fixed(p[0], 4) << ' ' << fixed(p[1], 4) << ' ' << fixed(p[2], 4) << ' '
            << fixed(p[3], 5) << '\n';
      }
    }
    if (auto e = output::writeFile(folder / "fishhooks.dat", dat.str())) {
      out.error = *e;
      return out;
    }
  }
  std::ostringstream gp;
  if (format == "png") {
    gp << "set terminal pngcairo size 1100,1300 font \"sans,10\"\n";
  } else {
    gp << "set terminal svg size 1100,1300 dynamic font \"sans,10\" background rgb \"white\"\n";
  }
  gp << "set output \"" << image << "\"\n"
     << "set multiplot layout 3,1 title \"Fishhooks: time histories from the start of each run\"\n"
     << "set grid\nset key outside right top\nset xlabel \"time from the start of the run [s]\"\n";
  const char* panels[][2] = {{"2", "steering-wheel angle [deg]"},
                             {"3", "roll angle [deg]"},
                             {"4", "lateral acceleration [g]"}};
  for (const auto& panel : panels) {
    gp << "set ylabel \"" << panel[1] << "\"\nplot ";
    for (std::size_t i = 0; i < runs.size(); ++i) {
      gp << (i ? ", \\\n     " : "") << "\"fishhooks.dat\" index " << i << " using 1:" << panel[0]
         << " with lines linewidth 1.5 title \"sim " << runs[i].simulation << ", "
         << fixed(runs[i].speed, 0) << " km/h " << runs[i].direction << "\"";
    }
    gp << "\n";
  }
  gp << "unset multiplot\n";
  if (auto e = output::writeFile(folder / "fishhooks.gp", gp.str())) {
    out.error = *e;
    return out;
  }

  std::error_code ec;
  const auto previous = std::filesystem::current_path(ec);
  std::filesystem::current_path(folder, ec);
  const int status = ec ? -1 : platform::runProgram({"gnuplot", "fishhooks.gp"});
  if (!ec) std::filesystem::current_path(previous, ec);
  if (status == -1) {
    out.note =
        "no fishhook plot: gnuplot is not installed (on Debian: apt-get install gnuplot-nox); "
        "fishhooks.gp and fishhooks.dat are ready for it";
    return out;
  }
  if (status != 0) {
    out.note = "no fishhook plot: gnuplot failed on fishhooks.gp (exit status " +
               std::to_string(status) + ")";
    return out;
  }
  out.drawn = true;
  out.image = folder / image;
  return out;
}

}  // namespace plot
