/*
 * Turns a drive summary, a saved benchmark or a saved scan into titled sections of ready-made row
 * views for shared documents. Each builder picks figures out of its arguments, leaves wording and
 * number formats to the text helpers and wraps the results in DocParts views. A finished section
 * then goes one of two ways: blocks() cuts it into page blocks, or panel() stacks it on a card.
 * The sentence helpers return plain strings, so the same wording can be had without a section. No
 * state is kept between calls; language and locale come from the shared text helpers.
 */
#include "Pelloran/views/share/ShareSections.h"

#include "DriveKit/text/HealthText.h"
#include "DriveKit/text/LocalFormat.h"
#include "Pelloran/rules/benchmark/BenchVerdict.h"
#include "Pelloran/rules/benchmark/BenchmarkMark.h"
#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/views/kit/CardSurface.h"
#include "Pelloran/rules/scan/ScanWording.h"
#include "Pelloran/views/share/DocParts.h"
#include "Pelloran/views/share/DocScanStrip.h"
#include "Pelloran/views/share/ScanShareCard.h"
#include "Pelloran/rules/sharemodel/ReportPlan.h"
#include "Pelloran/rules/sharemodel/SerialText.h"
#include "Pelloran/rules/sharemodel/ShareDates.h"
#include "Support/Numbers.h"
#include "Support/PieceLine.h"
#include "Support/TextDirection.h"

#include <QtGui/QPainter>

#include <algorithm>
#include <cmath>
#include <limits>

