/*
 * Turns swept-steer samples into a data file and a script, and has gnuplot draw the picture from
 * them. sweptSteer composes both texts in memory; render writes them, has draw run gnuplot on a
 * temporary copy of the script, and renames the finished picture. The Outcome passed along decides
 * each next step: with neither note nor error the picture was drawn. While gnuplot runs, the
 * current directory of the whole process is changed, so no other thread may rely on relative paths
 * meanwhile.
 */
#include "results/plot.h"

#include <charconv>
#include <sstream>

#include "sys/output.h"
#include "sys/platform.h"
#include "sys/text.h"

namespace plot {

bool knownFormat(const std::string& format) {
  return format == "svg" || format == "png";
}

std::string terminal(const std::string& format, int width, int height, int fontSize) {
  const std::string size = std::to_string(width) + "," + std::to_string(height);
  const std::string font = "font \"sans," + std::to_string(fontSize) + "\"";
  // Anything other than "png" falls through to SVG without complaint; knownFormat is the check for
  // a format that comes from outside.
  if (format == "png") return "set terminal pngcairo size " + size + " " + font + "\n";
  return "set terminal svg size " + size + " dynamic " + font + " background rgb \"white\"\n";
}

Outcome sweptSteer(const SweptSteer& data, const std::filesystem::path& folder,
                   const std::string& format) {
  Outcome out;
  if (data.samples.empty()) {
    out.note = "no plot: the deck evaluated no swept-steer request (function 1155, side 1 or 2)";
    return out;
  }
  const std::string image = "swept-steer." + format;
  std::ostringstream dat;
  int blocks = 0;
  for (int side : {1, 2}) {
    bool any = false;
    for (const Sample& s : data.samples) any = any || s.side == side;
    if (!any) continue;
    // Two blank lines separate data sets for gnuplot's `index`. Sets are numbered by position, not
    // by side: if only side 2 has samples, its block is index 0.
    if (blocks++ > 0) dat << "\n\n";
    dat << "# side " << side << ": lateral acceleration [g], steering-wheel angle [deg]\n";
    for (const Sample& s : data.samples) {
      if (s.side == side)
        dat << text::number(s.acceleration) << ' ' << text::number(s.angle) << '\n';
    }
  }
  std::ostringstream gp;
  gp << terminal(format, 1000, 650, 11);
  // render looks for exactly this line to redirect the drawing to the temporary name. If the
  // wording or the image name differed, gnuplot would draw elsewhere and draw would report the
  // picture as missing.
  gp << "set output \"" << image << "\"\n"
     << "set title \"Swept steer: steering-wheel angle against lateral acceleration\"\n"
     << "set xlabel \"lateral acceleration |TACC(2)| / 9806.65  [g]\"\n"
     << "set ylabel \"steering-wheel angle 57.296 |AZ|  [deg]\"\n"
     << "set grid\n"
     << "set key top left box opaque\n"
     << "set xrange [0:*]\n"
     << "set yrange [0:*]\n"
     << "set object 1 rectangle from first 0.1, graph 0 to first 0.375, graph 1 behind "
        "fillcolor rgb \"#dde8f6\" fillstyle solid 1.0 noborder\n"
     << "set label 1 \"0.1 g\" at first 0.1, graph 0 offset 0.5,1\n"
     << "set label 2 \"0.375 g\" at first 0.375, graph 0 right offset -0.5,1\n";
  if (data.fittedAngle) {
    const std::string a = text::number(*data.fittedAngle);
    gp << "set arrow 1 from first 0.3, graph 0 to first 0.3, first " << a
       << " nohead dashtype 2 linecolor rgb \"#555555\"\n"
       << "set arrow 2 from graph 0, first " << a << " to first 0.3, first " << a
       << " nohead dashtype 2 linecolor rgb \"#555555\"\n"
       << "set label 3 \"ARRAY 777: " << text::fixed(*data.fittedAngle, 4)
       << " deg at 0.3 g\" at first 0.3, first " << a << " offset 1,-1\n";
  } else {
    gp << "set label 3 \"ARRAY 777 received no angle\" at graph 0.5, graph 0.9 center\n";
  }
  gp << "plot ";
  // The two sides often lie on one another: the right one wide and open, the left one on top.
  const char* style[] = {"", "pointtype 6 pointsize 1.2 linewidth 3 linecolor rgb \"#1f77b4\"",
                         "pointtype 5 pointsize 0.5 linewidth 1 linecolor rgb \"#d62728\""};
  // The empty first element lets side 1 or 2 serve directly as the subscript, here and in `style`.
  const char* title[] = {"", "right-hand event (side 1)", "left-hand event (side 2)"};
  // Counts up in the same order, and skips the same empty sides, as the loop that wrote the data;
  // the two loops must change together.
  int index = 0;
  bool first = true;
  for (int side : {1, 2}) {
    bool any = false;
    for (const Sample& s : data.samples) any = any || s.side == side;
    if (!any) continue;
    gp << (first ? "" : ", \\\n     ") << "\"swept-steer.dat\" index " << index++
       << " using 1:2 with linespoints " << style[side] << " title \"" << title[side] << "\"";
    first = false;
  }
  if (data.steadyStateSlope) {
    gp << ", \\\n     x * " << text::number(*data.steadyStateSlope)
       << " with lines dashtype 3 linewidth 2 linecolor rgb \"#2ca02c\" title \"built-in "
          "vehicle, steady state\"";
  }
  // The marker's data stand inline: "-" makes gnuplot read the lines after the plot command up to
  // the `e`. The line end before "0.3" closes the command, so this has to be its last element;
  // without it a plain line end closes the plot.
  if (data.fittedAngle) {
    gp << ", \\\n     \"-\" using 1:2 with points pointtype 9 pointsize 2.5 linecolor rgb "
          "\"black\" title \"angle at 0.3 g (ARRAY 777)\"\n0.3 "
       << text::number(*data.fittedAngle) << "\ne\n";
  } else {
    gp << "\n";
  }
  return render(folder, "swept-steer", format, "plot", dat.str(), gp.str());
}

Outcome render(const std::filesystem::path& folder, const std::string& name,
               const std::string& format, const std::string& what, const std::string& dat,
               const std::string& gp) {
  Outcome out;
  // The data and the script go out before gnuplot is tried, so they remain for use by hand if it
  // cannot run. The pairs hold pointers, which spares copying the texts.
  for (const auto& [file, text] : {std::pair{name + ".dat", &dat}, std::pair{name + ".gp", &gp}}) {
    if (auto e = output::writeFile(folder / file, *text)) {
      out.error = e;
      return out;
    }
  }
  // gnuplot draws the picture under another name, renamed over it once whole, as every whole
  // file is (output::writeFile): the script it runs for that names the other file.
  const std::string image = name + "." + format;
  const std::string part = output::partName(image).string();
  std::string drawn = gp;
  const std::string setOutput = "set output \"" + image + "\"";
  // Only the copy in `drawn` is changed. The NAME.gp already written keeps the final picture name,
  // so running it by hand gives the expected file.
  if (const std::size_t at = drawn.find(setOutput); at != std::string::npos) {
    drawn.replace(at, setOutput.size(), "set output \"" + part + "\"");
  }
  const std::string script = output::partName(name + ".gp").string();
  if (auto e = output::writeFile(folder / script, drawn)) {
    out.error = e;
    return out;
  }
  draw(out, folder, name, format, what, script);
  std::error_code ec;
  std::filesystem::remove(folder / script, ec);
  // A note or an error from draw means there is no whole picture to rename, and an earlier picture
  // under the final name is then left as it was.
  if (!out.error && out.note.empty()) {
    std::filesystem::rename(folder / part, folder / image, ec);
    if (ec) out.error = error::doing("cannot create", (folder / image).string(), ec.message());
  }
  // Clears away a half-drawn picture after a failure. After a successful rename there is nothing
  // left to remove, and `ec` absorbs such cases.
  std::filesystem::remove(folder / part, ec);
  return out;
}

void draw(Outcome& out, const std::filesystem::path& folder, const std::string& name,
          const std::string& format, const std::string& what, const std::string& script) {
  std::error_code ec;
  const auto previous = std::filesystem::current_path(ec);
  std::filesystem::current_path(folder, ec);
  const int status = ec ? -1 : platform::runProgram({"gnuplot", script});
  // Restored before `image` is looked up, because a relative `folder` is meant from the previous
  // directory. The script itself names its files without a path, which is why gnuplot has to run
  // inside the folder.
  if (!ec) std::filesystem::current_path(previous, ec);
  if (status == -1) {
    out.note = "no " + what +
               ": gnuplot is not installed (on Debian: apt-get install gnuplot-nox); " + name +
               ".gp and " + name + ".dat are ready for it";
    return;
  }
  // gnuplot writes the picture itself and says why it could not on standard error.
  const std::filesystem::path image = folder / (name + "." + format);
  // An exit status of 0 is not enough: the picture must also exist under its temporary name, or
  // render would have nothing to rename.
  if (status != 0 || !std::filesystem::is_regular_file(output::partName(image), ec)) {
    out.error = error::doing("gnuplot could not draw", image.string(),
                             "exit status " + std::to_string(status));
    return;
  }
}

}  // namespace plot
