#include "Pelloran/rules/model/KeptWords.h"

#include "DriveKit/model/LinkInfo.h"
#include "Pelloran/rules/benchmark/BenchmarkLog.h"
#include "Pelloran/rules/model/KnownDrives.h"
#include "Pelloran/rules/scan/ScanLog.h"
#include "Pelloran/rules/scan/ScanWording.h"
#include "Pelloran/rules/sharemodel/ReportPlan.h"
#include "Support/IsoDate.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>

using namespace Pelloran;

// A USB link kept in the language that wrote it reads in the reader's: its
// figure is read back in any script's digits (Arabic-Indic, Devanagari,
// Thai), with any decimal separator and the direction marks a right-to-left
// language puts around it, and the link made again in the reader's locale.
// A link written the same in every language, or any other text, stays as kept.
TEST(KeptWords, AUSBLinkReadsInTheReadersLanguage)
{
    const std::int64_t speeds[] = {1'500'000, 12'000'000, 480'000'000, 5'000'000'000, 10'000'000'000, 20'000'000'000,
                                   2'500'000'000};
    for (const char* writer : {"en_US", "ar_EG", "fr_FR", "de_DE", "hi_IN", "th_TH", "ja_JP"}) {
        for (const char* reader : {"en_US", "ar_EG", "fr_FR"}) {
            for (const auto bits : speeds) {
                const auto kept = DriveKit::LinkInfo::usb(bits, Support::Locale{writer}).current;
                const TestSupport::ScopedLocale reading(reader);
                EXPECT_EQ(KeptWords::link(kept), DriveKit::LinkInfo::usb(bits).current)
                    << bits << " b/s written in " << writer << " (" << kept << "), read in " << reader;
            }
        }
    }
    const TestSupport::ScopedLocale arabic("ar_EG");
    for (const char* kept : {"PCIe 4.0 \u00D74", "USB 3.0 bridge", "USB", "USB 10 GB/s", "USB 1.2.3 Gb/s", "Thunderbolt 3"}) {
        EXPECT_EQ(KeptWords::link(kept), kept);
    }
}

// A home an earlier build wrote (fixtures/homes/earlier-build): known drives
// remembered by an app that ran in Arabic, a full scan cancelled in English,
// a benchmark run in Spanish of a drive whose enclosure reports no model.
// This build reads every record whole, writes none of them over, keeps every
// field when it writes them again, and shows each in its reader's language.
TEST(KeptWords, AHomeAnEarlierBuildWroteReadsWholeInTheReadersLanguage)
{
    namespace fs = std::filesystem;
    const TestSupport::TemporaryFolder home;
    for (const char* name : {"known-drives.json", "scans.json", "benchmarks.json"}) {
        fs::copy_file(TestSupport::fixturePath(std::string("homes/earlier-build/") + name), home / name);
    }
    const auto stored = [&](const char* name) { return nlohmann::json::parse(TestSupport::readFile(home / name)); };
    const auto readAt = *Support::parseIsoDate("2026-12-17T12:00:00Z");

    const auto known = KnownDrives::load(home / "known-drives.json", readAt);
    ASSERT_EQ(known.state, Support::JsonFile::LoadState::loaded);
    EXPECT_EQ(known.value->skipped, 0u) << known.value->firstSkipped;
    EXPECT_EQ(known.value->known.entries.size(), 5u);
    EXPECT_EQ(known.value->known.toJson(), stored("known-drives.json")) << "every field of every record kept";
    const auto scans = ScanLogFile(home / "scans.json").load();
    ASSERT_EQ(scans.byDrive.size(), 1u);
    EXPECT_EQ(scans.toJson(), stored("scans.json"));
    const auto benchmarks = SavedBenchmarksFile(home / "benchmarks.json").load();
    ASSERT_EQ(benchmarks.byDrive.size(), 1u);
    EXPECT_EQ(benchmarks.toJson(), stored("benchmarks.json"));
    for (const char* name : {"known-drives.json", "scans.json", "benchmarks.json"}) {
        EXPECT_EQ(TestSupport::readFile(home / name),
                  TestSupport::readFile(TestSupport::fixturePath(std::string("homes/earlier-build/") + name)))
            << name << " is read, never written over";
    }

    struct Case {
        const char* reader;
        const char* stopped; // the end of the cancelled scan's details
    };
    const Case cases[] = {{"en_US", "Stopped early: Cancelled."}, {"fr_FR", "Analyse annulée."}};
    for (const auto& c : cases) {
        const TestSupport::ScopedLocale reading(c.reader);
        const auto work = KnownDrives::named(known.value->known.entries, "usb:0BDA:9210:1000204886016");
        ASSERT_TRUE(work);
        EXPECT_EQ(work->drive.connectionLine(), "USB \u00B7 10\u00A0Gb/s") << c.reader;
        const auto wd = KnownDrives::named(known.value->known.entries, "usb:152D:0578:4000787030016");
        ASSERT_TRUE(wd);
        EXPECT_EQ(wd->drive.connectionLine(), "USB \u00B7 480\u00A0Mb/s") << c.reader;
        const auto details = ScanWording::details(scans.byDrive.begin()->second.result);
        EXPECT_TRUE(details.ends_with(c.stopped)) << c.reader << ": " << details;
        const auto& benchmark = benchmarks.byDrive.begin()->second;
        EXPECT_EQ(benchmark.model, "La caja no lo indica") << "the record keeps what it was given";
        EXPECT_EQ(ReportPlan::shareName(benchmark.model, benchmark.driveName), "Work") << c.reader;
    }
}
