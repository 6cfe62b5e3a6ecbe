#include "Pelloran/views/healthpage/HealthPanels.h"

#include "Pelloran/programs/snapshots/TextFitAudit.h"
#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/rules/model/LimitedSummary.h"
#include "Pelloran/views/healthpage/HealthDataView.h"
#include "Pelloran/views/kit/PaintedText.h"
#include "Pelloran/views/healthpage/ReadoutView.h"
#include "Pelloran/views/kit/Palette.h"
#include "Pelloran/views/kit/Tier.h"
#include "Pelloran/views/window/RenderRun.h"
#include "Pelloran/RenderChecks.h"
#include "TestSupport/TestSupport.h"

#include "DriveKit/smart/nvme/NVMeHealth.h"
#include "HealthDataPages.h"

#include <gtest/gtest.h>

#include <QtGui/QImage>
#include <QtGui/QTextLayout>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>

using namespace Pelloran;
using namespace HealthDataPages;
using Kind = DriveSummary::Kind;
using Tab = HealthDataTab;
using Status = DriveInsight::Indicator::Status;

TEST(HealthPanels, ShowTheDrivesValuesVerbatim)
{
    const ColorScheme scheme = ColorScheme::light;
    auto shown = drive(Kind::thunderbolt);
    shown.insight.general.clear();
    for (int i = 0; i < 5; ++i) {
        shown.insight.general.push_back(DriveSummary::Field{"Label " + std::to_string(i), "<b>value " + std::to_string(i) + "</b>", "", std::nullopt});
    }
    std::unique_ptr<HealthPanel> panel(makeDriveInformationPanel(shown, scheme));
    auto* left = panel->findChild<QWidget*>("left");
    auto* right = panel->findChild<QWidget*>("right");
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    EXPECT_EQ(left->findChildren<QLabel*>().size(), 3);
    EXPECT_EQ(right->findChildren<QLabel*>().size(), 2);
    for (auto* value : panel->findChildren<QLabel*>()) {
        EXPECT_EQ(value->textFormat(), Qt::PlainText) << "a drive's text is never markup";
        EXPECT_TRUE(value->textInteractionFlags() & Qt::TextSelectableByMouse) << "values can be selected and copied";
    }

    DriveInsight insight;
    DriveInsight::Indicator failing;
    failing.label = "Media errors";
    failing.status = Status::failing;
    insight.indicators = {failing, failing};
    insight.warningTempMinutes = 12;
    insight.criticalTempMinutes = 3;
    ProblemsBody problems(insight, scheme);
    EXPECT_EQ(problems.countColor(0), signal(Tier::failing, scheme).color());
    EXPECT_EQ(problems.countColor(3), Palette(scheme).ink);
    EXPECT_EQ(problems.minutesColor(), signal(Tier::watch, scheme).color());

    IndicatorRowView row(failing, ColorScheme::dark);
    EXPECT_EQ(row.statusColor(), signal(Tier::failing, ColorScheme::dark).color());
    EXPECT_EQ(row.hotColor(), signal(Tier::failing, ColorScheme::dark).color());
    DriveInsight::Indicator info;
    info.label = "Temperature";
    IndicatorRowView calm(info, ColorScheme::dark);
    EXPECT_EQ(calm.statusColor(), Palette(ColorScheme::dark).ink3);
    EXPECT_EQ(calm.hotColor(), std::nullopt);

    std::vector<DriveSummary::Field> log(100, DriveSummary::Field{"Field", "1", "", std::nullopt});
    HealthLogPanel table(log, scheme);
    ASSERT_EQ(table.rows().size(), 100u);
    EXPECT_EQ(table.rows().front()->number(), "01");
    EXPECT_EQ(table.rows().back()->number(), "100");
}

