/*
 * Draws a scan's progress as a tile picture and reads such a progress back from a state name. The
 * drawing works in a fixed square of 256 points that is scaled to the pixel size asked for, and
 * paints from back to front: icon, bar, filled part, badge. The name parser splits at hyphens into
 * percent, tone and an ending, and refuses a name only for its percent. The two methods share no
 * state; a DockProgress is what links them.
 */
#include "Pelloran/programs/scanfilm/ScanFilmDockTile.h"

#include "Pelloran/views/globe/GlobeColors.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <algorithm>
#include <exception>
#include <vector>

namespace Pelloran {

QImage ScanFilmDockTile::picture(const DockProgress& progress, int pixels, const std::optional<QImage>& icon)
{
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    // A size of zero or less gives a null image, which cannot be painted on, so it goes back to
    // the caller as it is.
    if (image.isNull()) return image;
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.scale(pixels / 256.0, pixels / 256.0);
    const double side = 256;
    if (icon && !icon->isNull()) p.drawImage(QRectF(0, 0, side, side), *icon);
    // On the 256-point side the bar is 19.2 high and 174.08 wide, with its left edge at 40.96 and
    // its top at 211.2.
    const double barHeight = std::max(0.075 * side, 4.0);
    const QRectF bar(side / 2 - 0.34 * side, side - 0.1 * side - barHeight, 0.68 * side, barHeight);
    const double round = barHeight / 2;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 115));
    p.drawRoundedRect(bar.adjusted(-3, -3, 3, 3), round + 3, round + 3);
    p.setBrush(QColor(255, 255, 255, 46));
    p.drawRoundedRect(bar, round, round);
    const QColor tone = progress.tone == DockProgress::Tone::unreadable ? globeColor(0xFF5468)
                        : progress.tone == DockProgress::Tone::slow     ? globeColor(0xFE843D)
                                                                        : globeColor(0x9569FE);
    const double filled = bar.width() * static_cast<double>(std::clamp<std::int64_t>(progress.percent, 0, 100)) / 100;
    if (filled > 0) {
        p.setBrush(tone);
        // The filled part is at least as wide as the bar is high, so its round ends keep their
        // shape: 5 percent would be 8.7 wide and is drawn 19.2 wide. At 0 percent nothing is
        // drawn.
        p.drawRoundedRect(QRectF(bar.left(), bar.top(), std::max(filled, barHeight), barHeight), round, round);
    }
    if (progress.done) {
        const double badge = 0.2 * side;
        const QRectF circle(side - badge - 0.06 * side, 0.06 * side, badge, badge);
        p.setBrush(tone);
        p.drawEllipse(circle);
        QPainterPath check;
        check.moveTo(circle.left() + badge * 0.28, circle.top() + badge * 0.52);
        check.lineTo(circle.left() + badge * 0.44, circle.top() + badge * 0.68);
        check.lineTo(circle.left() + badge * 0.74, circle.top() + badge * 0.34);
        p.setPen(QPen(Qt::white, badge * 0.1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(check);
    }
    return image;
}

std::optional<DockProgress> ScanFilmDockTile::progressNamed(const std::string& name)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= name.size()) {
        // A missing hyphen is capped to the name's length, so `start` then passes the end and the
        // loop stops. Empty pieces are dropped: "37--slow" gives "37" and "slow".
        const std::size_t end = std::min(name.find('-', start), name.size());
        if (end > start) parts.push_back(name.substr(start, end - start));
        start = end + 1;
    }
    if (parts.empty()) return std::nullopt;
    DockProgress progress;
    try {
        std::size_t used = 0;
        const long long percent = std::stoll(parts[0], &used);
        // stoll stops at the first character that is no digit, so "37x" uses 2 of 3 characters and
        // is refused. Text without a number, or one out of range, throws and gives none below.
        if (used != parts[0].size()) return std::nullopt;
        progress.percent = std::clamp<long long>(percent, 0, 100);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    progress.tone = parts.size() > 1 && parts[1] == "slow"         ? DockProgress::Tone::slow
                    : parts.size() > 1 && parts[1] == "unreadable" ? DockProgress::Tone::unreadable
                                                                   : DockProgress::Tone::clean;
    // The count of parts decides, not the last word: "37-slow" has two and is still running,
    // "100-clean-done" has three and is done.
    progress.done = parts.size() != 2;
    return progress;
}

} // namespace Pelloran
