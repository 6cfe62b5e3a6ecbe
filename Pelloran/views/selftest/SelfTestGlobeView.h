#pragma once

#include "Pelloran/views/kit/ColorScheme.h"
#include "Pelloran/views/kit/RollingText.h"
#include "Pelloran/views/selftest/SelfTestGlobePainter.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QTimer>
#include <QtWidgets/QWidget>

#include <optional>

namespace Pelloran {

// The animated picture of one drive's self-test: the self-test globe with a
// centred badge (the percentage, or a check mark once passed, over a caption)
// and a wave over the ring each time the percentage moves on. It animates, at
// most 30 frames a second, only while a test runs, its window can be seen,
// motion is not reduced and no render run draws; otherwise it shows the one
// still frame at t = 40. Its clock and wave live as long as the view.
class SelfTestGlobeView : public QWidget {
public:
    // A wave started at `atSeconds` on the view's clock.
    struct WaveStart {
        int from = 0;
        int to = 0;
        double atSeconds = 0;
        bool operator==(const WaveStart&) const = default;
    };

    // The globe is 210 points across; the view is as large as everything
    // drawn around it reaches (the rays, the puffs, the swelling wave, with
    // their glow), so nothing is cut at its edges.
    static constexpr double globeRadius = 105;
    static constexpr int side = static_cast<int>(2 * SelfTestGlobe::reach(globeRadius)) + 1;
    // How far the view reaches past the globe's 210-point square on each side.
    static constexpr int overhang = (side - 2 * static_cast<int>(globeRadius)) / 2;
    static constexpr double waveSeconds = 1.7;
    static constexpr double stillTime = 40;

    SelfTestGlobeView(SelfTestGlobe::Moment moment, QString label, ColorScheme scheme, QWidget* parent = nullptr);

    // A new moment; a rise of the running percentage starts a wave.
    void setMoment(SelfTestGlobe::Moment moment, QString label);
    const SelfTestGlobe::Moment& moment() const { return moment_; }
    const QString& label() const { return label_; }
    const std::optional<WaveStart>& lastWave() const { return wave_; }
    bool animates() const;

    // The wave a change of the shown percentage starts (none on a fall, at 0, or when not running).
    static std::optional<WaveStart> waveFor(const SelfTestGlobe::Moment& current, int oldShown, int newShown,
                                            double atSeconds);
    // The wave the painter gets at `nowSeconds`: only while animating, for 1.7 s after its start.
    static std::optional<SelfTestGlobe::Wave> activeWave(const std::optional<WaveStart>& wave, bool animating,
                                                         double nowSeconds);
    // "Short test, 42%" while running; the label alone otherwise.
    static QString spokenLabel(const SelfTestGlobe::Moment& moment, const QString& label);

    // Draws the frame at clock time `time` with the wave, as the widget does (render runs call it too).
    // With `figure`, the percentage is drawn by it, rolling from the one shown before.
    static void paintFrame(QPainter& painter, QSizeF size, double time, const SelfTestGlobe::Moment& moment,
                           const QString& label, ColorScheme scheme, std::optional<SelfTestGlobe::Wave> wave,
                           const RollingText* figure = nullptr);
    // The badge's percentage, rolling as it changes.
    const RollingText& figure() const { return figure_; }

    QSize sizeHint() const override { return {side, side}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void followAnimation();
    double nowSeconds() const;

    SelfTestGlobe::Moment moment_;
    QString label_;
    ColorScheme scheme_;
    QElapsedTimer clock_;
    std::optional<WaveStart> wave_;
    RollingText figure_;
    QTimer timer_;
};

} // namespace Pelloran
