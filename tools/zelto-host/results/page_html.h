// The pieces every report page is made of: text made safe for HTML, numbers written the same on
// every platform, the page's head (its styles, the policy that forbids any fetch) and its tables.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pages {

// Text for HTML content or a quoted attribute: & < > " ' written as entities, and control
// characters other than tab and line ends dropped.
std::string escape(std::string_view text);

// A number with `decimals` decimals (one that rounds to zero has no minus sign); "–" for a value
// that is not finite.
std::string fixed(double value, int decimals);
// A number as short as it reads exactly at up to 6 significant digits ("0.55", "60000", "1e-05").
std::string shortNumber(double value);
// A speed to a tenth of a km/h, as short as it reads: "56 km/h", "72.5 km/h".
std::string speedText(double kmPerHour);

// The start of a page up to and including <body>: the title, the content policy, the styles.
std::string pageHead(std::string_view title);
// The script (when given) and the end of the page.
std::string pageEnd(std::string_view script = {});

// A table of text cells: `id` names it for links and checks, `header` its columns. Cells are
// escaped here; a cell that starts with '\x01' is taken as HTML already made safe (a link).
struct Table {
  std::string id;
  std::string caption;
  std::vector<std::string> header;
  std::vector<std::vector<std::string>> rows;
  std::vector<bool> numeric;  // per column: right-aligned
  bool wrap = false;          // long texts wrap (else a cell stays on one line)
};
std::string table(const Table& t);
// A cell that holds HTML made here (never text from a file unless escaped).
std::string rawCell(std::string_view html);

// A relative link's address for a path: each segment percent-encoded, "./" in front so that no
// folder name reads as a scheme ("javascript:").
std::string href(std::string_view relativePath);

}  // namespace pages
