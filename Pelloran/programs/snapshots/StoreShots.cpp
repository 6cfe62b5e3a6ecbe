/*
 * Picks an internal and an external drive from a list of drives, loads recorded readings from disk
 * and renders five titled pictures into a folder. The run first fills the stage's store with the
 * drives just read and their history, since both the choice of drives and the captures depend on
 * it. Each picture is then made in two steps: a factory captures the stage as images, and the
 * painter it returns lays those images onto the canvas. The captures share the store's selected
 * drive and a global render switch, so the pictures are made strictly one after another.
 */
#include "Pelloran/programs/snapshots/StoreShots.h"

#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/views/kit/Palette.h"
#include "Pelloran/rules/model/ReadingsFile.h"
#include "Pelloran/programs/snapshots/PictureEffects.h"
#include "Pelloran/programs/snapshots/SnapshotFolder.h"
#include "Pelloran/programs/snapshots/SnapshotStage.h"
#include "Pelloran/programs/snapshots/StoreShot.h"
#include "Pelloran/state/widgetmodel/HealthEntry.h"
#include "Pelloran/views/widgetviews/WidgetFrame.h"
#include "Pelloran/views/window/RenderRun.h"

#include <QtGui/QPainter>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

namespace Pelloran {

namespace {

using PictureEffects::Shadow;

// The window shots' frame: 18-point corners, a white inner border at 10 %
// and a deep shadow.
constexpr double windowCorner = 18;
const Shadow windowShadow{0.45, 40, QPointF(0, 24)};
const Shadow panelShadow{0.45, 30, QPointF(0, 18)};
const Shadow widgetShadow{0.40, 24, QPointF(0, 14)};

// A picture centred across the area, `top` points below its top, drawn
// scaled by `scale` about its own centre.
void drawCentred(QPainter& painter, const QRectF& area, const QSizeF& size, double top, double scale,
                 const std::function<void(QPainter&, const QRectF&)>& draw)
{
    // The frame holds the unscaled size, and `top` applies to that size. Scaling about the centre
    // moves the visible top edge: a picture 800 points tall at 0.86 is drawn 688 tall and starts
    // 56 points below `top`, while a scale above 1 makes it start above `top`.
    const QRectF frame(area.left() + (area.width() - size.width()) / 2, area.top() + top, size.width(), size.height());
    painter.save();
    painter.translate(frame.center());
    painter.scale(scale, scale);
    painter.translate(-frame.center());
    draw(painter, frame);
    painter.restore();
}

// `content` is a factory, not the painter itself: calling it takes the captures, so listing the
// shots renders nothing yet.
struct Shot {
    std::string name;
    std::string headline;
    std::string sub;
    ColorScheme scheme;
    std::function<StoreShot::Content()> content;
};

} // namespace

std::optional<DriveSummary> StoreShots::externalDrive(const std::vector<DriveSummary>& drives)
{
    // Returns a copy of the first match in list order, so the result does not depend on the
    // caller's vector staying alive.
    const auto first = [&](const std::function<bool(const DriveSummary&)>& rule) -> std::optional<DriveSummary> {
        const auto found = std::find_if(drives.begin(), drives.end(), rule);
        if (found == drives.end()) return std::nullopt;
        return *found;
    };
    using Kind = DriveSummary::Kind;
    // Each rule searches the whole list before the next is tried, so preference beats position:
    // with a USB disk listed before a Thunderbolt RAID, the RAID is chosen.
    if (auto drive = first([](const DriveSummary& d) { return d.kind == Kind::thunderbolt && !d.raid; })) return drive;
    if (auto drive = first([](const DriveSummary& d) { return d.kind == Kind::thunderbolt; })) return drive;
    // A disk inside the computer (a second SSD, a virtual disk) is not one a person plugs in.
    return first([](const DriveSummary& d) { return !d.isSystemDisk() && !d.isInsideComputer(); });
}

std::optional<DriveSummary> StoreShots::internalDrive(const std::vector<DriveSummary>& drives)
{
    // Three separate passes, because one loop testing all three conditions would let an earlier
    // system disk win over an internal SSD further down the list.
    for (const auto& drive : drives) {
        if (drive.kind == DriveSummary::Kind::internalSSD) return drive;
    }
    for (const auto& drive : drives) {
        if (drive.isSystemDisk()) return drive;
    }
    for (const auto& drive : drives) {
        if (drive.isInternal) return drive;
    }
    return std::nullopt;
}

std::vector<Reading> StoreShots::storedReadings(const std::filesystem::path& readingsFile)
{
    // Far beyond a year of hourly readings of many drives.
    constexpr std::uintmax_t largest = 256ull * 1024 * 1024;
    std::error_code error;
    // The overload with an error code reports a missing file through `error` instead of throwing,
    // so a computer without history simply gets an empty list. The size is checked before anything
    // is read, as the whole file is held in memory.
    const auto size = std::filesystem::file_size(readingsFile, error);
    if (error || size > largest || !std::filesystem::is_regular_file(readingsFile, error)) return {};
    std::ifstream file(readingsFile, std::ios::binary);
    if (!file) return {};
    std::ostringstream text;
    text << file.rdbuf();
    auto decoded = ReadingsFile::decode(text.str());
    // Damage discards everything, including readings that were decoded, so the pictures show
    // either the complete history or none.
    if (decoded.damage) return {};
    return std::move(decoded.readings);
}

QImage StoreShots::framedWindow(SnapshotStage& stage, const std::optional<DriveSummary>& drive, int page)
{
    // The selection stays in the store after the capture. Clearing it when there is no drive keeps
    // this window from showing the one selected for an earlier shot.
    if (drive) stage.store().setSelectedDrive(*drive);
    else stage.store().setSelectedID(std::nullopt);
    const QImage window = stage.window(static_cast<Page>(page), ColorScheme::dark);
    return PictureEffects::rounded(window, windowCorner, QColor::fromRgbF(1, 1, 1, 0.10f));
}

void StoreShots::run(SnapshotStage& stage, SnapshotFolder& folder, const std::filesystem::path& readingsFile)
{
    DriveStore& store = stage.store();
    // The drives read now, each with what this home's history shows of it, as the running app shows them.
    store.showAsRead(stage.readDrives(false), storedReadings(readingsFile));
    const std::vector<DriveSummary> live = store.allDrives();
    const auto internal = internalDrive(live);
    const auto external = externalDrive(live);

    // The overview shots show the window's top block and readout only.
    const auto overviewShot = [&stage](std::optional<DriveSummary> drive, ColorScheme scheme) {
        // The drive and scheme are captured by value because this factory runs later, from the
        // loop at the end. The stage is held by reference, which holds since the factories do not
        // outlive the run.
        return [&stage, drive, scheme]() -> StoreShot::Content {
            // Switched on only when the factory is called, just before its window is captured; the
            // loop switches it off again after the shot.
            RenderRun::setStoreShot(true);
            if (drive) stage.store().setSelectedDrive(*drive);
            else stage.store().setSelectedID(std::nullopt);
            const QImage window = PictureEffects::rounded(stage.window(Page::overview, scheme), windowCorner,
                                                          QColor::fromRgbF(1, 1, 1, 0.10f));
            // The image is captured by value: the factory has returned by the time the canvas
            // calls this painter.
            return [window](QPainter& painter, const QRectF& area) {
                drawCentred(painter, area, PictureEffects::pointSize(window), 26, 1,
                            [&](QPainter& p, const QRectF& frame) { PictureEffects::drawShadowed(p, window, frame, windowShadow); });
            };
        };
    };
    const auto forecastShot = [&stage](std::optional<DriveSummary> drive) {
        return [&stage, drive]() -> StoreShot::Content {
            const QImage window = framedWindow(stage, drive, static_cast<int>(Page::forecast));
            return [window](QPainter& painter, const QRectF& area) {
                drawCentred(painter, area, PictureEffects::pointSize(window), 0, 0.86,
                            [&](QPainter& p, const QRectF& frame) { PictureEffects::drawShadowed(p, window, frame, windowShadow); });
            };
        };
    };
    HealthEntry entry;
    entry.date = stage.clock().now();
    entry.drives = live;
    entry.source = HealthEntry::Source::app;
    // The entry is copied into the factory here, so its fields must be filled in before this line.
    const auto menuBarShot = [&stage, entry]() -> StoreShot::Content {
        const QImage panel = PictureEffects::rounded(stage.menuPanel(ColorScheme::dark), 16);
        const QImage large = stage.widget(entry, WidgetFamily::systemLarge, ColorScheme::dark);
        const QImage medium = stage.widget(entry, WidgetFamily::systemMedium, ColorScheme::dark);
        return [panel, large, medium](QPainter& painter, const QRectF& area) {
            const QSizeF panelSize = PictureEffects::pointSize(panel);
            const QSizeF largeSize = PictureEffects::pointSize(large);
            const QSizeF mediumSize = PictureEffects::pointSize(medium);
            const double columnWidth = std::max(largeSize.width(), mediumSize.width());
            const double columnHeight = largeSize.height() + 28 + mediumSize.height();
            // The panel and the widget column stand side by side, 44 points apart. With a 300 ×
            // 600 panel and widgets of 340 × 350 and 340 × 160, the column is 350 + 28 + 160 = 538
            // tall, the group is 684 × 600, and the column starts (600 - 538) / 2 = 31 points
            // down.
            const QSizeF size(panelSize.width() + 44 + columnWidth, std::max(panelSize.height(), columnHeight));
            drawCentred(painter, area, size, 0, 1.12, [&](QPainter& p, const QRectF& frame) {
                PictureEffects::drawShadowed(p, panel, QRectF(frame.topLeft(), panelSize), panelShadow);
                const double columnLeft = frame.left() + panelSize.width() + 44;
                const double columnTop = frame.top() + (size.height() - columnHeight) / 2;
                // The narrower widget is centred in the column, whose width is that of the wider
                // one.
                PictureEffects::drawShadowed(
                    p, large, QRectF(QPointF(columnLeft + (columnWidth - largeSize.width()) / 2, columnTop), largeSize),
                    widgetShadow);
                PictureEffects::drawShadowed(p, medium,
                                             QRectF(QPointF(columnLeft + (columnWidth - mediumSize.width()) / 2,
                                                            columnTop + largeSize.height() + 28),
                                                    mediumSize),
                                             widgetShadow);
            });
        };
    };

    const std::vector<Shot> shots{
        {"1-health", text("Know your SSD’s health at a glance."),
         text("Life used, data written, temperature and errors, read live from the drive."), ColorScheme::dark,
         overviewShot(internal, ColorScheme::dark)},
        {"2-external", text("Plug in a drive. Get a verdict."),
         text("Thunderbolt and USB drives, real link speed, and a check the moment you connect."), ColorScheme::dark,
         overviewShot(external, ColorScheme::dark)},
        {"3-forecast", text("See how many years it has left."),
         text("A lifespan forecast that sharpens as Pelloran learns how you use your Mac."), ColorScheme::dark,
         forecastShot(internal)},
        {"4-menubar", text("Always one glance away."), text("A menu bar item and desktop widgets for every drive."),
         ColorScheme::dark, menuBarShot},
        {"5-light", text("Void or Lab. Your call."), text("Dark and light themes, the same calm design."),
         ColorScheme::light, overviewShot(internal, ColorScheme::light)},
    };
    // The factory runs before the canvas is rendered, and the switch is reset after every shot.
    // Without the reset, the forecast and menu bar captures would inherit it from the overview
    // shot before them.
    for (const Shot& shot : shots) {
        const StoreShot::Content content = shot.content();
        folder.write(StoreShot::render(shot.headline, shot.sub, shot.scheme, content), "store-" + shot.name);
        RenderRun::setStoreShot(false);
    }
}

} // namespace Pelloran
