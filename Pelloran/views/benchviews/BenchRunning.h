#pragma once

#include "Pelloran/rules/benchmark/BenchmarkModel.h"
#include "Pelloran/views/kit/AnimatedValue.h"
#include "Pelloran/views/kit/RollingText.h"
#include "Pelloran/views/kit/Palette.h"

#include <QtWidgets/QWidget>

#include <array>
#include <memory>
#include <optional>
#include <string>

namespace Pelloran {

class BenchTiles;

// What the run view shows of the model at one moment; no state, no Qt.
struct RunFigures {
    enum class Entry { done, measuring, next };

    int run = 0;            // 0…2
    int test = 1;           // the test being measured
    int place = 0;          // its place in the running order
    int done = 0;           // measurements finished before this one, 0…11
    double overall = 0;     // 0…1
    std::array<double, 4> averages{};
    double dialTop = 100;
    double tileScale = 100;
    std::array<double, 3> pips{}; // each pip's fill, 0…1
    std::array<Entry, 4> entries{}; // by place in the running order

    std::string runLine;    // "Run 2 of 3"
    std::string measuring;  // "Measuring sequential read."
    std::string counts;     // "5 of 12 tests done"
    std::string peak;       // "Peak 1,560 MB/s", empty while the peak is 0
    std::string progressValue; // "46 percent"

    static RunFigures of(const BenchmarkModel::Phase& phase, const BenchmarkModel::Live& live, double peak,
                         const BenchRuns& runs, std::optional<std::int64_t> ceilingMBps);
};

// The benchmark under way: the dial with the live speed and the peak; which
// run this is with its pips, the test being measured, the tests in running
// order, the progress of the whole benchmark, the counts and a tip; the test
// tiles with the averages so far. It has no control: a run is not stopped
// from here. It follows the model until it is destroyed.
class BenchRunning : public QWidget {
public:
    BenchRunning(std::shared_ptr<BenchmarkModel> model, const DriveSummary& drive, const Palette& palette, bool dark,
                 bool reduceMotion, QWidget* parent = nullptr);
    ~BenchRunning() override;

    const RunFigures& figures() const { return figures_; }
    // The readout's number and the run line, which roll their figures as they change.
    const RollingText& speedText() const { return speedText_; }
    const RollingText& runText() const { return runText_; }
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh(bool animate);
    double columnHeight(double width) const;
    double tipHeight(double width) const;

    std::shared_ptr<BenchmarkModel> model_;
    DriveSummary drive_;
    Palette palette_;
    bool dark_;
    bool reduceMotion_;
    RunFigures figures_;
    AnimatedValue speed_;
    AnimatedValue top_;
    AnimatedValue overall_;
    std::array<std::unique_ptr<AnimatedValue>, 4> averages_;
    RollingText speedText_;
    RollingText runText_;
    BenchTiles* tiles_ = nullptr;
    BenchmarkModel::ObserverId observer_ = 0;
};

} // namespace Pelloran
