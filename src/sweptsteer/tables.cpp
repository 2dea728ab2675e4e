// Test data table lines: the header and files_are record of controls 102 and 1162, and the
// direction/scale record of control 1159. All of them write through channel 68.
#include <string_view>

#include "abi/par.h"
#include "host/services.h"
#include "sweptsteer/handlers.h"
#include "textio/channels.h"
#include "textio/fields.h"

namespace {

constexpr int kTableUnit = 68;

constexpr std::string_view kHeader1 =
    "TIRE_AND_BODY.BTT  Datafile for the RAVADERI preprocessor (Ver11.0)";
// Control 1162 writes its header without the blank before "preprocessor".
constexpr std::string_view kHeader1Joined =
    "TIRE_AND_BODY.BTT  Datafile for the RAVADERIpreprocessor (Ver11.0)";
constexpr std::string_view kHeader3 = "TABLE DOUBLE test_1";
constexpr std::string_view kHeader4 = "----------  ------  ------";

// Header 1 in the given form, an empty line, header 3 and header 4.
void writeHeader(std::string_view first) {
  textio::write(kTableUnit, first);
  textio::write(kTableUnit, "");
  textio::write(kTableUnit, kHeader3);
  textio::write(kTableUnit, kHeader4);
}

// "files_are", the value, the simulation time.
void writeFilesAre(double value) {
  const double time = host::time();
  textio::Line line;
  textio::text(line, "files_are");
  textio::fixed(line, value, 8, 2);
  textio::fixed(line, time, 8, 2);
  textio::write(kTableUnit, line);
}

// Fetches the file named by STRING PAR(2) and opens channel 68 on it. False when the STRING
// cannot be read or the file cannot be opened; both have been reported, and the handler
// touches no file.
bool openTable(const double* par, textio::Mode mode, int handlerId) {
  return textio::openNamed(kTableUnit, par::nearest(par::at(par, 2)), mode, handlerId);
}

// Set by the first control 1162 call that opens its file; never cleared.
bool headerWritten = false;

}  // namespace

ZELTO_EXPORT void CON102(const double* par) {
  textio::CallScope call;
  if (!openTable(par, textio::Mode::CreateOrOverwrite, 102)) return;
  writeHeader(kHeader1);
  writeFilesAre(par::at(par, 3));
}

ZELTO_EXPORT void CON1162(const double* par) {
  textio::CallScope call;
  if (!openTable(par, textio::Mode::CreateOrOverwrite, 1162)) return;
  if (!headerWritten) writeHeader(kHeader1Joined);
  headerWritten = true;
  writeFilesAre(par::at(par, 3));
}

ZELTO_EXPORT void CON1159(const double* par) {
  textio::CallScope call;
  const textio::Mode mode =
      par::nearest(par::at(par, 8)) == 2 ? textio::Mode::Append : textio::Mode::CreateOrOverwrite;
  if (!openTable(par, mode, 1159)) return;
  textio::Line line;
  textio::text(line, "dir_and_scale-deg_are");
  textio::integer(line, par::nearest(par::at(par, 3)), 8);
  textio::fixed(line, par::at(par, 4), 12, 2);
  textio::fixed(line, par::at(par, 5), 12, 1);
  textio::fixed(line, par::at(par, 6), 12, 1);
  textio::integer(line, par::nearest(par::at(par, 7)), 8);
  textio::write(kTableUnit, line);
  textio::close(kTableUnit);
}
