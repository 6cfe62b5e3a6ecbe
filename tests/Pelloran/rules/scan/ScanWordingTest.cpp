/*
 * Compares the sentences about a scan with exact expected text: headline, details, durations and
 * the note beside Cancel. The texts are built from a scan result's plain numbers, so the cases
 * concentrate on rounding, singular and plural, digit grouping and values that cannot be printed.
 * Language and platform wording are ambient settings, changed here through scoped guards; a result
 * can therefore be filled in under one language and read under another.
 */
#include "Pelloran/rules/scan/ScanWording.h"

#include "DriveKit/text/DriveKitText.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <limits>

using namespace Pelloran;
using DriveKit::SurfaceScan::Mode;
using DriveKit::SurfaceScan::Result;

TEST(ScanWording, Headlines)
{
    // A full scan is told by the bytes it read. 4000 s is 66.7 min, rounded to 67, and the number
    // and its unit are joined by a no-break space.
    Result full(Mode::full);
    full.bytesRead = 1'000'000'000'000;
    full.seconds = 4000;
    EXPECT_EQ(ScanWording::headline(full), "Full scan: read 1\u00A0TB in 67 min.");

    // A quick scan is told by its number of reads, written without grouping, and 75.4 s is still
    // short enough to be given in seconds.
    Result quick(Mode::quick);
    quick.readsDone = 2048;
    quick.seconds = 75.4;
    EXPECT_EQ(ScanWording::headline(quick), "Quick scan: read 2048 spots across the drive in 75 s.");
}

TEST(ScanWording, Details)
{
    struct Case {
        const char* what;
        std::int64_t failed;
        std::vector<std::uint64_t> unreadable;
        std::int64_t slow;
        double slowest;
        std::optional<std::string> stopped;
        const char* details;
    };
    // The count told is the larger of the failures counted and the addresses kept: 3 and 2 give 3,
    // 0 and 1 give 1. An address is named when there is one, as "the first at" only when more than
    // one read failed. Slow reads, when there are some, take the place of the plain "Slowest read"
    // sentence. Sector numbers are grouped, milliseconds are not, and an infinite time reads as 0
    // ms.
    const Case cases[] = {
        {"clean", 0, {}, 0, 12.9, std::nullopt, "Nothing unreadable. Slowest read 13 ms."},
        // Rounded as the usb log's scan line rounds it, halves away from zero.
        {"a slowest read of 7.64 ms", 0, {}, 0, 7.64, std::nullopt, "Nothing unreadable. Slowest read 8 ms."},
        {"a slowest read of 7.5 ms", 0, {}, 0, 7.5, std::nullopt, "Nothing unreadable. Slowest read 8 ms."},
        {"everything at once", 3, {4096, 8192}, 5, 812.2, "The drive stopped answering.",
         "3 couldn't be read, the first at sector 4,096. 5 slow reads, the slowest 812 ms. Stopped early: The drive "
         "stopped answering."},
        // Counted failures are told by their count even when no address was kept.
        {"failures counted, no address recorded", 2, {}, 0, 40, std::nullopt, "2 couldn't be read. Slowest read 40 ms."},
        {"one failure counted, no address recorded", 1, {}, 0, 40, std::nullopt, "1 couldn't be read. Slowest read 40 ms."},
        {"more addresses than failures counted", 0, {7}, 1, 600, std::nullopt,
         "1 couldn't be read, at sector 7. 1 slow read, taking 600 ms."},
        {"a slowest time no integer holds", 0, {}, 0, std::numeric_limits<double>::infinity(), std::nullopt,
         "Nothing unreadable. Slowest read 0 ms."},
        {"the slowest time in thousands is not grouped", 0, {}, 2, 12345.6, std::nullopt,
         "Nothing unreadable. 2 slow reads, the slowest 12346 ms."},
    };
    for (const auto& c : cases) {
        Result result(Mode::full);
        result.failedReads = c.failed;
        result.unreadable = c.unreadable;
        result.slowReads = c.slow;
        result.slowestMs = c.slowest;
        result.stopped = c.stopped;
        EXPECT_EQ(ScanWording::details(result), c.details) << c.what;
    }
}

