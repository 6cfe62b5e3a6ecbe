#pragma once

#include "Pelloran/rules/benchmark/BenchRuns.h"
#include "Pelloran/rules/benchmark/BenchVerdict.h"
#include "Pelloran/views/kit/Palette.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <array>
#include <functional>
#include <optional>

namespace Pelloran {

class BenchTiles;
class ConfettiOverlay;
class HeadlineRow;
class RibbonView;
class SpeedDialView;
class StyledButton;
class TextBlock;

// The after-run show at one moment of the finish clock t (seconds since the
// benchmark finished; +∞ is the settled picture). A pure function of its inputs.
struct ResultsFrame {
    double needle = 0;   // 0…1 of the way to the best speed
    double dialValue = 0;
    double dialMaximum = 100;
    double fade = 0;     // the texts' opacity
    double glow = 0;
    std::optional<BenchVerdict::Ring> ring;
    BenchVerdict::Ribbon ribbon;
    std::array<double, 4> tiles{};
    double tileScale = 100;
    int confettiPieces = 0;

    static ResultsFrame at(const BenchRuns& runs, const BenchVerdict& verdict, std::optional<std::int64_t> ceilingMBps,
                           double t);
    static int confettiFor(BenchVerdict::Level level);
};

// The outcome of a finished benchmark: the dial at the best sequential
// speed, the verdict's headline, detail and note (a jackpot's prize ribbon
// above them), Share, "Run again" and "Done", the four result tiles and the
// confetti. It draws the show at the moment it is given and keeps no clock.
class BenchResults : public QWidget {
public:
    struct Actions {
        // The Share control for the result; none hides it.
        std::function<QWidget*(QWidget* parent)> share;
        std::function<void()> runAgain;
        std::function<void()> done;
    };

    BenchResults(BenchRuns runs, BenchVerdict verdict, std::optional<std::int64_t> ceilingMBps, const Palette& palette,
                 bool dark, double t, Actions actions, QWidget* parent = nullptr);
    ~BenchResults() override;

    void setT(double t);
    double t() const { return t_; }
    const ResultsFrame& frame() const { return frame_; }
    StyledButton* runAgainButton() const { return runAgain_; }
    StyledButton* doneButton() const { return done_; }
    QWidget* shareControl() const { return share_; }
    // The confetti drawn over the results while pieces fly; none otherwise.
    QWidget* confetti() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void placeConfetti();

    BenchRuns runs_;
    BenchVerdict verdict_;
    std::optional<std::int64_t> ceilingMBps_;
    Palette palette_;
    bool dark_;
    double t_;
    ResultsFrame frame_;
    SpeedDialView* dial_ = nullptr;
    RibbonView* ribbon_ = nullptr;
    HeadlineRow* headline_ = nullptr;
    TextBlock* detail_ = nullptr;
    TextBlock* note_ = nullptr;
    QWidget* share_ = nullptr;
    StyledButton* runAgain_ = nullptr;
    StyledButton* done_ = nullptr;
    BenchTiles* tiles_ = nullptr;
    QPointer<ConfettiOverlay> confetti_;
};

} // namespace Pelloran