// The Counters tab of a drive the system reads little of, and the readout
// cells read from it: a count is written as the locale writes every figure,
// its digits and grouping, never as plain ASCII digits.
TEST(HealthDataView, CountersReadInTheLocalesFigures)
{
    struct Case {
        const char* locale;
        std::string readErrors;
        std::string writeErrors;
    };
    const Case cases[] = {
        {"en_US", "1,234,567", "0"},
        {"de_DE", "1.234.567", "0"},
        {"ar_EG", "\u0661\u066c\u0662\u0663\u0664\u066c\u0665\u0666\u0667", "\u0660"},
    };
    // As a picture is drawn: the cards in place at once, without their entrance.
    RenderRun::Scoped renderRun(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        const TestSupport::ScopedLocale language(c.locale);
        ErrorCounters counters;
        counters.readErrors = 1'234'567;
        counters.writeErrors = 0;
        auto shown = drive(Kind::usb, Tier::limited);
        shown.healthLog = errorCounterRows(counters);
        Pages pages;
        auto page = pages.open(shown, Tab::log);
        page->setAttribute(Qt::WA_DontShowOnScreen);
        page->show();
        QApplication::processEvents();
        page->resize(pageWidth, std::max(600, page->heightForWidth(pageWidth)));
        QApplication::processEvents();
        std::vector<std::string> drawn;
        for (const auto& run : TextFitAudit::drawn(*page)) drawn.push_back(run.text.trimmed().toStdString());
        EXPECT_NE(std::find(drawn.begin(), drawn.end(), c.readErrors), drawn.end()) << ::testing::PrintToString(drawn);
        EXPECT_NE(std::find(drawn.begin(), drawn.end(), c.writeErrors), drawn.end()) << ::testing::PrintToString(drawn);
        EXPECT_EQ(std::find(drawn.begin(), drawn.end(), "1234567"), drawn.end()) << "never plain digits";

        // The readout reads its error cells from the same rows.
        ReadoutView readout(shown, Readout::Facts{}, ColorScheme::dark);
        std::map<std::string, std::string> cells;
        for (auto* cell : readout.cellViews()) cells[cell->cell().key] = cell->cell().value;
        EXPECT_EQ(cells["readErrors"], c.readErrors);
        EXPECT_EQ(cells["writeErrors"], c.writeErrors);
    }
}

// The drive's volumes on the Summary card are a list in the language: its
// words and marks join them, not a Latin comma. The names are the volumes a
// simulated Mac's disk reports: a volume's name is read from the disk and
// shown as it is, never a text of the application's (on this computer's
// disks the names are their own).
TEST(HealthPanels, TheVolumeListJoinsAsTheLanguageJoinsAList)
{
    // A Mac's disk: never one of this computer's.
    const TestSupport::ScopedWording macDisk(Support::Wording::mac);
    struct Case {
        const char* locale;
        const char* volumes;
    };
    const Case cases[] = {
        {"en_US", "Macintosh HD, Macintosh HD - Data, Work"},
        {"de_DE", "Macintosh HD, Macintosh HD - Data und Work"},
        {"ja_JP", "Macintosh HD\u3001Macintosh HD - Data\u3001Work"},
        // Each name a run of its own, so "و" stays with the name it joins.
        {"ar_EG", "\u2068Macintosh HD\u2069 \u0648\u2068Macintosh HD - Data\u2069 \u0648\u2068Work\u2069"},
    };
    for (const Case& c : cases) {
        const TestSupport::ScopedLocale language(c.locale);
        DriveKit::Drive disk;
        disk.bsdName = "disk0";
        disk.sizeBytes = 1'000'000'000'000;
        for (const char* name : {"Macintosh HD", "Macintosh HD - Data", "Work"}) {
            disk.volumes.push_back(DriveKit::Volume{"disk0s1", std::string(name), std::string("/"), std::string("apfs"), {}});
        }
        auto shown = drive(Kind::internalSSD);
        shown.insight = DriveInsight::withGeneralRows(disk, "APPLE SSD", std::nullopt, std::nullopt, std::nullopt,
                                                      std::nullopt, "NVMe", std::nullopt);
        std::unique_ptr<HealthPanel> panel(makeDriveInformationPanel(shown, ColorScheme::light));
        std::vector<std::string> values;
        for (auto* value : panel->findChildren<QLabel*>("value")) values.push_back(value->text().toStdString());
        EXPECT_NE(std::find(values.begin(), values.end(), c.volumes), values.end()) << c.locale << ": " << ::testing::PrintToString(values);
    }
}

