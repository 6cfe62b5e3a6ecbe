#pragma once

#include "Pelloran/rules/benchmark/BenchmarkModel.h"
#include "Pelloran/views/benchviews/BenchViewHooks.h"
#include "Pelloran/views/kit/ColorScheme.h"
#include "Pelloran/views/kit/Palette.h"
#include "Pelloran/views/window/Leaving.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class QBoxLayout;

namespace Pelloran {

class StyledButton;
class TextBlock;

// A notice in the benchmark area: an orange symbol, a title and its text, and
// buttons at the right. It has no background of its own.
class BenchNotice : public QWidget {
public:
    BenchNotice(const std::string& icon, const std::string& title, const std::string& text, const Palette& palette,
                const std::vector<StyledButton*>& actions, QWidget* parent = nullptr);
    void setText(const std::string& text);
    const QString& text() const;

private:
    TextBlock* text_ = nullptr;
};

// The benchmark area at the foot of a drive's activity card: nothing while
// the benchmark is idle; otherwise a hairline and the view of the phase
// (the invitation, the run, the result, or a notice when the benchmark was
// refused or stopped). The view of a phase stays while the phase keeps its
// kind (the next test of a run, a new text of a stop), and is replaced, with
// a short fade and rise, when the kind changes.
class BenchmarkSection : public QWidget {
public:
    BenchmarkSection(std::shared_ptr<BenchmarkModel> model, const DriveSummary& drive, ColorScheme scheme,
                     BenchViewHooks hooks, std::optional<bool> reduceMotion = std::nullopt, QWidget* parent = nullptr);
    ~BenchmarkSection() override;

    // The phase's name without its payload: "running", "failed", "idle", "confirm", "done" or "refused".
    static std::string phaseKey(const BenchmarkModel::Phase& phase);

    QWidget* phaseView() const { return view_; }
    // The picture of the phase view that left, while it fades out over the new one.
    Leaving* leavingView() const { return leaving_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void showPhase(const BenchmarkModel::Phase& phase);
    QWidget* makeView(const BenchmarkModel::Phase& phase);

    std::shared_ptr<BenchmarkModel> model_;
    DriveSummary drive_;
    ColorScheme scheme_;
    Palette palette_;
    BenchViewHooks hooks_;
    bool reduce_;
    std::string shownKey_;
    QPointer<Leaving> leaving_;
    QWidget* view_ = nullptr;
    BenchNotice* stopped_ = nullptr;
    BenchmarkModel::ObserverId observer_ = 0;
};

} // namespace Pelloran
