#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace Support {

// A line of pieces, one fact after the other ("Samsung SSD 870 EVO 1TB · USB ·
// 1 TB", "Made 3 Oct 2026 · Version 2.1 · Page 1 of 2"): every such line is
// made here. Each piece is set apart as a run of its own direction, whatever
// the other pieces hold, so a Latin model, a masked serial ("••••2345") or a
// path keeps the order it was written in inside a right-to-left line, and the
// line itself reads in the language's direction, its first piece at the
// leading edge. Pieces are placed as they come: a figure made by the one rule
// for a figure with its unit is placed already and stays as it was made.
namespace PieceLine {

// What stands between two pieces in a language: a middle dot with a blank on
// each side; in a language written in the Arabic script, whose zero is a dot
// ("٠"), the Arabic comma and a blank, so the mark beside a figure never
// reads as one more digit.
std::string_view mark(std::string_view language);
// The mark of the language texts are looked up in now.
std::string_view mark();

// How a line may break between its pieces.
enum class Breaks {
    anywhere,  // wherever the text allows
    afterMark, // a line that ends between two pieces ends with the mark
};

// The pieces of the running language's line, empty ones left out, with the
// mark between each two. In a language written right to left each piece is
// a run of its own direction and the line one right-to-left run; elsewhere
// a piece holding a right-to-left letter is a run of its own, and a line of
// left-to-right pieces is the pieces and the marks as they are. A line of one
// piece is that piece as given.
std::string joined(const std::vector<std::string>& pieces, Breaks breaks = Breaks::anywhere);

// One more piece for a line drawn in parts, the mark that leads it included
// ("· Degraded" after "Raid2TB · Mirror"): the mark without the blank before
// it, and the piece placed as `joined` places it.
std::string continued(std::string_view piece);

// The pieces a line made by `joined` was made of, as they were given.
std::vector<std::string> pieces(std::string_view line);

} // namespace PieceLine

} // namespace Support