// A value of a language written without spaces wraps between any two
// letters, but never leaves one alone on its last line, at any width.
TEST(HealthPanels, AValueNeverLeavesOneLetterAloneOnItsLastLine)
{
    const TestSupport::ScopedLocale language("ja_JP");
    auto shown = drive(Kind::internalSSD);
    const char* volumes = "\u30b7\u30b9\u30c6\u30e0\u30c7\u30a3\u30b9\u30af\u3001\u30b7\u30b9\u30c6\u30e0\u30c7"
                          "\u30a3\u30b9\u30af - \u30c7\u30fc\u30bf"; // システムディスク、システムディスク - データ
    shown.insight.general = {DriveSummary::Field{"Volumes", volumes, "", std::nullopt}};
    std::unique_ptr<HealthPanel> panel(makeDriveInformationPanel(shown, ColorScheme::light));
    std::vector<int> lone;
    for (int width = 260; width <= 520; width += 2) {
        panel->resize(width, panel->heightForWidth(width));
        panel->show();
        QApplication::processEvents();
        for (const auto& fault : TextFitAudit::check(*panel)) {
            if (fault.kind == TextFitAudit::Fault::Kind::loneLetter) lone.push_back(width);
        }
    }
    EXPECT_TRUE(lone.empty()) << "one letter alone at widths " << ::testing::PrintToString(lone);
    const auto values = panel->findChildren<QLabel*>("value");
    ASSERT_EQ(values.size(), 1);
    EXPECT_EQ(values.front()->text().remove(QChar(0x2060)), QString::fromUtf8(volumes)) << "shown as it is";
}

// In a right-to-left layout every value starts at the right edge of its
// column, whatever its first letter: a bridge's Latin name as much as an
// Arabic word.
TEST(HealthPanels, ValuesStartAtTheLeadingEdgeWhateverTheirScript)
{
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        const RenderChecks::ScopedLayoutDirection scoped(direction);
        auto shown = drive(Kind::usb);
        shown.insight.general = {DriveSummary::Field{"Bridge", "USB to ATA/ATAPI Bridge", "", std::nullopt},
                                 DriveSummary::Field{"Kind", "\u062e\u0627\u0631\u062c\u064a", "", std::nullopt},
                                 DriveSummary::Field{"Capacity", "1 TB (\u0661\u066c\u0660\u0660\u0660 \u0628\u0627\u064a\u062a)", "",
                                                     std::nullopt}};
        std::unique_ptr<HealthPanel> panel(makeDriveInformationPanel(shown, ColorScheme::light));
        // Each value as the panel lays it out: as wide as its column, wider than its text.
        panel->resize(900, panel->heightForWidth(900));
        panel->show();
        QApplication::processEvents();
        const auto values = panel->findChildren<QLabel*>("value");
        ASSERT_EQ(values.size(), 3) << direction;
        const auto rendered = [](QLabel& value) {
            QImage image(value.size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::white);
            value.render(&image);
            return image;
        };
        for (auto* value : values) {
            ASSERT_GT(value->width(), 250) << value->text().toStdString();
            const QImage image = rendered(*value);
            const auto ink = RenderChecks::inkSpan(image);
            ASSERT_GE(ink.right, 0) << value->text().toStdString();
            if (direction == Qt::RightToLeft) EXPECT_GT(ink.right, image.width() - 8) << value->text().toStdString();
            else EXPECT_LT(ink.left, 8) << value->text().toStdString();
            // A value reads as a paragraph of the layout's direction: drawn
            // as it is when a right-to-left mark opens it, "1 TB" at the right.
            if (direction == Qt::RightToLeft) {
                value->setText(QChar(0x200F) + value->text());
                EXPECT_EQ(rendered(*value), image) << value->text().toStdString();
            }
        }
    }
}

