/*
 * Pins the short texts the drive panel, the eject buttons, the menu bar item and the settings
 * show, comparing the strings for given drives, counts and flags word for word in nearly every
 * case. Most tests walk a table whose rows name a locale, set that locale for one pass and ask for
 * the text inside it, since the wording follows whichever locale is in force at the call. English
 * checks made with no locale set rely on the test default, so they stand before a German locale
 * that then holds to the end of its test. The last test also switches the wording to the host's,
 * where the others expect the Mac's.
 */
#include "Pelloran/rules/model/CommonWording.h"

#include "TestSupport/MacWording.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

using namespace Pelloran;
namespace Wording = Pelloran::CommonWording;
using Kind = DriveSummary::Kind;

namespace {

// Builds a drive with just the fields these texts are tested on. Every drive gets the same
// bsdName, so within one list only id and name tell them apart.
DriveSummary drive(std::string name, Tier tier, Kind kind = Kind::usb)
{
    DriveSummary summary;
    // Copied before the name is moved from below; with the two lines swapped, id would take a
    // moved-from string.
    summary.id = name;
    summary.bsdName = "disk4";
    summary.name = std::move(name);
    summary.kind = kind;
    summary.tier = tier;
    return summary;
}

// A health log row whose third field stays empty. Passing std::nullopt as the key makes a row that
// can be matched by its label alone.
DriveSummaryField row(std::string label, std::string value, std::optional<std::string> key)
{
    return {std::move(label), std::move(value), "", std::move(key)};
}

// The non-breaking space expected between a number and its word. It is a std::string because two
// plain literals can't be joined with +.
const std::string nbsp = "\u00A0";

} // namespace

// A drive at Watch or worse takes the title, and limited drives are then not mentioned. Otherwise
// the healthy drives decide: none gives the limited text, one is named, several become "All drives
// healthy", and the number of limited drives follows if there are any.
TEST(CommonWording, PanelTitleNamesTheWorstDriveOrSaysAllIsWell)
{
    // The kind matters here: a lone healthy internal SSD is called "Your SSD" whatever its name,
    // while T7, of the default USB kind, is called by name.
    const auto mac = drive("Macintosh HD", Tier::healthy, Kind::internalSSD);
    const auto t7 = drive("T7", Tier::healthy);
    const auto card = drive("Holiday", Tier::limited, Kind::sdCard);
    const auto stick = drive("Stick", Tier::limited);
    struct Case {
        const char* locale;
        std::vector<DriveSummary> drives;
        const char* title;
    };
    // The worst tier wins and the earlier drive breaks a tie: with A failing and B and C both
    // failed, B outranks A and comes before C, so B is named. Watch and Warning share "needs a
    // look"; Failing and Failed share "needs attention now".
    const Case cases[] = {
        {"en_US", {}, "Health info limited"},
        {"en_US", {card, stick}, "Health info limited"},
        {"en_US", {drive("A", Tier::watch), drive("B", Tier::failed)}, "B needs attention now"},
        {"en_US", {drive("A", Tier::warning), drive("B", Tier::warning)}, "A needs a look"},
        {"en_US", {drive("A", Tier::warning), card, stick}, "A needs a look"},
        {"en_US", {drive("A", Tier::failing), drive("B", Tier::failed), drive("C", Tier::failed)}, "B needs attention now"},
        {"en_US", {mac, card, stick}, "Your SSD is healthy · 2 with limited info"},
        {"en_US", {mac}, "Your SSD is healthy"},
        {"en_US", {t7}, "T7 is healthy"},
        {"en_US", {t7, card}, "T7 is healthy · 1 with limited info"},
        {"en_US", {mac, t7}, "All drives healthy"},
        {"en_US", {mac, t7, card}, "All drives healthy · 1 with limited info"},
        // A drive's name is its own text, never read as a format.
        {"en_US", {drive("50%@ %lld", Tier::watch)}, "50%@ %lld needs a look"},
        {"de_DE", {}, "Zustandsdaten eingeschränkt"},
        {"de_DE", {drive("A", Tier::watch), drive("B", Tier::failing)}, "B braucht jetzt Aufmerksamkeit"},
        {"de_DE", {mac, card}, "Ihre SSD ist gesund · 1 mit eingeschränkten Daten"},
        {"de_DE", {t7}, "T7 ist gesund"},
    };
    // The locale object lives for one pass, so each row is worded under its own locale. The number
    // of drives in the message helps tell apart rows of the same locale.
    for (const Case& item : cases) {
        const TestSupport::ScopedLocale locale(item.locale);
        EXPECT_EQ(Wording::panelTitle(item.drives).text(), item.title) << item.locale << " " << item.drives.size();
    }
}

