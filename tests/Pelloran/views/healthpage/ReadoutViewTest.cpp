/*
 * Builds the health page's readout, score breakdown and volumes card from sample drives with a few
 * fields changed, then reads the result back from the cells' own data, from child widgets found by
 * object name, or from the glyphs and text runs actually painted. Languages and layout direction
 * are switched by scoped objects, so a widget has to be built while its scope is alive. The
 * popover tests press a button twice and flush deferred deletions before they look for the popover
 * again. The rendering tests send widgets through draw and save the pictures in the folder that
 * themeFolder returns, under the working directory.
 */
#include "Pelloran/views/healthpage/ReadoutView.h"

#include "Pelloran/programs/snapshots/TextFitAudit.h"
#include "Pelloran/views/kit/Fonts.h"

#include "Pelloran/rules/healthdata/ReadoutText.h"
#include "Pelloran/views/healthpage/ScoreBreakdown.h"
#include "Pelloran/views/healthpage/VolumesCard.h"
#include "Pelloran/views/kit/TextBlock.h"
#include "Pelloran/views/window/RenderRun.h"
#include "Pelloran/RenderChecks.h"
#include "Support/TextDirection.h"
#include "TestSupport/TestSupport.h"

#include "Pelloran/SampleDrives.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtGui/QFontMetricsF>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>

#include <algorithm>
#include <memory>
#include <optional>

using namespace Pelloran;
using namespace PelloranTesting;
using Kind = DriveSummary::Kind;

