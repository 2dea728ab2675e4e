/*
 * Builds the HTML strings that a report page is joined from, each function returning a new string
 * and keeping no state between calls. A page starts with pageHead, which leaves the body open,
 * goes on with the sections in between, and ends with pageEnd, which closes it. Text reaches the
 * markup through escape, which pageHead applies to the title and table to its id, caption, header
 * and cells. The one way past it in a table is a cell marked by rawCell, which table recognises by
 * its first byte. The style sheet and the script go in as they are.
 */
#include "page_html.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace pages {

std::string escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        // The cast matters where char is signed: the bytes of a UTF-8 character are 128 and up and
        // would read as negative, so they would pass the test for control characters and be
        // dropped. With it they go through unchanged. The break here leaves the switch, so the
        // character is skipped and the loop goes on.
        if (static_cast<unsigned char>(c) < 32 && c != '\t' && c != '\n' && c != '\r') break;
        out += c;
    }
  }
  return out;
}

std::string fixed(double value, int decimals) {
  if (!std::isfinite(value)) return "\u2013";
  char buf[64];
  // std::to_chars ignores the locale, so the decimal mark is a point on every system, which SVG
  // attributes and JSON need. A value too long for the buffer, such as 1e300, comes back as an
  // error and is written as the dash.
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
  if (ec != std::errc()) return "\u2013";
  std::string s(buf, end);
  // A string of nothing but minus, zeros and point is a negative value that rounded to zero: -0.04
  // at one decimal gives "-0.0" and leaves as "0.0". -0.06 gives "-0.1" and keeps its sign.
  if (s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);
  return s;
}

std::string shortNumber(double value) {
  if (!std::isfinite(value)) return "\u2013";
  // Negative zero compares equal to zero too, so it is caught here and never shows as "-0".
  if (value == 0.0) return "0";
  char buf[64];
  // The general format drops trailing zeros and turns to an exponent for large or tiny values:
  // 1234567 becomes "1.23457e+06".
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 6);
  if (ec != std::errc()) return "\u2013";
  return std::string(buf, end);
}

std::string speedText(double kmPerHour) {
  // Rounding comes first, so that the short form has at most one decimal to show: 72.46 becomes
  // 724.6, then 725, then "72.5 km/h", while 56.04 ends as "56 km/h".
  return shortNumber(std::round(kmPerHour * 10) / 10) + " km/h";
}

