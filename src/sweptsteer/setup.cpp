// The fishhook set-up (control 1153): hands the swept-steer angle to the model as ARRAY 777,
// which the fishhook request reads back, and writes the swept-steer summary on request.
#include <cmath>
#include <string_view>

#include "abi/par.h"
#include "host/services.h"
#include "sweptsteer/handlers.h"
#include "sweptsteer/state.h"
#include "textio/channels.h"
#include "textio/fields.h"

namespace {

using namespace sweptsteer;

constexpr int kHandlerId = 1153;
constexpr int kSummaryUnit = 68;
constexpr int kAngleUnit = 69;

// Modes of PAR(4).
constexpr int kAngleFromFile = 2;
constexpr int kMarkReached = 3;

// "ARRAY/777,NUM=" and averageAngle as %9.4f, blank-filled to 200 characters.
void sendSetupCommand() {
  textio::Line line;
  textio::text(line, "ARRAY/777,NUM=");
  textio::fixed(line, sweptSteer.averageAngle, 9, 4);
  host::modify(textio::command(line));
}

void reportAngleFile(std::string_view what, std::string_view name) {
  textio::Line text;
  textio::text(text, what);
  textio::text(text, name);
  host::stop(text.view(), kHandlerId);
}

// The angle in the first 12 characters of the file's first line, a fixed field with five
// implied decimals. A missing or empty file, or one that holds no finite number there, is
// reported and gives 0, as an all-blank field does.
double readAngle(std::string_view name) {
  if (!textio::open(kAngleUnit, name, textio::Mode::Read, kHandlerId)) {
    reportAngleFile("COULD NOT OPEN ANGLE FILE: ", name);
    return 0.0;
  }
  textio::Record record;
  const bool gotLine = textio::read(kAngleUnit, record);
  textio::close(kAngleUnit);
  if (!gotLine) {
    reportAngleFile("ANGLE FILE IS EMPTY: ", name);
    return 0.0;
  }
  bool ok = true;
  const double angle = textio::readFixed(std::string_view(record.data(), 12), 5, &ok);
  if (!ok || !std::isfinite(angle)) {
    reportAngleFile("NO ANGLE IN COLUMNS 1-12 OF ANGLE FILE: ", name);
    return 0.0;
  }
  return angle;
}

void writeAngle(std::string_view label, double angle) {
  textio::Line line;
  textio::text(line, label);
  textio::blanks(line, 2);
  textio::fixed(line, angle, 12, 5);
  textio::write(kSummaryUnit, line);
}

// The swept-steer summary on channel 68, left open. False when the file could not be named or
// opened (reported).
bool writeSummary(int stringId) {
  textio::FileName name;
  if (!textio::fetchFileName(stringId, name)) return false;
  if (!textio::open(kSummaryUnit, name.view(), textio::Mode::CreateOrOverwrite, kHandlerId)) {
    return false;
  }
  if (sweptSteer.leftReached == 0) {
    textio::write(kSummaryUnit, "left sweptsteer did not achieve 0.375 g");
  }
  if (sweptSteer.rightReached == 0) {
    textio::write(kSummaryUnit, "right sweptsteer did not achieve 0.375 g");
  }
  if (sweptSteer.leftReached == 1 && sweptSteer.rightReached == 1) {
    textio::write(kSummaryUnit, "both sweptsteer ran");
  }
  writeAngle("ang right is ", sweptSteer.rightAngle);
  writeAngle("ang left is ", sweptSteer.leftAngle);
  writeAngle("ang average is ", sweptSteer.averageAngle);
  return true;
}

}  // namespace

ZELTO_EXPORT void CON1153(const double* par) {
  textio::CallScope call;
  const int summaryId = par::nearest(par::at(par, 2));
  const bool summary = par::nearest(par::at(par, 3)) == 1;
  const int mode = par::nearest(par::at(par, 4));

  if (mode == kAngleFromFile) {
    textio::FileName name;
    if (!textio::fetchFileName(par::nearest(par::at(par, 5)), name)) return;
    sweptSteer.averageAngle = readAngle(name.view());
    sendSetupCommand();
    sweptSteer.leftAngle = sweptSteer.rightAngle = sweptSteer.averageAngle;
    sweptSteer.leftReached = sweptSteer.rightReached = 1;
  }
  // Mode 2 goes on with the normal steps and so sends the command a second time.
  if (mode <= kAngleFromFile) sendSetupCommand();
  if (summary && !writeSummary(summaryId)) return;

  // The summary, when asked for, still shows the sides as they were before mode 3 marks them.
  if (mode == kMarkReached) sweptSteer.leftReached = sweptSteer.rightReached = 1;
  sweptSteer.setupDone = 1;
}
