/*
 * Writes the form by walking one constant table from top to bottom. Each row pairs a directive
 * with the kind of value line that follows it, and the small builder functions fill in just the
 * row members which that kind needs. The table refers to control texts and report numbers through
 * pointers to members, so it holds no data of a run; writeForm applies those pointers to the
 * objects it is given and sends numbers through writeNumber. Row order is therefore output order,
 * and compile-time checks tie the table to the directive and line counts of the header.
 */
#include "vehchar/form.h"

#include "textio/fields.h"

namespace vehchar {

namespace {

using C = ConversionControl;
using V = VehicleCharacteristics;

// What follows a directive line.
enum class Value {
  // No value line is written at all, not even a blank one. A control text that is blank is a
  // different case: it still produces its own line.
  None,           // nothing: the next directive follows directly
  Literal,        // the literal, exactly
  // A key missing from the control file leaves 80 blanks here, so the number of lines does not
  // depend on which keys were given.
  Text,           // a control file text, all 80 characters
  // Differs from Literal because the value is only known at run time and its length varies with
  // the handler: 80 characters or seven.
  VehicleNumber,  // the value of the global VEHNUM, as the handler gives it
  // Follows the same flag by which finishReport chooses its conversion, so the unit named on the
  // form agrees with the weights printed below it.
  WeightUnit,     // "Lbs" in pound mode, "kg" otherwise
  Number,         // a value of the report, in a fixed-point field
  // Needs its own kind because the mean is not stored in the report values; it is worked out when
  // the row is written.
  AverageTrack,   // the mean of the front and rear tracks, in a fixed-point field
};

// Width counts the whole field, including sign, decimal point and decimals. With width 8 and 2
// decimals, 1524 is written as 1524.00 with one blank before it.
struct Format {
  int width;
  int decimals;
};
// Five places remain before the point, so the largest positive length that fits is 99999.99.
// Lengths are already in millimetres here: in pound mode finishReport has multiplied the inches,
// so a 60 inch track arrives as about 1524 and prints as 1524.00.
constexpr Format kLength{8, 2};   // millimetres
constexpr Format kWeight{8, 2};   // pounds or kilograms
// Two places remain before the point, which covers -9.99 to 99.99. A front axle carrying 1650 of a
// total of 3000 prints as 55.00.
constexpr Format kPercent{5, 2};  // weight distribution
// finishReport leaves angles as they were read. The field covers -9.9999 to 99.9999, since a minus
// sign takes one of the two places before the point.
constexpr Format kAngle{7, 4};    // alignment angles, in the report's own unit
constexpr Format kRadius{7, 3};   // tire radii, millimetres

// One directive and the recipe for its value line. The kind in value decides which of the later
// members is read; the others keep their defaults and are ignored. The builders below fill the
// members by position, so reordering the members means changing the builders as well.
struct Row {
  // Not a unique key: HFTRACK, for example, has a number in row 22 and is left empty in row 135.
  // Rows must be told apart by their position.
  std::string_view directive;
  Value value = Value::None;
  // A view, not a copy. The table passes string literals, which live for the whole program, so the
  // view stays valid.
  std::string_view literal = {};
  // Names a member of whichever ConversionControl is passed to writeForm. It must be set when the
  // kind is Text, because writeForm applies it without a null test.
  Text C::*text = nullptr;
  // The same rule as for text: it must be set for a Number row and is not looked at for other
  // kinds, AverageTrack included.
  double V::*number = nullptr;
  // Read for Number and AverageTrack rows only. The default is width 0 with 0 decimals, so a row
  // of those kinds has to supply its own format.
  Format format = {};
};

// Sets the directive alone; the member defaults then make the kind None.
constexpr Row empty(std::string_view directive) {
  return {directive};
}
// The value goes out character for character and never passes through a Format, so "0.00000000"
// keeps its eight decimals and "0" has none.
constexpr Row literal(std::string_view directive, std::string_view value) {
  return {directive, Value::Literal, value};
}
// Several rows may point at the same text: condesc, for instance, fills CONFIGDESC on pages 1, 2,
// 3 and 5.
constexpr Row text(std::string_view directive, Text C::*text) {
  return {directive, Value::Text, {}, text};
}
// Used for the global only. The VEHNUM fields on the pages are literal rows and do not change with
// the handler or its environment variable.
constexpr Row vehicleNumber(std::string_view directive) {
  return {directive, Value::VehicleNumber};
}
// Carries no pointer, because the unit comes from the flag poundUnits and not from a number or a
// text.
constexpr Row weightUnit(std::string_view directive) {
  return {directive, Value::WeightUnit};
}
// The empty literal and the null text pointer are placeholders that keep number and format in
// their positions within Row.
constexpr Row number(std::string_view directive, double V::*number, Format format) {
  return {directive, Value::Number, {}, nullptr, number, format};
}
// Both pointers stay null since two report values are involved; writeForm names them itself. The
// length format is fixed here because the mean of two lengths is a length.
constexpr Row averageTrack(std::string_view directive) {
  return {directive, Value::AverageTrack, {}, nullptr, nullptr, kLength};
}

// The form, row by row: each directive line and what its value line holds. Every row is written,
// repeats included.
// clang-format off
constexpr Row kForm[] = {
    // Header and globals
    empty("^form vis_combined"),                                        // 1
    empty("^reformat fold"),                                            // 2
    literal("^global HCURBRP", "0.00000000"),                           // 3
    literal("^global HCURBFP", "0.00000000"),                           // 4
    literal("^global HCURBRW", "0"),                                    // 5
    literal("^global HCURBFW", "0"),                                    // 6
    literal("^global HCURBTOT", "0"),                                   // 7
    literal("^global HLINUNIT", "mm"),                                  // 8
    text("^global HENGINER", &C::afmuser),                              // 9
    literal("^global VEHMAKE", "Vosk"),                                 // 10
    text("^global HTESTDAT", &C::afmdate),                              // 11
    vehicleNumber("^global VEHNUM"),                                    // 12
    // Page 1
    literal("^field VEHNUM", "CAE_Tag"),                                // 13
    text("^field VEHMODEL", &C::vehdesc),                               // 14
    text("^field HTESTDAT", &C::afmdate),                               // 15
    literal("^field VEHMAKE", "Vosk"),                                  // 16
    text("^field HENGINER", &C::afmuser),                               // 17
    text("^field STGRTYPE", &C::strtype),                               // 18
    text("^field FSUSPTYP", &C::fsuptyp),                               // 19
    text("^field RSUSPTYP", &C::rsuptyp),                               // 20
    literal("^field HLINUNIT", "mm"),                                   // 21
    number("^field HFTRACK", &V::frontTrack, kLength),                  // 22
    number("^field HRTRACK", &V::rearTrack, kLength),                   // 23
    number("^field HWHLBASE", &V::wheelbase, kLength),                  // 24
    text("^field HIPPNT", &C::hip_pnt),                                 // 25
    text("^field AVGSTRRAT", &C::avgsrat),                              // 26
    weightUnit("^field HWTUNITS"),                                      // 27
    number("^field HTESTLF", &V::frontLeftWeight, kWeight),             // 28
    number("^field HTESTRF", &V::frontRightWeight, kWeight),            // 29
    number("^field HTESTLR", &V::rearLeftWeight, kWeight),              // 30
    number("^field HTESTRR", &V::rearRightWeight, kWeight),             // 31
    literal("^field HCURBTOT", "0"),                                    // 32
    literal("^field HCURBFW", "0"),                                     // 33
    literal("^field HCURBRW", "0"),                                     // 34
    literal("^field HCURBFP", "0.00000000"),                            // 35
    literal("^field HCURBRP", "0.00000000"),                            // 36
    number("^field HTESTTOT", &V::totalWeight, kWeight),                // 37
    number("^field HTESTFW", &V::frontAxleWeight, kWeight),             // 38
    number("^field HTESTRW", &V::rearAxleWeight, kWeight),              // 39
    number("^field HTESTFP", &V::frontWeightPercent, kPercent),         // 40
    number("^field HTESTRP", &V::rearWeightPercent, kPercent),          // 41
    text("^field CONFIGDESC", &C::condesc),                             // 42
    text("^field VEHDESC", &C::vehname),                                // 43
    empty("^field VEHCONFI"),                                           // 44
    empty("^field DTCONF"),                                             // 45
    empty("^field DTCONF"),                                             // 46
    // Page 2
    empty("^page 2"),                                                   // 47
    literal("^field VEHNUM", "CAE_Tag"),                                // 48
    text("^field HTESTDAT", &C::afmdate),                               // 49
    literal("^field VEHMAKE", "Vosk"),                                  // 50
    text("^field HENGINER", &C::afmuser),                               // 51
    literal("^field STWHLTYP", "CAE"),                                  // 52
    literal("^field VYTYP", "CAE"),                                     // 53
    literal("^field HLINUNIT", "mm"),                                   // 54
    text("^field LFPOTWC", &C::lfpotwc),                                // 55
    text("^field RFPOTWC", &C::rfpotwc),                                // 56
    text("^field LRPOTWC", &C::lrpotwc),                                // 57
    text("^field RRPOTWC", &C::rrpotwc),                                // 58
    text("^field CONFIGDESC", &C::condesc),                             // 59
    text("^field VEHDESC", &C::vehname),                                // 60
    text("^field VEHMODEL", &C::vehdesc),                               // 61
    // Page 3
    empty("^page 3"),                                                   // 62
    literal("^field VEHNUM", "CAE_Tag"),                                // 63
    text("^field HTESTDAT", &C::afmdate),                               // 64
    literal("^field VEHMAKE", "Vosk"),                                  // 65
    text("^field HENGINER", &C::afmuser),                               // 66
    literal("^field HLINUNIT", "mm"),                                   // 67
    text("^field PLATFAX", &C::platfax),                                // 68
    text("^field FVXFAX", &C::fvx_fax),                                 // 69
    text("^field LFHFAX", &C::lfh_fax),                                 // 70
    text("^field LFHWC", &C::lf_h_wc),                                  // 71
    text("^field LRHFAX", &C::lrh_fax),                                 // 72
    text("^field LRHWC", &C::lr_h_wc),                                  // 73
    text("^field RFHFAX", &C::rfh_fax),                                 // 74
    text("^field RFHWC", &C::rf_h_wc),                                  // 75
    text("^field RRHFAX", &C::rrh_fax),                                 // 76
    text("^field RRHWC", &C::rr_h_wc),                                  // 77
    text("^field RVXFAX", &C::rvx_fax),                                 // 78
    text("^field FVXVC", &C::fvx_vcc),                                  // 79
    text("^field RVXVC", &C::rvx_vcc),                                  // 80
    text("^field VEHMODEL", &C::vehdesc),                               // 81
    empty("^field VEHYEAR"),                                            // 82
    empty("^field HTONUM"),                                             // 83
    empty("^field VEHPROTO"),                                           // 84
    empty("^field HTECH"),                                              // 85
    empty("^field VEHPROG"),                                            // 86
    empty("^field VEHVIN"),                                             // 87
    text("^field CONFIGDESC", &C::condesc),                             // 88
    text("^field VEHDESC", &C::vehname),                                // 89
    empty("^field VEHCLASS"),                                           // 90
    empty("^field VEHCONFI"),                                           // 91
    empty("^field OTHR"),                                               // 92
    empty("^field OTHRNAME"),                                           // 93
    literal("^field CHFAX", "0"),                                       // 94
    literal("^field CHVC", "0"),                                        // 95
    empty("^field HREQUEST"),                                           // 96
    empty("^field HTESTLOC"),                                           // 97
    // Page 5
    empty("^page 5"),                                                   // 98
    literal("^field VEHNUM", "CAE_Tag"),                                // 99
    text("^field HTESTDAT", &C::afmdate),                               // 100
    literal("^field VEHMAKE", "Vosk"),                                  // 101
    text("^field HENGINER", &C::afmuser),                               // 102
    literal("^field HLINUNIT", "mm"),                                   // 103
    text("^field CONFIGDESC", &C::condesc),                             // 104
    text("^field VEHDESC", &C::vehname),                                // 105
    text("^field VEHMODEL", &C::vehdesc),                               // 106
    empty("^field LFTOECB"),                                            // 107
    empty("^field LFCAMCB"),                                            // 108
    empty("^field LFCASCB"),                                            // 109
    empty("^field LFKPICB"),                                            // 110
    empty("^field RFTOECB"),                                            // 111
    empty("^field RFCAMCB"),                                            // 112
    empty("^field RFCASCB"),                                            // 113
    empty("^field RFKPICB"),                                            // 114
    empty("^field LRTOECB"),                                            // 115
    empty("^field LRCAMCB"),                                            // 116
    empty("^field RRTOECB"),                                            // 117
    empty("^field RRCAMCB"),                                            // 118
    number("^field LFTOETST", &V::frontLeftToe, kAngle),                // 119
    number("^field LFCAMTST", &V::frontLeftCamber, kAngle),             // 120
    number("^field LFCASTST", &V::leftCaster, kAngle),                  // 121
    number("^field LFKPITST", &V::leftKingpin, kAngle),                 // 122
    number("^field RFTOETST", &V::frontRightToe, kAngle),               // 123
    number("^field RFCAMTST", &V::frontRightCamber, kAngle),            // 124
    number("^field RFCASTST", &V::rightCaster, kAngle),                 // 125
    number("^field RFKPITST", &V::rightKingpin, kAngle),                // 126
    number("^field LRTOETST", &V::rearLeftToe, kAngle),                 // 127
    number("^field LRCAMTST", &V::rearLeftCamber, kAngle),              // 128
    number("^field RRTOETST", &V::rearRightToe, kAngle),                // 129
    number("^field RRCAMTST", &V::rearRightCamber, kAngle),             // 130
    number("^field LFSLRTEST", &V::frontLeftTireRadius, kRadius),       // 131
    number("^field RFSLRTEST", &V::frontRightTireRadius, kRadius),      // 132
    number("^field LRSLRTEST", &V::rearLeftTireRadius, kRadius),        // 133
    number("^field RRSLRTEST", &V::rearRightTireRadius, kRadius),       // 134
    empty("^field HFTRACK"),                                            // 135
    empty("^field HRTRACK"),                                            // 136
    empty("^field AVGTRACKOP"),                                         // 137
    empty("^field LWBASEOP"),                                           // 138
    empty("^field RWBASEOP"),                                           // 139
    empty("^field HWHLBASE"),                                           // 140
    number("^field FTRACKRIG", &V::frontTrack, kLength),                // 141
    number("^field RTRACKRIG", &V::rearTrack, kLength),                 // 142
    averageTrack("^field AVGTRACKRIG"),                                 // 143
    number("^field LWBASERIG", &V::leftWheelbase, kLength),             // 144
    number("^field RWBASERIG", &V::rightWheelbase, kLength),            // 145
    number("^field AVGWBRIG", &V::wheelbase, kLength),                  // 146
    empty("^field LFSWL"),                                              // 147
    empty("^field LFWPTO"),                                             // 148
    empty("^field LFFCX"),                                              // 149
    empty("^field LFFCY"),                                              // 150
    empty("^field LFFCZ"),                                              // 151
    empty("^field RFSWL"),                                              // 152
    empty("^field RFWPTO"),                                             // 153
    empty("^field RFFCX"),                                              // 154
    empty("^field RFFCY"),                                              // 155
    empty("^field RFFCZ"),                                              // 156
    empty("^field LRWPTO"),                                             // 157
    empty("^field LRFCX"),                                              // 158
    empty("^field LRFCY"),                                              // 159
    empty("^field LRFCZ"),                                              // 160
    empty("^field RRWPTO"),                                             // 161
    empty("^field RRFCX"),                                              // 162
    empty("^field RRFCY"),                                              // 163
    empty("^field RRFCZ"),                                              // 164
};
// clang-format on

static_assert(std::size(kForm) == kFormDirectives);
// Counts the lines the table will produce: one for an empty row and two for any other. The 56
// empty rows and 108 rows with a value give 56 + 216 = 272. Adding or removing a row, or giving an
// empty row a value, stops the build until the header's constants are updated.
static_assert([] {
  std::size_t lines = 0;
  for (const Row& row : kForm) lines += row.value == Value::None ? 1 : 2;
  return lines;
}() == kFormLines);

// Writes one number alone on its line. A new Line is built for each call, so nothing from an
// earlier value can precede the field.
void writeNumber(int unit, double value, Format format) {
  textio::Line line;
  textio::fixed(line, value, format.width, format.decimals);
  textio::write(unit, line);
}

}  // namespace

// The values must already have been through finishReport, as those returned by readReport have; no
// unit is converted here. The view vehicleNumberText is only used during the call, so the caller's
// buffer has to outlive the call and no more.
void writeForm(int unit, const ConversionControl& control, const VehicleCharacteristics& values,
               std::string_view vehicleNumberText) {
  for (const Row& row : kForm) {
    // Written before the kind is looked at, since a value line belongs to the directive directly
    // above it.
    textio::write(unit, row.directive);
    // There is no default case. A new kind needs a case here, otherwise its rows would write the
    // directive alone while the compile-time count still reckons two lines for them.
    switch (row.value) {
      case Value::None:
        break;
      case Value::Literal:
        textio::write(unit, row.literal);
        break;
      case Value::Text: {
        // The pointer from the row picks the member out of this run's control object. For the
        // VEHMODEL field it selects vehdesc.
        const Text& t = control.*row.text;
        // The view is given the full array length explicitly, because a Text is padded with blanks
        // and has no terminating null to mark its end.
        textio::write(unit, std::string_view(t.data(), t.size()));
        break;
      }
      case Value::VehicleNumber:
        textio::write(unit, vehicleNumberText);
        break;
      case Value::WeightUnit:
        textio::write(unit, values.poundUnits ? "Lbs" : "kg");
        break;
      case Value::Number:
        // Picks the report value the same way as a text is picked, then uses the row's own format.
        // One report value can serve several rows: frontTrack appears as HFTRACK and again as
        // FTRACKRIG.
        writeNumber(unit, values.*row.number, row.format);
        break;
      case Value::AverageTrack:
        // Averages the unrounded tracks and rounds only when printing. Tracks of 1524 and 1530
        // give 3054 / 2 = 1527.00. Both have had the same unit conversion, so the mean needs none.
        writeNumber(unit, (values.frontTrack + values.rearTrack) / 2.0, row.format);
        break;
    }
  }
}

}  // namespace vehchar
