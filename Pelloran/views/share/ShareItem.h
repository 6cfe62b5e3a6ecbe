#pragma once

#include "Pelloran/rules/benchmark/SavedBenchmark.h"
#include "Pelloran/views/kit/ColorScheme.h"
#include "Pelloran/rules/model/DriveSummary.h"
#include "Pelloran/rules/scan/SavedScan.h"
#include "Pelloran/views/share/DocLayout.h"
#include "Pelloran/rules/sharemodel/ShareContext.h"
#include "Pelloran/rules/sharemodel/ShareFiles.h"
#include "Pelloran/rules/sharemodel/ShareFormat.h"

#include <QtCore/QByteArray>
#include <QtCore/QSizeF>
#include <QtGui/QImage>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Pelloran {

// Something the app can share: what it is, the formats it comes in, whether
// the whole serial may be shown, a note on the personal details it holds,
// and how its data is made. Made where the user meets it; copied freely.
struct ShareItem {
    using Make = std::function<std::optional<std::string>(const ShareOptions&)>;

    std::string title;     // "Health report"
    std::string what;      // "Health Report", in the file's name
    std::string driveName; // the drive's share name, in the file's name
    Support::Date date{};  // the day in the file's name
    std::vector<ShareFormat> formats;
    bool offersFullSerial = false;
    std::optional<std::string> note;
    Make make;

    // The format asked for when offered, else the first offered.
    ShareFormat formatFor(ShareFormat requested) const;
    // The item's file in the resolved format, named; none when nothing could be made.
    std::optional<ShareFile> file(const ShareOptions& options) const;

    // A drive's Health report: PDF or JSON.
    static ShareItem healthReport(const DriveSummary& drive, const ShareContext& context, Support::Date now);
    // A drive's Disk Health: an image in the page's colour scheme, or a PDF.
    static ShareItem diskHealth(const DriveSummary& drive, const ShareContext& context, ColorScheme scheme, Support::Date now);
    // A drive's last surface scan as its share card; none without a scan that read something.
    static std::optional<ShareItem> surfaceScan(const std::optional<SavedScan>& saved);
    // A drive's benchmark as its share card; none without one, or when its verdict has nothing to say.
    static std::optional<ShareItem> benchmark(const std::optional<SavedBenchmark>& saved);
};

// Making shared files.
namespace ShareExport {

// The paper of printed files: Letter where the locale measures in inches, else A4.
QSizeF paperSize();
// PNG of an image rendered at the scale: no alpha channel, 72 × scale dpi.
std::optional<std::string> pngData(const QImage& image, double scale);
// A view drawn at its width (and the height it takes there) at the scale.
QImage render(const DocViewPtr& view, double width, double scale);
std::optional<std::string> renderCard(const DocViewPtr& view, double width, double scale);
// The benchmark's share card, made now by this version, framed, at scale 2.
std::optional<std::string> benchmarkImage(const SavedBenchmark& saved);

std::optional<std::string> healthReportFile(const ShareOptions& options, ShareContext context, const DriveSummary& drive,
                                            Support::Date now);
std::optional<std::string> diskHealthFile(const ShareOptions& options, ShareContext context, const DriveSummary& drive,
                                          ColorScheme scheme, Support::Date now);

} // namespace ShareExport

} // namespace Pelloran
