// The parts a run page is made of, shared with the comparison page: the verdict, the run's and
// the car's tables, the summary table and the charts. A chart takes one or more cars (run
// folders): for one car each run has its own colour, for several each car has one; left-first
// runs are solid, right-first ones dashed, everywhere. Made in page_verdict.cpp, page_tables.cpp,
// page_charts.cpp and page_rear_view.cpp.
#pragma once

#include <string>
#include <vector>

#include "page_data.h"

namespace pages {

struct Car {
  const RunFolder* run = nullptr;
  std::string label;     // the folder's name, as the legend shows it
  std::string colour;    // the car's colour on a comparison page; empty on a run's own page
  std::string idPrefix;  // keeps element ids apart when several cars share a page
};

// The verdict in words: the protocol's where the run has one, else how the run ended.
struct VerdictText {
  std::string kind;  // tip, ok, incomplete, failed or plain: the banner's colour
  std::string head;  // one line: "Tips up from 72 km/h"
  std::string detail;
};
VerdictText verdictText(const RunFolder& run);
std::string verdictBlock(const VerdictText& v, const std::string& id);

std::string runTable(const RunFolder& run, const std::string& id);
std::string carTable(const RunFolder& run, const std::string& id);
std::string summaryTable(const RunFolder& run, const std::string& id);
std::string tiltTable(const RunFolder& run, const std::string& id);

// Each returns "" when no car has runs of its kind. `verdict` goes in the fishhook page's title.
std::string sweptSteerSection(const std::vector<Car>& cars);
std::string fishhookSection(const std::vector<Car>& cars, const std::string& verdict);
std::string handsOffSection(const std::vector<Car>& cars);
std::string pathSection(const std::vector<Car>& cars);
// The rear view of the worst run of each speed (of each car), each with its time slider.
std::string rearViewSection(const std::vector<Car>& cars, bool onePerCar);
// The script that plays the rear views.
extern const char* const kRearViewScript;

// A problem of a file, as the page shows it.
std::string problems(const RunFolder& run);

// A link to one of the run folder's files, named.
std::string fileLink(const RunFolder& run, const std::string& name);

// What the page of a run too large to draw says instead of its charts; "" for any other run.
std::string tooLargeNote(const RunFolder& run);

}  // namespace pages
