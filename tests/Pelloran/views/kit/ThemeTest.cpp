#include "Pelloran/views/kit/Fonts.h"
#include "Pelloran/views/kit/Motion.h"
#include "Pelloran/views/kit/OKLab.h"
#include "Pelloran/views/kit/Palette.h"
#include "Pelloran/views/kit/Tier.h"
#include "Pelloran/views/kit/Transaction.h"
#include "Pelloran/rules/catalog/MonospacedFace.h"
#include "Pelloran/rules/catalog/PelloranText.h"

#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <QtGui/QColor>
#include <QtGui/QFontInfo>
#include <QtGui/QFontMetricsF>
#include <QtGui/QImage>
#include <QtGui/QPainter>

#include <cmath>
#include <limits>
#include <utility>

using namespace Pelloran;

namespace {

// An 8-bit sRGB colour at an opacity, as the palette table writes them.
struct Shade {
    int red, green, blue;
    double opacity = 1;
};

void expectShade(const QColor& color, Shade shade, const char* what)
{
    SCOPED_TRACE(what);
    EXPECT_EQ(color.red(), shade.red);
    EXPECT_EQ(color.green(), shade.green);
    EXPECT_EQ(color.blue(), shade.blue);
    EXPECT_NEAR(color.alphaF(), shade.opacity, 0.002);
}

} // namespace

TEST(Tier, RawValuesAreFixedAndExact)
{
    const char* raws[] = {"healthy", "watch", "warning", "failing", "failed", "limited"};
    for (std::size_t index = 0; index < allTiers.size(); ++index) {
        EXPECT_EQ(rawValue(allTiers[index]), raws[index]);
        EXPECT_EQ(tierFromRawValue(raws[index]), allTiers[index]);
    }
    for (const char* other : {"Healthy", "", "critical", "healthy ", "LIMITED"}) {
        EXPECT_EQ(tierFromRawValue(other), std::nullopt) << other;
    }
}

TEST(Tier, NamesComeFromTheCatalog)
{
    const char* names[] = {"Healthy", "Watch", "Warning", "Failing", "Failed", "Limited"};
    for (std::size_t index = 0; index < allTiers.size(); ++index) EXPECT_EQ(name(allTiers[index]), names[index]);
}

TEST(Tier, SignalsInBothSchemes)
{
    struct Row {
        Tier tier;
        OKLab light, dark;
        Shade lightShown; // the light signal as 8-bit sRGB
    };
    const Row rows[] = {
        {Tier::healthy, {0.52, 0.0938, -0.2209}, {0.70, 0.0744, -0.1595}, {118, 53, 226}},
        {Tier::watch, {0.62, 0.0336, 0.1256}, {0.84, 0.0260, 0.1477}, {179, 121, 3}},
        {Tier::warning, {0.60, 0.1084, 0.1204}, {0.76, 0.0985, 0.1261}, {202, 91, 4}},
        {Tier::failing, {0.56, 0.1696, 0.1060}, {0.68, 0.1761, 0.1144}, {208, 47, 20}},
        {Tier::failed, {0.52, 0.1989, 0.0608}, {0.64, 0.2187, 0.0711}, {196, 0, 59}},
        {Tier::limited, {0.60, 0, 0}, {0.62, 0, 0}, {128, 128, 128}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(rawValue(row.tier)));
        EXPECT_EQ(signal(row.tier, ColorScheme::light), row.light);
        EXPECT_EQ(signal(row.tier, ColorScheme::dark), row.dark);
        const QColor shown = row.light.color();
        EXPECT_NEAR(shown.red(), row.lightShown.red, 1);
        EXPECT_NEAR(shown.green(), row.lightShown.green, 1);
        EXPECT_NEAR(shown.blue(), row.lightShown.blue, 1);
    }
    // Limited carries no hue in either scheme, so it shows as a neutral grey.
    for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        const OKLab limited = signal(Tier::limited, scheme);
        EXPECT_EQ(limited.a, 0);
        EXPECT_EQ(limited.b, 0);
        const QColor grey = limited.color();
        EXPECT_EQ(grey.red(), grey.green());
        EXPECT_EQ(grey.green(), grey.blue());
    }
}

