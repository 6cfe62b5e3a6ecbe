#pragma once

#include "Pelloran/views/kit/ColorScheme.h"
#include "Pelloran/views/overview/OverviewModel.h"
#include "Support/Clock.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace Pelloran {

class BenchmarkLog;
class BenchmarkModel;
class FocusPlace;
class HealthCore;

// The pages of the main window that the overview's cards lead to.
enum class OverviewLink { swap, forecast, healthData, report };

// What the page asks of its host. Every callback may be left empty.
struct OverviewActions {
    std::function<void(OverviewLink)> go;     // switch the main window to another page of the same drive
    // "Back up now" / "Check backups": opens the computer's backup setting.
    // Left empty where there is none to open: the button is then left out.
    std::function<void()> openBackupSettings;
    // The activity card came on screen (true) or left it (false): the host
    // counts it as a live viewer of the store's speeds.
    std::function<void(bool)> liveViewer;
    // Blocks built elsewhere for the page's input, put in their places when
    // given: the readout grid under the hero, and the volumes card of an
    // external drive.
    std::function<QWidget*(const OverviewInput&, QWidget* parent)> readout;
    std::function<QWidget*(const OverviewInput&, QWidget* parent)> volumes;
    // The drive actions under the hero's facts (eject, mount again); it
    // follows the store itself and hides itself while it has nothing to show.
    std::function<QWidget*(const OverviewInput&, QWidget* parent)> driveActions;
    // The ⓘ over the score dial's bottom-trailing corner that explains the
    // score; asked for only for a drive that has a score.
    std::function<QWidget*(const DriveSummary&, QWidget* dial)> scoreInfo;
    // The activity card's benchmark panel for the page's benchmark model: the
    // invitation, the running test, the results or a notice. Built again each
    // time the model's phase changes kind; never asked for while it is idle.
    std::function<QWidget*(const std::shared_ptr<BenchmarkModel>&, const DriveSummary&, QWidget* parent)> benchmarkPanel;
    // The activity card's row that recalls the drive's last benchmark.
    std::function<QWidget*(const SavedBenchmark&, QWidget* parent)> lastBenchmark;
    // The drives listed now, among which the drive's last benchmark is told
    // from another drive's (SameDrive); none given: the drive alone.
    std::function<std::vector<DriveSummary>()> listedDrives;
};

// The Overview page of one drive: the score dial with its S.M.A.R.T. mark
// beside the hero (signal bars, verdict, facts, backup advice), then the
// cards of the drive's kind: activity, writes and tip for the computer's own
// SSD; volumes, activity, checks and how for every other drive. It draws no
// background; its host scrolls it. It is a view of its input: `setInput`
// rebuilds it, moving the dial from the score it shows to the new one.
//
// Its blocks come in staggered when a drive's page first comes on screen
// (hero row first, then the readout, the cards, the last row of cards);
// blocks of one rank come in together. A rebuild for the same drive does not
// play the entrance again: while it is still under way, the new blocks carry
// it on from where it stands. Render runs draw every block in place.
//
// The activity card's benchmark model is the page's one piece of state
// beside the dial: kept for the page's life, it outlives every rebuild, and
// "Benchmark…" offers the benchmark through it. A change of its phase or of
// the saved benchmarks rebuilds the activity card alone.
class OverviewPage : public QWidget {
public:
    OverviewPage(OverviewInput input, ColorScheme scheme, OverviewActions actions, QWidget* parent = nullptr);
    OverviewPage(OverviewInput input, ColorScheme scheme, OverviewActions actions,
                 std::shared_ptr<BenchmarkModel> bench, QWidget* parent = nullptr);
    ~OverviewPage() override;

    const OverviewInput& input() const { return input_; }
    const std::shared_ptr<BenchmarkModel>& benchmark() const { return bench_; }
    void setInput(OverviewInput input);
    // Render runs: the dial shows its final score at once and never counts up.
    void setRenderRun(bool renderRun) { renderRun_ = renderRun; }
    HealthCore* dial() const { return dial_; }

    // The width the page is laid out for: the internal SSD's row of cards.
    static constexpr int contentWidth = 808;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // A block of the page and its rank in the entrance.
    struct EnteringBlock {
        QPointer<QWidget> widget;
        int index = 0;
    };

    void build();
    void enterBlocks();
    void benchmarkChanged();
    void replaceActivity();
    // A block built in another's place takes its place in the keyboard's
    // order, and the focus that was inside the old one: on the same control,
    // or the new block's first when that control has gone.
    static void takeOver(QWidget& replacement, const QWidget& old, const FocusPlace& focus);
    // The popover of one of the page's blocks that is open now, if any.
    QWidget* openPopover() const;

    OverviewInput input_;
    ColorScheme scheme_;
    OverviewActions actions_;
    std::shared_ptr<BenchmarkModel> bench_;
    std::shared_ptr<BenchmarkLog> benchLog_;
    std::uint64_t benchObserver_ = 0;
    std::uint64_t logObserver_ = 0;
    int shownPhase_ = -1; // the phase case the activity card was built for
    bool renderRun_ = false;
    HealthCore* dial_ = nullptr;
    QWidget* body_ = nullptr;
    QWidget* activity_ = nullptr;
    // The blocks built since the page last came on screen, waiting for their entrance.
    std::vector<EnteringBlock> entering_;
    // When the shown drive's entrance began (an uptime of the animation clock).
    std::optional<Support::Duration> enteredAt_;
    // The newest input, held back while a popover of the page is open.
    std::optional<OverviewInput> held_;
};

} // namespace Pelloran
