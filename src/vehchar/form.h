// The handling information form: "^form vis_combined" directives, global and field names, each
// followed by its value line or left empty, for pages 1, 2, 3 and 5 of the form. 272 lines in
// every unit mode: 164 directives and 108 values.
#pragma once

#include <cstddef>
#include <string_view>

#include "vehchar/control.h"
#include "vehchar/report.h"

namespace vehchar {

inline constexpr std::size_t kFormDirectives = 164;
inline constexpr std::size_t kFormLines = 272;

// Writes the whole form on channel `unit`, open on the form file at its start (left open).
// Lengths are in millimetres; weights in pounds or kilograms after the report's unit mode.
// vehicleNumberText is the value of the global VEHNUM.
void writeForm(int unit, const ConversionControl& control, const VehicleCharacteristics& values,
               std::string_view vehicleNumberText);

}  // namespace vehchar