TEST(OKLab, ClampsEachChannelOnItsOwnAndStaysOpaque)
{
    // Far outside the gamut: red overshoots and is clamped to 1. With the
    // standard matrices green comes out just above 0 (about 0.0146) and is
    // kept, and blue lies inside the range.
    const LinearRGB linear = OKLab{1, 0.4, 0}.linear();
    EXPECT_GT(linear.red, 3.6);
    EXPECT_NEAR(linear.green, 0.01456, 0.0001);
    EXPECT_NEAR(linear.blue, 0.90619, 0.0001);
    const QColor color = OKLab{1, 0.4, 0}.color();
    EXPECT_EQ(color.red(), 255);
    EXPECT_NEAR(color.greenF(), srgbEncoded(0.01456), 0.001);
    EXPECT_NEAR(color.blueF(), srgbEncoded(0.90619), 0.001);
    EXPECT_EQ(color.alpha(), 255);

    // Below zero clamps to 0; a channel that is not a number counts as 0.
    const QColor dark = OKLab{-0.2, 0, 0}.color();
    EXPECT_EQ(dark.red(), 0);
    EXPECT_EQ(dark.alpha(), 255);
    const QColor notANumber = OKLab{std::numeric_limits<double>::quiet_NaN(), 0, 0}.color();
    EXPECT_EQ(notANumber.red(), 0);
    EXPECT_EQ(notANumber.alpha(), 255);

    // White and black pass through unchanged.
    EXPECT_EQ((OKLab{1, 0, 0}.color()), QColor(255, 255, 255));
    EXPECT_EQ((OKLab{0, 0, 0}.color()), QColor(0, 0, 0));
}

TEST(Palette, BothThemes)
{
    struct Row {
        const char* field;
        QColor Palette::*member;
        Shade lab, void_;
    };
    const Row rows[] = {
        {"window", &Palette::window, {248, 247, 251}, {9, 8, 15}},
        {"raised", &Palette::raised, {255, 255, 255}, {20, 17, 30}},
        {"ink", &Palette::ink, {18, 15, 28}, {241, 238, 248}},
        {"ink2", &Palette::ink2, {87, 81, 106}, {163, 157, 181}},
        {"ink3", &Palette::ink3, {110, 104, 130}, {126, 120, 145}},
        {"inkFaint", &Palette::inkFaint, {18, 15, 28, 0.09}, {241, 238, 248, 0.1}},
        {"hairline", &Palette::hairline, {18, 15, 28, 0.08}, {255, 255, 255, 0.075}},
        {"edgeHi", &Palette::edgeHi, {255, 255, 255}, {255, 255, 255, 0.17}},
        {"edgeLo", &Palette::edgeLo, {18, 15, 28, 0.09}, {255, 255, 255, 0.055}},
        {"panel", &Palette::panel, {255, 255, 255, 0.7}, {255, 255, 255, 0.026}},
        {"panel2", &Palette::panel2, {18, 15, 28, 0.045}, {255, 255, 255, 0.05}},
        {"context", &Palette::context, {143, 137, 162}, {106, 100, 128}},
        {"violet", &Palette::violet, {127, 60, 242}, {149, 105, 254}},
        {"orange", &Palette::orange, {235, 98, 2}, {254, 132, 61}},
    };
    const Palette lab(ColorScheme::light), dark(ColorScheme::dark);
    for (const Row& row : rows) {
        expectShade(lab.*row.member, row.lab, row.field);
        expectShade(dark.*row.member, row.void_, row.field);
    }
    EXPECT_DOUBLE_EQ(lab.bloom, 0.12);
    EXPECT_DOUBLE_EQ(dark.bloom, 0.22);

    // The light theme's raised surface and highlight are opaque white; every
    // fill of the dark theme from hairline to panel2 is translucent white.
    EXPECT_EQ(lab.raised, QColor(255, 255, 255));
    EXPECT_EQ(lab.edgeHi, QColor(255, 255, 255));
    for (const QColor& fill : {dark.hairline, dark.edgeHi, dark.edgeLo, dark.panel, dark.panel2}) {
        EXPECT_EQ(fill.rgb() & 0xFFFFFF, 0xFFFFFFu);
        EXPECT_LT(fill.alphaF(), 1);
    }
    EXPECT_NE(lab, dark);
    EXPECT_EQ(Palette(ColorScheme::dark), dark);
}

TEST(Brand, TheSameThreeColoursInBothThemes)
{
    const auto colors = Brand::colors();
    expectShade(colors[0], {149, 105, 254}, "start");
    expectShade(colors[1], {196, 107, 200}, "middle");
    expectShade(colors[2], {254, 132, 61}, "end");
    // Its ends are the dark theme's accents.
    EXPECT_EQ(colors[0], Palette(ColorScheme::dark).violet);
    EXPECT_EQ(colors[2], Palette(ColorScheme::dark).orange);
}

