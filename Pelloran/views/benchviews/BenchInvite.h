#pragma once

#include "Pelloran/rules/benchmark/BenchmarkModel.h"
#include "Pelloran/views/kit/AnimatedValue.h"
#include "Pelloran/views/kit/Palette.h"

#include <QtWidgets/QWidget>

#include <memory>
#include <optional>
#include <string>

namespace Pelloran {

class SpeedDialView;
class StyledButton;

// What the invitation says and how its dial stands for one drive; no state, no Qt.
struct InviteContent {
    std::optional<double> ceiling;
    double dialMaximum = 100;
    double sweepTarget = 80;
    std::string dialCaption;      // "Link ~1,674", before capitals; empty without a ceiling: the dial shows the speed unit
    std::string spokenValue;      // the dial's value for screen readers
    std::string title;            // "How fast is …, really?"
    std::string connection;       // the sentence under the title
    std::string duration;
    std::string runs;
    std::string tests;
    std::optional<std::string> reason; // why Run is off, or the volume too full
    bool runEnabled = false;
    std::string safetyNote;

    static InviteContent of(const DriveSummary& drive);
};

// The benchmark's invitation: the dial at rest with the link's ceiling, what
// the benchmark does and costs, the four tests in preview and a note on the
// test file and its wear, with "Run benchmark" and "Not now". The needle
// sweeps up and back once when the view comes on screen and lifts a little
// while the pointer rests on Run.
class BenchInvite : public QWidget {
public:
    BenchInvite(std::shared_ptr<BenchmarkModel> model, const DriveSummary& drive, const Palette& palette, bool dark,
                bool reduceMotion, QWidget* parent = nullptr);

    const InviteContent& content() const { return content_; }
    double needle() const { return rev_.value(); }
    StyledButton* runButton() const { return run_; }
    StyledButton* notNowButton() const { return notNow_; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void redrawDial();

    std::shared_ptr<BenchmarkModel> model_;
    DriveSummary drive_;
    Palette palette_;
    bool dark_;
    bool reduceMotion_;
    InviteContent content_;
    AnimatedValue rev_;
    bool swept_ = false;
    SpeedDialView* dial_ = nullptr;
    StyledButton* run_ = nullptr;
    StyledButton* notNow_ = nullptr;
};

} // namespace Pelloran