// A saved scan reads in its reader's language where it keeps the fact its
// words were made from: a cancelled scan says so in the language it is read
// in, whatever language wrote "Cancelled." into the record. A reason the
// record keeps no fact of is shown as it was written.
TEST(ScanWording, ACancelledScanSaysSoInTheReadersLanguage)
{
    struct Case {
        const char* written;
        const char* read;
        bool cancelled;
        const char* ending;
    };
    // The last case has no cancelled flag, so its German reason stays German for an English
    // reader. French has a sentence of its own for a cancelled scan instead of the "stopped early"
    // lead followed by a reason.
    const Case cases[] = {
        {"en_US", "ja_JP", true, "途中で停止：キャンセルされました。"},
        {"ja_JP", "es_ES", true, "Detenido antes de tiempo: Cancelado."},
        {"es_ES", "en_US", true, "Stopped early: Cancelled."},
        {"ar_EG", "fr_FR", true, "Analyse annulée."},
        {"en_US", "en_US", true, "Stopped early: Cancelled."},
        {"de_DE", "en_US", false, "Stopped early: Die Übertragung wurde unterbrochen."},
    };
    for (const auto& c : cases) {
        Result result(Mode::full);
        result.readsPlanned = 100;
        result.readsDone = 12;
        {
            // The guard ends with this block, so the stored reason is in the writer's language and
            // the reader's locale is set only afterwards. Were both in force together, the test
            // could not tell the stored words from translated ones.
            const TestSupport::ScopedLocale writer(c.written);
            result.stopped = c.cancelled ? DriveKit::text("Cancelled.") : "Die Übertragung wurde unterbrochen.";
        }
        // The flag is the fact that carries no language; the details use it in place of the stored
        // words.
        if (c.cancelled) result.cancelled = true;
        const TestSupport::ScopedLocale reader(c.read);
        const auto details = ScanWording::details(result);
        // Only the ending is compared, because the sentences about unreadable and slow reads come
        // first.
        EXPECT_TRUE(details.ends_with(c.ending)) << c.written << " read in " << c.read << ": " << details;
    }
}

TEST(ScanWording, Durations)
{
    struct Case {
        double seconds;
        const char* text;
    };
    // The change to minutes is decided before rounding: 89.6 is below 90 and reads "90 s", while
    // 90 itself is 1.5 min and reads "2 min". Halves go up, so 149 s (2.48 min) is 2 and 150 s
    // (2.5 min) is 3. Minutes are not turned into hours, and a duration that is not a number reads
    // as 0 s.
    const Case cases[] = {
        {0, "0 s"},       {89.4, "89 s"},    {89.6, "90 s"},   {90, "2 min"},  {149, "2 min"},
        {150, "3 min"},   {3600, "60 min"},
        {std::numeric_limits<double>::quiet_NaN(), "0 s"},
    };
    for (const auto& c : cases) EXPECT_EQ(ScanWording::durationText(c.seconds), c.text) << c.seconds;
    EXPECT_EQ(ScanWording::modeTitle(Mode::quick), "Quick scan");
    EXPECT_EQ(ScanWording::modeTitle(Mode::full), "Full scan");
}

// Beside a running scan's Cancel: only what is there to see once the window
// is closed. Without a tray icon closing the window quits, so nothing is said.
TEST(ScanWording, KeepsGoingSaysOnlyWhereTheProgressIsSeen)
{
    const std::string both =
        "The scan keeps going if you close the window. Its progress is in the menu bar and on the Dock icon.";
    struct Case {
        Support::Wording wording;
        bool inTray;
        bool onLauncher;
        std::optional<std::string> said;
    };
    // Without the tray nothing is said, whatever the launcher shows. With it, the mac text names
    // the Dock icon in both cases, while the host text names the dock only when the launcher shows
    // progress.
    const std::vector<Case> cases{
        {Support::Wording::mac, true, true, both},
        {Support::Wording::mac, true, false, both},
        {Support::Wording::mac, false, true, std::nullopt},
        {Support::Wording::host, true, true,
         "The scan keeps going if you close the window. Its progress is in the tray and on Pelloran's icon in the dock."},
        {Support::Wording::host, true, false, "The scan keeps going if you close the window. Its progress is in the tray."},
        {Support::Wording::host, false, true, std::nullopt},
        {Support::Wording::host, false, false, std::nullopt},
    };
    for (const auto& c : cases) {
        // Lives for one pass of the loop, so no case inherits the wording of the one before.
        const TestSupport::ScopedWording wording(c.wording);
        EXPECT_EQ(Pelloran::ScanWording::keepsGoingText(c.inTray, c.onLauncher), c.said)
            << (c.wording == Support::Wording::host ? "host" : "mac") << c.inTray << c.onLauncher;
    }
}
