#pragma once

#include "DriveKit/scan/Tally.h"
#include "Pelloran/views/globe/GlobeColors.h"
#include "Pelloran/views/globe/GlobeMotion.h"
#include "Pelloran/views/globe/GlobePainter.h"
#include "Pelloran/views/globe/ScanGlobe.h"
#include "Pelloran/rules/scan/DockProgress.h"
#include "Pelloran/programs/scanfilm/ScanFilmFlight.h"
#include "Pelloran/programs/scanfilm/ScanFilmWriter.h"
#include "Pelloran/rules/scanfilmmodel/ScanFilmArguments.h"
#include "Pelloran/rules/scanfilmmodel/ScanFilmClock.h"
#include "Pelloran/rules/scanfilmmodel/ScanFilmInfo.h"
#include "Pelloran/rules/scanfilmmodel/ScanFilmPlan.h"
#include "Pelloran/views/scanviews/SurfaceScanCard.h"

#include <QtGui/QImage>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace Pelloran {

// One scan film: a simulated full scan of a fixed drive (the scan demo's
// reads fed to the app's scan tally), drawn frame by frame with the app's
// globe painter into the takes of the plan, with tooltip pictures, Dock tile
// frames and frames.json. Deterministic: one plan, one film. Main thread.
class ScanFilmRun {
public:
    static constexpr std::uint64_t totalBlocks = 1'000'215'216;
    static constexpr std::int64_t blockSize = 512;
    static constexpr std::int64_t readsPlanned = 976'773;
    static constexpr std::int64_t blocksPerRead = 1024;
    static constexpr std::int64_t regions = 2048;

    struct FlyOut {
        std::vector<ScanFilmFlight> flights; // in the shuffled order
        std::vector<std::int64_t> order;     // flight i lands on targets[order[i]]
        std::vector<QPointF> targets;        // unit coordinates of the logo's bounds
    };

    ScanFilmRun(ScanFilmPlan plan, std::filesystem::path folder, std::vector<ScanFilmArguments::UsageSample> usage,
                std::optional<QImage> icon, std::optional<std::set<std::string>> only,
                std::optional<ScanFilmArguments::FrameRange> frames);
    ~ScanFilmRun();
    ScanFilmRun(const ScanFilmRun&) = delete;
    ScanFilmRun& operator=(const ScanFilmRun&) = delete;

    // Where the film's card says a scan stays seen once its window is closed:
    // the places of the computer the film is made on, as the window's card says.
    void setProgressPlaces(ScanProgressPlaces places) { places_ = places; }

    // Writes the whole film; an error names what could not be made or written.
    Support::Result<std::int64_t, std::string> run();

    const std::vector<ScanFilmFrame>& info() const { return info_; }
    const std::set<std::string>& dockStates() const { return dockStates_; }
    const DriveKit::SurfaceScan::Result& result() const { return tally_.result(); }
    const std::optional<ScanFilmFlight::FlyIn>& flyIn() const { return flyIn_; }
    const std::optional<FlyOut>& flyOut() const { return flyOut_; }
    const GlobeMotion& motion() const { return motion_; }
    const ScanFilmWriter& writer() const { return writer_; }

    void renderFrame(std::int64_t frame);
    void simulate(std::int64_t upTo);

    // The Dock tile's state name: "37-slow", "100-clean-done".
    static std::string dockName(const DockProgress& progress);
    // [x ÷ size, y ÷ size] of a projected point, rounded to 4 decimals; empty outside the points.
    static std::vector<double> normalizedPoint(std::int64_t index, const std::vector<ScanGlobe::Projected>& points,
                                               double size);
    // The logo sampled at up to `count` points inside its outline (even-odd), unit coordinates.
    static std::vector<QPointF> logoPoints(std::int64_t count, std::uint64_t seed);
    // The logo's colour ramp at a unit point: violet, magenta, orange in eighths.
    static std::uint32_t logoColor(double x, double y);
    // Whether a take's frame file is written for frame f.
    bool selects(const ScanFilmPlan::Take& take, std::int64_t frame) const;

private:
    bool includes(const ScanFilmPlan::Take& take) const;
    void recordFrame(std::int64_t frame, double c, const DriveKit::ScanMap& map, std::optional<std::int64_t> head,
                     bool started, const std::set<std::int64_t>& previous);
    void renderTake(const ScanFilmPlan::Take& take, std::int64_t frame, const GlobePainter& painter, double t, double c);
    void drawGlobeTake(QPainter& painter, const ScanFilmPlan::Take& take, double t, QSizeF canvas, QPointF origin,
                       const GlobePainter& globePainter, double c);
    QImage cardImage(const GlobePainter& painter, double c, std::int64_t frame, const ScanFilmPlan::Take& take,
                     std::vector<double>& globeFrame);
    Support::Result<std::int64_t, std::string> finish();
    void write(const QImage& image, const std::string& file);

    ScanFilmPlan plan_;
    std::filesystem::path folder_;
    std::vector<ScanFilmArguments::UsageSample> usage_;
    std::optional<QImage> icon_;
    std::optional<std::set<std::string>> only_;
    std::optional<ScanFilmArguments::FrameRange> frames_;
    ScanProgressPlaces places_;
    // The card of the card takes: the application's surface-scan card over a
    // store of the film's own, made at the first card frame and then shown
    // each frame's state.
    struct Card;
    std::unique_ptr<Card> card_;
    ScanFilmClock clock_;
    ScanFilmSchedule schedule_;
    ScanGlobe globe_;
    GlobeMotion motion_;
    GlobeColors colors_;
    ScanFilmWriter writer_;
    DriveKit::SurfaceScan::Tally tally_;
    std::int64_t readsRecorded_ = 0;
    double simulated_ = 0;
    std::optional<ScanFilmFlight::FlyIn> flyIn_;
    std::optional<FlyOut> flyOut_;
    std::vector<ScanFilmFrame> info_;
    std::set<std::string> dockStates_;
    std::set<std::int64_t> panels_;
    bool wasCalm_ = false;
    // The size of a take's first picture, as frames.json gives it with the take.
    struct FirstPictureSize {
        std::vector<std::int64_t> pixels;         // [width, height]
        std::optional<std::vector<double>> globe; // a card's globe in it: [x, y, width, height] in points
    };
    // By take name, from the first frame each take wrote.
    std::map<std::string, FirstPictureSize> firstPictureSizes_;
};

} // namespace Pelloran
