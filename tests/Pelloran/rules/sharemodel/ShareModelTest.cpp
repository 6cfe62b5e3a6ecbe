/*
 * Turns made-up drive summaries and readings into what a person shares, and compares the results
 * with worked values: packed pages, key figures, masked serials, a report plan, a JSON document
 * and files on disk. The small builders below supply the input, so a test sets just the fields it
 * is about. Several tests switch the locale for a scope, and the drive's insight rows have to be
 * built inside that scope because their wording is fixed when they are made. The file tests work
 * in a temporary folder on the real file system, and the last one forks a child process to meet a
 * folder it cannot write to.
 */
#include "DriveKit/smart/nvme/NVMeHealth.h"
#include "DriveKit/text/LocalFormat.h"
#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/rules/sharemodel/HealthReportJson.h"
#include "Pelloran/rules/sharemodel/PagePacker.h"
#include "Pelloran/rules/sharemodel/ReportPlan.h"
#include "Pelloran/rules/sharemodel/SerialText.h"
#include "Pelloran/rules/sharemodel/ShareContext.h"
#include "Pelloran/rules/sharemodel/ShareFiles.h"

#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

using namespace Pelloran;
namespace fs = std::filesystem;

namespace {

// Counts from one fixed instant, so ages and limits come out the same whenever the test runs:
// at(0) is when a report is made, and at(-10) lies ten seconds before it.
Support::Date at(std::int64_t seconds) { return Support::Date{} + std::chrono::seconds(1'800'000'000 + seconds); }

// A figure left out stays empty, which stands for a reading that did not carry it, not for a zero.
Reading reading(std::string id, std::int64_t when, std::optional<std::int64_t> temperature = {},
                std::optional<std::uint64_t> written = {})
{
    Reading r;
    r.driveID = std::move(id);
    r.date = at(when);
    r.tier = "healthy";
    r.temperatureC = temperature;
    r.writtenBytes = written;
    return r;
}

// Passing the same text for `id` and `bsd` stands for a drive without a lasting identity, which
// takes no stored readings; the defaults differ, so they make one that does, matched by "SER1".
DriveSummary drive(std::string id = "SER1", std::string bsd = "disk4")
{
    DriveSummary summary;
    summary.id = std::move(id);
    summary.bsdName = std::move(bsd);
    summary.name = "Backup";
    summary.model = "Example SSD";
    summary.tier = Tier::healthy;
    summary.capacityBytes = 1'000'000'000'000;
    return summary;
}

// A row found by its meaning is matched by `key` where it has one, and by `label` otherwise, so
// tests can pair a label with a key that contradicts it.
DriveSummary::Field row(std::string label, std::string value, std::optional<std::string> key = {})
{
    return DriveSummary::Field{std::move(label), std::move(value), {}, std::move(key)};
}

// Gives the whole file byte for byte. A file that cannot be opened reads as an empty string, so a
// comparison with expected text fails instead of stopping the run.
std::string read(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

// Pages are lists of indices into the items, so an expected result shows both the order and where
// the breaks fall.
TEST(PagePacker, PacksWithoutSplittingAndKeepsRunsTogether)
{
    using PagePacker::Item;
    using Pages = std::vector<std::vector<std::size_t>>;
    struct Case {
        const char* name;
        std::vector<Item> items;
        double height;
        Pages pages;
    };
    // In order: height, spacing, keep with the next block, break after this one. Three of these
    // need 100 + 10 + 100 + 10 + 100 = 320, which is why a page of 300 takes two and a page of 320
    // takes three.
    const Item plain{100, 10, false, false};
    const std::vector<Case> cases = {
        {"spacing counts between blocks", {plain, plain, plain}, 300, {{0, 1}, {2}}},
        {"an exact fit stays", {plain, plain, plain}, 320, {{0, 1, 2}}},
        {"a run taller than the rest of the page starts alone",
         {{200, 10, true, false}, {150, 10, false, false}, {5, 10, false, false}}, 300, {{0, 1}, {2}}},
        {"a last block that breaks leaves no empty page", {plain, {100, 10, false, true}}, 300, {{0, 1}}},
        {"keeping and breaking ends the page", {{100, 10, true, true}, plain}, 300, {{0}, {1}}},
        {"the first block's spacing is never counted", {{300, 50, false, false}}, 300, {{0}}},
        {"a block taller than a page stands alone", {plain, {500, 10, false, false}, plain}, 300, {{0}, {1}, {2}}},
        {"no blocks, no pages", {}, 300, {}},
    };
    // In the run case, 200 + 10 + 150 = 360 overflows a page of 300, yet blocks 0 and 1 stay
    // together because the first keeps with the next. Where a block both keeps and breaks, the
    // break wins.
    for (const auto& c : cases) EXPECT_EQ(PagePacker::pack(c.items, c.height), c.pages) << c.name;
}

// The leading digits stay as they are written, grouping marks included, and the words after them
// give way to a short unit. Text with no leading number comes back unchanged, and so does empty
// text.
TEST(ShareFigures, HoursTextReadsTheLeadingNumber)
{
    // For "12 345 hours" the first space has a digit after it and belongs to the number; the
    // second has a letter after it and ends it. The unit is joined with a no-break space, so a
    // line cannot part it from its figure.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"1,234 hours (2 years)", "1,234\u00A0h"},
        {"36 hours (1 day)", "36\u00A0h"},
        {"36(1 day)", "36\u00A0h"},
        {"1\u202F234 heures (2 ans)", "1\u202F234\u00A0h"}, // French groups with a narrow no-break space
        {"12\u00A0345 Stunden", "12\u00A0345\u00A0h"},
        {"12 345 hours", "12 345\u00A0h"},
        {"Not reported", "Not reported"},
        {"", ""},
    };
    for (const auto& [input, expected] : cases) EXPECT_EQ(ShareFigures::hoursText(input), expected) << input;

    // The unit is the language's own short word for hours.
    const TestSupport::ScopedLocale japanese("ja_JP");
    // Japanese sets its unit against the number with no space between, so the input is its own
    // result here; a fixed no-break space and "h" would fail.
    EXPECT_EQ(ShareFigures::hoursText("1,234\u6642\u9593"), "1,234\u6642\u9593");
}

// The spare figure is looked for in three steps: the indicator's own number, then the indicator's
// text, then the drive's `spare` field. The test takes them away one by one in that order.
TEST(ShareFigures, SpareAndFallbackFigures)
{
    DriveSummary d = drive();
    // The figure is the spare's own percent, in every language: however the
    // row's value words its threshold after it (an Arabic percent ends in an
    // invisible mark, a Japanese threshold follows in full-width brackets).
    DriveKit::NVMeHealth health;
    // The spare and its threshold differ, so a result that picked up the wrong one of the two
    // numbers would show.
    health.availableSpare = 85;
    health.spareThreshold = 10;
    DriveKit::Drive nvme;
    nvme.bsdName = "disk4";
    nvme.transport = DriveKit::Transport::externalNVMe;
    for (const char* locale : {"en_US", "de_DE", "fr_FR", "ja_JP", "ar_EG"}) {
        const TestSupport::ScopedLocale language(locale);
        // Built again in each pass, inside the locale's scope, because the row's value is worded
        // in the language in force when it is made.
        d.insight = DriveInsight::nvme(health, nvme);
        EXPECT_EQ(ShareFigures::spareText(d), DriveKit::LocalFormat::percent(85)) << locale << ": " << DriveInsight::Indicator::first("Available spare", d.insight.indicators)->value;
    }
    // A row without its figure (a value kept from elsewhere) is shown whole.
    d.insight.indicators = {{"Available spare", "85 % (threshold 10 %)", std::nullopt, DriveInsight::Indicator::Status::ok, "", {}}};
    EXPECT_EQ(ShareFigures::spareText(d), "85 % (threshold 10 %)");
    // With no indicator left, the drive's own field is what remains, and 40 is written as "40%".
    d.insight.indicators.clear();
    d.spare = 40;
    EXPECT_EQ(ShareFigures::spareText(d), "40%");

    d.lifeLeft = 90;
    d.healthLog = {row("Unsafe shutdowns", "12"), row("Read errors", "0")};
    const auto figures = ShareFigures::keyFigures(d, 41);
    // Life left leads the figures while the drive is not limited; further down the same drive,
    // with this value still set, starts with its capacity instead.
    EXPECT_EQ(figures.front(), (ShareFigures::Figure{"Life left", "90%"}));
    // Data errors: ungrouped, in the locale's digits.
    d.dataErrors = 1234;
    // The escapes are the Arabic digits one to four. A grouped "1,234" would fail in either
    // language.
    for (const auto& [locale, written] : {std::pair<const char*, const char*>{"en_US", "1234"}, {"ar_EG", "\u0661\u0662\u0663\u0664"}}) {
        const TestSupport::ScopedLocale language(locale);
        const auto shown = ShareFigures::keyFigures(d, 41);
        // Figure names are translated, so the name to look for goes through text() under the same
        // locale.
        const auto errors = std::find_if(shown.begin(), shown.end(), [](const auto& figure) { return figure.first == text("Data errors"); });
        // Must stop the test here, since the next line reads through the iterator.
        ASSERT_NE(errors, shown.end()) << locale;
        EXPECT_EQ(errors->second, written) << locale;
    }
    // Cleared so that the error count cannot take a place in the limited drive's list, where the
    // next checks go by position.
    d.dataErrors.reset();
    // A limited drive always gets the fallback, whatever else is known.
    d.tier = Tier::limited;
    const auto limited = ShareFigures::keyFigures(d, 41);
    // Guards the index below: the size is unsigned, so taking 2 from a shorter list could wrap
    // round to a huge index. With four figures the entry read is number 2, the last but one.
    ASSERT_GE(limited.size(), 4u);
    EXPECT_EQ(limited[0].first, "Capacity");
    EXPECT_EQ(limited[limited.size() - 2], (ShareFigures::Figure{"Unsafe shutdowns", "12"}));
}

TEST(ShareContext, LastCheckTemperatureAndHistory)
{
    ShareContext context;
    context.generated = at(0);
    // 30 days of 86,400 seconds.
    const std::int64_t thirtyDays = 2'592'000;
    // The hottest reading, 70, lies one second outside the thirty days, so the answer must be the
    // 50 on the limit and not the 30 of the newest reading.
    context.readings = {reading("SER1", -thirtyDays, 50), reading("SER1", -thirtyDays - 1, 70), reading("SER1", -10, 30)};
    DriveSummary d = drive();
    EXPECT_EQ(context.maxTemperature(d), 50) << "exactly 30 days counts, a second older does not";
    // The drive's present temperature counts beside the stored ones: 55 beats 50.
    d.temperatureC = 55;
    EXPECT_EQ(context.maxTemperature(d), 55);

    // With no refresh recorded, the newest reading gives the last check; a later refresh then
    // takes its place, and a context with neither has no last check.
    EXPECT_EQ(context.lastCheck(), at(-10));
    context.lastRefresh = at(-5);
    EXPECT_EQ(context.lastCheck(), at(-5));
    EXPECT_FALSE(ShareContext{}.lastCheck());

    // A drive without a lasting identity takes no readings: its last check is the refresh.
    const ShareContext made = ShareContext::make(drive("disk4", "disk4"), context.readings, at(-5), {}, {}, at(0));
    EXPECT_TRUE(made.readings.empty());
    EXPECT_EQ(made.lastCheck(), at(-5));

    // The written total fell from 5000 to 4000, so the difference would be negative and no amount
    // is given. Both readings still count.
    const HistorySummary reset({reading("SER1", 0, {}, 5000), reading("SER1", 100, {}, 4000)}, at(200));
    EXPECT_FALSE(reset.writtenBytes);
    EXPECT_EQ(reset.count, 2);
    // The readings come newest first. Once sorted, 4000 - 1000 = 3000; taken as they stand they
    // would look like a counter that fell. The span runs up to the time passed in, here 90,000
    // seconds after the first reading and so past a full day.
    const HistorySummary grown({reading("SER1", 100, {}, 4000), reading("SER1", 0, {}, 1000)}, at(90'000));
    EXPECT_EQ(grown.writtenBytes, 3000u) << "sorted by date first";
    EXPECT_TRUE(grown.span);
    // One second short of a day gives no span yet, though the date of the first reading is already
    // known.
    const HistorySummary young({reading("SER1", 0)}, at(86'399));
    EXPECT_EQ(young.since, at(0));
    EXPECT_FALSE(young.span);
    EXPECT_FALSE(young.writtenBytes);
    EXPECT_EQ(HistorySummary({}, at(0)).sentence(),
              "Pelloran has no stored readings of this drive yet. It records one at most every hour while it runs.");
}

// One set of rules decides which row is the serial and how much of it is shown; the report's JSON
// document is checked against the same masked form further down.
TEST(SerialText, FindsMasksAndRewritesTheSerialRow)
{
    // The mask is four dots whatever the length, then at most four characters and no more than
    // half of the serial: eight characters show four, "AB12" shows two, and "A B C" counts as
    // three once its spaces are dropped and shows one. Shown in full, a serial loses only its
    // outer spaces, and a blank one gives no value.
    EXPECT_EQ(SerialText::maskedSerial("ABCD1234", false), "\u2022\u2022\u2022\u20221234");
    EXPECT_EQ(SerialText::maskedSerial("AB12", false), "\u2022\u2022\u2022\u202212");
    EXPECT_EQ(SerialText::maskedSerial("A B C", false), "\u2022\u2022\u2022\u2022C");
    EXPECT_EQ(SerialText::maskedSerial(" A B C ", true), "A B C");
    EXPECT_FALSE(SerialText::maskedSerial("  ", false));

    DriveSummary d = drive();
    // The first row is labelled Serial but keyed Model, so it is not a serial row; the key
    // outranks the label. That makes the blank second row the first serial row.
    d.insight.general = {row("Serial", "ignored", "Model"), row("Serial", "  "), row("Serial", "LATER1234")};
    EXPECT_FALSE(SerialText::serialNumber(d)) << "the first serial row is blank; later ones are not consulted";
    d.insight.general = {row("Serial", "XYZ9876543", "Serial")};
    EXPECT_EQ(SerialText::serialNumber(d), "XYZ9876543");
    // Three rows go in and two come out: the model passes through untouched, the blank serial is
    // dropped and the last one is masked.
    const auto rows = SerialText::serialRows({row("Model", "M", "Model"), row("Serial", " "), row("Serial", "XYZ9876543")}, false);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].value, "\u2022\u2022\u2022\u20226543");
}

// A part is planned when the drive or its readings have something to put in it, so the bare drive
// shows the smallest plan and the full one shows what added data brings.
TEST(ReportPlan, PartsFollowWhatTheDriveHas)
{
    ShareContext context;
    context.generated = at(0);
    const DriveSummary bare = drive("disk4", "disk4");
    const ReportPlan plan = ReportPlan::make(bare, context);
    using Part = ReportPlan::Part;
    EXPECT_EQ(plan.parts, (std::vector<Part>{Part::summary, Part::information, Part::readSource, Part::methodology}));
    EXPECT_EQ(plan.readings, 0);
    // The sentence names the bare plan's four parts in their order, then gives the reason why
    // there is no history.
    EXPECT_EQ(plan.contentsSentence(),
              "What Pelloran could see of its health; drive information; how Pelloran read it; and how to read the report. " +
                  ReportPlan::noHistoryReason() + " No app names, no files.");

    DriveSummary full = drive();
    full.insight.indicators.push_back({"Life left", "90%", 90, DriveInsight::Indicator::Status::ok, "", {}});
    full.temperatureC = 40;
    full.healthLog = {row("Unsafe shutdowns", "3")};
    // The reading's ID matches the drive's, which brings the history part; the bare drive's ID
    // would not match it.
    context.readings = {reading("SER1", -10)};
    const auto parts = ReportPlan::make(full, context).parts;
    EXPECT_EQ(parts, (std::vector<Part>{Part::summary, Part::information, Part::indicators, Part::problems, Part::temperature,
                                        Part::history, Part::readSource, Part::methodology}))
        << "counters only for a limited drive";

    // The value is the row's wording for having no volumes and must not be taken for a volume
    // called "None mounted".
    full.insight.general = {row("Volumes", "None mounted", "Volumes")};
    EXPECT_TRUE(ReportPlan::volumeNames(full).empty());
    EXPECT_FALSE(ReportPlan::volumeNote(full));
    // Each volume once, however many of the drive's volumes share a name, from its row or from its volume list.
    full.insight.general.clear();
    full.volumes = {{"Work", "/Volumes/Work", std::nullopt, false, std::nullopt}, {"Work", "/Volumes/Work 1", std::nullopt, false, std::nullopt}};
    EXPECT_EQ(ReportPlan::volumeNames(full), (std::vector<std::string>{"Work"}));

    // The forecast goes by the share of life used: 60 is not enough to tell an end from, while 100
    // is already past the rating.
    DriveSummary worn = drive();
    worn.lifeUsed = 60;
    EXPECT_EQ(ReportPlan::forecastText(worn), "Not enough data yet");
    worn.lifeUsed = 100;
    EXPECT_EQ(ReportPlan::forecastText(worn), "Past its rated endurance");
    worn.model = worn.name;
    const std::string line = ReportPlan::driveLine(worn);
    // The middle dot is the bytes C2 B7 in UTF-8, so counting B7 counts dots. One dot joins two
    // pieces, which shows that a model equal to the name is not written a second time.
    EXPECT_EQ(std::count(line.begin(), line.end(), '\xB7'), 1) << line;
    // A placeholder model names no drive, so the drive's name stands in for it.
    EXPECT_EQ(ReportPlan::shareName("Not reported by the enclosure", "Backup"), "Backup");
    // File names, print titles and cards read a kept record in their own
    // language: a placeholder model kept in Spanish names no drive in French,
    // and a placeholder name kept in English is the French one.
    {
        const TestSupport::ScopedLocale french("fr_FR");
        EXPECT_EQ(ReportPlan::shareName("La caja no lo indica", "Work"), "Work");
        EXPECT_EQ(ReportPlan::shareName("報告なし", "Internal drive"), "Disque interne");
        EXPECT_EQ(ReportPlan::shareName("Samsung PSSD T7", "Internal drive"), "Samsung PSSD T7");
    }
}

namespace {

// A text as a reader takes it in: a no-break space is a space, and a word
// joiner, which only holds what stands on either side together, is nothing.
std::string asRead(std::string text)
{
    for (const auto& [from, to] : {std::pair<std::string_view, std::string_view>{"\u00A0", " "}, {"\u2060", ""}}) {
        // Sizes are in bytes, two for the no-break space and three for the word joiner. The search
        // goes on after the replacement; when that is empty it goes on at the same place, so two
        // joiners in a row are both removed.
        for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
            text.replace(at, from.size(), to);
        }
    }
    return text;
}

} // namespace

// The report names the drive's own volumes, each whole and once, in every
// language: a name holding the list's own comma, a quote or a semicolon stays
// one name; two names are two, in the plural note, each in its own quotes.
// The names reach the note and the exported document as the Health data
// page's Volumes row lists them, never read back from that row's text.
TEST(ReportPlan, VolumeNamesAreTheDrivesOwnInEveryLanguage)
{
    // Names with commas, quotes and semicolons would fall apart if a joined list were split again,
    // and the long ones would suffer if text were shortened to fit.
    const std::vector<std::vector<std::string>> volumeLists = {
        {"Macintosh HD", "Macintosh HD - Data"},
        {"Work; Backup, 2026 \"offsite\" copy of everything important from the studio", "Photos, 2024", "Archive"},
        {"Wedding photographs and the films, all 40", "Everything from the old laptop and phone"},
        {"Backup"},
    };
    for (const char* locale : {"en_US", "de_DE", "ja_JP", "ar_EG", "fr_FR"}) {
        const TestSupport::ScopedLocale language(locale);
        for (const auto& names : volumeLists) {
            DriveKit::Drive disk;
            disk.bsdName = "disk6";
            disk.transport = DriveKit::Transport::usb;
            // Each volume gets its own device name and mount point, such as disk6s1 at /Volumes/0,
            // so neither holds the name that is expected back.
            for (std::size_t index = 0; index < names.size(); ++index) {
                DriveKit::Volume volume;
                volume.bsdName = "disk6s" + std::to_string(index + 1);
                volume.name = names[index];
                volume.mountPoint = "/Volumes/" + std::to_string(index);
                disk.volumes.push_back(volume);
            }
            DriveSummary d = drive();
            // Made under the loop's locale, so the Volumes row is worded and joined in that
            // language before the names are asked for.
            d.insight = DriveInsight::limited(disk);
            const std::string context = std::string(locale) + ": " + names.front();
            EXPECT_EQ(ReportPlan::volumeNames(d), names) << context;
            // A missing note becomes empty text, which fails the comparisons below with their
            // context instead of ending the test.
            const std::string note = ReportPlan::volumeNote(d).value_or("");
            EXPECT_EQ(note, formatted(names.size() == 1 ? "Includes the volume name %@." : "Includes the volume names %@.",
                                      {ReportPlan::quotedList(names)}))
                << context;
            // Each name is the drive's own, held on one line as the one rule
            // holds a name: read with its no-break spaces as spaces and no
            // word joiner, the note quotes it.
            for (const auto& name : names) {
                const std::string held = DriveKit::LocalFormat::unbrokenName(name);
                EXPECT_NE(note.find(formatted("“%@”", {held})), std::string::npos) << context << ": " << note;
                EXPECT_NE(asRead(note).find(formatted("“%@”", {name})), std::string::npos) << context << ": " << note;
            }
            ShareContext share;
            share.generated = at(0);
            // The document carries the names as the drive has them, with no characters added to
            // hold a line together, so they are compared with the raw list.
            EXPECT_EQ(HealthReportJson::makeHealthDocument(d, share).drive.volumes, names) << context;
        }
    }
}

// The same drive goes through twice, first masked and read live, then in full and handed over; the
// second document is written out and read back.
TEST(HealthReportJson, FillsTheDocumentAndReadsBack)
{
    DriveSummary d = drive();
    d.kind = DriveSummary::Kind::usb;
    d.liveUSBHealth = true;
    d.findings = {"fine"};
    d.insight.general = {row("Serial", "XYZ9876543", "Serial"), row("Firmware", "1.0", "Firmware")};
    d.healthLog = {row("Unsafe shutdowns", "1,204")};
    ShareContext context;
    context.generated = at(0);
    context.version = AppVersion{"1.4", "212"};
    context.readings = {reading("SER1", -100)};

    auto document = HealthReportJson::makeHealthDocument(d, context);
    EXPECT_EQ(document.reading.method, DriveKit::HealthDocument::Reading::Method::ataSMARTLive);
    EXPECT_EQ(document.generator.version, "1.4 (212)");
    EXPECT_EQ(document.drive.serial, "\u2022\u2022\u2022\u20226543");
    EXPECT_EQ(document.drive.serialMasked, true);
    EXPECT_EQ(document.drive.firmware, "1.0");
    EXPECT_FALSE(document.figures.unsafeShutdowns) << "a grouped number is not read";
    // No refresh time is set, so the check time comes from the stored reading.
    EXPECT_EQ(document.checkedAt, at(-100));

    d.healthLog = {row("Unsafe shutdowns", "1204")};
    d.liveUSBHealth = false;
    // The full serial is then given together with `serialMasked` false, which is not the same as
    // the empty value of a drive without a serial.
    context.fullSerial = true;
    document = HealthReportJson::makeHealthDocument(d, context);
    EXPECT_EQ(document.figures.unsafeShutdowns, 1204u);
    EXPECT_EQ(document.reading.method, DriveKit::HealthDocument::Reading::Method::ataSMARTHandOver);
    EXPECT_EQ(document.drive.serial, "XYZ9876543");
    EXPECT_EQ(document.drive.serialMasked, false);

    // The written file is a valid document of schema version 1.
    const auto json = document.json();
    ASSERT_TRUE(json.ok());
    const auto back = DriveKit::HealthDocument::read(json.value());
    ASSERT_TRUE(back.ok()) << back.error().description;
    EXPECT_EQ(back.value().schemaVersion, 1);
    // Compares whole documents, so a field lost or changed on its way through JSON fails here even
    // if no line above names it.
    EXPECT_EQ(back.value(), document);

    // The context still holds the other drive's reading and its wish for a full serial. Neither
    // may reach this card: it has no check time and no serial, and its placeholder model is left
    // out instead of being written as a model.
    DriveSummary card = drive("disk5", "disk5");
    card.kind = DriveSummary::Kind::sdCard;
    card.tier = Tier::limited;
    card.model = "Not reported";
    const auto limited = HealthReportJson::makeHealthDocument(card, context);
    EXPECT_EQ(limited.reading.method, DriveKit::HealthDocument::Reading::Method::none);
    EXPECT_FALSE(limited.checkedAt);
    EXPECT_FALSE(limited.drive.model);
    EXPECT_FALSE(limited.drive.serial);
    EXPECT_FALSE(limited.drive.serialMasked);
}

// The exported document calls a drive connected as every page and the PDF
// do: a disk inside the computer that no kind names (virtio, SATA without
// SMART, eMMC: kind `other`) is Internal there too; an `other` drive outside
// it stays External. The document's word is fixed English.
TEST(HealthReportJson, TheConnectionWordIsThePagesOne)
{
    using Kind = DriveSummary::Kind;
    const TestSupport::ScopedLocale english("en_US");
    // `inside` matters for the kind `other`; the internal SSD is passed as false below to show
    // that its kind is enough by itself.
    const auto of = [](Kind kind, bool inside) {
        DriveSummary made = drive("disk0", "vda");
        made.kind = kind;
        made.isInternal = inside;
        made.tier = Tier::limited;
        return made;
    };
    const struct {
        const char* name;
        DriveSummary drive;
        const char* connection;
    } cases[] = {
        {"a virtio disk inside the computer", of(Kind::other, true), "Internal"},
        {"an other drive outside it", of(Kind::other, false), "External"},
        {"the internal SSD", of(Kind::internalSSD, false), "Internal"},
        {"USB", of(Kind::usb, false), "USB"},
        {"Thunderbolt", of(Kind::thunderbolt, false), "Thunderbolt"},
        {"an SD card", of(Kind::sdCard, false), "SD card"},
    };
    ShareContext context;
    context.generated = at(0);
    for (const auto& c : cases) {
        const auto document = HealthReportJson::makeHealthDocument(c.drive, context);
        EXPECT_EQ(document.drive.connection, c.connection) << c.name;
        // Has to run before the German scope opens: connectionWord() follows the language, while
        // the document's word does not. That scope ends with the pass, so the next case starts in
        // English again.
        EXPECT_EQ(c.drive.connectionWord(), c.connection) << c.name;
        // In any language the document keeps its English word.
        const TestSupport::ScopedLocale german("de_DE");
        EXPECT_EQ(HealthReportJson::makeHealthDocument(c.drive, context).drive.connection, c.connection) << c.name;
    }
}

TEST(ShareFiles, CleansNames)
{
    // The letter takes two bytes, so the text is 600 bytes long and its cut at 180 leaves 90 whole
    // letters. The limit counts bytes, not characters.
    const std::string accented = [] {
        std::string text;
        for (int i = 0; i < 300; ++i) text += "\u00E9";
        return text;
    }();
    struct Case {
        std::string name;
        std::string expected;
    };
    // "../../etc/passwd" shows the steps together: slashes become hyphens, giving
    // "..-..-etc-passwd", runs of dots shrink to one, giving ".-.-etc-passwd", and the leading dot
    // goes. Spaces, dots and tildes are stripped from the front, but a tilde at the end stays. A
    // name with nothing left becomes "Pelloran".
    const std::vector<Case> cases = {
        {"Pelloran Health Report – A/B:C\\D – 2026-10-09", "Pelloran Health Report – A-B-C-D – 2026-10-09"},
        {"Line\nbreak\tand\x01 control", "Line break and control"},
        {"../../etc/passwd", "-.-etc-passwd"},
        {"a..b...c", "a.b.c"},
        // A file chooser reads text in double quotes as a list of files, and a leading "~" as a home folder.
        {"Pelloran Health Report – Work; Backup, 2026 \"offsite\" copy – 2026-12-17",
         "Pelloran Health Report – Work; Backup, 2026 'offsite' copy – 2026-12-17"},
        {"\"quoted\"", "'quoted'"},
        {"~/Work", "-Work"},
        {" ~~.~Work~", "Work~"},
        {"~", "Pelloran"},
        {" . . . ", "Pelloran"},
        {"...", "Pelloran"},
        {std::string(300, 'x'), std::string(180, 'x')},
        {accented, accented.substr(0, 180)},
    };
    for (const auto& c : cases) {
        const std::string cleaned = ShareFiles::safeFileName(c.name);
        EXPECT_EQ(cleaned, c.expected) << c.name;
        // These four hold for any input, whatever the expected text says, so a new case is checked
        // against them too.
        EXPECT_LE(cleaned.size(), ShareFiles::maxNameBytes);
        EXPECT_EQ(cleaned.find('/'), std::string::npos);
        EXPECT_EQ(cleaned.find(".."), std::string::npos);
        EXPECT_EQ(cleaned.find('"'), std::string::npos);
    }
    // The date is compared no further than the first two digits of its year, so the test does not
    // hang on the day, which can differ between time zones.
    const std::string made = ShareFiles::fileName("Health Report", "Example/SSD", at(0), ShareFormat::pdf);
    EXPECT_TRUE(made.starts_with("Pelloran Health Report – Example-SSD – 20")) << made;
    EXPECT_TRUE(made.ends_with(".pdf")) << made;
}

TEST(ShareFiles, WritesIntoTheFolderAndClearsOldFiles)
{
    TestSupport::TemporaryFolder folder;
    // The real clock is needed here because file times are set from it; the same value goes to
    // writeFile(), so the ages are exact to the second.
    const Support::Date now = std::chrono::system_clock::now();
    const auto aged = [&](const char* name, std::int64_t seconds) {
        const fs::path path = folder / name;
        // The stream is a temporary that closes at the end of this statement, before the time is
        // set; a later write would bring the file's time back to the present.
        std::ofstream(path) << "old";
        // File times use a clock of their own, so the instant is converted to it and rounded to
        // its units first.
        fs::last_write_time(path, std::chrono::file_clock::from_sys(std::chrono::time_point_cast<std::chrono::file_clock::duration>(
                                      now - std::chrono::seconds(seconds))));
        return path;
    };
    // A day is 86,400 seconds: one file is a second older and one a second younger. The clearing
    // is done by the write below, not by a call of its own.
    const auto stale = aged("stale.png", 86'401);
    const auto fresh = aged("fresh.png", 86'399);
    auto written = ShareFiles::writeFile(ShareFile{"one", "Pelloran Test – D – 2026-10-09.png", ShareFormat::png},
                                         folder.path(), now);
    ASSERT_TRUE(written.ok());
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(fresh));
    EXPECT_EQ(written.value().filename(), "Pelloran Test – D – 2026-10-09.png");
    written = ShareFiles::writeFile(ShareFile{"two", "Pelloran Test – D – 2026-10-09.png", ShareFormat::png}, folder.path(), now);
    ASSERT_TRUE(written.ok());
    EXPECT_EQ(read(written.value()), "two") << "the same name is replaced";
    // The name tries to climb out of the folder; the file must still land directly inside it.
    const auto escaped = ShareFiles::writeFile(ShareFile{"x", "../escape.json", ShareFormat::json}, folder.path(), now);
    ASSERT_TRUE(escaped.ok());
    EXPECT_EQ(escaped.value().parent_path(), folder.path());
}

TEST(ShareFiles, AFailedSaveLeavesTheOldFileAsItWas)
{
    TestSupport::TemporaryFolder folder;
    // Others need to read and enter this folder, because the child may run as another user and
    // still has to reach the files below.
    fs::permissions(folder.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                       fs::perms::others_read | fs::perms::others_exec);
    const fs::path made = folder / "made.pdf";
    std::ofstream(made) << "new report";
    fs::permissions(made, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const fs::path target = folder / "chosen";
    fs::create_directory(target);
    std::ofstream(target / "Report.pdf") << "old report";
    // The order matters: the old report must be in place before the folder loses its write right.
    // The report itself stays writable by its owner, so a save that wrote straight into it could
    // succeed and be caught, while one that first needs a new file beside it fails.
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);

    // The save runs in a child that cannot write into the folder: an ordinary
    // user meets the read-only folder; root gives up its rights first.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child leaves through _exit in every branch, so it runs no destructors and does not
    // remove the temporary folder the parent still needs. Codes 3 and 4 mean the setup failed,
    // which keeps them apart from 1, a refused save.
    if (child == 0) {
        // The group goes first: once the user is no longer root, the group can no longer be
        // changed.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
        // The made file can be read: only writing the target can fail.
        if (!std::ifstream(made)) ::_exit(4);
        const auto saved = ShareFiles::saveCopy(made, target / "Report.pdf");
        ::_exit(saved.ok() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child ended by a signal has no exit code, so this has to hold before the code is read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1) << "the save must fail";
    // Gives the write right back, which the second save needs and so does clearing away the folder
    // afterwards.
    fs::permissions(target, fs::perms::owner_all);
    EXPECT_EQ(read(target / "Report.pdf"), "old report");
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(target)) ++entries;
    EXPECT_EQ(entries, 1u) << "no temporary file is left beside it";

    // The same call now succeeds, which shows that the paths were good and the missing rights made
    // the first one fail.
    ASSERT_TRUE(ShareFiles::saveCopy(made, target / "Report.pdf").ok());
    EXPECT_EQ(read(target / "Report.pdf"), "new report");
}
