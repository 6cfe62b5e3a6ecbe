#pragma once

#include <QtGui/QColor>
#include <QtGui/QFont>

#include <string>

class QLabel;
class QWidget;

namespace Pelloran {

// One line of plain text (never read as markup) in a font and colour: the
// self-test card's and panel's titles, lines and facts.
QLabel* plainLabel(const std::string& text, const QFont& font, const QColor& color, QWidget* parent);

} // namespace Pelloran
