#include "Pelloran/views/kit/Fonts.h"
#include "Pelloran/views/kit/Mirror.h"
#include "Pelloran/views/kit/MirrorText.h"
#include "Pelloran/views/kit/TextBlock.h"
#include "Pelloran/rules/catalog/PelloranText.h"
#include "DriveKit/text/DriveKitText.h"
#include "DriveKit/model/LinkInfo.h"
#include "DriveKit/model/SATALink.h"
#include "DriveKit/text/HealthText.h"
#include "DriveKit/text/LocalFormat.h"
#include "Pelloran/rules/benchmark/BenchVerdict.h"
#include "Pelloran/views/writespages/UndefQtSlotsForWrites.h"
#include "Pelloran/rules/writesmodel/WritesRiver.h"

#include "Pelloran/RenderChecks.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <QtGui/QFontMetricsF>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QTextLayout>

#include <cmath>
#include <string>
#include <vector>

using namespace Pelloran;

namespace {

const QChar rightToLeftMark(0x200F);

std::vector<double> centres(const QString& text, Qt::LayoutDirection direction)
{
    return RenderChecks::glyphCentres(text, Fonts::system(13, FontWeight::regular), direction);
}

// Whether the part of `text` spelling `piece` is drawn as written: each of
// its characters to the right of the one before.
bool readsAsWritten(const QString& text, const QString& piece, Qt::LayoutDirection direction)
{
    const int start = static_cast<int>(text.indexOf(piece));
    if (start < 0) return false;
    const auto x = centres(text, direction);
    for (int index = start + 1; index < start + piece.size(); ++index) {
        if (!(x[static_cast<std::size_t>(index)] > x[static_cast<std::size_t>(index - 1)])) return false;
    }
    return true;
}

QImage drawn(TextBlock& block, Qt::LayoutDirection direction)
{
    block.setLayoutDirection(direction);
    block.resize(360, block.heightForWidth(360));
    QImage image(block.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    block.render(&image);
    return image;
}

} // namespace

// A name, a model or a unit placed into an Arabic sentence keeps its own
// order: its closing bracket, dot or ellipsis stays at its own end instead
// of joining the sentence's.
TEST(RightToLeftText, APlacedNameKeepsItsOwnOrder)
{
    TestSupport::ScopedLocale arabic("ar_EG");
    struct Case {
        const char* what;
        QString sentence;
        QString name;
    };
    const Case cases[] = {
        {"a drive name ending in a bracket", QString::fromStdString(Pelloran::formatted("Eject %@", {std::string("Samsung T7 (2)")})),
         QStringLiteral("Samsung T7 (2)")},
        {"an elided model", QString::fromStdString(Pelloran::formatted("Eject %@", {std::string("WDC WD40EFRX-\u2026")})),
         QString::fromUtf8("WDC WD40EFRX-\u2026")},
        {"a drive library sentence", QString::fromStdString(DriveKit::formatted("Running hot: %@.", {std::string("USB 3.2 (Gen 2)")})),
         QStringLiteral("USB 3.2 (Gen 2)")},
    };
    for (const Case& item : cases) {
        EXPECT_TRUE(Mirror::hasRightToLeftLetters(item.sentence)) << item.what << ": the Arabic catalog is used";
        EXPECT_TRUE(readsAsWritten(item.sentence, item.name, Qt::RightToLeft)) << item.what;
    }
}

// A temperature in Arabic reads figure first, its unit "°C" whole after it,
// on its own and inside a sentence.
TEST(RightToLeftText, TheDegreeSignStaysBeforeTheC)
{
    TestSupport::ScopedLocale arabic("ar_EG");
    const QString alone = QString::fromStdString(DriveKit::LocalFormat::celsius(72));
    const QString inSentence = QString::fromStdString(DriveKit::formatted("Running hot: %@.", {DriveKit::LocalFormat::celsius(72)}));
    for (const QString& text : {alone, inSentence}) {
        const auto x = centres(text, Qt::RightToLeft);
        const int degree = static_cast<int>(text.indexOf(QChar(0x00B0)));
        const int seven = static_cast<int>(text.indexOf(QChar(0x0667)));
        ASSERT_GE(degree, 0);
        ASSERT_GE(seven, 0) << "the figure in Arabic-Indic digits";
        EXPECT_LT(x[static_cast<std::size_t>(degree)], x[static_cast<std::size_t>(degree + 1)]) << "°C, not C°";
        EXPECT_GT(x[static_cast<std::size_t>(seven)], x[static_cast<std::size_t>(degree)]) << "the figure first, at the right";
    }
    // Elsewhere the figure and its unit are written as they are, held by a no-break space.
    TestSupport::ScopedLocale english("en_US");
    EXPECT_EQ(DriveKit::LocalFormat::celsius(72), "72\u00A0\u00B0C");
}

// Every figure with a Latin unit reads one way in Arabic, in a paragraph of
// either direction: the figure first, at the right, its unit whole to its left.
TEST(RightToLeftText, AFigureAndItsUnitReadOneWayEverywhere)
{
    TestSupport::ScopedLocale arabic("ar_EG");
    struct Case {
        const char* what;
        QString text;
        QString unit;
    };
    const Case cases[] = {
        {"a temperature", QString::fromStdString(DriveKit::LocalFormat::celsius(35)), QString::fromUtf8("\u00B0C")},
        {"a byte count in GB", QString::fromStdString(DriveKit::HealthText::bytes(412'300'000'000)), QStringLiteral("GB")},
        {"a byte count in KB", QString::fromStdString(DriveKit::HealthText::bytes(13'000)), QStringLiteral("KB")},
        {"a speed", QString::fromStdString(BenchVerdict::speedText(1580)), QStringLiteral("MB/s")},
        {"a write rate", QString::fromStdString(writesRateText(171'000)), QStringLiteral("KB/s")},
        {"a USB link", QString::fromStdString(DriveKit::LinkInfo::usb(480'000'000).current), QStringLiteral("Mb/s")},
        {"a SATA link", QString::fromStdString(DriveKit::sataSpeedName(DriveKit::SATALink::Speed::gen3)), QStringLiteral("Gb/s")},
    };
    for (const Case& item : cases) {
        for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
            const auto x = centres(item.text, direction);
            double unitRight = -1e9, figureLeft = 1e9;
            for (qsizetype index = 0; index < item.text.size(); ++index) {
                const double at = x[static_cast<std::size_t>(index)];
                if (std::isnan(at)) continue;
                if (item.text[index].isDigit()) figureLeft = std::min(figureLeft, at);
                else if (item.unit.contains(item.text[index])) unitRight = std::max(unitRight, at);
            }
            ASSERT_LT(figureLeft, 1e9) << item.what << ": the figure in Arabic-Indic digits";
            EXPECT_LT(unitRight, figureLeft) << item.what << " in a paragraph of direction " << direction;
            EXPECT_TRUE(readsAsWritten(item.text, item.unit, direction)) << item.what << ": the unit keeps its own order";
        }
    }
}

// A link with a figure ("USB ١٠ Gb/s") placed into a benchmark sentence
// reads as the figure rule has it wherever the sentence is made: the term
// first, at the right, then the figure, then its unit; as the invitation
// places it, so do the result, limit and share card sentences.
TEST(RightToLeftText, ALinkInASentenceReadsTermFigureUnit)
{
    TestSupport::ScopedLocale arabic("ar_EG");
    const std::string link = DriveKit::LinkInfo::usb(10'000'000'000).current;
    const std::string speed = BenchVerdict::speedText(900);
    const std::string percent = DriveKit::LocalFormat::percent(94);
    struct Case {
        const char* what;
        QString sentence;
    };
    const Case cases[] = {
        {"the share sentence", QString::fromStdString(BenchVerdict::shareSentence(0, speed, percent, 960, link))},
        {"the limit sentence", QString::fromStdString(BenchVerdict::limitSentence(1, speed, 960, link))},
        {"the invitation", QString::fromStdString(Pelloran::formatted(
                               "This %@ link tops out near %@, the orange mark on the dial. Let\u2019s see how close it gets.",
                               {link, speed}))},
    };
    for (const Case& item : cases) {
        const QString& text = item.sentence;
        ASSERT_TRUE(Mirror::hasRightToLeftLetters(text)) << item.what << ": the Arabic catalog is used";
        const int term = static_cast<int>(text.indexOf(QStringLiteral("USB")));
        const int unit = static_cast<int>(text.indexOf(QStringLiteral("Gb/s")));
        ASSERT_GE(term, 0) << item.what;
        ASSERT_GT(unit, term) << item.what;
        int figure = -1;
        for (int index = term; index < unit && figure < 0; ++index) {
            if (text[index].isDigit()) figure = index;
        }
        ASSERT_GE(figure, 0) << item.what << ": the figure in Arabic-Indic digits";
        const auto x = centres(text, Qt::RightToLeft);
        const auto at = [&x](int index) { return x[static_cast<std::size_t>(index)]; };
        EXPECT_GT(at(term), at(figure)) << item.what << ": USB first, at the right of its figure";
        EXPECT_GT(at(figure), at(unit)) << item.what << ": the figure at the right of its unit";
        EXPECT_TRUE(readsAsWritten(text, QStringLiteral("Gb/s"), Qt::RightToLeft)) << item.what;
        EXPECT_TRUE(readsAsWritten(text, QStringLiteral("USB"), Qt::RightToLeft)) << item.what;
    }
    // A link without a figure of the language ("PCIe 3.0 ×2") reads as it is written.
    const QString pcie = QString::fromStdString(BenchVerdict::shareSentence(0, speed, percent, 960, std::string("PCIe 3.0 \u00D72")));
    EXPECT_TRUE(readsAsWritten(pcie, QString::fromUtf8("PCIe 3.0\u00A0\u00D72"), Qt::RightToLeft)) << pcie.toStdString();
}

// A figure with its unit drawn with tabular digits reads as its text does:
// the figure at the right, the unit to its left.
TEST(RightToLeftText, ATabularFigureKeepsItsUnitToItsLeft)
{
    TestSupport::ScopedLocale arabic("ar_EG");
    const auto drawnTabular = [](const QString& text) {
        QImage image(240, 60, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setPen(Qt::black);
        painter.setFont(Fonts::system(20, FontWeight::regular));
        Fonts::drawTabular(painter, QPointF(10, 40), text);
        return image;
    };
    const std::pair<QString, QString> cases[] = {
        {QString::fromStdString(DriveKit::LocalFormat::celsius(40)), QString::fromUtf8("\u00B0C \u0664\u0660")},
        {QString::fromStdString(DriveKit::HealthText::bytes(13'000)), QString::fromUtf8("KB \u0661\u0663")},
    };
    for (const auto& [text, looks] : cases) {
        EXPECT_EQ(drawnTabular(text), drawnTabular(looks)) << text.toStdString();
        EXPECT_EQ(drawnTabular(QChar(0x200F) + Mirror::isolated(text)), drawnTabular(looks)) << text.toStdString() << ", as a paragraph";
    }
}

// A paragraph reads in the layout's direction whatever its first letter: a
// sentence that opens with a name of the other direction is drawn exactly as
// it is when the layout's direction mark opens it.
TEST(RightToLeftText, AParagraphTakesTheLayoutsDirection)
{
    const QString sentences[] = {
        QString::fromUtf8("WDC WD40EFRX \u0633\u0644\u064a\u0645."),
        QString::fromUtf8("Linux \u0648\u0627\u0644\u0646\u0638\u0627\u0645"),
        QString::fromUtf8("\u0646\u0633\u062e is healthy."),
    };
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        const QChar mark = direction == Qt::RightToLeft ? rightToLeftMark : QChar(0x200E);
        for (const QString& sentence : sentences) {
            TextBlock plain(sentence, Fonts::system(13, FontWeight::regular), Qt::black);
            TextBlock marked(mark + sentence, Fonts::system(13, FontWeight::regular), Qt::black);
            EXPECT_EQ(drawn(plain, direction), drawn(marked, direction)) << sentence.toStdString() << " in direction " << direction;
            // The last line cut short reads the same way.
            plain.setMaximumLines(1);
            marked.setMaximumLines(1);
            plain.setText(sentence + sentence + sentence + sentence);
            marked.setText(mark + sentence + sentence + sentence + sentence);
            EXPECT_EQ(drawn(plain, direction), drawn(marked, direction)) << sentence.toStdString() << ", elided, in direction " << direction;
        }
    }
}

// A name cut short ends with its ellipsis at its own end, in a layout of
// either direction: a Latin name reads "WDC WD40…", never "…WDC WD40", and
// an Arabic name's ellipsis stands at its left, after its last letter.
TEST(RightToLeftText, ANameIsElidedAtItsOwnEnd)
{
    const QFontMetricsF metrics(Fonts::system(13, FontWeight::regular));
    const QString names[] = {
        QStringLiteral("WDC WD40EFRX-68N32N0 USB Device"),
        QString::fromUtf8("\u0642\u0631\u0635 \u0627\u0644\u0646\u0633\u062e \u0627\u0644\u0627\u062d\u062a\u064a\u0627\u0637\u064a \u0644\u0644\u0635\u0648\u0631"),
    };
    const Qt::LayoutDirection before = QGuiApplication::layoutDirection();
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        for (const QString& name : names) {
            QGuiApplication::setLayoutDirection(direction);
            const QString shown = Mirror::elided(metrics, name, 90);
            QGuiApplication::setLayoutDirection(before);
            ASSERT_TRUE(shown.contains(QChar(0x2026)));
            const auto x = centres(shown, direction);
            const int ellipsis = static_cast<int>(shown.indexOf(QChar(0x2026)));
            const int first = static_cast<int>(shown.indexOf(name[0]));
            const bool arabic = Mirror::hasRightToLeftLetters(name);
            const double at = x[static_cast<std::size_t>(ellipsis)];
            const double from = x[static_cast<std::size_t>(first)];
            EXPECT_TRUE(arabic ? at < from : at > from) << name.toStdString() << " in direction " << direction << ": the ellipsis after the name";
            if (!arabic) {
                EXPECT_TRUE(readsAsWritten(shown, name.left(3), direction));
            }
        }
    }
}

// A helper that takes a drawing leaves the painter as it found it, in a
// mirrored painter and a plain one alike: whatever the drawing moves,
// scales or sets stays inside it, so what is drawn after it (the share
// card's text column after its dial) lands where it was laid out.
TEST(RightToLeftText, ADrawingGivenToAHelperLeavesThePainterAsItFoundIt)
{
    constexpr double width = 200;
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        QImage image(200, 100, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        painter.setLayoutDirection(direction);
        if (direction == Qt::RightToLeft) {
            painter.translate(width, 0);
            painter.scale(-1, 1);
        }
        painter.setPen(Qt::black);
        const QTransform before = painter.worldTransform();
        Mirror::readable(painter, 20, 80, [&] {
            painter.translate(20, 10);
            painter.scale(1.5, 1.5);
            painter.setPen(Qt::red);
            painter.drawLine(QPointF(0, 0), QPointF(40, 0));
        });
        EXPECT_EQ(painter.worldTransform(), before) << "direction " << direction;
        EXPECT_EQ(painter.pen().color(), QColor(Qt::black)) << "direction " << direction;
    }
}
