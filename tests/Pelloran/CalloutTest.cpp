/*
 * Checks the coloured message boxes, from the functions that choose their colours and tooltip text
 * to the widgets that show them. The look tests compare fill, border and accent in both colour
 * schemes. The widget tests then build notice and problem callouts and look at the optional
 * button, at how height follows width, and at the tooltip and accessible name. The widgets are Qt
 * ones, so a QApplication has to exist before they are built.
 */
#include "Pelloran/kit/CalloutLook.h"
#include "Pelloran/kit/NoticeCallout.h"
#include "Pelloran/kit/Palette.h"
#include "Pelloran/kit/ProblemCallout.h"
#include "Pelloran/kit/StyledButton.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

using namespace Pelloran;

TEST(CalloutLook, ColoursByToneAndScheme)
{
    for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        const Palette palette(scheme);
        // The fill is a little stronger on dark, while the border keeps 0.35 in both schemes.
        const double fill = scheme == ColorScheme::dark ? 0.12 : 0.09;
        const CalloutLook warning = noticeCalloutLook(NoticeTone::warning, scheme);
        const CalloutLook info = noticeCalloutLook(NoticeTone::info, scheme);
        const CalloutLook problem = problemCalloutLook(scheme);
        EXPECT_EQ(warning.accent, palette.orange);
        EXPECT_EQ(info.accent, palette.violet);
        EXPECT_EQ(problem.accent, palette.orange);
        for (const CalloutLook& look : {warning, info, problem}) {
            // rgb() reports a colour as opaque whatever its alpha, so this compares the hue alone
            // and the next line checks the alpha. The tolerance covers Qt's rounding of stored
            // alpha.
            EXPECT_EQ(look.fill.rgb(), look.accent.rgb());
            EXPECT_NEAR(look.fill.alphaF(), fill, 0.002);
            EXPECT_NEAR(look.border.alphaF(), 0.35, 0.002);
        }
    }
}

TEST(CalloutLook, ProblemTooltipOnlyWithACode)
{
    EXPECT_EQ(problemTooltip(std::nullopt), "");
    EXPECT_EQ(problemTooltip(std::string("F8DA0009")), "macOS code F8DA0009");
    // The code is inserted as text, never read as a format.
    EXPECT_EQ(problemTooltip(std::string("%@%lld")), "macOS code %@%lld");
    // On Linux the code is the system's own (an errno name, a libusb or udisks2 error).
    const TestSupport::ScopedWording host(Support::Wording::host);
    EXPECT_EQ(problemTooltip(std::string("EBUSY (16)")), "Linux error EBUSY (16)");
}

TEST(NoticeCallout, ButtonOnlyWithALabelAndItRunsTheAction)
{
    NoticeCallout plain(QStringLiteral("Title"), QStringLiteral("Advice."), QStringLiteral("info.circle"),
                        NoticeTone::info, std::nullopt, [] {}, ColorScheme::light);
    // Without a label there is no button, even though an action was passed, so callers have to
    // expect null.
    EXPECT_EQ(plain.button(), nullptr);

    // Declared before the callout, whose action holds a reference to it, so the counter is
    // destroyed after the widget.
    int runs = 0;
    NoticeCallout withButton(QStringLiteral("Title"), QStringLiteral("Advice."),
                             QStringLiteral("exclamationmark.triangle"), NoticeTone::warning,
                             QStringLiteral("Allow notifications"), [&runs] { ++runs; }, ColorScheme::dark);
    // ASSERT, since the lines below dereference the button.
    ASSERT_NE(withButton.button(), nullptr);
    EXPECT_EQ(withButton.button()->buttonStyle(), ButtonStyle::secondary);
    EXPECT_FALSE(withButton.button()->isLarge());
    // click() runs the connected action before it returns, so the count can be read without an
    // event loop.
    withButton.button()->click();
    EXPECT_EQ(runs, 1);
}

TEST(NoticeCallout, LongAdviceWrapsAndTheBoxGrows)
{
    const QString advice = QStringLiteral(
        "A surface scan reads the whole drive and maps slow and unreadable regions. It can take hours on a large "
        "drive; you can keep working meanwhile, and stop it at any time from the scan card or the menu bar.");
    NoticeCallout callout(QStringLiteral("Scans read every block"), advice, QStringLiteral("info.circle"),
                          NoticeTone::info, std::nullopt, [] {}, ColorScheme::light);
    // Qt layouts ask for heightForWidth only when this is true; otherwise wrapped advice could be
    // cut off.
    ASSERT_TRUE(callout.hasHeightForWidth());
    const int wide = callout.heightForWidth(900);
    const int narrow = callout.heightForWidth(300);
    // The margin of 30 asks for whole extra lines of text, not a rounding difference.
    EXPECT_GT(narrow, wide + 30);
    EXPECT_GE(wide, 12 + 12 + 16); // padding and at least a line
}

TEST(ProblemCallout, TooltipAndSpokenText)
{
    ProblemCallout withCode(QStringLiteral("macOS wouldn't unmount T7"), QStringLiteral("Quit the app using it."),
                            std::string("F8DA0009"), ColorScheme::light);
    EXPECT_EQ(withCode.toolTip(), QStringLiteral("macOS code F8DA0009"));
    // Title and advice are joined with one space, and the code is left to the tooltip.
    EXPECT_EQ(withCode.accessibleName(), QStringLiteral("macOS wouldn't unmount T7 Quit the app using it."));
    EXPECT_EQ(withCode.look().accent, Palette(ColorScheme::light).orange);
    ProblemCallout withoutCode(QStringLiteral("Title"), QStringLiteral("Advice."), std::nullopt, ColorScheme::dark);
    // Qt shows no tooltip for an empty text.
    EXPECT_TRUE(withoutCode.toolTip().isEmpty());
}
