#pragma once

#include "Pelloran/kit/ColorScheme.h"
#include "Pelloran/overview/OverviewModel.h"

#include <QtWidgets/QWidget>

#include <functional>

namespace Pelloran {

class HealthCore;

// The pages of the main window that the overview's cards lead to.
enum class OverviewLink { swap, forecast, healthData, report };

// What the page asks of its host. Every callback may be left empty.
struct OverviewActions {
    std::function<void(OverviewLink)> go;     // switch the main window to another page of the same drive
    std::function<void()> openBackupSettings; // "Back up now" / "Check backups"
    std::function<void()> benchmark;          // "Benchmark…": offer the drive's benchmark
    // The activity card came on screen (true) or left it (false): the host
    // counts it as a live viewer of the store's speeds.
    std::function<void(bool)> liveViewer;
    // Blocks built elsewhere, put in their places when given: the readout
    // grid under the hero, and the volumes card of an external drive.
    std::function<QWidget*(QWidget* parent)> readout;
    std::function<QWidget*(QWidget* parent)> volumes;
};

// The Overview page of one drive: the score dial with its S.M.A.R.T. mark
// beside the hero (signal bars, verdict, facts, backup advice), then the
// cards of the drive's kind: activity, writes and tip for the computer's own
// SSD; volumes, activity, checks and how for every other drive. It draws no
// background; its host scrolls it. It is a view of its input: `setInput`
// rebuilds it, moving the dial from the score it shows to the new one.
class OverviewPage : public QWidget {
public:
    OverviewPage(OverviewInput input, ColorScheme scheme, OverviewActions actions, QWidget* parent = nullptr);
    ~OverviewPage() override;

    const OverviewInput& input() const { return input_; }
    void setInput(OverviewInput input);
    // Render runs: the dial shows its final score at once and never counts up.
    void setRenderRun(bool renderRun) { renderRun_ = renderRun; }
    HealthCore* dial() const { return dial_; }

    // The width the page is laid out for: the internal SSD's row of cards.
    static constexpr int contentWidth = 808;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void build();

    OverviewInput input_;
    ColorScheme scheme_;
    OverviewActions actions_;
    bool renderRun_ = false;
    HealthCore* dial_ = nullptr;
    QWidget* body_ = nullptr;
};

} // namespace Pelloran
