#pragma once

#include "DriveKit/scan/Result.h"
#include "Pelloran/views/kit/ColorScheme.h"
#include "Pelloran/rules/scan/ScanUsage.h"

#include <QtGui/QColor>
#include <QtWidgets/QWidget>

#include <cmath>
#include <string>
#include <vector>

class QPainter;

namespace Pelloran {

// Five figures of a surface scan beside its globe, live while it runs and
// final once it ended: how much was read, the speed, the time left or taken,
// the slow reads and the unreadable ones, in two rows.
class ScanStatsGrid : public QWidget {
public:
    struct Cell {
        std::string label; // drawn in capitals
        std::string value;
        std::string note;
        bool alert = false; // drawn in the warning colour
        bool operator==(const Cell&) const = default;
    };

    ScanStatsGrid(DriveKit::SurfaceScan::Result result, bool running, ColorScheme scheme, QWidget* parent = nullptr);
    // `waiting`: the running scan has finished no read for a while (it waits for its drive).
    void setResult(DriveKit::SurfaceScan::Result result, bool running, bool waiting = false);

    // While a running scan waits for its drive, its last speed and the time
    // left from it say nothing of now: both show the missing-value mark.
    static std::vector<Cell> cells(const DriveKit::SurfaceScan::Result& result, bool running, bool waiting = false);
    // The cells the grid shows now.
    std::vector<Cell> shownCells() const { return cells(result_, running_, waiting_); }
    // Draws the grid into a rectangle (the widget, and the scan film).
    static void paint(QPainter& painter, const QRectF& rect, const std::vector<Cell>& cells, ColorScheme scheme);
    // Padding, the label, the value and two lines of the note.
    static double cellHeight();

    QSize sizeHint() const override { return {412, static_cast<int>(std::ceil(2 * cellHeight()))}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    DriveKit::SurfaceScan::Result result_;
    bool running_;
    bool waiting_ = false;
    ColorScheme scheme_;
};

// What the colours of the globe's particles mean, in four rows.
class ScanLegend : public QWidget {
public:
    explicit ScanLegend(ColorScheme scheme, QWidget* parent = nullptr);
    static std::vector<std::string> lines();
    QSize sizeHint() const override { return {300, 4 * 16 + 3 * 7}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ColorScheme scheme_;
};

// The application's own processor share and memory while a scan runs: two
// small cards with a line chart each.
class ScanUsageView : public QWidget {
public:
    ScanUsageView(ScanUsage usage, ColorScheme scheme, QWidget* parent = nullptr);
    void setUsage(ScanUsage usage);
    // "3.4%", "—"; the last memory sample as a byte count, "—".
    static std::string cpuText(const ScanUsage& usage);
    static std::string memoryText(const ScanUsage& usage);
    static double cpuTop(const ScanUsage& usage);
    static double memoryTop(const ScanUsage& usage);
    QSize sizeHint() const override { return {412, 70}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ScanUsage usage_;
    ColorScheme scheme_;
};

// The small line chart of the usage cards: the newest sample at the right
// edge, `capacity` samples across the width, values above `top` at the top.
namespace Sparkline {
std::vector<QPointF> points(const std::vector<double>& values, double top, int capacity, QSizeF size);
void paint(QPainter& painter, const QRectF& rect, const std::vector<double>& values, double top, int capacity,
           const QColor& color);
} // namespace Sparkline

} // namespace Pelloran
