#include "Pelloran/programs/snapshots/TextFitAudit.h"
#include "Pelloran/state/shell/AppLanguage.h"
#include "Pelloran/state/widgetmodel/WidgetPreviews.h"
#include "Pelloran/views/kit/Fonts.h"
#include "Pelloran/views/kit/LanguageLook.h"
#include "Pelloran/views/widgetviews/StatViews.h"
#include "Pelloran/views/widgetviews/WidgetFrame.h"
#include "Pelloran/views/widgetviews/WidgetRows.h"
#include "Pelloran/views/widgetviews/WidgetText.h"

#include "Pelloran/SampleDrives.h"
#include "Pelloran/state/widgetmodel/WidgetDrives.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtWidgets/QBoxLayout>

#include <algorithm>
#include <set>

using namespace Pelloran;
using namespace WidgetDrives;

namespace {

constexpr WidgetFamily everyFamily[] = {WidgetFamily::systemSmall, WidgetFamily::systemMedium, WidgetFamily::systemLarge};

WidgetEnvironment drawnInApp()
{
    WidgetEnvironment environment;
    environment.scheme = ColorScheme::dark;
    return environment;
}

template <class T>
std::vector<T*> partsOf(const QWidget& root)
{
    std::vector<T*> out;
    for (QWidget* child : root.findChildren<QWidget*>()) {
        if (auto* part = dynamic_cast<T*>(child)) out.push_back(part);
    }
    return out;
}

std::vector<WidgetPreview> previewStates()
{
    auto all = widgetPreviews(noon());
    for (auto& preview : all) preview.entry.timeZone = "UTC";
    return all;
}

HealthEntry previewNamed(const std::vector<WidgetPreview>& all, const std::string& name)
{
    for (const auto& each : all) {
        if (each.name == name) return each.entry;
    }
    ADD_FAILURE() << "no preview " << name;
    return all.front().entry;
}

} // namespace

