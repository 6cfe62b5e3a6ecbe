#pragma once

#include "DriveKit/scan/Result.h"
#include "Pelloran/views/kit/ColorScheme.h"
#include "Pelloran/rules/scan/ScanUsage.h"

#include <QtCore/QTimer>
#include <QtWidgets/QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace Pelloran {

class ScanDockTile;
class ScanGlobeView;
class ScanStatsGrid;
class ScanUsageView;

// A simulated surface scan of a made-up 512 GB drive, played with the same
// views as the surface-scan card: the globe fills, slow and unreadable spots
// fly out into the ring, the figures, the usage cards and the launcher entry
// follow; after each complete run it pauses ten seconds and starts again. No
// drive is read: the engine's tally is fed invented reads.
namespace ScanDemo {

inline constexpr std::uint64_t totalBlocks = 1'000'215'216;
inline constexpr std::int64_t blockSize = 512;
inline constexpr std::int64_t readsPlanned = 976'773;
inline constexpr std::int64_t blocksPerRead = 1024;
inline constexpr std::int64_t regions = 2048;
inline constexpr int stepsPerRun = 2400;
inline constexpr int stepMilliseconds = 42;
inline constexpr int pauseMilliseconds = 10'000;

struct Read {
    double mbps = 0;
    bool unreadable = false;
    bool slow = false;
};

// The invented outcome of read i: the same on every run.
Read simulatedRead(std::int64_t read);
// How long the read takes: 2 s unreadable, 0.6 s slow, else 512 KiB at its speed.
double readSeconds(const Read& read);
// The argument list holds exactly "--demo-scan".
bool isLaunch(const std::vector<std::string>& arguments);

} // namespace ScanDemo

// The demonstration window's content: the globe with its readout beside the
// figures, the usage cards, the legend and a caption.
class ScanDemoView : public QWidget {
public:
    struct Services {
        ScanDockTile* tile = nullptr;             // none: no launcher entry
        std::function<void()> scanRunning;        // the dock policy's flag goes up (once per run)
    };

    ScanDemoView(ColorScheme scheme, Services services, QWidget* parent = nullptr);

    const DriveKit::SurfaceScan::Result& result() const { return result_; }
    bool running() const { return running_; }
    // One step of the simulation, as the timer takes it (tests and renders call it directly).
    void step();
    int stepInRun() const { return step_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void startRun();
    void sampleUsage();

    Services services_;
    DriveKit::SurfaceScan::Result result_;
    ScanUsage usage_;
    bool running_ = true;
    int step_ = 0;
    std::int64_t done_ = 0;
    double simulated_ = 0;
    struct TallyHolder;
    std::shared_ptr<TallyHolder> tally_;
    ScanGlobeView* globe_ = nullptr;
    ScanStatsGrid* grid_ = nullptr;
    ScanUsageView* usageView_ = nullptr;
    QTimer steps_;
    QTimer usageTimer_;
    QTimer pause_;
    struct Reading {
        double cpuSeconds = 0;
        double wallSeconds = 0;
    };
    std::optional<Reading> previous_;
};

} // namespace Pelloran
