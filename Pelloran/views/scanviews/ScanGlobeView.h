#pragma once

#include "DriveKit/scan/Result.h"
#include "Pelloran/views/globe/GlobeMotion.h"
#include "Pelloran/views/globe/ScanGlobe.h"
#include "Pelloran/views/kit/ColorScheme.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QTimer>
#include <QtWidgets/QWidget>

#include <functional>
#include <optional>
#include <string>

class QPainter;

namespace Pelloran {

// The picture of a surface scan: the scan map drawn as a turning globe of
// particles (GlobePainter), with an optional centred readout of how far the
// scan got and which kind it is, and a small bubble naming the region or the
// orbit glow under the pointer. It animates, at most 30 frames a second, only
// while the scan runs, its window can be seen, motion is not reduced and no
// render run draws; otherwise it stands at its last animated moment. It draws
// only what it is given and starts nothing.
class ScanGlobeView : public QWidget {
public:
    ScanGlobeView(DriveKit::SurfaceScan::Result result, bool running, bool readout, ColorScheme scheme,
                  QWidget* parent = nullptr);

    void setResult(DriveKit::SurfaceScan::Result result, bool running);
    void setColorScheme(ColorScheme scheme);
    // Draws the globe itself into a canvas of the given size, in place of the
    // view's own painter and clock: a film that plays a scan of its own draws
    // its globe with its own motion and time. The readout stays the view's.
    using Drawing = std::function<void(QPainter&, QSizeF)>;
    void setDrawing(Drawing drawing);
    const DriveKit::SurfaceScan::Result& result() const { return result_; }
    bool animates() const;
    const GlobeMotion& motion() const { return motion_; }

    // The one point cloud of each region count, made on first use (main thread).
    static const ScanGlobe& globe(std::int64_t count);
    // The region being read now: while running, of the reads done, until all planned reads are done.
    static std::optional<std::int64_t> head(const DriveKit::SurfaceScan::Result& result, bool running);
    // "118.4 GB – 118.6 GB"
    static std::string regionText(std::uint64_t from, std::uint64_t to);
    // "Not read yet", "412 MB/s", "A slow read · 12 MB/s", "Couldn't be read".
    static std::string findingText(DriveKit::ScanMap::State state, std::int64_t mbps);
    static std::string glowText(std::int64_t slow, std::int64_t unreadable);
    // The particle under the pointer: within 10 points, the lowest of d² − 40 × depth, the earlier on a tie.
    static std::optional<std::size_t> nearestParticle(QPointF pointer, const std::vector<ScanGlobe::Projected>& points);
    // The two lines of the bubble for a particle of the last drawn frame.
    static std::pair<std::string, std::string> tooltipLines(const DriveKit::SurfaceScan::Result& result,
                                                            const GlobeMotion& motion, std::size_t index);
    // The bubble those lines stand in: its size in points, and the bubble drawn with its top left at `at`.
    static QSizeF tooltipSize(const std::string& place, const std::string& finding);
    static void paintTooltip(QPainter& painter, QPointF at, const std::string& place, const std::string& finding,
                             ColorScheme scheme);
    static std::string accessibilityText(const DriveKit::SurfaceScan::Result& result);

    // Shared surface scan cards show the scan's globe from now on, still, with its readout.
    static void drawOnShareCards();

    // Draws one frame at motion time `time` (render runs, benchmarks and the widget).
    static void paintFrame(QPainter& painter, QSizeF size, double time, const DriveKit::SurfaceScan::Result& result,
                           bool running, bool animating, bool readout, ColorScheme scheme, GlobeMotion& motion);
    // The readout alone, centred on a canvas of `size`: the result's percent over its kind of scan.
    static void paintReadout(QPainter& painter, QSizeF size, const DriveKit::SurfaceScan::Result& result,
                             ColorScheme scheme);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void followAnimation();
    double nowSeconds() const;

    DriveKit::SurfaceScan::Result result_;
    bool running_;
    bool readout_;
    ColorScheme scheme_;
    GlobeMotion motion_;
    QElapsedTimer clock_;
    QTimer timer_;
    std::optional<QPointF> hover_;
    Drawing drawing_;
};

} // namespace Pelloran
