// The swept-steer plot: steering-wheel angle against lateral acceleration, drawn by gnuplot.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "sys/error.h"

namespace plot {

// One evaluation of a swept-steer request, as the handler saw it: the lateral acceleration in g
// (|TACC(2)| / 9806.65) and the steering-wheel angle in degrees (57.296 * |AZ|).
struct Sample {
  int side = 1;  // 1 right-hand event, 2 left-hand event
  double acceleration = 0.0;
  double angle = 0.0;
};

struct SweptSteer {
  std::vector<Sample> samples;
  std::optional<double> fittedAngle;       // the value ARRAY 777 received, degrees
  std::optional<double> steadyStateSlope;  // built-in vehicle: degrees per g in steady state
};

struct Outcome {
  std::string note;  // why not drawn, or what is left for the user to run
  std::optional<error::Error> error;  // a file that could not be written or drawn
};

// "svg" or "png".
bool knownFormat(const std::string& format);

// Writes swept-steer.dat and swept-steer.gp into `folder` and runs gnuplot there.
Outcome sweptSteer(const SweptSteer& data, const std::filesystem::path& folder,
                   const std::string& format);

// gnuplot's "set terminal" line for a picture of width x height pixels in FORMAT, its text in a
// sans font of fontSize points, an SVG on a white background.
std::string terminal(const std::string& format, int width, int height, int fontSize);

// Writes NAME.dat and NAME.gp (the data and the script) into `folder` and runs gnuplot there on
// them, as draw() does: the outcome, or the file that could not be written. The picture is drawn
// under its output::partName and renamed to NAME.FORMAT once gnuplot has drawn it whole.
Outcome render(const std::filesystem::path& folder, const std::string& name,
               const std::string& format, const std::string& what, const std::string& dat,
               const std::string& gp);

// Runs gnuplot in `folder` on `script` (NAME.gp's text with the picture named by its
// output::partName), which draws from NAME.dat; sets a note that begins "no WHAT: " and says why
// it did not, or the error when gnuplot failed.
void draw(Outcome& out, const std::filesystem::path& folder, const std::string& name,
          const std::string& format, const std::string& what, const std::string& script);

}  // namespace plot