namespace {

// System fonts only: nothing is fetched. Colours: ink #1d2430, rule #d5dae1, accent #24598f.
constexpr std::string_view kStyle = R"css(
:root{--ink:#1d2430;--muted:#5b6573;--rule:#d5dae1;--band:#f4f6f8;--accent:#24598f}
*{box-sizing:border-box}
html{-webkit-print-color-adjust:exact;print-color-adjust:exact}
body{margin:0;padding:24px 32px 48px;max-width:1180px;margin-inline:auto;color:var(--ink);
  font:14px/1.45 system-ui,-apple-system,"Segoe UI",Roboto,"Helvetica Neue",Arial,"Liberation Sans",sans-serif;
  background:#fff}
h1{font-size:22px;margin:0 0 2px;font-weight:650;letter-spacing:-.01em}
h2{font-size:17px;margin:28px 0 8px;padding-bottom:4px;border-bottom:1px solid var(--rule);font-weight:620}
h3{font-size:14px;margin:14px 0 6px;font-weight:620}
p{margin:6px 0}
.sub{color:var(--muted);margin:0 0 14px}
.note{color:var(--muted);font-size:12.5px}
.verdict{border-left:6px solid #6b7686;background:var(--band);padding:12px 16px;margin:14px 0 6px;border-radius:3px}
.verdict .head{font-size:19px;font-weight:650}
.verdict .detail{margin-top:4px;color:#333c48}
.verdict.tip{border-color:#b3261e;background:#fbeeed}.verdict.ok{border-color:#2e7d32;background:#edf6ee}
.verdict.incomplete{border-color:#c77700;background:#fdf4e4}.verdict.failed{border-color:#6a1b9a;background:#f5eef8}
table.data{border-collapse:collapse;margin:6px 0 4px;font-size:12.5px;font-variant-numeric:tabular-nums}
table.data caption{text-align:left;font-weight:600;padding:2px 0 6px;color:var(--ink)}
table.data th,table.data td{padding:3px 9px;border-bottom:1px solid var(--rule);text-align:left;vertical-align:top}
table.data th{background:var(--band);font-weight:600;border-bottom:1px solid #b9c1cc;vertical-align:bottom}
table.data td{white-space:nowrap}
table.data.wrap td,table.data td .wrap{white-space:normal}
table.data svg,h3 svg{display:inline-block;vertical-align:-2px;max-width:none}
table.data td.n,table.data th.n{text-align:right}
table.data tbody tr:nth-child(even) td{background:#fafbfc}
.scroll{overflow-x:auto;max-width:100%}
.cols{display:flex;flex-wrap:wrap;gap:8px 28px;align-items:flex-start}
.panels{display:grid;grid-template-columns:repeat(auto-fill,minmax(520px,1fr));gap:6px 18px}
figure{margin:8px 0;break-inside:avoid}
figcaption{font-size:12.5px;color:var(--muted)}
svg{display:block;max-width:100%;height:auto}
svg text{font-family:inherit;fill:#2a323d}
svg .ax{stroke:#8a94a1;stroke-width:1}
svg .gr{stroke:#e6e9ee;stroke-width:1}
svg .tk{font-size:10.5px;fill:#4a5461}
svg .lb{font-size:11.5px;fill:#2a323d}
svg .tt{font-size:12.5px;font-weight:600}
.legend{display:flex;flex-wrap:wrap;gap:4px 16px;font-size:12.5px;margin:6px 0}
.legend span{display:inline-flex;align-items:center;gap:5px;white-space:nowrap}
.legend svg{display:inline-block}
.rear{display:inline-block;margin:6px 18px 10px 0;vertical-align:top;break-inside:avoid}
.rear .ctl{display:flex;align-items:center;gap:8px;font-size:12.5px;margin-top:2px}
.rear input[type=range]{width:260px}
.rear button{font:inherit;font-size:12px;padding:1px 10px}
a{color:var(--accent)}
code{font-family:ui-monospace,"SF Mono",Menlo,Consolas,"DejaVu Sans Mono",monospace;font-size:12.5px;background:var(--band);padding:0 3px;border-radius:2px}
footer{margin-top:32px;color:var(--muted);font-size:12px;border-top:1px solid var(--rule);padding-top:8px}
@media print{
  @page{size:A4 landscape;margin:12mm}
  body{padding:0;max-width:none;font-size:11px}
  h2{break-after:avoid;margin-top:16px}
  section,figure,table{break-inside:avoid}
  .ctl{display:none!important}
  .scroll{overflow:visible}
  a{color:inherit;text-decoration:none}
  .panels{grid-template-columns:1fr 1fr}
}
)css";

}  // namespace

// The page stays open after this: whatever is appended next lands in the body, until pageEnd
// closes it. The policy allows inline styles and scripts only, so anything a section adds must be
// held in the page itself.
std::string pageHead(std::string_view title) {
  std::string out =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      // Nothing may be fetched: no fonts, scripts, styles, images or connections; only what the
      // page holds itself runs.
      "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
      "style-src 'unsafe-inline'; script-src 'unsafe-inline'; img-src 'none'; font-src 'none'; "
      "connect-src 'none'; base-uri 'none'; form-action 'none'\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>";
  out += escape(title);
  out += "</title>\n<style>";
  out += kStyle;
  out += "</style>\n</head>\n<body>\n";
  return out;
}

// The script is not escaped, since browsers do not decode entities inside a script element. It
// must therefore not hold a closing script tag, which would end the element early. Placed last, it
// runs when the elements before it already exist.
std::string pageEnd(std::string_view script) {
  std::string out;
  if (!script.empty()) {
    out += "<script>\n";
    out += script;
    out += "\n</script>\n";
  }
  out += "</body>\n</html>\n";
  return out;
}

// The mark is a control character that escape drops, so text that went through escape cannot begin
// with it by chance.
std::string rawCell(std::string_view html) {
  std::string out(1, '\x01');
  out += html;
  return out;
}

std::string table(const Table& t) {
  std::string out =
      std::string("<div class=\"scroll\"><table class=\"data") + (t.wrap ? " wrap" : "") + "\"";
  if (!t.id.empty()) out += " id=\"" + escape(t.id) + "\"";
  out += ">";
  if (!t.caption.empty()) out += "<caption>" + escape(t.caption) + "</caption>";
  // The list of numeric columns may be shorter than the header or a row, or empty: columns past
  // its end are left-aligned. Header and body cells share this choice, so a column's title lines
  // up with its values.
  auto cls = [&](std::size_t i) {
    return i < t.numeric.size() && t.numeric[i] ? std::string(" class=\"n\"") : std::string();
  };
  out += "<thead><tr>";
  for (std::size_t i = 0; i < t.header.size(); ++i) {
    out += "<th" + cls(i) + ">" + escape(t.header[i]) + "</th>";
  }
  out += "</tr></thead>\n<tbody>\n";
  for (const auto& row : t.rows) {
    out += "<tr>";
    // Rows are written at their own length: a short one is not filled up to the header.
    for (std::size_t i = 0; i < row.size(); ++i) {
      out += "<td" + cls(i) + ">";
      const std::string& c = row[i];
      if (!c.empty() && c[0] == '\x01') {
        // Copies from index 1 on, so the mark itself never reaches the page.
        out.append(c, 1);
      } else {
        out += escape(c);
      }
      out += "</td>";
    }
    out += "</tr>\n";
  }
  out += "</tbody></table></div>\n";
  return out;
}

// Works on bytes, not characters, as percent-encoding does: a space becomes "%20" and a two-byte
// UTF-8 letter becomes two groups. A percent sign is encoded as well, so the path must come in
// plain, not already encoded. The slash is kept, as it parts the segments.
std::string href(std::string_view path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out = "./";
  for (char ch : path) {
    const auto c = static_cast<unsigned char>(ch);
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '_' || c == '.' || c == '~' || c == '/' || c == '=' ||
                       c == ',';
    if (plain) {
      out += ch;
    } else {
      out += '%';
      // The high four bits give the first digit and the low four the second: 0x3A, a colon,
      // becomes "%3A". The unsigned copy keeps both indexes within 0 to 15.
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

}  // namespace pages
