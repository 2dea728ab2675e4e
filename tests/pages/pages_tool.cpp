// zelto_pages_tool: the report pages made from the command line for the tests, as the
// `zelto-host report` and `compare` commands will make them.
//   zelto_pages_tool run DIR [--out FILE]
//   zelto_pages_tool study DIR [--out FILE]
//   zelto_pages_tool compare DIR DIR... [--out FILE]
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "page_report.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: zelto_pages_tool run|study|compare DIR... [--out FILE]\n");
    return 2;
  }
  const std::string what = argv[1];
  std::vector<std::string> folders;
  std::optional<std::string> out;
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--out" && i + 1 < argc) {
      out = argv[++i];
    } else {
      folders.push_back(a);
    }
  }
  if (what == "compare") return pages::compareCommand(folders, out);
  if (what == "run" || what == "study") return pages::reportCommand(folders, out);
  std::fprintf(stderr, "zelto_pages_tool: unknown command %s\n", what.c_str());
  return 2;
}
