/*
 * Makes the film's picture of the tray panel without showing a window. A stage built from the scan
 * result supplies a store, the real panel widget is laid out on that store, and its drawing goes
 * into an image clipped to rounded corners. The made-up USB drive is a separate helper that
 * borrows descriptive fields from the first USB sample and sets its identity itself.
 */
#include "Pelloran/programs/scanfilm/ScanFilmPanel.h"

#include "Pelloran/views/kit/Palette.h"
#include "Pelloran/views/kit/ShownDrawing.h"
#include "Pelloran/views/menubar/MenuBarPanel.h"
#include "Pelloran/programs/scanfilm/ScanFilmStage.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QLayout>

#include <algorithm>
#include <limits>

namespace Pelloran {

DriveSummary scanFilmDrive(std::uint64_t bytes)
{
    DriveSummary drive;
    const auto& samples = DriveSummary::samples();
    const auto usb = std::find_if(samples.begin(), samples.end(),
                                  [](const DriveSummary& d) { return d.kind == DriveSummary::Kind::usb; });
    // Without a USB sample these fields keep their defaults; the ones set below do not depend on
    // it.
    if (usb != samples.end()) {
        drive.tier = usb->tier;
        drive.title = usb->title;
        drive.line = usb->line;
        drive.link = usb->link;
        drive.ceilingMBps = usb->ceilingMBps;
        drive.readSource = usb->readSource;
        drive.healthLog = usb->healthLog;
    }
    drive.id = "film-usb";
    drive.bsdName = "disk9";
    drive.name = "USB Drive";
    drive.model = "USB Drive";
    drive.kind = DriveSummary::Kind::usb;
    // Capped before the cast, as a size above the signed maximum would not fit; `usbKey` keeps the
    // uncapped number.
    drive.capacityBytes = static_cast<std::int64_t>(
        std::min<std::uint64_t>(bytes, static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())));
    drive.usbKey = "film-" + std::to_string(bytes);
    drive.smartStatus = DriveKit::SMARTStatus::notSupported;
    return drive;
}

QImage scanFilmPanel(const DriveKit::SurfaceScan::Result& result, bool dark, double scale)
{
    // Declared before the panel, so the store that the panel is built on is destroyed after it.
    ScanFilmStage stage(result);
    DriveStore& store = stage.store();

    const ColorScheme scheme = dark ? ColorScheme::dark : ColorScheme::light;
    const Palette palette(scheme);
    MenuBarPanel panel(store, scheme, MenuBarPanel::Actions{});
    panel.ensurePolished();
    const QSize hint = panel.sizeHint();
    const int width = std::max(hint.width(), 1);
    // heightForWidth gives -1 for a widget whose height does not depend on its width; the hint's
    // height then wins.
    const int height = std::max(panel.heightForWidth(width), hint.height());
    panel.resize(width, std::max(height, 1));
    // The panel is not shown here, so the layout is activated by hand to place its children before
    // they are drawn.
    if (auto* layout = panel.layout()) layout->activate();

    // Rounded up so that a fractional scale cuts nothing off: 301 points at 1.5 are 451.5 and take
    // 452 pixels.
    QImage image(static_cast<int>(std::ceil(width * scale)), static_cast<int>(std::ceil(panel.height() * scale)),
                 QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return image;
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(scale, scale);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(0, 0, width, panel.height()), 14, 14);
    // The clip also holds for the panel's own drawing, which leaves the corners transparent.
    painter.setClipPath(shape);
    painter.fillPath(shape, palette.raised);
    ShownDrawing::render(panel, painter);
    painter.end();
    return image;
}

} // namespace Pelloran
