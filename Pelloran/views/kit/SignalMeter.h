#pragma once

#include "Pelloran/views/kit/Palette.h"
#include "Pelloran/views/kit/Tier.h"

#include <QtWidgets/QWidget>

#include <array>
#include <memory>
#include <vector>

namespace Pelloran {

class AnimatedValue;

// Five bars that show a health tier at a glance, like a signal: all five lit
// for healthy, none for limited; optionally followed by the tier's name. A
// change of tier ripples from left to right, each bar 0.04 s after the last.
class SignalMeter : public QWidget {
public:
    SignalMeter(Tier tier, const QColor& signal, const Palette& palette, bool showsLabel, double scale = 1,
                std::vector<double> heights = {}, QWidget* parent = nullptr);
    ~SignalMeter() override;

    Tier tier() const { return tier_; }
    void setTier(Tier tier, const QColor& signal, bool animated = true);
    // Shows the palette at once; the signal colour comes with setTier.
    void setTheme(const Palette& palette);
    // The colour bar `index` (0 to 4, left to right) shows at this moment.
    QColor barColor(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont labelFont() const;
    QString labelText() const;
    void updateAccessibleName();

    Tier tier_;
    QColor signal_;
    Palette palette_;
    bool showsLabel_;
    double scale_;
    std::vector<double> heights_;
    QColor targetColor(int index) const;

    struct Bar {
        QColor from;
        QColor to;
        std::unique_ptr<AnimatedValue> progress; // 0 at `from`, 1 at `to`
    };
    std::array<Bar, 5> bars_;
};

} // namespace Pelloran
