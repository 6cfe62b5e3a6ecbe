/*
 * Describes what can be shared and turns it into file bytes on demand. Each factory fills in an
 * item's names, date and formats and stores a closure with its own copies of the data, so nothing
 * is rendered until file() runs it. The closures lead into ShareExport: images pass through a
 * render step and then pngData, while printed pages and JSON come back from their own builders. A
 * step that cannot deliver returns an empty value, which file() hands on as no file.
 */
#include "Pelloran/views/share/ShareItem.h"

#include "Pelloran/rules/benchmark/BenchVerdict.h"
#include "Pelloran/views/benchviews/BenchmarkShareCard.h"
#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/views/kit/ShownDrawing.h"
#include "Pelloran/views/share/PrintPages.h"
#include "Pelloran/views/share/ScanShareCard.h"
#include "Pelloran/rules/sharemodel/HealthReportJson.h"
#include "Pelloran/rules/sharemodel/ReportPlan.h"
#include "Pelloran/rules/sharemodel/SerialText.h"

#include <QtCore/QBuffer>
#include <QtCore/QLocale>
#include <QtGui/QImageWriter>
#include <QtGui/QPainter>

#include <algorithm>
#include <cmath>

namespace Pelloran {

ShareFormat ShareItem::formatFor(ShareFormat requested) const
{
    // The order of formats matters, since its first entry is the fallback: a Health report asked
    // for PNG comes out as PDF.
    if (std::find(formats.begin(), formats.end(), requested) != formats.end()) return requested;
    return formats.empty() ? ShareFormat::png : formats.front();
}

std::optional<ShareFile> ShareItem::file(const ShareOptions& options) const
{
    if (!make) return std::nullopt;
    const ShareFormat format = formatFor(options.format);
    // The closure gets the resolved format, not the requested one, so the bytes match the format
    // in the file's name.
    auto data = make(ShareOptions{format, options.fullSerial});
    if (!data) return std::nullopt;
    return ShareFile{std::move(*data), ShareFiles::fileName(what, driveName, date, format), format};
}

ShareItem ShareItem::healthReport(const DriveSummary& drive, const ShareContext& context, Support::Date now)
{
    ShareItem item;
    item.title = text("Health report");
    item.what = text("Health Report");
    item.driveName = ReportPlan::shareName(drive.model, drive.name);
    item.date = now;
    item.formats = {ShareFormat::pdf, ShareFormat::json};
    item.offersFullSerial = SerialText::serialNumber(drive).has_value();
    item.note = ReportPlan::volumeNote(drive);
    // The clock is read again at each making, so the report's generated time can be later than
    // item.date, which names the file.
    item.make = [drive, context](const ShareOptions& options) {
        return ShareExport::healthReportFile(options, context, drive, std::chrono::system_clock::now());
    };
    return item;
}

ShareItem ShareItem::diskHealth(const DriveSummary& drive, const ShareContext& context, ColorScheme scheme, Support::Date now)
{
    ShareItem item;
    item.title = text("Disk Health");
    item.what = text("Disk Health");
    item.driveName = ReportPlan::shareName(drive.model, drive.name);
    item.date = now;
    item.formats = {ShareFormat::png, ShareFormat::pdf};
    item.offersFullSerial = SerialText::serialNumber(drive).has_value();
    item.note = ReportPlan::volumeNote(drive);
    item.make = [drive, context, scheme](const ShareOptions& options) {
        return ShareExport::diskHealthFile(options, context, drive, scheme, std::chrono::system_clock::now());
    };
    return item;
}

std::optional<ShareItem> ShareItem::surfaceScan(const std::optional<SavedScan>& saved)
{
    // Testing saved first keeps the dereference valid.
    if (!saved || saved->result.readsDone < 1) return std::nullopt;
    ShareItem item;
    item.title = text("Surface scan result");
    item.what = text("Surface Scan");
    item.driveName = ReportPlan::shareName(saved->model, saved->driveName);
    item.date = saved->date;
    item.formats = {ShareFormat::png};
    // The scan is copied out of the optional, so the item can outlive the caller's record. The
    // options are ignored because PNG is the only format and no serial choice is offered.
    item.make = [scan = *saved](const ShareOptions&) {
        return ShareExport::renderCard(ScanShareCard::make(scan, AppVersion::current(), std::chrono::system_clock::now(), true),
                                       ScanShareCard::width, 2.0);
    };
    return item;
}

std::optional<ShareItem> ShareItem::benchmark(const std::optional<SavedBenchmark>& saved)
{
    if (!saved) return std::nullopt;
    // The verdict is worked out here only to decide whether there is an item; the card gets the
    // saved benchmark itself.
    const BenchVerdict verdict(saved->runs, saved->ceilingMBps, saved->link, saved->date);
    if (verdict.level == BenchVerdict::Level::none) return std::nullopt;
    ShareItem item;
    item.title = text("Benchmark result");
    item.what = text("Benchmark");
    item.driveName = ReportPlan::shareName(saved->model, saved->driveName);
    item.date = saved->date;
    item.formats = {ShareFormat::png};
    item.make = [benchmark = *saved](const ShareOptions&) { return ShareExport::benchmarkImage(benchmark); };
    return item;
}

namespace ShareExport {

std::optional<std::string> benchmarkImage(const SavedBenchmark& saved)
{
    BenchmarkShareCard::Card card;
    card.result = saved;
    card.version = AppVersion::current().text();
    card.generated = std::chrono::system_clock::now();
    card.framed = true;
    constexpr double scale = 2;
    // Both calls need the same scale, or the stated resolution would not fit the pixels drawn.
    return pngData(BenchmarkShareCard::render(card, scale), scale);
}

QSizeF paperSize()
{
    const QSizeF letter(612, 792);
    const QSizeF a4(595.28, 841.89);
    // Sizes are in points, 72 to the inch: 612 × 792 is 8.5 × 11 inches. The UK imperial setting
    // also gets A4.
    return QLocale().measurementSystem() == QLocale::ImperialUSSystem ? letter : a4;
}

std::optional<std::string> pngData(const QImage& image, double scale)
{
    // This is where a refused render, which returns a null image, becomes an empty result.
    if (image.isNull()) return std::nullopt;
    QImage opaque = image.convertToFormat(QImage::Format_RGB32);
    // PNG stores dots per metre: at scale 2, 144 dpi / 0.0254 gives 5669.
    const int dotsPerMeter = static_cast<int>(std::lround(72.0 * scale / 0.0254));
    opaque.setDotsPerMeterX(dotsPerMeter);
    opaque.setDotsPerMeterY(dotsPerMeter);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly)) return std::nullopt;
    QImageWriter writer(&buffer, "png");
    if (!writer.write(opaque)) return std::nullopt;
    // The length is passed explicitly because PNG data contains zero bytes.
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

QImage render(const DocViewPtr& view, double width, double scale)
{
    const double height = view->height(width);
    // Rounding up keeps a fractional last row: 300.3 points at scale 2 needs 601 pixels.
    const QSize pixels(static_cast<int>(std::ceil(width * scale)), static_cast<int>(std::ceil(height * scale)));
    // Refuses an empty or oversized image before its pixels are allocated.
    if (pixels.isEmpty() || pixels.width() > 20000 || pixels.height() > 60000) return {};
    QImage image(pixels, QImage::Format_RGB32);
    // With this ratio the view paints in points, whatever the scale.
    image.setDevicePixelRatio(scale);
    image.setDotsPerMeterX(2835); // 72 dpi: a point is a pixel before the scale
    image.setDotsPerMeterY(2835);
    // A new QImage holds undefined pixels, so parts the view leaves unpainted need this fill.
    image.fill(Qt::white);
    ShownDrawing::Canvas painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    view->paint(painter, QRectF(0, 0, width, height));
    painter.end();
    return image;
}

std::optional<std::string> renderCard(const DocViewPtr& view, double width, double scale)
{
    return pngData(render(view, width, scale), scale);
}

std::optional<std::string> healthReportFile(const ShareOptions& options, ShareContext context, const DriveSummary& drive,
                                            Support::Date now)
{
    // The context is a by-value copy, so one making's choices don't carry over to the next.
    context.fullSerial = options.fullSerial;
    context.generated = now;
    if (options.format == ShareFormat::json) return HealthReportJson::fileText(drive, context);
    auto pdf = HealthReportDocument::pdf(drive, context, paperSize());
    if (!pdf) return std::nullopt;
    return std::string(pdf->constData(), static_cast<std::size_t>(pdf->size()));
}

std::optional<std::string> diskHealthFile(const ShareOptions& options, ShareContext context, const DriveSummary& drive,
                                          ColorScheme scheme, Support::Date now)
{
    context.fullSerial = options.fullSerial;
    context.generated = now;
    if (options.format == ShareFormat::pdf) {
        auto pdf = PrintPages::diskHealthPDF(drive, context, paperSize());
        if (!pdf) return std::nullopt;
        return std::string(pdf->constData(), static_cast<std::size_t>(pdf->size()));
    }
    // Every format but PDF lands here. The colour scheme matters only on this path; 520 points at
    // scale 2 make 1040 pixels across.
    return renderCard(PrintPages::snapshotImage(drive, context, scheme, true), 520, 2.0);
}

} // namespace ShareExport

} // namespace Pelloran
