#pragma once

#include "Pelloran/views/kit/Palette.h"
#include "Pelloran/state/widgetmodel/HealthEntry.h"
#include "Pelloran/views/widgetviews/WidgetEnvironment.h"

#include <QtWidgets/QWidget>

#include <functional>
#include <optional>
#include <string>

namespace Pelloran {

// A widget button: drawn the same everywhere, acting only where the
// environment's controls are on (the desktop widget); inside the application
// pressing it does nothing.
class WidgetButton : public QWidget {
public:
    explicit WidgetButton(QWidget* parent = nullptr);

    bool acts() const { return static_cast<bool>(action_); }
    // What pressing does; nothing when the button does not act.
    void press();

protected:
    void setAction(std::function<void()> action);
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::function<void()> action_;
    bool pressed_ = false;
};

// The refresh glyph in a `size` square: asks the application to read the
// drives again. Read as "Refresh now".
class RefreshButton : public WidgetButton {
public:
    RefreshButton(double size, const WidgetEnvironment& environment, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor color_;
};

// Opens the application at the drive's benchmark ("pelloran://benchmark?id=…"):
// a glyph in a square, or a small labelled button "Run benchmark". Read as
// "Run benchmark on <drive>".
class BenchmarkButton : public WidgetButton {
public:
    struct Style {
        std::optional<double> iconSize; // a glyph in a square of this side; without it the labelled button
        static Style icon(double size) { return Style{size}; }
        static Style text() { return Style{}; }
    };

    // `key`: the text its link names the drive by (HealthEntry::linkKey).
    BenchmarkButton(const DriveSummary& drive, const std::string& key, Style style, const WidgetEnvironment& environment,
                    QWidget* parent = nullptr);

    const std::string& link() const { return link_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Style style_;
    Palette palette_;
    std::string link_;
};

// The medium widget's buttons: the benchmark glyph (only for a shown drive
// that is connected and may be benchmarked) and the refresh glyph, 2 points apart.
class WidgetActions : public QWidget {
public:
    WidgetActions(const HealthEntry& entry, double size, const WidgetEnvironment& environment, QWidget* parent = nullptr);
    bool offersBenchmark() const { return offersBenchmark_; }

private:
    bool offersBenchmark_ = false;
};

} // namespace Pelloran
