// Report pages: one self-contained HTML file per run, per study and per comparison, for an
// engineer to read and hand on.
//
// What a page is. One file that opens offline: its styles, its charts (plain SVG written here)
// and its little script are inside it, and a Content-Security-Policy forbids every fetch (no
// fonts, scripts, styles, images or connections from anywhere). It prints (A4 landscape) and
// reads without its script; only the rear view's playing needs it. Every text taken from a file
// (folder names, deck names, values) is escaped for HTML. Time histories are thinned to about
// 2,000 points per run, so a page of a long run stays small. Making a page costs next to nothing
// beside the run it reports (no gnuplot, one pass over each file and one more over vehicle.csv).
//
// The run page, from a run folder. It reads
//   summary.json  the runs, the protocol verdict and, when recorded, the car and the run's
//                 making, in these top-level fields (each optional; a page says "not recorded"
//                 for what is absent):
//                   "car": [{"key": "cg_height", "value": 0.8, "unit": "m", "default": false}, ...]
//                          every car key: its value (a number, or a word for a choice), its unit,
//                          and whether it is the built-in default
//                   "deck": "examples/x/x.deck"      the deck the run came from
//                   "set": ["cg_height=0.8", ...]    the --set values (a string is taken too)
//                   "library": "..."                 the library's banner and version
//                   "zelto_host_version": "..."      zelto-host's version
//                   "wall_time_s": 1.23              the run's wall time
//                   "state": "completed"             how the run ended (completed, interrupted,
//                                                    rolled over, spun out, failed)
//                 The protocol verdict may also carry "state": "incomplete" and "missing": [...]
//                 (the speeds and directions that did not run); a cut run makes it incomplete.
//   summary.csv   the summary table, by header name (a column the page does not know is shown
//                 as it is)
//   vehicle.csv   the time histories, by header name; the path from ground_x_m and ground_y_m
//                 when present, else worked out from speed_km_h, yaw_angle_deg and
//                 lateral_velocity_mm_s (the page says which)
//   stdout.txt    its closing "run ..." line: how the run ended, when summary.json does not say
// and shows, in this order: the verdict (the protocol's where there is one, else the run's end),
// the run's and the car's tables, the summary table, the swept-steer plot, the fishhook page, the
// hands-off plot, the top view of the path and the rear view of the worst run of each speed.
// Charts and sections a run has nothing for are left out.
//
// The study page, from a study folder: its batch-summary.csv (columns by header name: the columns
// before "state" are the varied keys; "run_folder" names each variant's folder, relative to the
// study folder; "lowest_tip_up_speed_km_h", where present, colours the grid, else each variant's
// summary.json verdict does). It shows the grid coloured by the lowest tip-up speed (two varied
// keys as a map, one as a line, more as small multiples of the first two), the table sorted by
// the keys' values as numbers, and a link to each variant's page (its folder's report.html; a
// variant without one shows the command that makes it).
//
// The comparison page: several run folders on one page, the same charts overlaid, one colour per
// car (run folder), its folder's name in the legend.
//
// Each write*Page returns nullopt, or the error: the file and the system's reason. The page is
// written to FILE.part and renamed over FILE, so a failure never leaves half a page.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace pages {

// The page as text (for tests and for callers that write it themselves). A run or comparison page
// is always made (what cannot be read is said on it); a study page is empty when its
// batch-summary.csv cannot be read. `pageFolder` is where the study page will be: its links to
// the variants' pages are relative to it.
std::string runPage(const std::filesystem::path& runFolder);
std::string studyPage(const std::filesystem::path& studyFolder,
                      const std::filesystem::path& pageFolder);
std::string comparePage(const std::vector<std::filesystem::path>& runFolders);

std::optional<std::string> writeRunPage(const std::filesystem::path& runFolder,
                                        const std::filesystem::path& file);
std::optional<std::string> writeStudyPage(const std::filesystem::path& studyFolder,
                                          const std::filesystem::path& file);
std::optional<std::string> writeComparePage(const std::vector<std::filesystem::path>& runFolders,
                                            const std::filesystem::path& file);

// A folder with batch-summary.csv is a study; one with summary.json, summary.csv, vehicle.csv or
// stdout.txt is a run.
bool isStudyFolder(const std::filesystem::path& folder);
bool isRunFolder(const std::filesystem::path& folder);

// The commands, as `zelto-host report DIR... [--out FILE]` and `zelto-host compare DIR DIR...
// [--out FILE]` run them: report writes DIR/report.html for each run or study folder (FILE only
// for a single folder), compare writes FILE (default: compare.html in the current folder).
// Each names every page it wrote on stdout and every error on stderr; 0 when all were written,
// 2 otherwise.
int reportCommand(const std::vector<std::string>& folders, const std::optional<std::string>& out);
int compareCommand(const std::vector<std::string>& folders, const std::optional<std::string>& out);

}  // namespace pages