// Covers the status at the end of a drive's row: life left if known, else the tier's word, and for
// a limited drive the sum of its read and write error counters.
TEST(CommonWording, PanelRows)
{
    const auto limited = [](std::vector<DriveSummaryField> log) {
        auto summary = drive("Stick", Tier::limited);
        summary.healthLog = std::move(log);
        return summary;
    };
    // Limited on purpose: the row must still show 40% life left, so a known life figure comes
    // ahead of the limited text.
    auto withLife = drive("T7", Tier::limited);
    withLife.lifeLeft = 40;
    auto watch = drive("T7", Tier::watch);
    struct Case {
        const char* locale;
        DriveSummary drive;
        std::string status;
    };
    // A value that isn't a count is skipped, not taken as zero: "" and "+5" give 5 errors, while
    // "-3" and " 2" leave nothing to add, so no error text appears at all. "No errors" needs a
    // counter that really reads 0. In the keyed case the row keyed "Read errors" gives 2 and the
    // unkeyed 9 is ignored; Write errors has no keyed row, so its label counts for 1, making 3.
    // Grouping marks are read too: German "1.200" plus "34" is 1.234.
    const Case cases[] = {
        {"en_US", withLife, "40% life left"},
        {"en_US", watch, "Watch"},
        {"en_US", limited({}), "limited info"},
        {"en_US", limited({row("Read errors", "0", "Read errors")}), "limited info · no" + nbsp + "errors"},
        {"en_US", limited({row("Read errors", "3", "Read errors"), row("Write errors", "4", "Write errors")}),
         "limited info · 7" + nbsp + "errors"},
        {"en_US", limited({row("Read errors", "lots", "Read errors")}), "limited info"},
        {"en_US", limited({row("Read errors", "", "Read errors"), row("Write errors", "+5", "Write errors")}),
         "limited info · 5" + nbsp + "errors"},
        {"en_US", limited({row("Read errors", "-3", "Read errors"), row("Write errors", " 2", "Write errors")}),
         "limited info"},
        // Past the unsigned 64-bit range a count is passed over; the sum stops at the largest signed one.
        {"en_US", limited({row("Read errors", "18446744073709551616", "Read errors")}), "limited info"},
        {"en_US",
         limited({row("Read errors", "18446744073709551615", "Read errors"), row("Write errors", "1", "Write errors")}),
         "limited info · 9,223,372,036,854,775,807" + nbsp + "errors"},
        // The keyed row wins; a row without a key counts by its label when no row has the key.
        {"en_US",
         limited({row("Read errors", "9", std::nullopt), row("Lesefehler", "2", "Read errors"),
                  row("Write errors", "1", std::nullopt)}),
         "limited info · 3" + nbsp + "errors"},
        {"de_DE", withLife, "40" + nbsp + "% Lebensdauer übrig"},
        {"de_DE", watch, "Auffällig"},
        {"de_DE", limited({row("Read errors", "1", "Read errors")}), "eingeschränkte Daten · 1" + nbsp + "Fehler"},
        {"de_DE", limited({row("Read errors", "0", "Read errors")}), "eingeschränkte Daten · keine" + nbsp + "Fehler"},
        // The counters as the log writes them in the locale.
        {"de_DE", limited({row("Read errors", "1.200", "Read errors"), row("Write errors", "34", "Write errors")}),
         "eingeschränkte Daten · 1.234" + nbsp + "Fehler"},
        {"en_US", limited({row("Read errors", "\u0661\u066C\u0662\u0660\u0660", "Read errors")}), "limited info · 1,200" + nbsp + "errors"},
        // A count in words keeps to one line as a figure does; the row is a
        // line of pieces, each a run of its own, parted by the Arabic comma.
        {"ar_EG", limited({row("Read errors", "0", "Read errors")}),
         "\u2067\u2068معلومات محدودة\u2069\u060C \u2068لا" + nbsp + "أخطاء\u2069\u2069"},
        {"ar_EG", limited({row("Read errors", "1", "Read errors")}),
         "\u2067\u2068معلومات محدودة\u2069\u060C \u2068خطأ" + nbsp + "واحد\u2069\u2069"},
    };
    for (const Case& item : cases) {
        const TestSupport::ScopedLocale locale(item.locale);
        EXPECT_EQ(Wording::rowStatus(item.drive), item.status) << item.locale << " " << item.drive.healthLog.size();
    }
    // The loop's last locale has ended by now, so this runs in the default English and has to come
    // before the German one below.
    EXPECT_EQ(Wording::panelSubtitle(3, "5 minutes ago"), "3 drives · checked 5 minutes ago");
    const TestSupport::ScopedLocale german("de_DE");
    EXPECT_EQ(Wording::panelSubtitle(1, "gerade eben"), "1 Laufwerk · gerade eben geprüft");
    EXPECT_EQ(Wording::panelSubtitle(4, "gerade eben"), "4 Laufwerke · gerade eben geprüft");
}

