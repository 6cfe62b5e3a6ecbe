#pragma once

#include <QtCore/QPointF>
#include <QtCore/QSizeF>
#include <QtCore/QString>
#include <QtGui/QColor>
#include <QtGui/QPainterPath>

#include <array>
#include <cstdint>
#include <optional>

class QPainter;

namespace Pelloran {

// One piece of a confetti burst, made afresh from its index at every drawing
// with SplitMix64 draws, so a burst is the same at every frame and in every
// burst of its size.
struct ConfettiPiece {
    enum class Emitter { dial, left, right };

    Emitter emitter = Emitter::dial;
    double delay = 0;    // s: when it is thrown
    double life = 0;     // s after its delay
    QPointF velocity;    // pt/s, y downwards
    double spinRate = 0; // rad/s
    double flipRate = 0; // rad/s
    double phase = 0;    // rad
    double sway = 0;     // pt
    int color = 0;       // into Confetti::colors
    QPainterPath path;   // centred on the origin

    ConfettiPiece(int index, int of);
};

// A burst of paper thrown out of the dial's hub (and, for 100 pieces or more,
// up from the two bottom corners) a little over a second into the finish.
// A pure function of its inputs: the caller advances the clock.
struct Confetti {
    int pieces = 0;
    double t = 0;
    bool dark = true;
    QPointF origin;

    static std::array<QColor, 5> colors(bool dark);
    // Where a piece is at age a (seconds after its delay) from its start point.
    static QPointF position(const ConfettiPiece& piece, const QPointF& start, double age);
    // The opacity of a piece at age a: a 0.06-s fade in, a 0.6-s fade out.
    static double opacity(const ConfettiPiece& piece, double age);
    // The horizontal squash of the tumble; never thinner than 0.15 either way.
    static double tumble(const ConfettiPiece& piece, double age);
    // How many pieces are in flight at the clock.
    int piecesInFlight() const;

    // Draws the burst into a canvas of the size, clipped to it.
    void paint(QPainter& painter, const QSizeF& size) const;
};

// The gradient banner with swallow-tail ends that carries a short text in
// capitals after the logo; a glint sweeps across it while `shine` is given.
struct PrizeRibbon {
    QString text;
    std::optional<double> shine;

    static constexpr double height = 24;
    // The ribbon's width: its row (logo, 7 pt, text) plus 20 pt a side.
    double width() const;
    // The band with a V cut into each end, the notch min(width / 6, 7) deep.
    static QPainterPath shape(const QRectF& rect);
    // Paints the ribbon (and its shadow) with its top-left corner at the point.
    void paint(QPainter& painter, const QPointF& topLeft) const;
};

} // namespace Pelloran
