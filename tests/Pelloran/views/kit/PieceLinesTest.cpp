#include "DriveKit/text/HealthText.h"
#include "Pelloran/rules/benchmark/SavedBenchmark.h"
#include "Pelloran/rules/sharemodel/ReportPlan.h"
#include "Pelloran/state/settingsdata/SettingsChoices.h"
#include "Pelloran/state/widgetmodel/WidgetLines.h"
#include "Pelloran/views/benchviews/BenchmarkShareCard.h"
#include "Pelloran/views/kit/Fonts.h"
#include "Pelloran/views/kit/RAIDLabelText.h"
#include "Pelloran/views/share/ShareSections.h"

#include "Pelloran/RenderChecks.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace Pelloran;

namespace {

// A line of pieces as one view or document makes it, with the name put into
// it and the piece that stands after the name in the line's reading order.
struct Line {
    const char* what;
    std::function<std::string(const std::string& name)> make;
    std::function<std::string()> after; // a piece that follows the name
};

DriveSummary usbDrive()
{
    DriveSummary drive;
    drive.id = "S1";
    drive.bsdName = "disk4";
    drive.name = "Backup";
    drive.model = "Backup";
    drive.kind = DriveSummary::Kind::usb;
    drive.capacityBytes = 1'000'204'886'016;
    return drive;
}

std::vector<Line> lines()
{
    return {
        {"the report's drive line",
         [](const std::string& name) {
             auto drive = usbDrive();
             drive.model = name;
             return ReportPlan::driveLine(drive);
         },
         [] { return std::string("USB"); }},
        {"a RAID member in Settings → Drives",
         [](const std::string& name) {
             auto drive = usbDrive();
             drive.raid = DriveKit::RAIDInfo{};
             drive.raid->setName = name;
             return SettingsChoices::driveDetail(drive);
         },
         {}},
        {"a RAID set's label",
         [](const std::string& name) { return raidLabelText(name, "Mirror", "Online", std::nullopt).title; },
         [] { return std::string("Mirror"); }},
        {"a benchmark card's connection",
         [](const std::string& name) {
             SavedBenchmark saved;
             saved.connection = name;
             saved.link = "PCIe";
             return BenchmarkShareCard::connectionLine(saved);
         },
         [] { return std::string("PCIe"); }},
        {"the widget's row",
         [](const std::string& name) { return WidgetLines::joined({name, std::string("OK")}); },
         [] { return std::string("OK"); }},
        {"an error counter's value",
         [](const std::string& name) { return ShareSections::counterValue({"Read errors", name, "Raw", std::nullopt}); },
         [] { return std::string("Raw"); }},
    };
}

struct Name {
    const char* what;
    std::string text;
    bool leftToRight; // written left to right, as its letters read
};

// The index of the first character of `piece` in `line` from `from` on.
int indexOf(const QString& line, const QString& piece, int from = 0) { return static_cast<int>(line.indexOf(piece, from)); }

double middle(const std::vector<double>& x, int start, int length)
{
    double sum = 0;
    int count = 0;
    for (int index = start; index < start + length; ++index) {
        if (std::isnan(x[static_cast<std::size_t>(index)])) continue;
        sum += x[static_cast<std::size_t>(index)];
        ++count;
    }
    return count > 0 ? sum / count : std::nan("");
}

} // namespace

// Every line of pieces keeps each piece in its own order, whatever the
// others hold, and reads in the layout's direction: a Latin model, a name of
// digits alone, a masked serial and a Latin name with digits are each drawn
// as written and stand before the piece after them (at their right in
// Arabic); an Arabic name reads from the right. In Arabic no middle dot parts
// the pieces, since beside Arabic-Indic digits it reads as a zero.
TEST(PieceLines, EachPieceKeepsItsOrderInEveryDirection)
{
    const std::vector<Name> names{
        {"a Latin name", "Backup Disk", true},
        {"digits alone", "2025", true},
        {"a masked serial", "\u2022\u2022\u2022\u20222345", true},
        {"a Latin name with digits", "Samsung SSD 870 EVO 1TB", true},
        {"an Arabic name", "\u0646\u0633\u062E \u0627\u062D\u062A\u064A\u0627\u0637\u064A", false},
    };
    const QFont font = Fonts::system(13, FontWeight::regular);
    for (const auto& [locale, direction] : {std::pair{"en_US", Qt::LeftToRight}, std::pair{"ar_EG", Qt::RightToLeft}}) {
        TestSupport::ScopedLocale language(locale);
        for (const Line& line : lines()) {
            for (const Name& name : names) {
                const QString text = QString::fromStdString(line.make(name.text));
                const QString shownName = QString::fromStdString(name.text);
                const std::string where = std::string(locale) + ", " + line.what + ", " + name.what + ": " + text.toStdString();
                if (direction == Qt::RightToLeft) {
                    EXPECT_FALSE(text.contains(QChar(0x00B7))) << where;
                }
                const int start = indexOf(text, shownName);
                ASSERT_GE(start, 0) << where;
                const auto x = RenderChecks::glyphCentres(text, font, direction);
                for (int index = start + 1; index < start + shownName.size(); ++index) {
                    const double before = x[static_cast<std::size_t>(index - 1)];
                    const double at = x[static_cast<std::size_t>(index)];
                    if (std::isnan(before) || std::isnan(at) || shownName[index] == QLatin1Char(' ') ||
                        shownName[index - 1] == QLatin1Char(' ')) {
                        continue;
                    }
                    EXPECT_EQ(at > before, name.leftToRight) << where << ", character " << index - start;
                }
                // The pieces in the layout's order: the name, then the piece after it.
                const QString after = line.after ? QString::fromStdString(line.after()) : QString();
                const int next = after.isEmpty() ? -1 : indexOf(text, after, start + static_cast<int>(shownName.size()));
                const int first = line.after ? start : 0;
                const int firstLength = line.after ? static_cast<int>(shownName.size()) : start - 1;
                const int second = line.after ? next : start;
                const int secondLength = line.after ? static_cast<int>(after.size()) : static_cast<int>(shownName.size());
                ASSERT_GE(second, 0) << where;
                const double firstX = middle(x, first, firstLength);
                const double secondX = middle(x, second, secondLength);
                EXPECT_EQ(firstX < secondX, direction == Qt::LeftToRight) << where << ": the pieces out of order";
            }
        }
    }
}
