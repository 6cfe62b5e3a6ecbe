#pragma once

#include "Pelloran/views/writespages/UndefQtSlotsForWrites.h"

#include "Pelloran/views/kit/ColorScheme.h"
#include "Pelloran/views/kit/Palette.h"
#include "Pelloran/rules/writesmodel/WritesRiver.h"

#include <QtGui/QColor>
#include <QtWidgets/QWidget>

#include <map>
#include <string>
#include <vector>

class QBoxLayout;

namespace Pelloran {

class CardSurface;

// The pieces the Swap and "Writes by app" pages share.
namespace WritesPageParts {

QString qs(const std::string& text);
// A label in the caps style: the mono caption font, upper case, spaced out, in ink3.
QWidget* capsLabel(const QString& text, const Palette& palette, QWidget* parent);
// A card on the card surface with its content laid out in a column.
CardSurface* card(const Palette& palette, QBoxLayout*& column, int left, int top, int spacing, QWidget* parent);
// A stat panel: the caps label over a big light value at the panel's foot,
// on one line that shrinks down to `minimumScale` of its size before it is cut.
CardSurface* stat(const QString& label, const QString& value, bool compact, double minimumScale, const Palette& palette,
                  QWidget* parent);
// Each stream's colour: the ramp for apps, tools and web pages, the palette's context colour for
// the system and ink3 for "Other apps".
std::map<WritesRiver::Kind, QColor> streamColors(const WritesRiver& river, ColorScheme scheme);
// Puts a page's newly built panels in the place of the ones shown (deleted
// once the event that asked for them is over) and remembers them.
void replacePanels(QWidget& page, QWidget*& shown, QWidget* built);

} // namespace WritesPageParts

} // namespace Pelloran
