#pragma once

#include "Pelloran/views/kit/Palette.h"
#include "Pelloran/rules/model/DriveSummary.h"
#include "Pelloran/views/share/DocLayout.h"
#include "Support/IsoDate.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Pelloran {

// The most lines the drive's name takes in the block below; a longer name ends in an ellipsis.
inline constexpr int heroNameLines = 3;

// The block that introduces a drive at the top of a shared document: its
// name, line, device and serial, score and signal bars, verdict, and when it
// was checked.
DocViewPtr makeDocHero(const DriveSummary& drive, const DocStyle& style, std::optional<std::string> serial,
                       std::optional<Support::Date> checked);

// Two columns of labelled figures, each row over a rule.
DocViewPtr makeKeyStatsGrid(const std::vector<std::pair<std::string, std::string>>& stats, const DocStyle& style,
                            std::optional<QColor> labelColor = std::nullopt);

// The five signal bars of a tier and its name, at a scale.
DocViewPtr makeSignalMeter(Tier tier, const QColor& signal, const Palette& palette, double scale);

// The headline of a shared document: a limited drive's own title, else the
// verdict as worded for any drive that is not the computer's own SSD.
std::string documentHeadline(const DriveSummary& drive);

} // namespace Pelloran