// The count picks the phrase: 2 gives "both", 3 or more gives the number, and 0 or 1, which can't
// describe a set worth counting, falls back to "all its drives" with no figure.
TEST(CommonWording, EjectHelpOfRAIDSets)
{
    struct Case {
        const char* locale;
        std::int64_t count;
        const char* set;
        const char* member;
    };
    const Case cases[] = {
        {"en_US", 0, "Unmount Raid2TB and eject all its drives together", "Eject Raid2TB (all its drives)"},
        {"en_US", 1, "Unmount Raid2TB and eject all its drives together", "Eject Raid2TB (all its drives)"},
        {"en_US", 2, "Unmount Raid2TB and eject both drives together", "Eject Raid2TB (both drives)"},
        {"en_US", 4, "Unmount Raid2TB and eject all 4 drives together", "Eject Raid2TB (all 4 drives)"},
        {"de_DE", 2, "Raid2TB aushängen und beide Laufwerke zusammen auswerfen", "Raid2TB auswerfen (beide Laufwerke)"},
        {"de_DE", 3, "Raid2TB aushängen und alle 3 Laufwerke zusammen auswerfen",
         "Raid2TB auswerfen (alle 3 Laufwerke)"},
    };
    for (const Case& item : cases) {
        const TestSupport::ScopedLocale locale(item.locale);
        // Both texts are asked for with the same count, so the set's button and a member's button
        // agree on how many drives will go.
        EXPECT_EQ(Wording::raidSetEjectHelp("Raid2TB", item.count), item.set) << item.locale << " " << item.count;
        EXPECT_EQ(Wording::raidMemberEjectHelp("Raid2TB", item.count), item.member) << item.locale << " " << item.count;
    }
}

