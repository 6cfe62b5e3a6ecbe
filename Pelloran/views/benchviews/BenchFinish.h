#pragma once

#include "Pelloran/rules/benchmark/BenchVerdict.h"
#include "Pelloran/rules/benchmark/BenchmarkModel.h"
#include "Pelloran/views/benchviews/BenchViewHooks.h"
#include "Pelloran/views/kit/Palette.h"

#include <QtCore/QTimer>
#include <QtWidgets/QWidget>

#include <memory>

namespace Pelloran {

class BenchResults;

// What the benchmark area shows once a benchmark is done: the results,
// played from the moment the run finished (the finish clock) for as long as
// the verdict's show lasts, then settled. A view that comes up after its show
// has ended, under reduced motion or in a render run shows the final picture
// at once. It announces the result to screen readers within the first second.
class BenchFinish : public QWidget {
public:
    BenchFinish(std::shared_ptr<BenchmarkModel> model, const DriveSummary& drive, const Palette& palette, bool dark,
                bool reduceMotion, BenchViewHooks hooks, QWidget* parent = nullptr);
    ~BenchFinish() override;

    // How long the after-run show of a level lasts, in seconds.
    static double showLength(BenchVerdict::Level level);
    // The clock's reading for a moment: elapsed (clamped at 0) while the show runs, +∞ once it has.
    static double clockAt(double elapsedSeconds, double showLength);

    bool settled() const { return settled_; }
    bool announced() const { return announced_; }
    BenchResults* results() const { return results_; }
    // Draws the frame of this moment (the frame ticker calls it while the show runs).
    void tick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();
    double elapsed() const;
    void settle();

    std::shared_ptr<BenchmarkModel> model_;
    DriveSummary drive_;
    Palette palette_;
    bool dark_;
    bool reduceMotion_;
    BenchViewHooks hooks_;
    BenchVerdict verdict_;
    BenchResults* results_ = nullptr;
    bool settled_ = false;
    bool announced_ = false;
    bool started_ = false;
    QTimer frames_;
    QTimer settleTimer_;
    BenchmarkModel::ObserverId observer_ = 0;
};

} // namespace Pelloran
