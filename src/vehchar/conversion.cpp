#include "vehchar/conversion.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#include "abi/par.h"
#include "host/host.h"
#include "host/services.h"
#include "textio/channels.h"
#include "textio/fields.h"
#include "vehchar/control.h"
#include "vehchar/form.h"
#include "vehchar/report.h"

namespace vehchar {

namespace {

constexpr int kFormUnit = 67;
constexpr int kControlUnit = 68;
constexpr int kReportUnit = 69;

// Both twins report a missing report with this id.
constexpr int kMissingReportId = 1151;

constexpr std::string_view kVehicleTag = "CAE_Tag";

// KLV_C2C, read as a 10-character value, holds a non-blank character.
bool vehicleNameWanted() {
  constexpr std::string_view name = "KLV_C2C";
  std::array<char, 10> value;
  value.fill(' ');
  KLV_GETENV(name.data(), name.size(), value.data(), value.size());
  return std::any_of(value.begin(), value.end(), [](char c) { return c != ' '; });
}

// "ARRAY/779, NUM =" and the total weight in %9.4f. A total of zero, or one that is no finite
// number (weights divided by a zero gravity), is reported instead and nothing is sent.
void sendTotalWeight(const VehicleCharacteristics& values, int handlerId) {
  if (!values.poundUnits && values.gravityZ == 0.0) {
    host::stop("GRAVITY Z IS ZERO. ARRAY/779 NOT SET.", handlerId);
    return;
  }
  if (values.totalWeight == 0.0) {
    host::stop("TOTAL WEIGHT IS ZERO. ARRAY/779 NOT SET.", handlerId);
    return;
  }
  if (!std::isfinite(values.totalWeight)) {
    host::stop("TOTAL WEIGHT IS NOT FINITE. ARRAY/779 NOT SET.", handlerId);
    return;
  }
  textio::Line line;
  textio::text(line, "ARRAY/779, NUM =");
  textio::fixed(line, values.totalWeight, 9, 4);
  host::modify(textio::command(line));
}

void convert(const double* par, int handlerId) {
  textio::CallScope call;
  const bool con1151 = handlerId == 1151;
  const bool useVehicleName = con1151 && vehicleNameWanted();
  const int stringId = par::truncate(par::at(par, 2));
  const int updateSwitch = par::truncate(par::at(par, 3));

  textio::FileName controlName;
  if (!textio::fetchFileName(stringId, controlName)) return;  // reported; the run stops
  // Nothing is written to the control file: it keeps its content. A name that names no file is
  // reported like any other file that cannot be opened, and no file is made.
  if (!textio::open(kControlUnit, controlName.view(), textio::Mode::OverwriteExisting,
                    handlerId)) {
    return;
  }
  ConversionControl control;
  // Without its "endfile" line the control file yields no conversion; channel 68 stays open.
  if (!readControl(kControlUnit, control)) return;

  if (!textio::open(kReportUnit, fileName(control.svcfile), textio::Mode::Read, handlerId)) {
    host::stop("NO SVC FILE. CHECK MODEL.", kMissingReportId);
    return;
  }
  if (!textio::open(kFormUnit, fileName(control.vhifile), textio::Mode::CreateOrOverwrite,
                    handlerId)) {
    // Reported; the report is let go unread, the control file stays as after a missing report.
    textio::close(kReportUnit);
    return;
  }
  const VehicleCharacteristics values = readReport(kReportUnit);

  // The global VEHNUM: CON1151 writes 80 characters (the vehname text, or "CAE_Tag" and blanks),
  // CON122 the seven of "CAE_Tag".
  Text vehicleNumber = blankText();
  std::copy(kVehicleTag.begin(), kVehicleTag.end(), vehicleNumber.begin());
  if (useVehicleName) vehicleNumber = control.vehname;
  const std::string_view vehicleNumberText =
      con1151 ? std::string_view(vehicleNumber.data(), vehicleNumber.size()) : kVehicleTag;
  writeForm(kFormUnit, control, values, vehicleNumberText);

  textio::close(kFormUnit);
  textio::close(kControlUnit);
  textio::close(kReportUnit);
  if (updateSwitch == 1) sendTotalWeight(values, handlerId);
}

}  // namespace

}  // namespace vehchar

void CON1151(const double* par) {
  vehchar::convert(par, 1151);
}

void CON122(const double* par) {
  vehchar::convert(par, 122);
}
