// Numbers as zelto-host writes them, in messages, tables and files: the same text on every
// platform, as std::to_chars gives it (no locale, no C library's printf; the common numbers from
// their exact values by integer arithmetic, text.cpp); the library's texts made safe to show;
// and units as column names end with them.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace text {

// The shortest text with at most `precision` significant digits, as printf's %.{precision}g
// gives it: 0.1, 1e+20, 208.9477.
std::string number(double value, int precision = 10);

// The shortest text that reads back as the same double: 0.1, 1080, 1e-05.
std::string shortest(double value);

// A fixed count of decimals: fixed(2.345, 1) is "2.3". A value that rounds to zero is 0 (0.00),
// never -0.
std::string fixed(double value, int decimals);

// The same, added to the end of `out`: what a row of a run is made of, without a text of its own
// per number.
void appendNumber(std::string& out, double value, int precision = 10);
void appendFixed(std::string& out, double value, int decimals);

// Numbers as the model holds them, separated by `separator`, each with up to 10 significant
// digits; a zero of either sign is 0.
std::string join(std::span<const double> values, std::string_view separator = " ");

// A text the library or a deck gave, safe to show: every control character (and DEL) as '?'.
std::string printable(std::string_view text);

// The text without the blanks at its end (the library's fixed-length texts are blank-filled).
std::string trimmed(std::string_view text);

// A unit as a column's name ends with it: "mm/s^2" "mm_s2", "km/h" "km_h", "deg" "deg"; "-"
// none.
std::string unitSuffix(std::string_view unit);

}  // namespace text
