/*
 * Builds each report page as one HTML string from what readRun or studyPageText takes from a
 * folder, and puts it on disk under its final name only once it is whole. reportCommand and
 * compareCommand sort the folders by the files in them and call a write function, which checks the
 * folders, makes the text and hands it to writeText. The page functions join sections in reading
 * order, and the Car entries they pass on point into the loaded runs, so those runs must stay in
 * place until the page is finished. Errors travel up as optional strings, and the two commands
 * print them and turn them into exit status 2.
 */
#include "page_report.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>

#include "page_data.h"
#include "page_html.h"
#include "page_sections.h"
#include "page_study.h"
#include "page_svg.h"

namespace pages {

namespace fs = std::filesystem;

namespace {

std::string footer(const std::string& what) {
  return "<footer>" + what +
         " Made by zelto-host from the files named above; this page holds everything it shows "
         "and opens offline.</footer>\n";
}

// Names the files the run was read from, for the footer. The closing line in run.ending stands for
// stdout.txt, so a log without such a line is not listed.
std::string filesRead(const RunFolder& run) {
  std::vector<std::string> files;
  if (run.hasSummary) files.push_back("summary.json");
  if (run.hasTable) files.push_back("summary.csv");
  if (run.hasTraces) files.push_back("vehicle.csv (" + std::to_string(run.traces.rows) + " rows)");
  if (!run.ending.empty()) files.push_back("stdout.txt");
  std::string out;
  for (std::size_t i = 0; i < files.size(); ++i) out += (i ? ", " : "") + files[i];
  return out.empty() ? "no result files" : out;
}

// Folder names as a legend shows them: the last part of each path, or more of it where two
// would read the same.
std::vector<std::string> labels(const std::vector<fs::path>& folders) {
  // Absolute, normalised paths give "." and "../x" real names to show.
  std::vector<fs::path> full;
  for (const fs::path& f : folders) full.push_back(fs::absolute(f).lexically_normal());
  // Tries one trailing path part, then two, up to seven, and stops at the first length where all
  // labels differ. For /a/x/run and /b/x/run, "run" and "x/run" both clash, so three parts give
  // "a/x/run" and "b/x/run". The same folder given twice still clashes at seven, and the labels
  // are then returned as they are.
  for (int parts = 1; parts < 8; ++parts) {
    std::vector<std::string> out;
    for (const fs::path& f : full) {
      std::vector<std::string> names;
      for (const auto& p : f) {
        // A trailing slash leaves an empty last part; skipping it keeps the label from coming out
        // blank.
        if (!p.empty() && p != "/" && p.string() != "") names.push_back(p.string());
      }
      std::string label;
      // The subtraction is made only when the path has more names than wanted, since the unsigned
      // size would wrap round for a shorter one.
      const std::size_t from =
          names.size() > static_cast<std::size_t>(parts) ? names.size() - parts : 0;
      for (std::size_t i = from; i < names.size(); ++i)
        label += (label.empty() ? "" : "/") + names[i];
      out.push_back(label);
    }
    std::map<std::string, int> seen;
    bool unique = true;
    for (const std::string& l : out) unique = unique && ++seen[l] == 1;
    if (unique || parts == 7) return out;
  }
  return {};
}

}  // namespace

std::string runPage(const fs::path& folder) {
  const RunFolder run = readRun(folder);
  // A single car gets no colour, because the chart sections then colour by speed or by run, and no
  // id prefix, so the page's element ids stay plain.
  const std::vector<Car> cars = {{&run, run.name, "", ""}};
  const VerdictText v = verdictText(run);
  std::string html = pageHead(run.name + ": run report");
  html += "<header><h1>Run report: " + escape(run.name) + "</h1><p class=\"sub\">" +
          escape(run.summary.deck ? "deck " + *run.summary.deck + " \u00b7 " : std::string()) +
          "folder " + escape(folder.generic_string()) + "</p></header>\n";
  html += verdictBlock(v, "verdict");
  html += problems(run);
  html += "<section id=\"run-section\"><h2>The run and the car</h2><div class=\"cols\">" +
          runTable(run, "run") + carTable(run, "car") + "</div></section>\n";
  html += "<section id=\"summary-section\"><h2>Summary</h2>\n" + summaryTable(run, "summary") +
          tiltTable(run, "tilt") + "</section>\n";
  html += sweptSteerSection(cars);
  html += fishhookSection(cars, v.head);
  html += handsOffSection(cars);
  html += pathSection(cars);
  // The rear view is made before the footer because its being empty decides whether the page
  // carries the script at all.
  const std::string rear = rearViewSection(cars, false);
  html += rear;
  html += footer("Read: " + escape(filesRead(run)) + ".");
  html += pageEnd(rear.empty() ? "" : kRearViewScript);
  return html;
}

std::string comparePage(const std::vector<fs::path>& folders) {
  // Every run is loaded before the first pointer to one is taken below; adding to this vector
  // later could move the runs and leave the cars pointing at freed memory.
  std::vector<RunFolder> runs;
  for (const fs::path& f : folders) runs.push_back(readRun(f));
  const std::vector<std::string> names = labels(folders);
  std::vector<Car> cars;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    // The prefix c0-, c1- and so on keeps the ids of elements drawn once per car apart. Cars,
    // names and runs share one index.
    cars.push_back({&runs[i], names[i], svg::colour(i), "c" + std::to_string(i) + "-"});
  }
  std::string html = pageHead("Comparison of " + std::to_string(runs.size()) + " runs");
  html += "<header><h1>Comparison of " + std::to_string(runs.size()) +
          " runs</h1><p class=\"sub\">One colour per run folder; left-first runs solid, "
          "right-first ones dashed.</p></header>\n";
  Table verdicts{"verdicts", "Verdicts", {"", "run folder", "verdict", "detail"}, {}, {}, true};
  std::string worst;
  for (const Car& c : cars) {
    const VerdictText v = verdictText(*c.run);
    verdicts.rows.push_back({rawCell(svg::boxSwatch(c.colour)), c.label, v.head, v.detail});
  }
  html += "<section id=\"verdict\"><h2>Verdicts</h2>" + table(verdicts);
  for (const RunFolder& r : runs) html += problems(r);
  html += "</section>\n";
  // The cars side by side: every key any of them records.
  Table car{"car", "The cars", {"key", "unit"}, {}, {false, false}};
  std::vector<std::string> keys;
  std::map<std::string, std::string> units;
  for (const RunFolder& r : runs) {
    for (const CarValue& c : r.summary.car) {
      // The test comes before units gains the key, so keys holds each one once, in the order first
      // met. Where runs disagree on a unit, the last one read is shown.
      if (!units.count(c.key)) keys.push_back(c.key);
      units[c.key] = c.unit;
    }
  }
  for (const Car& c : cars) {
    car.header.push_back(c.label);
    car.numeric.push_back(true);
  }
  for (const std::string& k : keys) {
    std::vector<std::string> row = {k, units[k]};
    for (const RunFolder& r : runs) {
      std::string v = "not recorded";
      for (const CarValue& c : r.summary.car) {
        if (c.key == k) v = c.value + (c.isDefault && *c.isDefault ? "" : " (set)");
      }
      row.push_back(v);
    }
    car.rows.push_back(std::move(row));
  }
  if (keys.empty()) {
    // The placeholder row needs a blank cell for each run to match the header, which has gained
    // one column per car.
    std::vector<std::string> row = {"not recorded", ""};
    for (std::size_t i = 0; i < runs.size(); ++i) row.push_back("");
    car.rows.push_back(row);
  }
  html += "<section id=\"car-section\"><h2>The cars</h2>" + table(car);
  if (keys.empty()) {
    html += "<p class=\"note\">None of these runs records its car's values in summary.json.</p>";
  }
  html += "</section>\n";
  html += sweptSteerSection(cars);
  std::string heads;
  // The fishhook heading carries each car's verdict, so that it can be read without going back to
  // the verdict table.
  for (const Car& c : cars)
    heads += (heads.empty() ? "" : " \u00b7 ") + c.label + ": " + verdictText(*c.run).head;
  html += fishhookSection(cars, heads);
  html += handsOffSection(cars);
  html += pathSection(cars);
  const std::string rear = rearViewSection(cars, true);
  html += rear;
  html += "<section id=\"summary-section\"><h2>Summaries</h2>\n";
  for (std::size_t i = 0; i < cars.size(); ++i) {
    html += "<h3>" + svg::boxSwatch(cars[i].colour) + " " + escape(cars[i].label) + "</h3>" +
            summaryTable(runs[i], "summary-" + std::to_string(i));
  }
  html += "</section>\n";
  std::string read;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    read += (i ? "; " : "") + names[i] + ": " + filesRead(runs[i]);
  }
  html += footer("Read: " + escape(read) + ".");
  html += pageEnd(rear.empty() ? "" : kRearViewScript);
  return html;
}

