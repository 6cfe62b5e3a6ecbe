#pragma once

#include "Pelloran/rules/benchmark/BenchVerdict.h"
#include "Pelloran/rules/benchmark/SavedBenchmark.h"
#include "Support/IsoDate.h"

#include <QtGui/QImage>
#include <QtWidgets/QWidget>

#include <string>

class QPainter;

namespace Pelloran {

// The image a finished benchmark is shared as: a 1200 × 675 pt card, always
// dark, with the dial at the best sequential speed, the verdict's mark, the
// drive and its connection, the share of the link's ceiling, the four test
// averages, the runs note, and a footer with when it was made and by which
// version. A pure function of its fields.
class BenchmarkShareCard : public QWidget {
public:
    static constexpr int width = 1200;
    static constexpr int height = 675;

    struct Card {
        SavedBenchmark result;
        std::string version;    // the app's version and build as the footer shows them
        Support::Date generated;
        bool framed = true;     // false: the content alone, without the backdrop
    };

    explicit BenchmarkShareCard(Card card, QWidget* parent = nullptr);

    // The card as PNG-ready pixels at the scale (the share export uses 2: 2400 × 1350).
    static QImage render(const Card& card, double scale = 2);
    static void paint(QPainter& painter, const Card& card);
    // Inside the card's margin, where all it draws stands.
    static QRectF contentArea();

    // The model, unless it is empty or says "not reported": then the saved drive name.
    static std::string driveTitle(const SavedBenchmark& saved);
    // The connection, then " · " and the link unless the connection already names it.
    static std::string connectionLine(const SavedBenchmark& saved);
    // The plain sentence, with the level's second sentence when the verdict has a share.
    static std::string detailText(const BenchVerdict& verdict);
    // The best speed as the card writes it: "4.2 MB/s", "1,580 MB/s".
    static std::string cardSpeed(double mbps);
    // The tiles' full scale: the saved ceiling when 1 or more, else the dial's top.
    static double tileScale(const SavedBenchmark& saved, const BenchVerdict& verdict);
    static double dialMaximum(const SavedBenchmark& saved, const BenchVerdict& verdict);

    QSize sizeHint() const override { return QSize(width, height); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Card card_;
};

// The verdict's mark at the top of the card's text column, 32 pt high: a
// jackpot's prize ribbon at 1.3 times its size, else a symbol and the mark's
// words in capitals. Always in the dark palette.
void paintBenchmarkMark(QPainter& painter, const QPointF& topLeft, const BenchVerdict& verdict);

// The card's backdrop: a deep violet-black with a violet glow from the top-left
// corner and an orange one from the bottom-right, reaching 320 and 280 × reach.
void paintCertificateGround(QPainter& painter, const QRectF& rect, double reach);

} // namespace Pelloran
