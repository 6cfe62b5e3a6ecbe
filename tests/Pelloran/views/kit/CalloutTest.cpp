/*
 * Checks the two kinds of callout box, from the functions that choose their colours and tooltip to
 * the finished widgets and the text block inside them. The looks are compared with the palette,
 * and the widgets are then held to those same looks. Other tests follow layout, where a text's
 * height depends on its width, and a switch of scheme after construction. Text blocks are found by
 * walking a callout's child widgets, so these tests depend on the title and advice being separate
 * blocks.
 */
#include "Pelloran/views/kit/CalloutLook.h"
#include "Pelloran/views/kit/Fonts.h"
#include "Pelloran/views/kit/NoticeCallout.h"
#include "Pelloran/views/kit/Palette.h"
#include "Pelloran/views/kit/ProblemCallout.h"
#include "Pelloran/views/kit/StyledButton.h"
#include "Pelloran/views/kit/TextBlock.h"
#include "TestSupport/TestSupport.h"

#include <QtCore/QCoreApplication>
#include <QtWidgets/QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

using namespace Pelloran;

TEST(CalloutLook, ColoursByToneAndScheme)
{
    for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        const Palette palette(scheme);
        // The fill is a little stronger in the dark scheme, while the border's 0.35 is the same in
        // both.
        const double fill = scheme == ColorScheme::dark ? 0.12 : 0.09;
        const CalloutLook warning = noticeCalloutLook(NoticeTone::warning, scheme);
        const CalloutLook info = noticeCalloutLook(NoticeTone::info, scheme);
        const CalloutLook problem = problemCalloutLook(scheme);
        EXPECT_EQ(warning.accent, palette.orange);
        EXPECT_EQ(info.accent, palette.violet);
        EXPECT_EQ(problem.accent, palette.orange);
        for (const CalloutLook& look : {warning, info, problem}) {
            // Fill and accent share their red, green and blue; rgb() ignores alpha, which the next
            // line checks with room for 8-bit rounding.
            EXPECT_EQ(look.fill.rgb(), look.accent.rgb());
            EXPECT_NEAR(look.fill.alphaF(), fill, 0.002);
            EXPECT_NEAR(look.border.alphaF(), 0.35, 0.002);
        }
    }
}

TEST(CalloutLook, ProblemTooltipOnlyWithACode)
{
    // Without a code the text is empty, which leaves the widget with no tooltip.
    EXPECT_EQ(problemTooltip(std::nullopt), "");
    EXPECT_EQ(problemTooltip(std::string("F8DA0009")), "macOS code F8DA0009");
    // The code is inserted as text, never read as a format.
    EXPECT_EQ(problemTooltip(std::string("%@%lld")), "macOS code %@%lld");
    // On Linux the code is the system's own (an errno name, a libusb or udisks2 error).
    const TestSupport::ScopedWording host(Support::Wording::host);
    // The wording object lives until the end of the test, so the expectations of macOS text have
    // to stand before it.
    EXPECT_EQ(problemTooltip(std::string("EBUSY (16)")), "Linux error EBUSY (16)");
}

TEST(NoticeCallout, ButtonOnlyWithALabelAndItRunsTheAction)
{
    NoticeCallout plain(QStringLiteral("Title"), QStringLiteral("Advice."), QStringLiteral("info.circle"),
                        NoticeTone::info, std::nullopt, [] {}, ColorScheme::light);
    // The label decides: an action was passed here too, but without a label there is no button to
    // run it.
    EXPECT_EQ(plain.button(), nullptr);

    // Declared before the callout, whose action holds a reference to it, so the counter outlives
    // the callout.
    int runs = 0;
    NoticeCallout withButton(QStringLiteral("Title"), QStringLiteral("Advice."),
                             QStringLiteral("exclamationmark.triangle"), NoticeTone::warning,
                             QStringLiteral("Allow notifications"), [&runs] { ++runs; }, ColorScheme::dark);
    // Stops the test on null, because the lines below go through this pointer.
    ASSERT_NE(withButton.button(), nullptr);
    EXPECT_EQ(withButton.button()->buttonStyle(), ButtonStyle::secondary);
    EXPECT_FALSE(withButton.button()->isLarge());
    // click() delivers its signal directly, so the count can be checked without running the event
    // loop.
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
    ASSERT_TRUE(callout.hasHeightForWidth());
    const int wide = callout.heightForWidth(900);
    const int narrow = callout.heightForWidth(300);
    // A third of the width must cost clearly more height; the 30 keeps a small difference of a few
    // points from passing as wrapping.
    EXPECT_GT(narrow, wide + 30);
    EXPECT_GE(wide, 12 + 12 + 16); // padding and at least a line
}

