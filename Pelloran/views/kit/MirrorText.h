#pragma once

#include <QtCore/QString>
#include <QtGui/QTextOption>

class QFontMetricsF;

namespace Pelloran {

// Text in the running language's direction, beside `Mirror`'s placing: a
// paragraph reads in the layout's direction, never its first letter's, and a
// name or a unit placed into it keeps its own order.
namespace Mirror {

// The text as a run of its own direction (first-strong isolate), as a name
// or a unit placed into a sentence is.
QString isolated(const QString& text);
// The text as a paragraph of that direction reads it, for a widget that
// takes a paragraph's direction from its first letter (a QLabel): in a
// right-to-left layout it opens with a right-to-left mark, and a text
// without right-to-left letters (a model, a path) is isolated so it still
// reads as written, a figure of the language with its unit read by the one
// rule for it. Unchanged in a left-to-right layout.
QString inParagraph(Qt::LayoutDirection direction, const QString& text);
// A one-line text cut with "…" to fit the width, at its own end: a Latin
// name in a right-to-left layout reads "WDC WD40…", never "…WDC WD40", and
// stands at the leading edge of the box it is drawn in.
QString elided(const QFontMetricsF& metrics, const QString& text, double width);

// The leading edge as an absolute alignment (the right in a right-to-left
// layout), for text whose own alignment would follow its first letter.
Qt::Alignment leading(Qt::LayoutDirection direction);

// The option a paragraph is laid out with: it reads in the layout's
// direction, never its first letter's ("%@ سليم." whose drive name comes
// first still ends at the left in Arabic), its lines starting at the
// leading edge.
QTextOption paragraph(Qt::LayoutDirection direction, QTextOption::WrapMode wrap);

} // namespace Mirror

} // namespace Pelloran
