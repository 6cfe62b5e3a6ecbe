#pragma once

#include "Pelloran/views/kit/Palette.h"
#include "Pelloran/rules/model/DriveInsight.h"
#include "Pelloran/views/share/DocLayout.h"
#include "Pelloran/rules/sharemodel/ShareFormat.h"
#include "Support/IsoDate.h"

#include <optional>
#include <string>

namespace Pelloran {

// The small views every shared document and share card is built from. Each
// takes its colours from the style's scheme, never from the window.
namespace DocParts {

Palette paletteOf(const DocStyle& style);
// The 1-pt rule's colour: the palette's hairline on screen, a fixed ink at 0.2 on paper.
QColor ruleColor(const DocStyle& style);
QString qs(const std::string& text);

// The product's name beside its logo.
DocViewPtr wordmark(double size, const QColor& color);
// Small capitals in the monospaced face.
DocViewPtr label(const std::string& text, const DocStyle& style, std::optional<QColor> color = std::nullopt);
DocViewPtr header(const std::string& kind, const std::string& trailing, const DocStyle& style);
DocViewPtr footer(const DocStyle& style, const AppVersion& version, Support::Date generated,
                  std::optional<std::string> page = std::nullopt);
DocViewPtr heading(const std::string& title, const DocStyle& style);
DocViewPtr row(const std::string& label, const std::string& value, const DocStyle& style,
               std::optional<double> labelWidth = std::nullopt, bool mono = false);
DocViewPtr text(const std::string& text, const DocStyle& style, bool secondary);
DocViewPtr indicatorRow(const DriveInsight::Indicator& indicator, const DocStyle& style, bool showsNote);
DocViewPtr counts(const DriveInsight& insight, const DocStyle& style);

// "Page 2 of 5".
std::string pageText(std::int64_t page, std::int64_t of);
// The logo in the brand gradient.
void paintLogo(QPainter& painter, const QRectF& rect);
// A view with a rule along its bottom (or top) edge.
DocViewPtr ruled(DocViewPtr view, const QColor& color, bool top = false);

} // namespace DocParts

} // namespace Pelloran
