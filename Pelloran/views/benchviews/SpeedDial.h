#pragma once

#include "Pelloran/views/kit/Palette.h"

#include <QtCore/QPointF>
#include <QtCore/QString>
#include <QtGui/QFont>
#include <QtWidgets/QWidget>

#include <array>
#include <functional>
#include <optional>
#include <string>

class QBoxLayout;
class QPainter;

namespace Pelloran {

class RollingText;

// The benchmark's speedometer, 212 × 192 pt: a 240° scale from lower left to
// lower right, its lit ticks and translucent band in the violet-to-orange
// ramp, the link's ceiling as an orange radial (ticks past it are short), the
// fastest reading as a small triangle outside the ring, a halo whose strength
// the caller picks, the needle, the hub with the logo and a readout the
// caller supplies. It only draws: callers choose the scale's top, animate
// the inputs and describe the dial to screen readers.
struct SpeedDial {
    static constexpr double width = 212;
    static constexpr double height = 192;
    static constexpr QPointF centre{106, 104};

    double value = 0;
    double maximum = 100;
    std::optional<double> ceiling;
    std::optional<double> peak; // none, 0 or less: no mark
    double glow = 0;
    Palette palette;
    bool dark = true;
    // Paints the readout centred on the point (52 pt below the centre), 150
    // pt wide; its lower line no wider than `room`, the width between the
    // scale's two end labels on either side of it.
    std::function<void(QPainter&, const QPointF& centre, double room)> readout;

    // The share of the scale for a value: value / maximum within 0…1; 0 when
    // the maximum is 0 or less or the value is not a number.
    double fraction(double of) const;
    // The ramp: violet, the middle pink of the appearance, orange.
    static std::array<QColor, 3> rampColors(const Palette& palette, bool dark);
    // The scale label for a value: "2k" for whole thousands, else the rounded integer ("1,500").
    static QString scaleLabel(double value);
    // The point at `radius` on the ray of the fraction.
    static QPointF point(double fraction, double radius);
    // The width the readout's lower line may take: as far to each side of
    // the centre as the nearer end label leaves free, a gap kept.
    double readoutRoom() const;

    // Draws the dial with its top-left corner at the painter's origin.
    void paint(QPainter& painter) const;
};

// The readout most dials show: a large number over a small capitalised caption.
struct DialReadout {
    QString number;
    QString caption; // as shown: a caption's words already in capitals
    QColor numberColor;
    QColor captionColor;
    double spacing = 2;
    QFont numberFont;
    QFont captionFont;
    // When set, the number is drawn by it (rolling its figures as it changes)
    // instead of from `number`.
    const RollingText* rollingNumber = nullptr;

    // The number in the 30-pt ultra-light figure face, the caption in the
    // tracked monospaced caption face.
    static DialReadout standard(const QString& number, const QString& caption, const Palette& palette, double spacing = 2);
    // The caption under a speed: the speed unit as the running language
    // writes it beside the tiles ("MB/s", French "Mo/s"), never set in
    // capitals, then " · " and the test's short name in capitals
    // ("MB/s · SEQ READ"); the unit alone without a test.
    static QString speedCaption(std::optional<int> test = std::nullopt);
    // A caption wider than `room` is set smaller to fit it, its letters and
    // their spacing alike: it never runs into the scale's end labels.
    void paint(QPainter& painter, const QPointF& centre, double room) const;
};

// A dial as a widget of its fixed size.
class SpeedDialView : public QWidget {
public:
    explicit SpeedDialView(QWidget* parent = nullptr);
    void setDial(SpeedDial dial);
    const SpeedDial& dial() const { return dial_; }
    QSize sizeHint() const override { return QSize(int(SpeedDial::width), int(SpeedDial::height)); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SpeedDial dial_{0, 100, std::nullopt, std::nullopt, 0, Palette(ColorScheme::dark), true, {}};
};

// The layout the invitation and the results share: a column (16 pt apart)
// whose first row (28 pt apart) starts with the dial, which screen readers
// hear as "Speed dial" with the value given.
struct DialLayout {
    QBoxLayout* column = nullptr;
    QBoxLayout* top = nullptr;
    SpeedDialView* dial = nullptr;

    static DialLayout make(QWidget& owner, const std::string& spokenValue);
};

} // namespace Pelloran
