#include "Pelloran/programs/snapshots/StoreShot.h"
#include "Pelloran/programs/snapshots/TextFitAudit.h"
#include "Pelloran/views/kit/Fonts.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPainter>

#include <gtest/gtest.h>

#include <string>

using namespace Pelloran;

namespace {

// The first and last rows of a picture that hold a pixel of `one` unlike `other`'s; -1 when none does.
std::pair<int, int> rowsThatDiffer(const QImage& one, const QImage& other)
{
    int first = -1;
    int last = -1;
    for (int y = 0; y < one.height(); ++y) {
        for (int x = 0; x < one.width(); ++x) {
            if (one.pixel(x, y) == other.pixel(x, y)) continue;
            if (first < 0) first = y;
            last = y;
            break;
        }
    }
    return {first, last};
}

// How many rows of pixels the words' ink takes when drawn with nothing to cut them, at the canvas's scale.
int inkRows(const QString& words, const QFont& font)
{
    const auto line = Fonts::line(font, words);
    QImage image(static_cast<int>(line.width * 2) + 200, static_cast<int>(line.height() * 2) + 200,
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(QPointF(50, 50 + line.ascent), words);
    }
    QImage blank(image.size(), image.format());
    blank.fill(Qt::transparent);
    const auto [first, last] = rowsThatDiffer(image, blank);
    return first < 0 ? 0 : last - first + 1;
}

} // namespace

// The headline and the line under it keep every stroke of their letters:
// Arabic's dots and tails and Thai's vowels below come from faces of their
// own that reach lower than the sans face's line, and the lines make room
// for them. (The words' ink on the canvas is as tall as the same words drawn
// with nothing to cut them.) The canvas's words are in the run's text check.
TEST(StoreShot, TheHeadlinesKeepEveryStrokeOfTheirLetters)
{
    const struct {
        const char* language;
        std::string words;
    } cases[] = {
        {"en", "Your drives, at a glance on the desktop."},
        {"ar", "أقراصك في لمحة على سطح المكتب."},
        {"ar", "صحة قرص SSD في لمحة."},
        {"th", "ไดรฟ์ของคุณ ดูได้ในพริบตาบนเดสก์ท็อป"},
        {"th", "รู้สุขภาพ SSD ของคุณได้ในพริบตา"},
    };
    for (const auto& each : cases) {
        const QString words = QString::fromStdString(each.words);
        const QImage without = StoreShot::render("", "", ColorScheme::dark, {});
        const QImage headline = StoreShot::render(each.words, "", ColorScheme::dark, {});
        const QImage sub = StoreShot::render("", each.words, ColorScheme::dark, {});
        const auto [headlineTop, headlineBottom] = rowsThatDiffer(headline, without);
        const auto [subTop, subBottom] = rowsThatDiffer(sub, without);
        ASSERT_GE(headlineTop, 0) << each.language;
        ASSERT_GE(subTop, 0) << each.language;
        // A row of antialiasing may fall either way.
        EXPECT_GE(headlineBottom - headlineTop + 1, inkRows(words, Fonts::system(44, FontWeight::semibold)) - 1)
            << each.language << " headline “" << each.words << "” is cut";
        EXPECT_GE(subBottom - subTop + 1, inkRows(words, Fonts::system(19, FontWeight::regular)) - 1)
            << each.language << " sub-line “" << each.words << "” is cut";

        TextFitAudit::Collector collector;
        StoreShot::render(each.words, each.words, ColorScheme::dark, {});
        TextFitAudit::Collector::named("store");
        EXPECT_TRUE(collector.faults().empty()) << collector.faults().front();
    }
}

// A headline cut at its line is found by the run's text check, as a view's text is.
TEST(StoreShot, ACutHeadlineIsFoundByTheTextCheck)
{
    const QString words = QString::fromUtf8("أقراصك في لمحة على سطح المكتب.");
    const QFont font = Fonts::system(44, FontWeight::semibold);
    const double latinLine = QFontMetricsF(font).height();
    ASSERT_GT(Fonts::line(font, words).height(), latinLine) << "the Arabic face's line reaches lower";
    TextFitAudit::Collector collector;
    TextFitAudit::Collector::painted(QSize(1440, 900), [&](QPainter& painter) {
        painter.setFont(font);
        painter.drawText(QRectF(0, 58, 1440, latinLine), Qt::AlignHCenter | Qt::AlignTop, words);
    });
    TextFitAudit::Collector::named("store-x");
    // Each word whose dots or tail reach below the line.
    ASSERT_FALSE(collector.faults().empty());
    for (const auto& fault : collector.faults()) EXPECT_EQ(fault.rfind("store-x: taller than its box", 0), 0u) << fault;
}

// The canvas's lines read in the running language's direction, whatever
// their first letter: an Arabic line that opens with a Latin word («Void أو
// Lab. الخيار لك.») is drawn right to left, as when a right-to-left mark opens
// it; an English line that opens with an Arabic name, left to right.
TEST(StoreShot, ItsLinesReadInTheLanguagesDirection)
{
    const struct {
        Qt::LayoutDirection direction;
        QChar mark;
        std::string words;
    } cases[] = {
        {Qt::RightToLeft, QChar(0x200F), "Void أو Lab. الخيار لك."},
        {Qt::LeftToRight, QChar(0x200E), "نسخ is ready. Pick one."},
    };
    for (const auto& each : cases) {
        const Qt::LayoutDirection before = QGuiApplication::layoutDirection();
        QGuiApplication::setLayoutDirection(each.direction);
        const std::string marked = QString(each.mark).toStdString() + each.words;
        // The line under the headline, set without letter spacing (a mark would take its share of it).
        const QImage plain = StoreShot::render("", each.words, ColorScheme::light, {});
        const QImage opened = StoreShot::render("", marked, ColorScheme::light, {});
        QGuiApplication::setLayoutDirection(before);
        EXPECT_EQ(plain, opened) << each.words << " in direction " << each.direction;

    }
}
