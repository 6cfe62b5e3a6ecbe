#include "Pelloran/views/kit/NameGivesWay.h"

#include <QtCore/QTextBoundaryFinder>

#include <gtest/gtest.h>

using namespace Pelloran;

// In any room, the line keeps every word of its message and as much of its
// name as fits, cut at the name's end between two letters as a reader sees
// them (never between a letter and its accent); a line that fits is whole.
TEST(NameGivesWay, TheNameIsCutAtItsEndAndTheWordsStayWhole)
{
    for (const QString& name : {QStringLiteral("WDC WD40EFRX-68N32N0"), QString::fromUtf8("Cafe\u0301 Cre\u0300me Archive")}) {
        const NamedSentence sentence{"", name.toStdString(), " needs attention now"};
        const QString whole = QString::fromStdString(sentence.text());
        for (qsizetype room = 0; room <= whole.size() + 2; ++room) {
            const auto fits = [room](const QString& line) { return line.size() <= room; };
            const QString shown = nameGivesWay(sentence, fits);
            if (whole.size() <= room) {
                EXPECT_EQ(shown, whole) << room;
                continue;
            }
            ASSERT_TRUE(shown.endsWith(QStringLiteral("\u2026 needs attention now"))) << room << " " << shown.toStdString();
            const QString kept = shown.chopped(QStringLiteral("\u2026 needs attention now").size());
            ASSERT_FALSE(kept.isEmpty()) << room << ": the name keeps its first letter";
            EXPECT_TRUE(name.startsWith(kept)) << room << " " << kept.toStdString();
            QTextBoundaryFinder letters(QTextBoundaryFinder::Grapheme, name);
            letters.setPosition(kept.size());
            EXPECT_TRUE(letters.isAtBoundary() || name.mid(kept.size()).startsWith(QLatin1Char(' ')))
                << room << ": cut inside a letter, " << kept.toStdString();
            // As much of the name as fits: one letter more would not.
            if (shown.size() <= room) {
                qsizetype next = letters.toNextBoundary();
                while (next > 0 && name.left(next).trimmed().size() <= kept.size()) next = letters.toNextBoundary();
                if (next > 0 && next < name.size()) {
                    const QString longer = QString::fromStdString(
                        sentence.with((name.left(next).trimmed() + QChar(0x2026)).toStdString()));
                    EXPECT_FALSE(fits(longer)) << room << ": " << shown.toStdString() << " could keep more";
                }
            }
        }
    }
    // A line of words alone is never cut here.
    const auto words = NamedSentence::words("All drives healthy");
    EXPECT_EQ(nameGivesWay(words, [](const QString&) { return false; }).toStdString(), "All drives healthy");
}
