// The characteristics report: a text report of a vehicle's weights on the ground, wheelbase,
// track widths, loaded tire radii and alignment angles, first for the front suspension and, after
// a "REAR SUSPENSION" heading, for the rear.
//
// Values are found by fixed labels compared exactly from column 5 on; their numbers come from
// columns 40 to 80 (one fixed field of columns 40-59 with six implied decimals, or the first three
// free-format numbers). Weights are in pounds when every "Total weight" line carries "Lbs" within
// its first 40 columns, and are otherwise taken to be newtons and turned into kilograms with the
// model's gravity. In pound mode every length is taken to be inches and turned into millimetres.
#pragma once

#include "textio/channels.h"

namespace vehchar {

// The values of one report, in the form's units once the report has been finished. A value whose
// line the report lacks stays zero; the numbers of a labelled line that cannot be read are zero.
struct VehicleCharacteristics {
  double totalWeight = 0.0;
  double frontAxleWeight = 0.0;
  double frontLeftWeight = 0.0;
  double frontRightWeight = 0.0;
  double rearAxleWeight = 0.0;
  double rearLeftWeight = 0.0;
  double rearRightWeight = 0.0;
  double wheelbase = 0.0;
  double leftWheelbase = 0.0;
  double rightWheelbase = 0.0;
  double frontTrack = 0.0;
  double rearTrack = 0.0;
  double frontLeftTireRadius = 0.0;
  double frontRightTireRadius = 0.0;
  double rearLeftTireRadius = 0.0;
  double rearRightTireRadius = 0.0;
  double frontLeftToe = 0.0;
  double frontRightToe = 0.0;
  double rearLeftToe = 0.0;
  double rearRightToe = 0.0;
  double leftCaster = 0.0;
  double rightCaster = 0.0;
  double frontLeftCamber = 0.0;
  double frontRightCamber = 0.0;
  double rearLeftCamber = 0.0;
  double rearRightCamber = 0.0;
  double leftKingpin = 0.0;
  double rightKingpin = 0.0;
  double frontWeightPercent = 0.0;
  double rearWeightPercent = 0.0;
  // Pound mode until a "Total weight" line without "Lbs" is read; never pound mode again after.
  bool poundUnits = true;
  // The model's gravity along z, asked for in kilogram mode only (zero in pound mode).
  double gravityZ = 0.0;
};

// The reading of one report, line by line.
struct ReportScan {
  VehicleCharacteristics values;
  bool rearSection = false;  // from the first "REAR SUSPENSION" heading on
};

// Takes one 80-column line of the report. Returns false when the line ends the reading (a
// "Caster Angle" or "Kingpin Angle" line in the rear section); no further line may be taken then.
bool takeReportLine(ReportScan& scan, const textio::Record& line);

// Derives the weight distribution from the values as read, then converts the units: inches to
// millimetres in pound mode; in kilogram mode, the weights are divided by gravityZ / -1000
// (gravityZ is not used in pound mode).
void finishReport(VehicleCharacteristics& values, double gravityZ);

// Reads the report from channel `unit` (left open) and finishes it, asking the host for gravity
// in kilogram mode.
VehicleCharacteristics readReport(int unit);

}  // namespace vehchar
