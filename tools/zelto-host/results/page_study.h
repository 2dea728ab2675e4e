// A study's page: batch-summary.csv and its variants' folders, as a grid coloured by each
// variant's lowest tip-up speed, the table, and links to the variants' own pages.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "page_data.h"

namespace pages {

// What one variant's grid cell says.
struct StudyCell {
  enum Kind { tipUp, none, incomplete, noProtocol, notRun } kind = noProtocol;
  std::optional<double> speed;  // km/h, the lowest tip-up speed (also for an incomplete one)
  bool rolledOver = false, spunOut = false;
  std::string state;  // the variant's state as the summary gives it
};

struct Study {
  Csv csv;
  std::vector<std::string> keys;     // the varied keys: the columns before "state"
  std::vector<std::size_t> order;    // the rows sorted by the keys' values as numbers
  std::vector<StudyCell> cells;      // per row
  std::vector<std::string> folders;  // per row: the variant's folder, relative to the study's
  bool fromColumn = false;           // the cells come from lowest_tip_up_speed_km_h
};
std::optional<std::string> readStudy(const std::filesystem::path& folder, Study& out);

// The page as text; links are relative to `pageFolder`, where the page will be.
std::optional<std::string> studyPageText(const std::filesystem::path& folder,
                                         const std::filesystem::path& pageFolder, std::string& out);

}  // namespace pages
