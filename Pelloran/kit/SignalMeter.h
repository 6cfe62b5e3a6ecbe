#pragma once

#include "Pelloran/kit/Palette.h"
#include "Pelloran/kit/Tier.h"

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
    void setTheme(const Palette& palette);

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
    std::array<std::unique_ptr<AnimatedValue>, 5> lit_; // 0 unlit … 1 lit, per bar
};

} // namespace Pelloran