namespace Pelloran {

namespace {

// Sets its content on a card, inset by 1.2 body sizes at the sides and 1.1 above and below. With a
// body size of 10, a panel 200 wide gives its content 176 and stands 22 taller than it.
class Panel : public DocView {
public:
    Panel(DocViewPtr content, DocStyle style) : content_(std::move(content)), style_(style) {}
    double height(double width) const override
    {
        // The side inset here must match the one in paint(). If they differed, wrapped text would
        // be measured at one width and drawn at another, and could run past the card's bottom
        // edge.
        return content_->height(width - 2 * style_.body * 1.2) + 2 * style_.body * 1.1;
    }
    void paint(QPainter& painter, const QRectF& rect) const override
    {
        const Palette palette(style_.scheme);
        paintCardFill(painter, rect, palette, 16);
        paintCardBorder(painter, rect, palette, 16);
        const double width = rect.width() - 2 * style_.body * 1.2;
        // The content gets the height it asks for at this width, not the height of `rect`, so in a
        // taller rectangle it stays at the top and the card shows empty space below.
        content_->paint(painter, QRectF(rect.left() + style_.body * 1.2, rect.top() + style_.body * 1.1, width,
                                        content_->height(width)));
    }

private:
    DocViewPtr content_;
    DocStyle style_;
};

std::string bytesText(std::uint64_t bytes)
{
    // Counts above the largest signed 64-bit value are cut to it, so what is passed on fits a
    // signed integer and can't turn negative. All such counts read the same.
    return DriveKit::HealthText::bytes(std::min<std::uint64_t>(bytes, std::numeric_limits<std::int64_t>::max()));
}

std::string mbpsText(std::int64_t mbps)
{
    return Support::TextDirection::figureWithUnit(DriveKit::LocalFormat::count(mbps), DriveKit::HealthText::speedUnit(),
                                                  Support::Locale::current());
}


// The key is preferred because the label may be translated, and a comparison with "Device" would
// then fail. Rows without a key fall back to their label.
bool isMonoRow(const DriveSummary::Field& row)
{
    const std::string& id = row.key ? *row.key : row.label;
    return id == "Device" || SerialText::isSerialRow(row);
}

} // namespace

// A section of three rows gives four blocks. With no rows the heading is still returned, and its
// keepsWithNext then ties it to whatever block the caller puts after it.
std::vector<DocBlock> DocSection::blocks(const DocStyle& style) const
{
    std::vector<DocBlock> out;
    out.push_back(DocBlock{DocParts::heading(title, style), style.body * 2.2, true, false});
    for (std::size_t index = 0; index < rows.size(); ++index) {
        // The first row sits close under the heading whatever rowSpacing is; rowSpacing counts
        // only between rows. panel() applies the same rule, so a change here belongs there too.
        out.push_back(DocBlock{rows[index], index == 0 ? style.body * 0.3 : rowSpacing, false, false});
    }
    return out;
}

// The stack shares the row views with this section instead of copying them, so the panel stays
// usable after the section is gone.
DocViewPtr DocSection::panel(const DocStyle& style) const
{
    auto stack = std::make_shared<VStack>();
    stack->add(DocParts::heading(title, style));
    for (std::size_t index = 0; index < rows.size(); ++index) stack->add(rows[index], index == 0 ? style.body * 0.3 : rowSpacing);
    return std::make_shared<Panel>(stack, style);
}

namespace ShareSections {

DocSection information(const DriveSummary& drive, const ShareContext& context, const DocStyle& style)
{
    DocSection section{ReportPlan::title(ReportPlan::Part::information), {}, 0};
    // Whether the whole serial appears is settled here, by the context's choice, before any row
    // view is made.
    auto rows = SerialText::serialRows(drive.insight.general, context.fullSerial);
    // A drive without general rows still gets five basic ones from the summary's own fields. None
    // of them is a serial number.
    if (rows.empty()) {
        // Stores the translated text as the label and the untranslated text as the key, which lets
        // isMonoRow() find the Device row in every language.
        const auto field = [](const char* key, std::string value) {
            return DriveSummary::Field{text(key), std::move(value), {}, std::string(key)};
        };
        rows.push_back(field("Device", "/dev/" + drive.bsdName));
        rows.push_back(field("Model", drive.model));
        // A negative capacity is raised to 0 before the cast; otherwise -1 would become the
        // largest unsigned value and be shown as an enormous drive.
        rows.push_back(field("Capacity", bytesText(static_cast<std::uint64_t>(std::max<std::int64_t>(drive.capacityBytes, 0)))));
        rows.push_back(field("Interface", drive.connectionLine()));
        rows.push_back(field("S.M.A.R.T. status", DriveKit::smartStatusLabel(drive.smartStatus)));
    }
    for (const auto& row : rows) section.rows.push_back(DocParts::row(row.label, row.value, style, std::nullopt, isMonoRow(row)));
    return section;
}

DocSection indicators(const DriveSummary& drive, const DocStyle& style, bool showsNote)
{
    DocSection section{ReportPlan::title(ReportPlan::Part::indicators), {}, 0};
    for (const auto& indicator : drive.insight.indicators) section.rows.push_back(DocParts::indicatorRow(indicator, style, showsNote));
    return section;
}

DocSection problems(const DriveSummary& drive, const DocStyle& style)
{
    return DocSection{ReportPlan::title(ReportPlan::Part::problems), {DocParts::counts(drive.insight, style)}, 0};
}

// A row without a note shows its value alone. The note may come in English or already translated,
// so both forms are compared; either is replaced by the lower-case wording, which suits the middle
// of a line. Other notes are joined on unchanged.
std::string counterValue(const DriveSummary::Field& row)
{
    if (row.note.empty()) return row.value;
    if (row.note == "Since connected" || row.note == text("Since connected")) {
        return Support::PieceLine::joined({row.value, text("since connected")});
    }
    return Support::PieceLine::joined({row.value, row.note});
}

DocSection counters(const DriveSummary& drive, const DocStyle& style)
{
    DocSection section{ReportPlan::title(ReportPlan::Part::counters), {}, 0};
    for (const auto& row : drive.healthLog) section.rows.push_back(DocParts::row(row.label, counterValue(row), style));
    return section;
}

// Without a highest reading there is no section at all, even when the current temperature is
// known. With one, the current temperature is a second row that is left out when the drive gives
// none.
std::optional<DocSection> temperature(const DriveSummary& drive, const ShareContext& context, const DocStyle& style)
{
    const auto highest = context.maxTemperature(drive);
    if (!highest) return std::nullopt;
    DocSection section{ReportPlan::title(ReportPlan::Part::temperature), {}, 0};
    section.rows.push_back(DocParts::row(text("Highest in 30 days"), DriveKit::LocalFormat::celsius(*highest), style));
    if (drive.temperatureC) {
        section.rows.push_back(DocParts::row(text("report.temperature.now"), DriveKit::LocalFormat::celsius(*drive.temperatureC), style));
    }
    return section;
}

DocSection history(const ShareContext& context, const DocStyle& style)
{
    // Summed up as of the context's generated time, not the clock at this moment, so building the
    // section again from the same context works from the same date.
    const HistorySummary summary(context.readings, context.generated);
    return DocSection{ReportPlan::title(ReportPlan::Part::history), {DocParts::text(summary.sentence(), style, false)}, 0};
}

// Fills in only the kind of a temporary entry, so the names stay in SelfTest::Entry and aren't
// repeated here.
std::string selfTestKindName(std::uint8_t kind)
{
    DriveKit::SelfTest::Entry entry;
    entry.kind = kind;
    return entry.testName();
}

DocSection selfTests(const DriveSummary& drive, const DocStyle& style)
{
    DocSection section{ReportPlan::title(ReportPlan::Part::selfTests), {}, 0};
    // Takes at most the first ten entries in the order they are stored: of 14, those at 0 to 9 are
    // shown.
    for (std::size_t index = 0; index < drive.selfTests.size() && index < 10; ++index) {
        const auto& entry = drive.selfTests[index];
        // The hours are passed twice: first as the unsigned count that chooses the plural form,
        // raised to 0 if negative so the cast can't make it huge, then as the number put into the
        // text.
        section.rows.push_back(DocParts::row(
            selfTestKindName(entry.kind),
            formattedPlural("%@ · at %lld power-on hours", static_cast<std::uint64_t>(std::max<std::int64_t>(entry.powerOnHours, 0)), {DriveKit::SelfTest::label(entry.outcome), entry.powerOnHours}), style));
    }
    return section;
}

std::string benchmarkSentence(const SavedBenchmark& saved)
{
    const BenchVerdict verdict(saved.runs, saved.ceilingMBps, saved.link, saved.date);
    const auto spread = saved.runs.spread();
    std::optional<std::string> note;
    // With no verdict level, or with a share, there is always a note: on the runs when a spread is
    // known, on the average when not. In the remaining cases a known spread gives the spread note,
    // and without one the paragraph goes from the detail straight to the date.
    if (verdict.level == BenchVerdict::Level::none || verdict.share) {
        note = spread ? BenchVerdict::runsNote(*spread) : BenchVerdict::averageNote();
    } else if (spread) {
        note = BenchVerdict::spreadNote(*spread);
    }
    std::vector<std::string> sentences{formatted("report.benchmark.mark", {BenchmarkMark::text(verdict)}), verdict.detail};
    if (note) sentences.push_back(*note);
    sentences.push_back(formatted("Benchmarked %@.", {ShareDates::longDateShortTime(saved.date)}));
    return DriveKit::LocalFormat::sentences(sentences);
}

DocSection benchmark(const SavedBenchmark& saved, const DocStyle& style)
{
    DocSection section{ReportPlan::title(ReportPlan::Part::benchmark), {}, 0};
    // Tests are numbered 0 to 3, and the same number selects both the name and the average.
    for (int test = 0; test < 4; ++test) {
        section.rows.push_back(DocParts::row(BenchVerdict::testName(test),
                                             Support::TextDirection::figureWithUnit(speedNumberText(saved.runs.average(test)),
                                                                                    DriveKit::HealthText::speedUnit(),
                                                                                    Support::Locale::current()),
                                             style));
    }
    // Row spacing is 0 in this section, so the gap that sets the paragraph apart from the figures
    // comes from its own padding.
    section.rows.push_back(std::make_shared<Padded>(DocParts::text(benchmarkSentence(saved), style, true), style.body * 0.6, 0, 0, 0));
    return section;
}

// Full details of the set win over the bare membership flag, because they can name the set, its
// level and its number of drives. A drive with neither gets no sentence.
std::optional<std::string> raidSentence(const DriveSummary& drive)
{
    if (drive.raid) {
        return formattedPlural("It’s one of %lld drives in the %@ %@, so Pelloran never takes it over.",
                               static_cast<std::uint64_t>(std::max<std::int64_t>(drive.raid->memberCount, 0)),
                               {drive.raid->memberCount, drive.raid->setName, drive.raid->levelText()});
    }
    if (drive.isRAIDMember) return text("It’s a member of a software RAID set, so Pelloran never takes it over.");
    return std::nullopt;
}

std::string readSourceText(const DriveSummary& drive)
{
    std::vector<std::string> sentences{drive.readSource};
    if (auto raid = raidSentence(drive)) sentences.push_back(*raid);
    return DriveKit::LocalFormat::sentences(sentences);
}

// The 0.7 spacing separates the paragraphs from each other; the first one still follows the
// heading at 0.3, as blocks() and panel() decide.
DocSection readSource(const DriveSummary& drive, const DocStyle& style)
{
    DocSection section{ReportPlan::title(ReportPlan::Part::readSource), {DocParts::text(readSourceText(drive), style, false)},
                       style.body * 0.7};
    // An id equal to the BSD name means the drive is identified by nothing beyond its device name.
    // The extra paragraph then gives the reason there is no history.
    if (drive.id == drive.bsdName) section.rows.push_back(DocParts::text(ReportPlan::noHistoryReason(), style, true));
    return section;
}

DocSection methodology(const DocStyle& style)
{
    DocSection section{ReportPlan::title(ReportPlan::Part::methodology), {}, style.body * 0.7};
    for (const auto& note : ReportPlan::readingNotes()) section.rows.push_back(DocParts::text(note, style, true));
    return section;
}

std::string checkedText(Support::Date date) { return formatted("Checked %@", {ShareDates::abbreviatedDateShortTime(date)}); }

std::string lastScanSentences(const SavedScan& saved)
{
    return DriveKit::LocalFormat::sentences({ScanWording::headline(saved.result), ScanWording::details(saved.result),
                                             formatted("Scanned %@.", {ShareDates::longDateShortTime(saved.date)})});
}

DocSection lastSurfaceScan(const SavedScan& saved, const DocStyle& style)
{
    const auto& result = saved.result;
    DocSection section{text("Last surface scan"), {}, 0};
    section.rows.push_back(DocParts::row(text("scan.read"), bytesText(result.bytesRead), style));
    // The speed comes from ScanShareCard's own calculation, so this row and the card can't round
    // the same scan differently.
    section.rows.push_back(DocParts::row(text("scan.speed"), mbpsText(ScanShareCard::wholeMBps(result)), style));
    section.rows.push_back(DocParts::row(text("scan.took"), ScanWording::durationText(result.seconds), style));
    section.rows.push_back(DocParts::row(text("scan.slow"), DriveKit::LocalFormat::count(result.slowReads), style));
    section.rows.push_back(DocParts::row(text("scan.unreadable"), DriveKit::LocalFormat::count(result.unreadableCount()), style));
    // A scan without a map, or with an empty one, gets its figures and paragraph but no strip.
    if (result.map && result.map->count() > 0) {
        // The scanned size in bytes: 1,000 blocks of 512 bytes make 512,000. A negative block size
        // counts as 0, and a product too large for the type gives no value, so the strip receives
        // 0 instead of a wrapped-around size.
        const auto total = Support::Numbers::checkedMultiply(
            result.totalBlocks, static_cast<std::uint64_t>(std::max<std::int64_t>(result.blockSize, 0)));
        section.rows.push_back(std::make_shared<Padded>(makeScanStrip(*result.map, total.value_or(0), style),
                                                        style.body * 1.1, 0, 0, 0));
    }
    section.rows.push_back(std::make_shared<Padded>(DocParts::text(lastScanSentences(saved), style, true), style.body * 0.6, 0, 0, 0));
    return section;
}

} // namespace ShareSections

} // namespace Pelloran