namespace {

// Lays the widget out at the given width without putting a window on screen, and returns its
// picture at two pixels per point: a widget 808 points wide gives an image 1616 pixels wide.
QImage draw(QWidget& widget, int width, ColorScheme scheme)
{
    widget.setAttribute(Qt::WA_DontShowOnScreen);
    // The height of 100 is provisional. The first show and round of events polish the widget and
    // its children, and the height it needs is asked for after that.
    widget.resize(width, 100);
    widget.show();
    QApplication::processEvents();
    // A widget whose height depends on its width has to be asked for that width, as its size hint
    // may belong to another one. The events after this let the children move to their final places
    // before they are drawn.
    widget.resize(width, widget.hasHeightForWidth() ? widget.heightForWidth(width) : widget.sizeHint().height());
    QApplication::processEvents();
    // On the window's colour, as the page shows it.
    QImage image(widget.size() * 2, QImage::Format_ARGB32_Premultiplied);
    // Set before painting, so that the painter works in points while the image holds twice as many
    // pixels each way.
    image.setDevicePixelRatio(2);
    image.fill(Palette(scheme).window);
    // DrawChildren without DrawWindowBackground keeps the colour just filled in; the widget's
    // default background would otherwise cover it.
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// Light pictures go to "lab" and dark ones to "void", so the two themes can share file names
// without overwriting each other.
QString themeFolder(ColorScheme scheme)
{
    const QString folder =
        QDir::current().absoluteFilePath("healthdata-renders") + (scheme == ColorScheme::light ? "/lab" : "/void");
    // Makes missing parent folders too and succeeds when the folder is already there. The result
    // is not looked at here: if the folder can't be made, the save that follows returns false and
    // fails its test.
    QDir().mkpath(folder);
    return folder;
}

// Facts that don't depend on recorded readings: the recent maximum is always 52, the figure whose
// last digit the test of the hottest note searches for.
Readout::Facts facts()
{
    Readout::Facts made;
    made.recentMax = [] { return std::optional<std::int64_t>(52); };
    return made;
}

} // namespace

// Each key is compared for equality with the expected flag, so the test fails both when a worn
// cell lacks its flag and when another cell has one it shouldn't have.
TEST(ReadoutView, CellsFlagsAndExplanations)
{
    auto worn = sampleDrives()[1].drive;
    worn.lifeUsed = 75;
    worn.dataErrors = 3;
    // Cleared so that the sample's own list of signals can't decide which cells are flagged.
    worn.flaggedSignals.reset();
    ReadoutView readout(worn, facts(), ColorScheme::dark);
    const auto cells = readout.cellViews();
    ASSERT_EQ(cells.size(), 6u);
    for (auto* cell : cells) {
        const auto& key = cell->cell().key;
        EXPECT_EQ(cell->flagged(), key == "lifeLeft" || key == "errors") << key;
        EXPECT_EQ(cell->infoButton() != nullptr, cell->cell().info.has_value()) << key;
        if (auto* info = cell->infoButton()) {
            EXPECT_EQ(info->accessibleName().toStdString(), "What does " + cell->cell().label + " mean?");
        }
    }
    // The limited drive's capacity, file system and health cells have no ⓘ.
    ReadoutView limited(sampleDrives()[3].drive, facts(), ColorScheme::dark);
    // The comparison works in both directions: capacity and health must have no button, and a cell
    // with another key must have one.
    for (auto* cell : limited.cellViews()) {
        const auto& key = cell->cell().key;
        EXPECT_EQ(cell->infoButton() == nullptr, key == "capacity" || key == "health") << key;
    }
}

// A byte count's unit is drawn small beside its figure in every language,
// also where the language writes the two together ("1.2TB", "512바이트"):
// the cell takes the figure to its last digit, not to a space.
TEST(ReadoutView, TheUnitOfAByteCountIsSetApartInEveryLanguage)
{
    struct Case {
        const char* locale;
        std::uint64_t written;
        const char* value;
        const char* unit;
    };
    // Units go in powers of ten: 1'200'000'000'000 / 10^12 = 1.2 TB, written with a comma in
    // French, while 512 is under 1000 and keeps the word for bytes.
    const Case cases[] = {
        {"en_US", 1'200'000'000'000, "1.2", "TB"},
        {"ko_KR", 1'200'000'000'000, "1.2", "TB"},
        {"ko_KR", 512, "512", "\uBC14\uC774\uD2B8"},
        {"ja_JP", 512, "512", "\u30D0\u30A4\u30C8"},
        {"fr_FR", 1'200'000'000'000, "1,2", "To"},
    };
    for (const Case& c : cases) {
        // Set before the readout is built, because the cells' words and figures are made in the
        // language then in force; it ends with this pass of the loop.
        const TestSupport::ScopedLocale language(c.locale);
        auto drive = sampleDrives()[0].drive;
        drive.dataWrittenBytes = c.written;
        ReadoutView readout(drive, facts(), ColorScheme::dark);
        const auto cells = readout.cellViews();
        const auto written = std::find_if(cells.begin(), cells.end(), [](auto* cell) { return cell->cell().key == "written"; });
        // Has to stop the test, since the lines after it dereference the iterator.
        ASSERT_NE(written, cells.end()) << c.locale;
        EXPECT_EQ((*written)->cell().value, c.value) << c.locale;
        EXPECT_EQ((*written)->cell().unit, c.unit) << c.locale;
    }
}

// A temperature is one word of the note under the readout's figure: at every
// width a cell can take whose note holds the temperature whole (150 pt and
// wider), its line never ends between the figure and its unit ("max. sur 30
// jours : 52" over "°C"), in a language whose note wraps.
TEST(ReadoutView, TheHottestNoteKeepsItsTemperatureOnOneLine)
{
    struct Case {
        const char* locale;
        QChar lastDigit; // of the hottest figure, 52, in the locale's digits
    };
    for (const Case& c : {Case{"en_US", u'2'}, Case{"fr_FR", u'2'}, Case{"de_DE", u'2'}, Case{"ar_EG", QChar(0x0662)}}) {
        const TestSupport::ScopedLocale language(c.locale);
        // The direction is set beside the locale, before the cell exists, so that Arabic is laid
        // out from the right and the three other languages from the left.
        const RenderChecks::ScopedLayoutDirection direction(Support::TextDirection::isRightToLeft(c.locale) ? Qt::RightToLeft
                                                                                                           : Qt::LeftToRight);
        auto drive = sampleDrives()[0].drive;
        drive.temperatureC = 37; // no digit of the note's figure in the cell's own
        const auto cells = Readout::cells(drive, facts());
        const auto temperature = std::find_if(cells.begin(), cells.end(), [](const auto& cell) { return cell.key == "temp"; });
        ASSERT_NE(temperature, cells.end()) << c.locale;
        ReadoutCellView cell(*temperature, false, false, false, Palette(ColorScheme::light));
        // At a width of 1000 the note has room for a single line, so a taller cell later on means
        // that the note has wrapped.
        const int oneLine = cell.heightForWidth(1000);
        bool wrapped = false;
        // Steps of 2 from 150 to 360 try 106 widths, so the line break passes through many places
        // in the note, the one before the unit among them.
        for (int width = 150; width <= 360; width += 2) {
            cell.resize(width, cell.heightForWidth(width));
            wrapped = wrapped || cell.height() > oneLine;
            // The note is painted after the figure: its degree sign is the last one.
            std::optional<double> digitLine;
            std::optional<double> unitLine;
            // Each match overwrites the one before, so the values left at the end belong to the
            // last digit and the last degree sign painted.
            for (const auto& glyph : RenderChecks::drawnGlyphs(cell)) {
                if (glyph.character == c.lastDigit) digitLine = glyph.centre.y();
                if (glyph.character == QChar(0x00B0)) unitLine = glyph.centre.y();
            }
            ASSERT_TRUE(digitLine && unitLine) << c.locale << " at " << width << ": " << temperature->foot;
            // One point allows for rounding but is far less than the distance between two lines,
            // so a figure and unit on separate lines fail.
            EXPECT_NEAR(*digitLine, *unitLine, 1) << c.locale << " at " << width << ": " << temperature->foot;
        }
        // Without this the test could pass on a note that never wraps, and so would prove nothing
        // about where its lines break.
        EXPECT_TRUE(wrapped) << c.locale << ": the note never takes a second line, " << temperature->foot;
    }
}

// A Korean caption is drawn in the sans family, whose space keeps its words
// at their own distance: a monospaced space beside Hangul drawn by another
// face opens a wide gap ("수명  사용량").
TEST(ReadoutView, KoreanCaptionsKeepTheirWordsAtTheirOwnDistance)
{
    const TestSupport::ScopedLocale korean("ko_KR");
    // Measures the painted caption from the left edge of its first run to the right edge of its
    // last, so the result includes the gap between words whichever font drew it.
    const auto captionWidth = [](const std::string& label) {
        Readout::Cell cell{"life", label, "3", "%", "", std::nullopt, std::nullopt};
        ReadoutCellView view(cell, false, false, false, Palette(ColorScheme::light));
        view.resize(400, view.heightForWidth(400));
        // The two ends start far outside the view, so the first run found sets them both.
        double left = 1e9;
        double right = -1e9;
        for (const auto& run : TextFitAudit::drawn(view)) {
            if (run.rect.bottom() > 16 + 20) continue; // the caption's row only
            left = std::min(left, run.rect.left());
            right = std::max(right, run.rect.right());
        }
        return right - left;
    };
    // The same syllables with and without the space: all other widths cancel out in the
    // difference, which leaves what the space itself adds.
    const double spaced = captionWidth("\uC218\uBA85 \uC0AC\uC6A9\uB7C9");
    const double joined = captionWidth("\uC218\uBA85\uC0AC\uC6A9\uB7C9");
    const double sansSpace = QFontMetricsF(Fonts::system(10.5, FontWeight::medium)).horizontalAdvance(QLatin1Char(' '));
    // The space and the tracking after it, in the sans family.
    EXPECT_LE(spaced - joined, sansSpace + 2) << spaced << " against " << joined;
}

// Presses the first cell's button twice. The popover is a child of its button, so it is looked up
// there by name after each press.
TEST(ReadoutView, AnExplanationOpensAndClosesFromItsButton)
{
    ReadoutView readout(sampleDrives()[0].drive, facts(), ColorScheme::light);
    readout.setAttribute(Qt::WA_DontShowOnScreen);
    readout.resize(808, readout.heightForWidth(808));
    readout.show();
    InfoButton* info = readout.cellViews().front()->infoButton();
    ASSERT_NE(info, nullptr);
    info->click();
    auto* popover = info->findChild<PopoverFrame*>("infoPopover");
    ASSERT_NE(popover, nullptr);
    EXPECT_TRUE(popover->isVisible());
    EXPECT_EQ(popover->width(), 270);
    std::vector<std::string> shown;
    for (auto* block : popover->findChildren<TextBlock*>()) shown.push_back(block->text().toStdString());
    // Comparing the whole list fixes the order, label before explanation, and also fails if the
    // popover holds another text block.
    EXPECT_EQ(shown, (std::vector<std::string>{readout.cellViews().front()->cell().label, *readout.cellViews().front()->cell().info}));
    info->click();
    // A widget given to deleteLater lives until its deferred delete event is handled. No event
    // loop runs here, so the event is delivered by hand; otherwise the lookup below could still
    // find the closed popover.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(info->findChild<PopoverFrame*>("infoPopover"), nullptr) << "the second press closes it";
}

TEST(ScoreBreakdown, ShowsTheStepsOfTheDrive)
{
    // A copy with each figure that matters set by hand, so the expected steps don't move when the
    // sample drive changes.
    auto ssd = sampleDrives()[0].drive;
    ssd.lifeUsed = 5;
    // With no figure for the life left, the step has to come from the life used: 100 − 5 = 95.
    ssd.lifeLeft.reset();
    ssd.spare = 100;
    ssd.dataErrors = 0;
    ssd.score = 95;
    ssd.ownScore.reset();
    ssd.history.reset();
    ScoreBreakdown breakdown(ssd, Palette(ColorScheme::light));
    std::vector<std::string> rows;
    for (auto* row : breakdown.findChildren<QWidget*>("step")) {
        rows.push_back(row->findChild<TextBlock*>("label")->text().toStdString() + " | " +
                       row->findChild<QLabel*>("value")->text().toStdString());
    }
    // The life left gives the 95, and full spare capacity and zero errors take nothing from it, so
    // the total below is 95 as well. A further step would make the lists differ.
    EXPECT_EQ(rows, (std::vector<std::string>{"Life left | 95", "Spare capacity 100% | no change", "Data errors: 0 | no change"}));
    auto* total = breakdown.findChild<QWidget*>("total");
    ASSERT_NE(total, nullptr);
    EXPECT_EQ(total->findChild<QLabel*>("value")->text(), "95");
    EXPECT_EQ(breakdown.findChild<TextBlock*>("title")->text(), "Health 95");
    EXPECT_EQ(breakdown.findChild<TextBlock*>("footnote")->text().toStdString(),
              "\u201CHealthy\u201D comes from the warning rules, not from the number: a drive with half its life left and "
              "no problems is still healthy.");

    // The button opens the breakdown beside it and closes it again.
    ScoreInfoButton button(ssd, ColorScheme::light);
    button.setAttribute(Qt::WA_DontShowOnScreen);
    button.show();
    EXPECT_EQ(button.toolTip(), "How the health score is worked out");
    button.click();
    auto* popover = button.findChild<PopoverFrame*>("scoreBreakdownPopover");
    ASSERT_NE(popover, nullptr);
    EXPECT_EQ(popover->width(), ScoreBreakdown::popoverWidth);
    button.click();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(button.findChild<PopoverFrame*>("scoreBreakdownPopover"), nullptr);
}

TEST(VolumesCard, ListsEveryVolume)
{
    auto drive = sampleDrives()[1].drive;
    // Makes a volume from its name, its free and total bytes and its Time Machine mark. No value
    // for the space means that it is unknown.
    const auto volume = [](std::string name, std::optional<FreeSpace> space, bool timeMachine) {
        DriveSummary::VolumeInfo info;
        info.name = std::move(name);
        info.mountPoint = "/Volumes/" + info.name;
        info.fileSystem = "apfs";
        info.space = space;
        info.isTimeMachine = timeMachine;
        return info;
    };
    drive.volumes = {volume("Work", FreeSpace{90'000'000'000, 1'000'000'000'000}, false),
                     volume("A volume with a name far too long for its column of two hundred and ten points", std::nullopt, false),
                     volume("Backups", FreeSpace{1'000'000'000, 1'000'000'000'000}, true)};
    // The 10 is the limit in percent. Work has 90 GB free of 1 TB, 9 %, and counts as low; Backups
    // has 0.1 % but is a Time Machine volume, which is not marked low.
    VolumesCard card(drive, 10, ColorScheme::dark);
    ASSERT_EQ(card.rows().size(), 3u);
    EXPECT_TRUE(card.rows()[0]->row().low);
    EXPECT_FALSE(card.rows()[2]->row().low);
    EXPECT_EQ(card.rows()[1]->toolTip().toStdString(), drive.volumes[1].name) << "a cut name is whole in its tooltip";
    EXPECT_EQ(card.findChild<TextBlock*>("count")->text(), "3 on this drive");
    EXPECT_NE(card.findChild<TextBlock*>("timeMachineNote"), nullptr);
    // Takes away Backups, the one Time Machine volume, so the note about such volumes has to go
    // with it.
    drive.volumes.pop_back();
    VolumesCard plain(drive, 10, ColorScheme::dark);
    EXPECT_EQ(plain.findChild<TextBlock*>("timeMachineNote"), nullptr);
    // A drive without volumes still gets a card with its count, but no rows.
    drive.volumes.clear();
    VolumesCard empty(drive, 10, ColorScheme::dark);
    EXPECT_EQ(empty.findChild<TextBlock*>("count")->text(), "0 on this drive");
    EXPECT_TRUE(empty.rows().empty());

    RenderRun::Scoped renderRun(true);
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        drive = sampleDrives()[1].drive;
        // One volume of each kind for the picture: Work is low at 9 %, Media has about 21 % free,
        // and Backups brings the Time Machine note.
        drive.volumes = {volume("Work", FreeSpace{90'000'000'000, 1'000'000'000'000}, false),
                         volume("Media", FreeSpace{412'300'000'000, 2'000'000'000'000}, false),
                         volume("Backups", FreeSpace{1'000'000'000, 1'000'000'000'000}, true)};
        VolumesCard shown(drive, 10, scheme);
        EXPECT_TRUE(draw(shown, 808, scheme).save(themeFolder(scheme) + "/volumes-card.png"));
    }
}

// The readout and the score breakdown of every sample drive, both themes.
TEST(ReadoutView, RendersTheSampleDrivesInBothThemes)
{
    RenderRun::Scoped renderRun(true);
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        for (const auto& sample : sampleDrives()) {
            // Holds the host wording for the samples that ask for it and nothing for the rest.
            // Being local to the pass, it ends before the next sample is built.
            std::optional<TestSupport::ScopedWording> wording;
            if (sample.host) wording.emplace(Support::Wording::host);
            ReadoutView readout(sample.drive, facts(), scheme);
            const QImage image = draw(readout, 808, scheme);
            EXPECT_GE(readout.height(), 2 * 100) << sample.name;
            EXPECT_TRUE(image.save(themeFolder(scheme) + QString::fromStdString("/readout-" + sample.name + ".png")));
            // A drive without a score has no steps to show, so its readout is the one picture made
            // of it.
            if (!sample.drive.score) continue;
            ScoreBreakdown breakdown(sample.drive, Palette(scheme));
            QWidget frame;
            auto* stack = new QVBoxLayout(&frame);
            stack->setContentsMargins(14, 12, 14, 12);
            // The breakdown is a local object, yet from here the frame counts it among its
            // children and would delete it on destruction.
            breakdown.setParent(&frame);
            stack->addWidget(&breakdown);
            const QImage popover = draw(frame, ScoreBreakdown::popoverWidth, scheme);
            // Taken back before the frame goes. The frame was declared later and is destroyed
            // first, so it would otherwise delete a breakdown that lives on the stack, which is
            // then destroyed a second time.
            breakdown.setParent(nullptr);
            EXPECT_TRUE(popover.save(themeFolder(scheme) + QString::fromStdString("/breakdown-" + sample.name + ".png")));
        }
    }
}