// A log row that gives a raw count with its meaning reads as every figure
// with its unit does: the raw count first, then its interpretation in
// brackets after it, "GB" after its own figure; in Arabic from the right.
TEST(HealthPanels, ARawCountReadsBeforeItsInterpretation)
{
    struct Case {
        const char* locale;
        Qt::LayoutDirection direction;
        QString rawDigits;
        QString sizeDigits;
    };
    // "4,400 (2.3 GB)", "٤٤٠٠ (٢٫٣ GB)": no digit in both figures.
    const Case cases[] = {
        {"en_US", Qt::LeftToRight, QStringLiteral("40"), QStringLiteral("23")},
        {"ar_EG", Qt::RightToLeft, QString::fromUtf8("\u0664\u0660"), QString::fromUtf8("\u0662\u0663")},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.locale);
        TestSupport::ScopedLocale language(each.locale);
        const RenderChecks::ScopedLayoutDirection layout(each.direction);
        DriveKit::NVMeHealth health;
        health.dataUnitsRead = 4'400;
        std::vector<DriveSummary::Field> log;
        for (const auto& detail : health.details()) {
            if (detail.key == "Data units read") log.push_back(DriveSummary::Field{detail.label, detail.value, "", detail.key});
        }
        ASSERT_EQ(log.size(), 1U);
        HealthLogPanel table(log, ColorScheme::light);
        table.resize(pageWidth, table.heightForWidth(pageWidth));
        table.show();
        QApplication::processEvents();
        LogRowView& row = *table.rows().front();
        // The value's glyphs: what the row draws in its value column, at its trailing side.
        const auto place = [&](const QString& piece) {
            double left = std::numeric_limits<double>::infinity();
            double right = -left;
            for (const auto& glyph : RenderChecks::drawnGlyphs(row)) {
                const bool trailing = each.direction == Qt::RightToLeft ? glyph.centre.x() <= row.width() / 2.0
                                                                        : glyph.centre.x() >= row.width() / 2.0;
                if (!trailing || !piece.contains(glyph.character)) continue;
                left = std::min(left, glyph.centre.x());
                right = std::max(right, glyph.centre.x());
            }
            return RenderChecks::Span{left, right};
        };
        const auto raw = place(each.rawDigits);
        const auto size = place(each.sizeDigits);
        const auto unit = place(QStringLiteral("GB"));
        ASSERT_TRUE(std::isfinite(raw.left) && std::isfinite(size.left) && std::isfinite(unit.left)) << row.field().value;
        EXPECT_TRUE(RenderChecks::readsBefore(raw, size, each.direction))
            << "the raw count before its interpretation: " << row.field().value;
        EXPECT_TRUE(RenderChecks::readsBefore(size, unit, each.direction)) << "the size before its unit: " << row.field().value;
    }
}


TEST(HealthPanels, ProblemsHeadersKeepTheirColumnsAndReadWhole)
{
    DriveInsight insight;
    DriveInsight::Indicator watched;
    watched.label = "Media errors";
    watched.status = Status::watch;
    insight.indicators = {watched};
    insight.warningTempMinutes = 12;
    for (const char* locale : {"es_ES", "fr_FR", "de_DE", "en_US"}) {
        TestSupport::ScopedLocale language(locale);
        ProblemsBody body(insight, ColorScheme::dark);
        std::vector<QString> headers;
        for (const auto& cell : body.content().cells) headers.push_back(PaintedText::caption(cell.label));
        headers.push_back(PaintedText::caption(text("Time above warning temperature")));
        for (const int width : {body.minimumSizeHint().width(), 560, 720}) {
            SCOPED_TRACE(std::string(locale) + " at " + std::to_string(width));
            body.resize(width, body.heightForWidth(width));
            const auto drawn = TextFitAudit::drawn(body);
            QString read;
            for (const auto& run : drawn) {
                EXPECT_FALSE(run.text.contains(QChar(0x2026))) << run.text.toStdString();
                read += run.text.trimmed() + QLatin1Char(' ');
            }
            // A header wrapped after a hyphen ("AU-" / "DESSUS") still reads whole: compare without the spaces between runs.
            const auto unspaced = [](QString text) { return text.remove(QLatin1Char(' ')); };
            for (const QString& header : headers) {
                EXPECT_TRUE(unspaced(read).contains(unspaced(header))) << header.toStdString() << " in " << read.toStdString();
            }
            // Headers side by side on one line stand apart (the figures under them are drawn digit by digit).
            std::vector<TextFitAudit::Drawn> words;
            for (const auto& run : drawn) {
                if (std::none_of(run.text.begin(), run.text.end(), [](QChar c) { return c.isDigit(); })) words.push_back(run);
            }
            for (std::size_t one = 0; one < words.size(); ++one) {
                for (std::size_t other = one + 1; other < words.size(); ++other) {
                    const QRectF& a = words[one].rect;
                    const QRectF& b = words[other].rect;
                    const double shared = std::min(a.bottom(), b.bottom()) - std::max(a.top(), b.top());
                    const double apart = std::max(b.left() - a.right(), a.left() - b.right());
                    if (shared > std::min(a.height(), b.height()) / 2) {
                        EXPECT_GE(apart, 8) << words[one].text.toStdString() << " | " << words[other].text.toStdString();
                    }
                }
            }
            for (const auto& fault : TextFitAudit::check(body)) ADD_FAILURE() << fault.describe();
        }
    }
}