namespace {

// Writes beside the target and then renames, so a reader of `file` sees the old page or the new
// one. Every failing path removes the .part file.
std::optional<std::string> writeText(const fs::path& file, const std::string& text) {
  fs::path part = file;
  part += ".part";
  std::FILE* f = std::fopen(part.string().c_str(), "wb");
  if (!f) return "cannot create " + part.string() + ": " + std::strerror(errno);
  const bool wrote = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  // The first error is kept: flush and close still run after a failed write, but their codes count
  // only while none is recorded. Buffered data may fail only at these steps, so a full disk can
  // show up here and not in fwrite.
  int code = wrote ? 0 : errno;
  if (std::fflush(f) != 0 && code == 0) code = errno;
  if (std::fclose(f) != 0 && code == 0) code = errno;
  if (!wrote || code != 0) {
    std::error_code ec;
    fs::remove(part, ec);
    // EIO stands in when the write fell short but errno was left at zero, so that the message does
    // not report success.
    return "cannot write " + part.string() + ": " + std::strerror(code ? code : EIO);
  }
  std::error_code ec;
  fs::rename(part, file, ec);
  if (ec) {
    fs::remove(part, ec);
    return "cannot write " + file.string() + ": " + ec.message();
  }
  return std::nullopt;
}

std::optional<std::string> needFolder(const fs::path& folder) {
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return folder.string() + " is not a folder";
  return std::nullopt;
}

}  // namespace