TEST(Motion, CriticallyDampedSprings)
{
    EXPECT_DOUBLE_EQ(Motion::quick.responseSeconds, 0.16);
    EXPECT_DOUBLE_EQ(Motion::snappy.responseSeconds, 0.3);
    EXPECT_DOUBLE_EQ(Motion::smooth.responseSeconds, 0.5);
    EXPECT_DOUBLE_EQ(Motion::slow.responseSeconds, 1.0);

    const Motion::Spring spring = Motion::snappy;
    EXPECT_EQ(spring.progress(0), 0);
    EXPECT_EQ(spring.progress(-1), 0);
    // At t = response, ωt = 2π: 1 − (1 + 2π)e^(−2π).
    const double twoPi = 2 * 3.14159265358979323846;
    EXPECT_NEAR(spring.progress(0.3), 1 - (1 + twoPi) * std::exp(-twoPi), 1e-12);
    // Critically damped: it rises steadily and never passes the target.
    double previous = 0;
    for (double t = 0.01; t < 1; t += 0.01) {
        const double now = spring.progress(t);
        EXPECT_GT(now, previous);
        EXPECT_LT(now, 1);
        previous = now;
    }
    EXPECT_NEAR(spring.progress(spring.settleSeconds()), 0.999, 1e-6);
    // Every spring has the same shape, scaled in time by its response.
    EXPECT_NEAR(Motion::slow.settleSeconds() / Motion::quick.settleSeconds(), 1.0 / 0.16, 1e-9);
    EXPECT_NEAR(Motion::slow.progress(0.5), Motion::quick.progress(0.08), 1e-12);
}

TEST(Transaction, TheInnermostOpenTransactionDecides)
{
    EXPECT_FALSE(Transaction::animation());
    EXPECT_FALSE(Transaction::disablesAnimation()) << "outside any transaction views keep their own animations";
    {
        const Transaction click(Motion::snappy);
        ASSERT_TRUE(Transaction::animation());
        EXPECT_EQ(Transaction::animation()->responseSeconds, 0.3);
        EXPECT_FALSE(Transaction::disablesAnimation());
        {
            const Transaction atOnce(std::nullopt);
            EXPECT_FALSE(Transaction::animation());
            EXPECT_TRUE(Transaction::disablesAnimation());
            {
                const Transaction inner(Motion::quick);
                EXPECT_EQ(Transaction::animation()->responseSeconds, 0.16);
            }
            EXPECT_TRUE(Transaction::disablesAnimation()) << "closing a transaction restores the one around it";
        }
        EXPECT_EQ(Transaction::animation()->responseSeconds, 0.3);
    }
    EXPECT_FALSE(Transaction::animation());
    EXPECT_FALSE(Transaction::disablesAnimation());
}

TEST(Fonts, TrackingIsLeftOutForScriptsThatBreakWhenSpaced)
{
    for (const char* language : {"ar", "fa", "ur", "hi", "th", "ar_EG", "th-TH", "fa_IR.UTF-8"}) {
        EXPECT_FALSE(usesTracking(language)) << language;
    }
    for (const char* language : {"en", "de", "ja", "arn", "thx", "", "pt_BR"}) {
        EXPECT_TRUE(usesTracking(language)) << language;
    }
    // The application's own language decides, whatever the machine's is.
    for (const auto& [locale, tracks] : {std::pair{"en_US", true}, {"ar_EG", false}, {"de_DE", true}, {"th_TH", false}}) {
        TestSupport::ScopedLocale chosen(locale);
        EXPECT_EQ(appUsesTracking(), tracks) << locale;
    }
}

// A caption of the monospaced design in a script no monospaced face draws
// (Arabic, Devanagari, Thai, Hangul) takes the sans family: its words stand
// as far apart as in any other text, not a monospaced space apart ("마지막  확인").
TEST(Fonts, CaptionsOfAScriptWithoutAMonospacedFaceTakeTheSansFamily)
{
    for (const char* language : {"ar", "fa", "ur", "hi", "th", "ko", "ar_EG", "th-TH", "hi_IN.UTF-8", "ko_KR"}) {
        EXPECT_FALSE(hasMonospacedFace(language)) << language;
    }
    for (const char* language : {"en", "de", "ja", "zh_Hans", "arn", "", "pt_BR", "kok"}) {
        EXPECT_TRUE(hasMonospacedFace(language)) << language;
    }
    for (const auto& [locale, monospaced] :
         {std::pair{"en_US", true}, {"ar_EG", false}, {"hi_IN", false}, {"th_TH", false}, {"ko_KR", false}, {"ja_JP", true}}) {
        TestSupport::ScopedLocale chosen(locale);
        const QString caption = QString::fromStdString(Pelloran::text("Time above warning temperature"));
        const double asCaption = Fonts::line(Fonts::mono(), caption).width;
        const double asText = Fonts::line(Fonts::system(10.5, FontWeight::medium), caption).width;
        if (monospaced) {
            EXPECT_EQ(QFontInfo(Fonts::mono()).family(), QStringLiteral("JetBrains Mono")) << locale;
        } else {
            EXPECT_LE(asCaption, asText * 1.02) << locale << ": " << caption.toStdString();
        }
    }
}

