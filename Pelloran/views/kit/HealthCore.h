#pragma once

#include "Pelloran/views/kit/AnimatedValue.h"
#include "Pelloran/views/kit/OKLab.h"
#include "Pelloran/views/kit/Palette.h"

#include <QtWidgets/QWidget>

#include <optional>

class QPainter;

namespace Pelloran {

// What the dial shows at one moment: the score it stands for and the score
// its segments, arcs, needle and number have reached on the way there.
struct HealthCoreFace {
    std::optional<double> score; // absent: no health data
    double shownScore = 0;       // drives progress and the number while animating
    OKLab signal;
    Palette palette{ColorScheme::light};
    bool showsCaption = true;
    bool showsNumber = true;
};

// How far the segments and the arcs stand: the shown score over 100. They
// follow the shown score even after the score has gone, so a score that goes
// away during an animation takes its segments and arcs down along the same
// spring, while the number turns to the dash and the needle goes at once.
double dialProgress(const HealthCoreFace& face);
// The needle stands only while there is a score.
bool showsNeedle(const HealthCoreFace& face);

// Paints the dial into a size × size square.
void paintHealthCore(QPainter& painter, const QRectF& square, const HealthCoreFace& face);

// The round dial of one drive's health score (0 to 100) in its tier's colour:
// 72 segments lit in proportion to the score, a glowing arc from 12 o'clock,
// a needle at its end and, optionally, the number with its caption. Exactly
// size × size; every length inside is a fraction of the size.
class HealthCore : public QWidget {
public:
    HealthCore(std::optional<double> score, const OKLab& signal, const Palette& palette, double size,
               bool showsCaption, bool showsNumber, QWidget* parent = nullptr);

    std::optional<double> score() const { return face_.score; }
    // With a spring, the number counts, the segments light one after another,
    // the arcs grow and the needle sweeps; without one the dial jumps. A score
    // that goes away shows the dash and loses its needle at once, and with a
    // spring its segments and arcs go out along it.
    void setScore(std::optional<double> score, std::optional<Motion::Spring> animation = std::nullopt);
    void setSignal(const OKLab& signal);
    void setTheme(const Palette& palette);
    void setShowsNumber(bool showsNumber, bool showsCaption);
    // What the dial shows at this moment.
    HealthCoreFace face() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void updateAccessibleName();

    HealthCoreFace face_;
    AnimatedValue shown_;
};

} // namespace Pelloran
