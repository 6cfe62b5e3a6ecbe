#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

namespace Pelloran {

// What the running language asks of a Qt program's look: the layout direction
// of every page, panel, card and widget (right to left in Arabic), the locale
// Qt formats and changes case in, and the fonts that draw its script.
namespace LanguageLook {

// Gives the application the running language's layout direction and locale
// (Support::Localization); call it once the QApplication exists.
void apply();

// The font families that draw the scripts the sans or monospaced family
// lacks, the running language's own first: Arabic, Devanagari and Thai in
// Noto's UI faces, and Noto CJK in the Japanese, Korean or Chinese cut the
// language reads (the same Han character is drawn differently in each).
QStringList fallbackFamilies();

// A caption or heading set in capitals, as the running language sets one:
// upper-cased in Qt's locale where the language's script has capitals, and
// as the catalog writes it where it has none (Japanese, Arabic…), so a Latin
// word inside it keeps its own casing ("이 Mac", never "이 MAC").
QString capitals(const QString& text);

} // namespace LanguageLook

} // namespace Pelloran