TEST(Fonts, SpacedLettersOnlyWhereTheRunningLanguageTakesThem)
{
    // Every view asks the kit for its tracking: a view that sets its caption's
    // spacing must not space Arabic, Devanagari or Thai apart.
    for (const auto& [locale, tracks] : {std::pair{"en_US", true}, {"ar_EG", false}, {"hi_IN", false}, {"th_TH", false}, {"ja_JP", true}}) {
        TestSupport::ScopedLocale chosen(locale);
        QFont caption = Fonts::mono();
        Fonts::setTracking(caption, 1.4);
        // QFont keeps letter spacing in whole 64ths of a pixel.
        EXPECT_NEAR(caption.letterSpacing(), tracks ? 1.4 : 0, 1.0 / 64) << locale;
        const QFont figure = Fonts::system(20, FontWeight::light);
        const double spaced = Fonts::tabularWidth(figure, QStringLiteral("42 TB"), 2);
        const double plain = Fonts::tabularWidth(figure, QStringLiteral("42 TB"), 0);
        EXPECT_DOUBLE_EQ(spaced - plain, tracks ? 5 * 2 : 0) << locale;
    }
}

// A figure with its unit is drawn cell by cell from the left, the space
// before its unit where it was written: a text that is no figure of a
// right-to-left language (Latin digits, or one placed as a left-to-right
// run) the same in a right-to-left painter; an Arabic figure with its unit
// there by the one rule for a figure with its unit, the unit at its left.
TEST(Fonts, TabularFiguresReadTheSameInEitherDirection)
{
    const auto drawn = [](Qt::LayoutDirection direction, const QString& text) {
        QImage image(240, 40, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setLayoutDirection(direction);
        painter.setPen(Qt::black);
        painter.setFont(Fonts::system(20, FontWeight::light));
        Fonts::drawTabular(painter, QPointF(10, 30), text);
        return image;
    };
    for (const QString& text : {QStringLiteral("129 MB/s"), QString::fromUtf8("\u200f\u2068\u0661\u0662\u0669 MB/s\u2069")}) {
        EXPECT_EQ(drawn(Qt::RightToLeft, text), drawn(Qt::LeftToRight, text)) << text.toStdString();
    }
    EXPECT_EQ(drawn(Qt::RightToLeft, QString::fromUtf8("\u0661\u0662\u0669 MB/s")),
              drawn(Qt::LeftToRight, QString::fromUtf8("MB/s \u0661\u0662\u0669")));
    // Marks that set a text's direction take no room.
    const QFont font = Fonts::system(20, FontWeight::light);
    EXPECT_DOUBLE_EQ(Fonts::tabularWidth(font, QString::fromUtf8("\u200f\u2068129 MB/s\u2069")),
                     Fonts::tabularWidth(font, QStringLiteral("129 MB/s")));
}

TEST(Fonts, TheInstalledFamiliesAtTheirSizes)
{
    // The families come from tools/setup's packages; a fallback would change every render.
    const QFontInfo sans(Fonts::system(12.5, FontWeight::regular));
    EXPECT_EQ(sans.family(), QStringLiteral("Inter"));
    const QFontInfo mono(Fonts::mono());
    EXPECT_EQ(mono.family(), QStringLiteral("JetBrains Mono"));
    const QFontInfo figure(Fonts::figure());
    EXPECT_LE(figure.weight(), static_cast<int>(QFont::ExtraLight));
    // Sizes are in device-independent pixels.
    EXPECT_NEAR(QFontMetricsF(Fonts::system(30, FontWeight::regular)).height() /
                    QFontMetricsF(Fonts::system(15, FontWeight::regular)).height(),
                2.0, 0.05);
    EXPECT_EQ(QFontInfo(Fonts::system(12, FontWeight::regular)).pixelSize(), 12);
}

TEST(Fonts, TabularFiguresKeepOneWidthPerDigit)
{
    const QFont figure = Fonts::figure();
    EXPECT_DOUBLE_EQ(Fonts::tabularWidth(figure, QStringLiteral("111")), Fonts::tabularWidth(figure, QStringLiteral("808")));
    EXPECT_LT(QFontMetricsF(figure).horizontalAdvance(QStringLiteral("111")),
              QFontMetricsF(figure).horizontalAdvance(QStringLiteral("808")));
    EXPECT_DOUBLE_EQ(Fonts::tabularWidth(figure, QStringLiteral("12"), 3),
                     Fonts::tabularWidth(figure, QStringLiteral("12")) + 6);
}