TEST(Callouts, AHolderSizedByItsHintsGivesTheAdviceEveryLine)
{
    // Cards and pages take their height from their content's hints, as the
    // Settings page's card does around the permission notice.
    const QString advice = QStringLiteral(
        "macOS is holding them back, so you won't hear when a drive gets worse, is safe to unplug, or is almost "
        "full. Turn on Allow notifications for Pelloran in System Settings.");
    using Make = std::function<QWidget*()>;
    // Functions rather than finished widgets, so each callout is made beside its own holder, which
    // then owns it and deletes it.
    const std::vector<std::pair<const char*, Make>> callouts{
        {"notice with a button",
         [&] {
             return new NoticeCallout(QStringLiteral("Notifications are off for Pelloran"), advice,
                                      QStringLiteral("bell.slash"), NoticeTone::warning,
                                      QStringLiteral("Open Notification Settings"), [] {}, ColorScheme::dark);
         }},
        {"notice without a button",
         [&] {
             return new NoticeCallout(QStringLiteral("Title"), advice, QStringLiteral("info.circle"), NoticeTone::info,
                                      std::nullopt, [] {}, ColorScheme::light);
         }},
        {"problem", [&] { return new ProblemCallout(QStringLiteral("Title"), advice, std::nullopt, ColorScheme::dark); }},
    };
    for (const auto& [what, make] : callouts) {
        QWidget holder;
        auto* stack = new QVBoxLayout(&holder);
        stack->setContentsMargins(20, 16, 20, 16);
        QWidget* callout = make();
        stack->addWidget(callout);
        holder.show();
        // Fitted to its content, the way a page fits itself: measured at its width, then sized again.
        for (int round = 0; round < 3; ++round) {
            // The advice learns its width in one round, and its new hint reaches the holder's
            // height in a later one, so a single resize could leave the text cut off.
            // processEvents lets the pending layout work run in between.
            holder.resize(460, holder.sizeHint().height());
            QCoreApplication::processEvents();
        }
        TextBlock* adviceText = nullptr;
        for (QWidget* child : callout->findChildren<QWidget*>()) {
            // Matched by its text, since the title is a TextBlock as well.
            if (auto* text = dynamic_cast<TextBlock*>(child); text && text->text() == advice) adviceText = text;
        }
        ASSERT_NE(adviceText, nullptr) << what;
        const int needed = adviceText->heightForWidth(adviceText->width());
        // Guards the test itself. At a width of 100000 the advice takes one line, so needing more
        // than twice that height proves it wraps; otherwise the next check would pass without
        // testing anything.
        EXPECT_GT(needed, 2 * adviceText->heightForWidth(100000)) << what << ": the advice wraps here";
        EXPECT_GE(adviceText->height(), needed) << what << ": every line of the advice is shown";
        EXPECT_LE(adviceText->geometry().bottom(), callout->height()) << what;
    }
}

TEST(ProblemCallout, TooltipAndSpokenText)
{
    ProblemCallout withCode(QStringLiteral("macOS wouldn't unmount T7"), QStringLiteral("Quit the app using it."),
                            std::string("F8DA0009"), ColorScheme::light);
    EXPECT_EQ(withCode.toolTip(), QStringLiteral("macOS code F8DA0009"));
    // Title and advice are joined by a space for screen readers, and the code is left to the
    // tooltip.
    EXPECT_EQ(withCode.accessibleName(), QStringLiteral("macOS wouldn't unmount T7 Quit the app using it."));
    EXPECT_EQ(withCode.look().accent, Palette(ColorScheme::light).orange);
    ProblemCallout withoutCode(QStringLiteral("Title"), QStringLiteral("Advice."), std::nullopt, ColorScheme::dark);
    EXPECT_TRUE(withoutCode.toolTip().isEmpty());
}

// A text's own newlines end its lines: the processes that hold a busy drive
// stand one a line, never run together, however wide the block.
TEST(TextBlock, ItsNewlinesEndItsLines)
{
    const QString holders = QStringLiteral("Preview (PID 512) has /Volumes/Notes/todo.txt open\n"
                                           "zsh (PID 640) has its working folder at /Volumes/Notes/drafts. Close any "
                                           "files or apps using it, then try again.");
    TextBlock block(holders, Fonts::system(12, FontWeight::regular), Qt::black, 1.5);
    // 2000 is wide enough for both sentences after the newline to stay on one line, so a break can
    // come from the newline alone.
    const auto lines = block.shownLines(2000);
    // Stops here on a wrong count, because the lines below index into the list.
    ASSERT_EQ(lines.size(), 2) << lines.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("Preview (PID 512) has /Volumes/Notes/todo.txt open"));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("zsh (PID 640)"))) << lines[1].toStdString();
}

TEST(Callouts, FollowATakeOfTheOtherTheme)
{
    // Runs both ways, since a colour left over from construction might go unnoticed in one
    // direction.
    for (ColorScheme from : {ColorScheme::dark, ColorScheme::light}) {
        const ColorScheme to = from == ColorScheme::dark ? ColorScheme::light : ColorScheme::dark;
        const Palette palette(to);
        NoticeCallout notice(QStringLiteral("Title"), QStringLiteral("Advice."), QStringLiteral("info.circle"),
                             NoticeTone::info, QStringLiteral("Open"), [] {}, from);
        ProblemCallout problem(QStringLiteral("Title"), QStringLiteral("Advice."), std::nullopt, from);
        notice.setColorScheme(to);
        problem.setColorScheme(to);

        EXPECT_EQ(notice.colorScheme(), to);
        // Compared with a look worked out afresh for the new scheme, so a callout that kept its
        // first look fails.
        EXPECT_EQ(notice.look().fill, noticeCalloutLook(NoticeTone::info, to).fill);
        // The button is a widget of its own, so the callout has to pass the new scheme on to it.
        EXPECT_EQ(notice.button()->colorScheme(), to);
        EXPECT_EQ(problem.look().fill, problemCalloutLook(to).fill);
        for (QWidget* callout : {static_cast<QWidget*>(&notice), static_cast<QWidget*>(&problem)}) {
            std::vector<TextBlock*> texts;
            for (QWidget* child : callout->findChildren<QWidget*>()) {
                if (auto* text = dynamic_cast<TextBlock*>(child)) texts.push_back(text);
            }
            // The notice has a button too, but its label isn't a TextBlock, so both callouts give
            // two. The indexes below rely on the title coming before the advice among the
            // children.
            ASSERT_EQ(texts.size(), 2u);
            EXPECT_EQ(texts[0]->color(), palette.ink);  // the title
            EXPECT_EQ(texts[1]->color(), palette.ink2); // the advice
        }
    }
}