// A volume named with one long word (73 letters, no space) gives way in its
// name, at its end, as the sidebar does, where its line leaves it room: the two columns keep their halves of
// the card and every other value stands whole ("USB (Realtek RTL9210
// bridge)", "USB 10 Gb/s", "Not supported"), in a layout of either direction.
TEST(HealthPanels, ALongVolumeNameIsElidedAndTheColumnsKeepTheirHalves)
{
    const std::string longName = "WorkArchiveOfTheStudioWorkArchiveOfTheStudioWorkArchiveOfTheStudioWorkArc";
    for (const auto& [locale, direction] : {std::pair{"en_US", Qt::LeftToRight}, std::pair{"ar_EG", Qt::RightToLeft}}) {
        SCOPED_TRACE(locale);
        const TestSupport::ScopedLocale language(locale);
        const TestSupport::ScopedWording macDisk(Support::Wording::mac);
        const RenderChecks::ScopedLayoutDirection layout(direction);
        DriveKit::Drive disk;
        disk.bsdName = "disk6";
        disk.sizeBytes = 1'000'204'886'016;
        disk.blockSize = 512;
        for (const std::string& name : {std::string("EFI"), longName, std::string("Untitled 1")}) {
            disk.volumes.push_back(DriveKit::Volume{"disk6s1", name, "/Volumes/" + name, std::string("exfat"), {}});
        }
        auto shown = drive(Kind::usb);
        shown.insight = DriveInsight::withGeneralRows(disk, "Not reported by the enclosure", std::nullopt, std::nullopt,
                                                      std::nullopt, std::nullopt, "USB (Realtek RTL9210 bridge)",
                                                      std::nullopt);
        shown.insight.general.push_back(DriveSummary::Field{"Transfer mode", "USB 10 Gb/s", "", std::nullopt});
        shown.insight.general.push_back(DriveSummary::Field{"S.M.A.R.T. status", text("Not supported"), "", std::nullopt});
        std::unique_ptr<HealthPanel> panel(makeDriveInformationPanel(shown, ColorScheme::light));
        panel->resize(pageWidth, panel->heightForWidth(pageWidth));
        panel->show();
        QApplication::processEvents();
        auto* left = panel->findChild<QWidget*>("left");
        auto* right = panel->findChild<QWidget*>("right");
        ASSERT_NE(left, nullptr);
        ASSERT_NE(right, nullptr);
        EXPECT_NEAR(left->width(), right->width(), 1) << "the columns share the card";
        int elided = 0;
        for (auto* value : panel->findChildren<QLabel*>("value")) {
            const QString text = value->text();
            if (text.contains(QStringLiteral("WorkArchive"))) {
                ++elided;
                EXPECT_TRUE(text.contains(QChar(0x2026))) << "the long name is cut at its end: " << text.toStdString();
                EXPECT_TRUE(text.contains(QStringLiteral("Untitled 1"))) << "the names after it stay: " << text.toStdString();
                // Cut to the room its line leaves it: the three names take two lines.
                QTextLayout lines(text, value->font());
                QTextOption wrapping;
                wrapping.setWrapMode(QTextOption::WordWrap);
                lines.setTextOption(wrapping);
                lines.beginLayout();
                for (QTextLine line = lines.createLine(); line.isValid(); line = lines.createLine()) line.setLineWidth(value->width());
                lines.endLayout();
                EXPECT_LE(lines.lineCount(), 2) << text.toStdString();
            }
        }
        EXPECT_EQ(elided, 1);
        RenderChecks::expectWhole(*panel, locale, {QString::fromStdString(longName)});
    }
}