namespace {

// The letters and figures of a text, each as often as it stands in it.
std::multiset<char32_t> lettersIn(const QString& text)
{
    std::multiset<char32_t> letters;
    for (const char32_t code : text.toUcs4()) {
        if (QChar::isLetterOrNumber(code)) letters.insert(code);
    }
    return letters;
}

// What of a widget's figures and counts is cut in one family of one entry:
// a stat's value (a row's, a cell's or the small widget's large figure) that
// is not drawn whole in its part, and any line that is cut with an ellipsis
// but a drive's own name, which is cut at its end when it is long.
std::vector<std::string> cutTexts(const HealthEntry& entry, WidgetFamily family)
{
    std::vector<std::string> cut;
    WidgetFrame frame(entry, family, drawnInApp());
    frame.picture(1);
    // As the picture drew them: a line whose parts went onto lines of their
    // own is as tall as they are, or the lines below its first are cut at its
    // foot (a layout's whole pixels may round a fraction of one away).
    for (auto* line : partsOf<WidgetText>(frame)) {
        if (!line->isVisibleTo(&frame)) continue;
        const auto fit = line->fit();
        const double lineHeight =
            Fonts::line(scaledFont(line->style(), fit.scale), shownText(line->text(), line->style())).height();
        if (lineHeight * static_cast<double>(fit.lines.size()) > line->height() + 1.0) {
            cut.push_back(line->text().toStdString() + " (its lines below the first)");
        }
    }
    // Each part drawn alone: a dimmed part reaches the picture as a bitmap of it.
    const auto whole = [&](QWidget& part, const QString& value) {
        QString drawn;
        for (const auto& run : TextFitAudit::drawn(part)) drawn += run.text;
        const auto shown = lettersIn(drawn);
        const auto wanted = lettersIn(value);
        if (!std::includes(shown.begin(), shown.end(), wanted.begin(), wanted.end())) cut.push_back(value.toStdString());
    };
    for (auto* row : partsOf<StatRow>(frame)) whole(*row, row->value());
    for (auto* cell : partsOf<StatCell>(frame)) whole(*cell, cell->value());
    for (auto* big : partsOf<BigStat>(frame)) {
        if (big->reading()) whole(*big, QString::fromStdString(big->reading()->number + big->reading()->unit));
    }
    // The drives' names may be cut at their end; no word of a line may.
    std::vector<QString> names;
    for (const auto& drive : entry.drives) names.push_back(QString::fromStdString(drive.name));
    if (entry.lastSeen) names.push_back(QString::fromStdString(entry.lastSeen->drive.name));
    if (entry.choice.driveName) names.push_back(QString::fromStdString(*entry.choice.driveName));
    // Every part stands inside the part that holds it: one that reaches out
    // (a layout taller than its widget) is cut at that edge.
    for (const QWidget* part : frame.findChildren<QWidget*>()) {
        if (!part->isVisibleTo(&frame) || part->size().isEmpty()) continue;
        const QWidget& holder = *part->parentWidget();
        if (!holder.rect().contains(part->geometry())) {
            cut.push_back(std::string(typeid(*part).name()) + " reaches out of its " + typeid(holder).name() + " to " +
                          std::to_string(part->geometry().bottom()) + " of " + std::to_string(holder.height()));
        }
    }
    // Nothing drawn reaches past its box (a figure squeezed by taller lines
    // around it), and a line cut with "…" is cut in a name, at the name's end
    // ("WDC WD40… needs attention"), never in its words.
    for (const auto& fault : TextFitAudit::check(frame, names)) cut.push_back(fault.describe());
    return cut;
}

// States a user meets with the longest drive name of the fixtures: that
// drive in each tier that warns, as the worst drive (the large widget's
// headline) and as one of the other drives (the medium widget's last line);
// every other drive without health data, one and several; all of them
// healthy; that drive chosen and away; and no drive besides the one shown.
std::vector<WidgetPreview> longNameStates()
{
    const std::string name = PelloranTesting::longestFixtureDriveName();
    std::vector<WidgetPreview> states;
    const auto named = [&](const std::string& id, Kind kind, Tier tier) {
        DriveSummary shown = drive(id, kind, tier, tier == Tier::limited ? std::nullopt : std::optional<std::int64_t>(60));
        shown.name = name;
        return shown;
    };
    const auto entryOf = [](std::vector<DriveSummary> drives, WidgetChoice choice) {
        HealthEntry entry;
        entry.date = noon();
        entry.timeZone = "UTC";
        entry.drives = std::move(drives);
        entry.choice = std::move(choice);
        return entry;
    };
    for (const Tier tier : {Tier::watch, Tier::warning, Tier::failing, Tier::failed}) {
        const std::string tierName = std::to_string(static_cast<int>(tier));
        states.push_back({"long name warned " + tierName,
                          entryOf({internalSSD(), named("warned", Kind::usb, tier), drive("calm", Kind::usb, Tier::healthy, 90)},
                                  WidgetChoice{})});
    }
    for (const int count : {1, 2}) {
        std::vector<DriveSummary> limited{internalSSD()};
        std::vector<DriveSummary> healthy{internalSSD()};
        for (int index = 0; index < count; ++index) {
            limited.push_back(named("limited" + std::to_string(index), Kind::usb, Tier::limited));
            healthy.push_back(named("healthy" + std::to_string(index), Kind::usb, Tier::healthy));
        }
        states.push_back({"every other drive limited, " + std::to_string(count), entryOf(limited, WidgetChoice{})});
        states.push_back({"every other drive healthy, " + std::to_string(count), entryOf(healthy, WidgetChoice{})});
    }
    const DriveSummary away = named("away", Kind::usb, Tier::failing);
    WidgetChoice choice;
    choice.driveKey = away.knownKey();
    choice.driveName = away.name;
    HealthEntry gone = entryOf({internalSSD(), drive("calm", Kind::usb, Tier::healthy, 90)}, choice);
    gone.lastSeen = KnownDrives::Entry{away, noon() - std::chrono::hours(50)};
    states.push_back({"long name away", gone});
    HealthEntry neverSeen = entryOf({internalSSD()}, choice);
    states.push_back({"long name never seen", neverSeen});
    // No drive besides the one shown: the computer's own, or a chosen one.
    states.push_back({"own disk alone", entryOf({internalSSD()}, WidgetChoice{})});
    const DriveSummary lone = named("lone", Kind::usb, Tier::healthy);
    WidgetChoice loneChoice;
    loneChoice.driveKey = lone.knownKey();
    loneChoice.driveName = lone.name;
    states.push_back({"long name alone", entryOf({lone}, loneChoice)});
    return states;
}

} // namespace

