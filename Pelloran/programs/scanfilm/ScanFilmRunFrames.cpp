/*
 * Collects the film's data frame by frame and writes the files that need the finished film.
 * recordFrame() runs once for each frame after the globe's motion has advanced, and appends a
 * record to info_ and a tile name to dockStates_. finish() then draws the region labels from the
 * final scan map, one Dock tile for each collected name that can be read back, and last the JSON
 * document with the takes and all the records. Positions are stored as fractions of the globe's
 * size, so they hold at any picture scale.
 */
#include "Pelloran/programs/scanfilm/ScanFilmRun.h"

#include "Pelloran/views/kit/ShownDrawing.h"
#include "Pelloran/rules/scan/DockProgress.h"
#include "Pelloran/programs/scanfilm/ScanFilmDockTile.h"
#include "Pelloran/programs/scanfilm/ScanFilmRunInternal.h"
#include "Pelloran/views/scanviews/ScanGlobeView.h"

#include <QtGui/QPainter>

#include <cmath>
#include <fstream>

namespace Pelloran {

namespace {

using DriveKit::ScanMap;
using State = ScanMap::State;
using ScanFilmRunParts::transparentImage;

// The small label naming a place of the globe and what was found there.
QImage tooltipImage(const std::string& place, const std::string& finding, ColorScheme scheme, double scale)
{
    // The same bubble the scan view shows under the pointer.
    const QSizeF size = ScanGlobeView::tooltipSize(place, finding);
    // Rounded up to whole points so that the bubble's edge is not cut off: a label 90.2 points
    // wide gets 91.
    const QSizeF points(std::ceil(size.width()), std::ceil(size.height()));
    QImage image = transparentImage(points, scale);
    if (image.isNull()) return image;
    ShownDrawing::Canvas p(&image);
    p.scale(scale, scale);
    ScanGlobeView::paintTooltip(p, QPointF(0, 0), place, finding, scheme);
    return image;
}

} // namespace

// finish() parses these names back to draw the tiles, so the format must stay in step with
// ScanFilmDockTile::progressNamed. A tone that is neither slow nor unreadable is named clean.
std::string ScanFilmRun::dockName(const DockProgress& progress)
{
    const char* tone = progress.tone == DockProgress::Tone::slow         ? "slow"
                       : progress.tone == DockProgress::Tone::unreadable ? "unreadable"
                                                                           : "clean";
    return std::to_string(progress.percent) + "-" + tone + (progress.done ? "-done" : "");
}

std::vector<double> ScanFilmRun::normalizedPoint(std::int64_t index, const std::vector<ScanGlobe::Projected>& points,
                                                 double size)
{
    // An index without a point gives an empty list. An entry built from it in recordFrame() then
    // lacks its two position numbers.
    if (index < 0 || index >= static_cast<std::int64_t>(points.size())) return {};
    const auto& p = points[static_cast<std::size_t>(index)];
    return {roundedToFour(p.x / size), roundedToFour(p.y / size)};
}

// Needs motion_ as this frame's draw left it, and previous as the orbit's keys from before that
// draw.
void ScanFilmRun::recordFrame(std::int64_t frame, double c, const ScanMap& map, std::optional<std::int64_t> head,
                              bool started, const std::set<std::int64_t>& previous)
{
    const auto& result = tally_.result();
    const double size = plan_.size;
    const double t = static_cast<double>(frame) / plan_.fps;
    ScanFilmFrame record;
    record.f = frame;
    // The record carries the globe's clock time c; the film time t serves only the landing counts
    // below.
    record.t = roundedToFour(c);
    record.reads = result.readsDone;
    // Cut off, not rounded, so 976,772 of 976,773 reads is still 99 and 100 appears only when all
    // reads are done.
    record.pct = result.readsPlanned > 0
                     ? static_cast<std::int64_t>(static_cast<double>(result.readsDone) /
                                                 static_cast<double>(result.readsPlanned) * 100)
                     : 0;
    if (started) {
        record.dock = dockName(DockProgress(result));
        dockStates_.insert(*record.dock);
    }
    if (head) record.head = normalizedPoint(*head, motion_.projected, size);
    std::vector<std::vector<double>> bolts;
    for (const auto& bolt : motion_.bolts) {
        // An exact comparison picks out the bolts born in this frame, as the draw was given the
        // very same c. A rounded or recomputed time here would miss them.
        if (bolt.born != c) continue;
        std::vector<double> ends;
        for (const QPointF& end : bolt.ends) {
            ends.push_back(roundedToFour(end.x() / size));
            ends.push_back(roundedToFour(end.y() / size));
        }
        bolts.push_back(std::move(ends));
    }
    if (!bolts.empty()) record.bolts = std::move(bolts);
    std::vector<std::vector<double>> thrown;
    for (const auto& [key, slot] : motion_.orbit.places) {
        if (previous.count(key) > 0) continue;
        // An entry is the region, its state as a number, its x and y on the globe, then the x and
        // y of its place in the orbit. The numeric order of the states is thus part of the written
        // data.
        std::vector<double> entry{static_cast<double>(key), static_cast<double>(static_cast<int>(map.state(key)))};
        const auto at = normalizedPoint(key, motion_.projected, size);
        entry.insert(entry.end(), at.begin(), at.end());
        // Turns the orbit's polar place into fractions of the square: share 1 at angle 0 is (1,
        // 0.5), and share 0.8 at a quarter turn is (0.5, 0.9).
        entry.push_back(roundedToFour(0.5 + 0.5 * slot.share * std::cos(slot.angle)));
        entry.push_back(roundedToFour(0.5 + 0.5 * slot.share * std::sin(slot.angle)));
        thrown.push_back(std::move(entry));
    }
    if (!thrown.empty()) record.thrown = std::move(thrown);
    std::vector<std::vector<double>> problems;
    // Unlike thrown, this lists all slow and unreadable regions found so far, again in each frame,
    // since their positions move with the globe.
    for (std::int64_t r = 0; r < map.count(); ++r) {
        const State state = map.state(r);
        if (state != State::slow && state != State::unreadable) continue;
        std::vector<double> entry{static_cast<double>(r), static_cast<double>(static_cast<int>(state))};
        const auto at = normalizedPoint(r, motion_.projected, size);
        entry.insert(entry.end(), at.begin(), at.end());
        problems.push_back(std::move(entry));
    }
    if (!problems.empty()) record.problems = std::move(problems);
    const auto landings = [&](const std::vector<ScanFilmFlight>& flights) -> std::optional<std::int64_t> {
        std::int64_t count = 0;
        for (const auto& flight : flights) {
            // The window is one frame long, open at its start and closed at its end, so
            // neighbouring frames do not share a landing. At 30 frames per second, an arrival at
            // 1.01 s counts in frame 31, which covers 1.0 to 1.033 s.
            if (t - 1 / plan_.fps < flight.arrive && flight.arrive <= t) ++count;
        }
        return count > 0 ? std::optional<std::int64_t>(count) : std::nullopt;
    };
    if (flyIn_) record.landed = landings(flyIn_->flights);
    if (flyOut_) record.falcon = landings(flyOut_->flights);
    info_.push_back(std::move(record));
}

Support::Result<std::int64_t, std::string> ScanFilmRun::finish()
{
    const ColorScheme scheme = plan_.dark ? ColorScheme::dark : ColorScheme::light;
    const auto& result = tally_.result();
    const ScanMap map = result.map ? *result.map : ScanMap(readsPlanned, regions);
    const std::uint64_t totalBytes = result.totalBlocks * static_cast<std::uint64_t>(result.blockSize);
    ScanFilmInfo document;
    constexpr double tooltipScale = 6;
    for (const std::int64_t r : plan_.tooltips) {
        // Regions outside the map are passed over and get neither a picture nor an entry.
        if (r < 0 || r >= map.count()) continue;
        const auto range = map.byteRange(r, totalBytes);
        ScanFilmTooltipInfo tooltip;
        tooltip.file = std::string(ScanFilmPlan::tooltipFolder) + "/" + std::to_string(r) + ".png";
        tooltip.place = ScanGlobeView::regionText(range.lower, range.upper);
        tooltip.finding = ScanGlobeView::findingText(map.state(r), map.speed(r));
        const QImage image = tooltipImage(tooltip.place, tooltip.finding, scheme, tooltipScale);
        if (!image.isNull()) {
            write(image, tooltip.file);
            // Pixels are divided back to points. If no picture could be made, the entry keeps its
            // texts but has no size.
            tooltip.size = std::vector<double>{image.width() / tooltipScale, image.height() / tooltipScale};
        }
        document.tooltips[std::to_string(r)] = std::move(tooltip);
    }
    std::error_code error;
    const auto dock = folder_ / ScanFilmPlan::dockFolder;
    std::filesystem::create_directories(dock, error);
    if (error) {
        // Tooltip pictures may already have been handed to the writer, so it is drained before
        // this early return too.
        writer_.drain();
        return Support::failure("cannot create " + dock.string() + ": " + error.message());
    }
    for (const auto& name : dockStates_) {
        const auto progress = ScanFilmDockTile::progressNamed(name);
        if (!progress) continue;
        const QImage tile = ScanFilmDockTile::picture(*progress, 512, icon_);
        if (!tile.isNull()) write(tile, std::string(ScanFilmPlan::dockFolder) + "/" + name + ".png");
    }
    writer_.drain();

    document.fps = plan_.fps;
    document.size = plan_.size;
    document.reads = readsPlanned;
    document.totalBytes = totalBytes;
    for (const auto& take : plan_.takes) {
        // Takes left out by name are missing from the document, but its frame records still cover
        // the whole film. An included take that wrote no picture is listed without pixels or
        // globe.
        if (!includes(take)) continue;
        ScanFilmTakeInfo entry{take.name, std::string(ScanFilmPlan::rawValue(take.kind)), take.from, take.to,
                               take.scale, take.step, take.canvas, take.center, std::nullopt, std::nullopt};
        if (const auto found = firstPictureSizes_.find(take.name); found != firstPictureSizes_.end()) {
            entry.pixels = found->second.pixels;
            entry.globe = found->second.globe;
        }
        document.takes.push_back(std::move(entry));
    }
    document.frames = info_;
    const std::string encoded = document.encoded();
    const auto path = folder_ / ScanFilmPlan::framesFile;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(encoded.data(), static_cast<std::streamsize>(encoded.size()));
    out.close();
    // Tested after close(), which flushes the last bytes and marks the stream as failed if that
    // goes wrong; a file that could not be opened shows up here as well.
    if (!out) return Support::failure("cannot write " + path.string());
    return writer_.written();
}

} // namespace Pelloran