// The menu bar name is built from parts in a fixed order: the app's name, the score, then the
// attention notice. Each of the last two is left out when it doesn't apply.
TEST(CommonWording, MenuBarNameAndSettingsTexts)
{
    struct Case {
        const char* locale;
        // Without a value the health part is dropped altogether, as in "Pelloran, a drive needs a
        // look".
        std::optional<std::int64_t> score;
        bool attention;
        const char* name;
    };
    const Case cases[] = {
        {"en_US", std::nullopt, false, "Pelloran"},
        {"en_US", std::nullopt, true, "Pelloran, a drive needs a look"},
        {"en_US", 92, false, "Pelloran, health 92"},
        {"en_US", 92, true, "Pelloran, health 92, a drive needs a look"},
        {"de_DE", std::nullopt, false, "Pelloran"},
        {"de_DE", 92, true, "Pelloran, Zustand 92, ein Laufwerk sollte überprüft werden"},
    };
    for (const Case& item : cases) {
        const TestSupport::ScopedLocale locale(item.locale);
        EXPECT_EQ(Wording::menuBarAccessibilityName(item.score, item.attention), item.name) << item.locale;
    }
    EXPECT_EQ(Wording::readingCount(40), "40 readings");
    EXPECT_EQ(Wording::notificationScope(), "a drive gets worse, is safe to unplug, or is almost full");
    EXPECT_EQ(Wording::checkEveryHelp(false),
              "How often Pelloran reads your drives. A drive you plug in is read as soon as it appears.");
    // Only the closing words are looked for here, so the rest of this longer text can change
    // without failing the test.
    EXPECT_NE(Wording::checkEveryHelp(true).find("never in the first two minutes after Pelloran starts."),
              std::string::npos);
    EXPECT_EQ(Wording::openAtLoginHelp(), "Pelloran starts in the menu bar when you log in, without opening its window.");
    EXPECT_EQ(Wording::worseHelp(), "Healthy to Watch, Watch to Warning, and so on. At most once a day for each change.");

    // Holds to the end of the test; any English check added below it would get German text.
    const TestSupport::ScopedLocale german("de_DE");
    EXPECT_EQ(Wording::readingCount(1), "1 Messwert");
    EXPECT_EQ(Wording::readingCount(40), "40 Messwerte");
    EXPECT_EQ(Wording::notificationScope(), "ein Laufwerk sich verschlechtert, sicher getrennt werden kann oder fast voll ist");
    EXPECT_EQ(Wording::openAtLoginHelp(), "Pelloran startet beim Anmelden in der Menüleiste, ohne sein Fenster zu öffnen.");
    // Names the tiers with the words the panel rows use, such as "Auffällig" for Watch, so
    // renaming a tier means changing both.
    EXPECT_EQ(Wording::worseHelp(),
              "Von „Gesund“ auf „Auffällig“, von „Auffällig“ auf „Warnung“ und so weiter. Höchstens einmal täglich pro Änderung.");
}

// On this Linux computer the shared texts speak of Linux: the tray, the
// kernel, the system; only the login approval, which Linux never asks for,
// keeps the Mac's words.
TEST(CommonWording, OnTheHostTheTextsSpeakOfLinux)
{
    // Stays in force for the whole test. Without it openAtLoginHelp speaks of the menu bar, as the
    // test above expects, and not of the system tray.
    const TestSupport::ScopedWording host(Support::Wording::host);
    for (const char* language : {"en_US", "de_DE"}) {
        const TestSupport::ScopedLocale locale(language);
        // The list is built after the locale is set, so each text is in the language under test.
        // The login approval text is left out because it would fail this check.
        for (const std::string& text :
             {Wording::openAtLoginHelp(), Wording::checkUSBHelp(), Wording::usbReadingText(true),
              Wording::usbReadingText(false), Wording::readsOnlyText(),
              Wording::worseHelp(), Wording::checkEveryHelp(true), Wording::notificationScope()}) {
            EXPECT_FALSE(TestSupport::namesTheMac(text)) << language << ": " << text;
        }
    }
    // Set again because the loop's locales ended with their passes; the exact texts below are
    // English.
    const TestSupport::ScopedLocale english("en_US");
    EXPECT_EQ(Wording::openAtLoginHelp(), "Pelloran starts in the system tray when you log in, without opening its window.");
    EXPECT_EQ(Wording::usbReadingText(true),
              "On Linux, many SATA enclosures are read live through the kernel and others after a one-time hand-over. "
              "NVMe enclosures show link, speed and error counters.");
    // Where no hand-over is offered, no text speaks of one.
    EXPECT_EQ(Wording::usbReadingText(false),
              "On Linux, many SATA enclosures are read live through the kernel. Others, and NVMe enclosures, show link, "
              "speed and error counters.");
    EXPECT_EQ(Wording::loginApprovalHelp(), "Allow Pelloran in System Settings → General → Login Items & Extensions.");
}