// No figure and no count of any widget is cut, in any size, in any of the
// ten languages: a stat's value keeps its place before its caption's and
// shrinks as far as it may before anything of it is cut, and the lines that
// count drives say their counts whole.
TEST(WidgetViews, EveryWidgetSaysItsFiguresAndCountsWholeInEveryLanguage)
{
    struct English {
        ~English()
        {
            AppLanguage::use("en");
            LanguageLook::apply();
        }
    } english;
    // Beside the preview states: a widget whose other drives number in two
    // figures, some healthy and some without data, which the medium widget's
    // last line and the large widget's headline count.
    auto states = previewStates();
    HealthEntry crowded = previewNamed(states, "wd");
    const auto usb = crowded.drives.back();
    for (int index = 0; index < 12; ++index) {
        DriveSummary more = index < 9 ? drive("more" + std::to_string(index), Kind::thunderbolt, Tier::healthy, 80)
                                      : usb;
        more.id = more.bsdName = "more" + std::to_string(index);
        more.usbSignature.reset();
        crowded.drives.push_back(more);
    }
    states.push_back({"crowded", crowded});
    for (auto& state : longNameStates()) states.push_back(std::move(state));
    // In a Mac's wording and in this computer's ("システムディスク" is a taller line than "Macintosh HD").
    for (const auto wording : {Support::Wording::mac, Support::Wording::host}) {
        const TestSupport::ScopedWording worded(wording);
        for (const char* language : {"en", "de", "es", "fr", "ja", "ko", "zh-Hans", "hi", "th", "ar"}) {
            AppLanguage::use(language);
            LanguageLook::apply();
            for (const auto& state : states) {
                for (const auto family : everyFamily) {
                    for (const auto& text : cutTexts(state.entry, family)) {
                        ADD_FAILURE() << language << (wording == Support::Wording::host ? " host " : " ") << state.name
                                      << " " << static_cast<int>(family) << ": “" << text << "” is cut";
                    }
                }
            }
        }
    }
}

// A stat row's value gives way first, down to three quarters of its size;
// a value still too wide then takes the caption's width, and the caption is
// cut while the figure stands whole.
TEST(WidgetViews, AStatRowsValueShrinksBeforeItsCaptionIsCut)
{
    DriveSummary disk = drive("wd", Kind::thunderbolt, Tier::healthy, 100);
    disk.ceilingMBps = 1674;
    StatRow row(WidgetStat::speedCeiling, disk, drawnInApp());
    ASSERT_FALSE(row.value().isEmpty());
    const auto drawnText = [&](int width) {
        row.resize(width, row.sizeHint().height());
        QString all;
        for (const auto& run : TextFitAudit::drawn(row)) all += run.text;
        return all;
    };
    const auto figures = [](const QString& text) {
        QString digits;
        for (const QChar character : text) {
            if (character.isDigit()) digits += character;
        }
        return digits;
    };
    const int natural = row.sizeHint().width();
    const QString roomy = drawnText(natural);
    EXPECT_FALSE(roomy.contains(QChar(0x2026))) << roomy.toStdString();
    EXPECT_EQ(figures(roomy), figures(row.value()));
    // Too narrow for both at full size: the value shrinks, the caption stays whole.
    const QString tight = drawnText(natural - 4);
    EXPECT_FALSE(tight.contains(QChar(0x2026))) << tight.toStdString();
    // Too narrow even for the value at three quarters beside the whole caption: the caption is cut, the figure is not.
    const QString narrow = drawnText(natural / 2 + 10);
    EXPECT_TRUE(narrow.contains(QChar(0x2026))) << narrow.toStdString();
    EXPECT_EQ(figures(narrow), figures(row.value())) << narrow.toStdString();
}


// Given less height than its rows take, the list shows the rows that fit
// whole and counts the others; it never asks for more height than its
// "more" line, so a widget of taller lines above it still fits its frame.
TEST(WidgetViews, ADriveListGivenLessHeightShowsTheRowsThatFitAndCountsTheRest)
{
    std::vector<DriveSummary> drives;
    for (int index = 0; index < 5; ++index) drives.push_back(drive("d" + std::to_string(index)));
    QWidget holder;
    auto* layout = new QVBoxLayout(&holder);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* list = new DriveList(drives, 3, {}, false, drawnInApp());
    layout->addWidget(list);
    const int rowHeight = list->rows().front()->sizeHint().height();
    EXPECT_LT(list->minimumSizeHint().height(), rowHeight) << "the more line alone";
    EXPECT_GE(list->sizeHint().height(), 3 * rowHeight);
    holder.setAttribute(Qt::WA_DontShowOnScreen);
    holder.setFixedSize(300, 2 * rowHeight + rowHeight / 2 + 4);
    holder.show();
    layout->activate();
    QCoreApplication::processEvents();
    ASSERT_LE(list->height(), holder.height()) << "the list keeps to the height it is given";
    std::size_t shown = 0;
    for (auto* row : list->rows()) {
        if (!row->isVisibleTo(&holder)) continue;
        ++shown;
        EXPECT_LE(row->geometry().bottom(), list->height()) << "a shown row is whole";
    }
    EXPECT_EQ(shown, 2U);
    EXPECT_EQ(list->moreCount(), 3) << "the row that did not fit is counted with the two left out";
    // Given its height again, it shows its three rows.
    holder.setFixedSize(300, list->sizeHint().height());
    layout->activate();
    QCoreApplication::processEvents();
    EXPECT_EQ(list->moreCount(), 2);
}
