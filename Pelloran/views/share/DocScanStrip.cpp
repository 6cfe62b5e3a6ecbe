/*
 * Turns a scan map into a painted bar. The regions are first folded into runs of equal kind, with
 * fine regions graded by speed against a reference taken from the same map; the view then paints
 * those runs and sets five position ticks below. Folding happens when the view is made, so
 * painting works from the view's own copy and never goes back to the map.
 */
#include "Pelloran/views/share/DocScanStrip.h"

#include "DriveKit/text/HealthText.h"
#include "DriveKit/text/LocalFormat.h"
#include "Pelloran/views/kit/Palette.h"
#include "Pelloran/views/kit/Shapes.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <algorithm>
#include <limits>

namespace Pelloran {

namespace DocScanStrip {

using State = DriveKit::ScanMap::State;

// Slow and unreadable regions count too if they have a speed; unread regions and zero speeds do
// not. The index is nine tenths of the count, rounded down: 20 speeds give index 18, a single one
// gives 0. A high percentile keeps a few extreme readings from setting the scale.
double referenceSpeed(const DriveKit::ScanMap& map)
{
    std::vector<double> speeds;
    for (std::int64_t region = 0; region < map.count(); ++region) {
        if (map.state(region) == State::notRead) continue;
        const auto speed = map.speed(region);
        if (speed != 0) speeds.push_back(static_cast<double>(speed));
    }
    if (speeds.empty()) return 0;
    std::sort(speeds.begin(), speeds.end());
    const auto n = speeds.size();
    const auto index = std::min(n - 1, static_cast<std::size_t>(static_cast<double>(n) * 0.9));
    return speeds[index];
}

std::vector<Run> runs(const DriveKit::ScanMap& map)
{
    const double reference = referenceSpeed(map);
    std::vector<Run> out;
    for (std::int64_t region = 0; region < map.count(); ++region) {
        Kind kind;
        switch (map.state(region)) {
        case State::notRead: kind.kind = Kind::Case::notRead; break;
        case State::slow: kind.kind = Kind::Case::slow; break;
        case State::unreadable: kind.kind = Kind::Case::unreadable; break;
        case State::fine: {
            kind.kind = Kind::Case::fine;
            const double speed = static_cast<double>(map.speed(region));
            double d = 0;
            // Without a reference there is nothing to divide by, and the level stays 0. Otherwise
            // the upper half of the reference is split into four steps. With a reference of 200,
            // speeds up to 100 give level 0, 130 gives 1, 150 gives 2, and 175 or more gives 3.
            if (reference > 0 && speed > 0) {
                const double t = (speed / reference - 0.5) * 2;
                if (t >= 0) d = std::min(t, 1.0) * 4;
            }
            kind.level = std::min(static_cast<int>(d), 3);
            break;
        }
        }
        // Equality of kinds includes the level, so neighbouring fine regions of different speed
        // stay apart: levels 2, 2, 3 become the runs 0 to 2 and 2 to 3.
        if (!out.empty() && out.back().kind == kind && out.back().to == region) {
            out.back().to = region + 1;
        } else {
            out.push_back(Run{region, region + 1, kind});
        }
    }
    return out;
}

std::string tickText(int tick, std::uint64_t totalBytes)
{
    if (tick <= 0) return DriveKit::LocalFormat::count(0);
    // Dividing before multiplying keeps the product within totalBytes, so it cannot overflow. The
    // remainder is lost: for 1003 bytes tick 4 stands at 1000.
    const std::uint64_t quarter = totalBytes / 4;
    const auto bytes = static_cast<std::uint64_t>(std::min(tick, 4)) * quarter;
    return DriveKit::HealthText::bytes(std::min<std::uint64_t>(bytes, std::numeric_limits<std::int64_t>::max()));
}

} // namespace DocScanStrip

namespace {

// Paints the bar and its ticks from copies of the runs and the style. The tick views are made once
// in the constructor, and height relies on there being at least one.
class StripView : public DocView {
public:
    StripView(std::vector<DocScanStrip::Run> runs, std::int64_t regions, std::uint64_t totalBytes, DocStyle style)
        : runs_(std::move(runs)), regions_(regions), style_(style)
    {
        for (int tick = 0; tick <= 4; ++tick) {
            TextPiece piece;
            piece.text = QString::fromStdString(DocScanStrip::tickText(tick, totalBytes));
            piece.size = style.body * 0.76;
            piece.mono = true;
            piece.color = Palette(style.scheme).ink3;
            ticks_.push_back(textView(piece));
        }
    }
    // The bar, the gap and the tick line, in the same proportions paint uses; change both
    // together. At a body size of 10 that is 20 plus 3.5 plus the tick's height.
    double height(double) const override { return style_.body * 2 + style_.body * 0.35 + ticks_.front()->height(1e6); }
    void paint(QPainter& painter, const QRectF& rect) const override
    {
        using Case = DocScanStrip::Kind::Case;
        const double b = style_.body;
        const QRectF bar(rect.left(), rect.top(), rect.width(), b * 2);
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setClipPath(continuousRoundedRect(bar, b * 0.25));
        const QColor ground = style_.print ? srgb(18, 15, 28, 0.2) : Palette(style_.scheme).hairline;
        // Unread runs are skipped by both loops below, so this ground is what shows for them.
        painter.fillRect(bar, withOpacity(ground, 0.35));
        // At least 1, so that an empty map gives a bare bar and no division by zero.
        const double n = static_cast<double>(std::max<std::int64_t>(regions_, 1));
        const double w = bar.width();
        for (const auto& run : runs_) {
            if (run.kind.kind != Case::fine) continue;
            const double x = bar.left() + w * static_cast<double>(run.from) / n;
            // The extra 0.3 covers the thin seam antialiasing would leave between neighbouring
            // runs. The opacity goes from 0.28 at level 0 to 0.76 at level 3.
            painter.fillRect(QRectF(x, bar.top(), w * static_cast<double>(run.to - run.from) / n + 0.3, bar.height()),
                             srgb(127, 60, 242, 0.28 + 0.16 * run.kind.level));
        }
        // A second pass, so that no fine run can cover a problem mark that was widened beyond its
        // own regions.
        for (const auto& run : runs_) {
            if (run.kind.kind != Case::slow && run.kind.kind != Case::unreadable) continue;
            const double x = bar.left() + w * static_cast<double>(run.from) / n;
            // One bad region of 10000 on a bar 500 wide would measure 0.05 and vanish; it is drawn
            // 1.5 wide instead.
            const double width = std::max(w * static_cast<double>(run.to - run.from) / n, 1.5);
            painter.fillRect(QRectF(x, bar.top(), width, bar.height()),
                             run.kind.kind == Case::slow ? srgb(235, 98, 2) : srgb(224, 45, 69));
        }
        // Must come before the ticks, which lie below the bar and would be cut away by its clip
        // path.
        painter.restore();
        // The ticks: the first on the left edge, the last on the right, the rest spread evenly.
        const double top = bar.bottom() + b * 0.35;
        double widths = 0;
        for (const auto& tick : ticks_) widths += tick->naturalWidth();
        // Five ticks have four gaps. A width of 400 with 200 of text gives gaps of 50; on a narrow
        // strip the gap stops at 4, so the ticks run past the right edge rather than into each
        // other.
        const double gap = std::max((rect.width() - widths) / 4, 4.0);
        double x = rect.left();
        for (const auto& tick : ticks_) {
            const double tw = tick->naturalWidth() + 0.5;
            tick->paint(painter, QRectF(x, top, tw, tick->height(1e6)));
            x += tw + gap;
        }
    }

private:
    std::vector<DocScanStrip::Run> runs_;
    std::int64_t regions_;
    DocStyle style_;
    std::vector<std::shared_ptr<TextView>> ticks_;
};

} // namespace

DocViewPtr makeScanStrip(const DriveKit::ScanMap& map, std::uint64_t totalBytes, const DocStyle& style)
{
    return std::make_shared<StripView>(DocScanStrip::runs(map), map.count(), totalBytes, style);
}

} // namespace Pelloran
