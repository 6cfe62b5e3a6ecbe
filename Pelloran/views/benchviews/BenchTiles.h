#pragma once

#include "Pelloran/views/kit/Palette.h"

#include <QtWidgets/QWidget>

#include <array>
#include <string>

class QPainter;

namespace Pelloran {

// One test tile: its caption and symbol, then what the test does (preview)
// or the speed with its rail (waiting, measuring, result). A measuring tile
// has an orange pointer before its caption and an orange border.
struct BenchTile {
    enum class Mode { preview, waiting, measuring, result };

    int test = 0;
    double value = 0; // MB/s
    double scale = 1; // the speed that fills the rail
    Mode mode = Mode::preview;

    // The number shown: the tile speed when above 0 or in a result, else "—".
    std::string valueText() const;
    // What a screen reader says of the tile's value.
    std::string spokenValue() const;
    // The rail's fraction: value / scale, 0 when the scale is 0 or less.
    double railFraction() const;
    // The symbol after the caption, by test.
    static const char* symbol(int test);
};

// The row of the four test tiles, sharing its width equally, 10 pt apart.
class BenchTiles : public QWidget {
public:
    using Modes = std::array<BenchTile::Mode, 4>;
    using Values = std::array<double, 4>;

    BenchTiles(const Modes& modes, const Values& values, double scale, const Palette& palette, QWidget* parent = nullptr);

    void set(const Modes& modes, const Values& values, double scale);
    const BenchTile& tile(int test) const { return tiles_.at(static_cast<std::size_t>(test)); }

    // Paints the row into the rectangle (render runs and the share card use the tiles' geometry).
    static void paintTile(QPainter& painter, const QRectF& rect, const BenchTile& tile, const Palette& palette);
    static double tileHeight(const BenchTile& tile, double width);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return QSize(200, heightForWidth(600)); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void describe();

    std::array<BenchTile, 4> tiles_;
    Palette palette_;
};

} // namespace Pelloran