bool isStudyFolder(const fs::path& folder) {
  // The error_code overloads turn an unreadable path into "no" where the plain ones would throw;
  // the folder tests below do the same.
  std::error_code ec;
  return fs::is_regular_file(folder / "batch-summary.csv", ec);
}

bool isRunFolder(const fs::path& folder) {
  std::error_code ec;
  for (const char* f : {"summary.json", "summary.csv", "vehicle.csv", "stdout.txt"}) {
    if (fs::is_regular_file(folder / f, ec)) return true;
  }
  return false;
}

std::optional<std::string> writeRunPage(const fs::path& folder, const fs::path& file) {
  if (auto e = needFolder(folder)) return e;
  return writeText(file, runPage(folder));
}

std::optional<std::string> writeStudyPage(const fs::path& folder, const fs::path& file) {
  if (auto e = needFolder(folder)) return e;
  std::string text;
  // The page's folder is made absolute first, because a bare file name has an empty parent path
  // and the links are worked out relative to that folder.
  if (auto e = studyPageText(folder, fs::absolute(file).parent_path(), text)) return e;
  return writeText(file, text);
}

std::optional<std::string> writeComparePage(const std::vector<fs::path>& folders,
                                            const fs::path& file) {
  // All folders are checked before any is read, so one bad path leaves an existing comparison page
  // untouched.
  for (const fs::path& f : folders) {
    if (auto e = needFolder(f)) return e;
  }
  return writeText(file, comparePage(folders));
}

std::string studyPage(const fs::path& folder, const fs::path& pageFolder) {
  std::string text;
  if (auto e = studyPageText(folder, pageFolder, text)) return {};
  return text;
}

int reportCommand(const std::vector<std::string>& folders, const std::optional<std::string>& out) {
  if (folders.empty()) {
    std::fprintf(stderr, "zelto-host: report needs a run or study folder\n");
    return 2;
  }
  if (out && folders.size() > 1) {
    std::fprintf(stderr, "zelto-host: --out names one page: give one folder with it\n");
    return 2;
  }
  // A failure is remembered but does not stop the loop, so the remaining folders still get their
  // pages.
  int status = 0;
  for (const std::string& name : folders) {
    const fs::path folder(name);
    const fs::path file = out ? fs::path(*out) : folder / "report.html";
    std::optional<std::string> e;
    // The study test comes first: a folder with both batch-summary.csv and, say, stdout.txt gets a
    // study page.
    if (isStudyFolder(folder)) {
      e = writeStudyPage(folder, file);
    } else if (isRunFolder(folder)) {
      e = writeRunPage(folder, file);
    } else {
      std::error_code ec;
      e = fs::is_directory(folder, ec)
              ? name +
                    " is neither a run folder (summary.json, summary.csv, vehicle.csv or "
                    "stdout.txt) nor a study folder (batch-summary.csv)"
              : name + " is not a folder";
    }
    if (e) {
      std::fprintf(stderr, "zelto-host: %s\n", e->c_str());
      status = 2;
    } else {
      std::printf("report: %s\n", file.string().c_str());
    }
  }
  return status;
}

int compareCommand(const std::vector<std::string>& folders, const std::optional<std::string>& out) {
  if (folders.size() < 2) {
    std::fprintf(stderr, "zelto-host: compare needs two or more run folders\n");
    return 2;
  }
  std::vector<fs::path> paths;
  for (const std::string& f : folders) {
    // Unlike report, compare gives up at the first unsuitable folder, since its one page needs
    // them all. A folder with only batch-summary.csv is refused here.
    if (!isRunFolder(f)) {
      std::error_code ec;
      std::fprintf(stderr, "zelto-host: %s is not a run folder\n", f.c_str());
      return 2;
    }
    paths.emplace_back(f);
  }
  const fs::path file = out ? fs::path(*out) : fs::path("compare.html");
  if (auto e = writeComparePage(paths, file)) {
    std::fprintf(stderr, "zelto-host: %s\n", e->c_str());
    return 2;
  }
  std::printf("comparison: %s\n", file.string().c_str());
  return 0;
}

}  // namespace pages
