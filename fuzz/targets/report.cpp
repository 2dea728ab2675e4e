// The characteristics report reader over any lines (the input split into 80-column records as the
// channel reader gives them), followed by the weight distribution, the unit conversion and the
// handling information form written from the values, through a real file.
//
// Checked besides running clean: the reading ends at a caster or kingpin line or at the end of
// the lines; the unit mode is pounds exactly when every "Total weight" line read carries "Lbs"
// within its first 40 columns; the form has its 272 lines, each ending in CR LF, whatever the
// values.
#include "vehchar/report.h"

#include <hostsim/hostsim.h>

#include <cstdint>

#include "common.h"
#include "vehchar/form.h"

namespace {

constexpr int kFormUnit = 67;
constexpr double kGravity = -9806.65;

bool labelled(const textio::Record& line, std::string_view label) {
  return std::string_view(line.data() + 4, label.size()) == label;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<textio::Record> lines = fuzz::records(fuzz::text(data, size));
  vehchar::ReportScan scan;
  std::size_t taken = 0;
  bool more = true;
  while (more && taken < lines.size()) more = vehchar::takeReportLine(scan, lines[taken++]);

  bool pounds = true;
  for (std::size_t i = 0; i < taken; ++i) {
    const textio::Record& line = lines[i];
    if (labelled(line, "Total weight") &&
        std::string_view(line.data(), 40).find("Lbs") == std::string_view::npos) {
      pounds = false;
    }
  }
  FUZZ_CHECK(!more || taken == lines.size());
  if (!more) {
    const textio::Record& last = lines[taken - 1];
    FUZZ_CHECK(labelled(last, "Caster Angle    ") || labelled(last, "Kingpin Angle   "));
  }
  FUZZ_CHECK(scan.values.poundUnits == pounds);

  vehchar::finishReport(scan.values, kGravity);

  const std::string& path = fuzz::scratchPath("form");
  hostsim::clearRecords();
  {
    textio::CallScope call;
    FUZZ_CHECK(textio::open(kFormUnit, path, textio::Mode::CreateOrOverwrite, 1151));
    vehchar::writeForm(kFormUnit, vehchar::ConversionControl{}, scan.values, "CAE_Tag");
    textio::close(kFormUnit);
  }
  FUZZ_CHECK(hostsim::errors().empty());
  const std::string form = fuzz::readFile(path);
  std::size_t count = 0;
  for (std::size_t at = 0; at < form.size(); ++count) {
    const std::size_t lf = form.find('\n', at);
    FUZZ_CHECK(lf != std::string::npos && lf > at && form[lf - 1] == '\r');
    at = lf + 1;
  }
  FUZZ_CHECK(count == vehchar::kFormLines);
  return 0;
}
