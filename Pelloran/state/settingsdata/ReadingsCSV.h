#pragma once

#include "Pelloran/rules/model/DriveSummary.h"
#include "Pelloran/rules/model/Reading.h"

#include <string>
#include <string_view>
#include <vector>

namespace Pelloran {

// The readings as comma-separated text: a header line, then one line per
// reading (ISO 8601 date, the drive's name in double quotes, tier, score,
// life left, temperature, bytes written; absent values empty), each ended by
// a line feed.
namespace ReadingsCSV {

inline constexpr std::string_view header =
    "date,drive,status,health,life_left_percent,temperature_c,data_written_bytes";


// A name as one quoted cell: inner quotes doubled, and a name a spreadsheet
// would take for a formula (starting with =, +, -, @, a tab or a carriage
// return) led by an apostrophe, so it shows as the text it is.
std::string quotedCell(std::string_view text);

// `drives`: the drives listed now. Each reading is named by the drive it is
// of among them (Reading::isOf: two drives that report one serial each have
// their own, and a drive named by its BSD name is not another machine's of
// that name), else by its drive id.
std::string text(const std::vector<Reading>& readings, const std::vector<DriveSummary>& drives);

} // namespace ReadingsCSV

} // namespace Pelloran
