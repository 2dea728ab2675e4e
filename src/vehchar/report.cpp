#include "vehchar/report.h"

#include <array>
#include <string_view>

#include "host/host.h"
#include "textio/fields.h"

namespace vehchar {

namespace {

using V = VehicleCharacteristics;
// Where the numbers of a labelled line go: the first, second and third number (or the one
// number of a fixed field); nullptr where a number is not used.
using Targets = std::array<double V::*, 3>;

enum class Numbers { Fixed, Three };

struct Label {
  std::string_view text;  // compared from column 5, trailing blanks included
  Numbers numbers;
  Targets front;     // before the rear section
  Targets rear;      // in the rear section
  bool endsInRear;   // in the rear section the line ends the reading instead
  bool weightUnits;  // the "Lbs" test of the "Total weight" line
};

// Tested in this order; the first label that matches decides.
constexpr Label kLabels[] = {
    {"Total weight", Numbers::Fixed, {&V::totalWeight}, {&V::totalWeight}, false, true},
    {"Front ground",
     Numbers::Three,
     {&V::frontAxleWeight, &V::frontLeftWeight, &V::frontRightWeight},
     {&V::frontAxleWeight, &V::frontLeftWeight, &V::frontRightWeight},
     false,
     false},
    {"Rear  ground",
     Numbers::Three,
     {&V::rearAxleWeight, &V::rearLeftWeight, &V::rearRightWeight},
     {&V::rearAxleWeight, &V::rearLeftWeight, &V::rearRightWeight},
     false,
     false},
    {"Wheelbase   ",
     Numbers::Three,
     {&V::wheelbase, &V::leftWheelbase, &V::rightWheelbase},
     {&V::wheelbase, &V::leftWheelbase, &V::rightWheelbase},
     false,
     false},
    {"Track width ", Numbers::Fixed, {&V::frontTrack}, {&V::rearTrack}, false, false},
    {"Static loaded tire radius",
     Numbers::Three,
     {nullptr, &V::frontLeftTireRadius, &V::frontRightTireRadius},
     {nullptr, &V::rearLeftTireRadius, &V::rearRightTireRadius},
     false,
     false},
    {"Toe Angle",
     Numbers::Three,
     {nullptr, &V::frontLeftToe, &V::frontRightToe},
     {nullptr, &V::rearLeftToe, &V::rearRightToe},
     false,
     false},
    {"Caster Angle    ",
     Numbers::Three,
     {nullptr, &V::leftCaster, &V::rightCaster},
     {},
     true,
     false},
    {"Camber Angle    ",
     Numbers::Three,
     {nullptr, &V::frontLeftCamber, &V::frontRightCamber},
     {nullptr, &V::rearLeftCamber, &V::rearRightCamber},
     false,
     false},
    {"Kingpin Angle   ",
     Numbers::Three,
     {nullptr, &V::leftKingpin, &V::rightKingpin},
     {},
     true,
     false},
};

constexpr std::size_t kLabelStart = 4;     // column 5
constexpr std::size_t kNumberStart = 39;   // column 40
constexpr std::size_t kNumberLength = 41;  // columns 40-80
constexpr std::size_t kFixedLength = 20;   // columns 40-59
constexpr int kFixedDecimals = 6;
constexpr std::string_view kRearHeading = "REAR SUSPENSION";
constexpr std::size_t kRearHeadingStart = 29;  // columns 30-44
constexpr std::size_t kUnitColumns = 40;       // "Lbs" lies wholly inside columns 1-40

// A single-precision factor, as a double 25.399999618530273.
constexpr double kMillimetresPerInch = static_cast<double>(25.4f);

std::string_view columns(const textio::Record& line, std::size_t start, std::size_t length) {
  return {line.data() + start, length};
}

}  // namespace

bool takeReportLine(ReportScan& scan, const textio::Record& line) {
  static_assert(kNumberStart + kNumberLength == textio::kRecordLength);
  V& v = scan.values;
  for (const Label& label : kLabels) {
    if (columns(line, kLabelStart, label.text.size()) != label.text) continue;
    if (scan.rearSection && label.endsInRear) return false;
    if (label.weightUnits && columns(line, 0, kUnitColumns).find("Lbs") == std::string_view::npos) {
      v.poundUnits = false;
    }
    std::array<double, 3> numbers{};
    if (label.numbers == Numbers::Fixed) {
      numbers[0] = textio::readFixed(columns(line, kNumberStart, kFixedLength), kFixedDecimals);
    } else {
      textio::readFree(columns(line, kNumberStart, kNumberLength), numbers);
    }
    const Targets& targets = scan.rearSection ? label.rear : label.front;
    for (std::size_t i = 0; i < targets.size(); ++i) {
      if (targets[i] != nullptr) v.*targets[i] = numbers[i];
    }
    return true;
  }
  if (columns(line, kRearHeadingStart, kRearHeading.size()) == kRearHeading) {
    scan.rearSection = true;
  }
  return true;
}

void finishReport(VehicleCharacteristics& v, double gravityZ) {
  v.frontWeightPercent = v.frontAxleWeight / v.totalWeight * 100.0;
  v.rearWeightPercent = v.rearAxleWeight / v.totalWeight * 100.0;
  if (v.poundUnits) {
    // Every length of the report is in inches; the form gives them all in millimetres.
    for (double V::*length : {&V::frontTrack, &V::rearTrack, &V::wheelbase, &V::leftWheelbase,
                              &V::rightWheelbase, &V::frontLeftTireRadius, &V::frontRightTireRadius,
                              &V::rearLeftTireRadius, &V::rearRightTireRadius}) {
      v.*length *= kMillimetresPerInch;
    }
  } else {
    // Newtons to kilograms: with gravity in millimetres per second squared the divisor is g in
    // metres per second squared.
    v.gravityZ = gravityZ;
    const double divisor = gravityZ / -1000.0;
    for (double V::*weight :
         {&V::totalWeight, &V::frontAxleWeight, &V::frontLeftWeight, &V::frontRightWeight,
          &V::rearAxleWeight, &V::rearLeftWeight, &V::rearRightWeight}) {
      v.*weight /= divisor;
    }
  }
}

VehicleCharacteristics readReport(int unit) {
  ReportScan scan;
  textio::Record line;
  while (textio::read(unit, line) && takeReportLine(scan, line)) {
  }
  double gravity[3] = {0.0, 0.0, 0.0};
  if (!scan.values.poundUnits) GTGRAV(gravity);
  finishReport(scan.values, gravity[2]);
  return scan.values;
}

}  // namespace vehchar
