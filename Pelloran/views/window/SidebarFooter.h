#pragma once

#include "Pelloran/views/kit/AnimatedValue.h"
#include "Pelloran/views/kit/Palette.h"
#include "Pelloran/views/window/Page.h"

#include <QtWidgets/QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QAbstractButton;

namespace Pelloran {

// The foot of the sidebar: the logo (opens About), one line of what the
// application itself has cost the computer (bytes written apart from
// benchmark test files, its average CPU share, the benchmark files) and the
// settings gear (opens Settings). It reports its height whenever it changes.
class SidebarFooter : public QWidget {
public:
    // The cost line's text and where its figures lie in it (start, length),
    // which are set apart in colour and weight.
    struct CostLine {
        QString text;
        std::vector<std::pair<int, int>> figures;
    };
    static CostLine costLine(std::uint64_t ownBytes, std::optional<double> cpuPercent, std::uint64_t benchmarkBytes);

    SidebarFooter(const Palette& palette, std::function<void(Page)> go, std::function<void(double)> measured,
                  QWidget* parent = nullptr);

    void setFigures(std::uint64_t ownBytes, std::optional<double> cpuPercent, std::uint64_t benchmarkBytes);
    void setPage(Page page);
    void setTheme(const Palette& palette);

    const CostLine& line() const { return line_; }
    QAbstractButton* logoButton() const { return logo_; }
    QAbstractButton* gearButton() const { return gear_; }
    // The gear's colour now: violet on the Settings page, else ink3 (in
    // between while it changes along a click's spring).
    QColor gearColor() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    friend class FooterGear;
    double lineWidth(double width) const;
    double lineHeight(double width) const;
    void layOut();
    void report();

    Palette palette_;
    Page page_ = Page::overview;
    std::function<void(Page)> go_;
    std::function<void(double)> measured_;
    CostLine line_;
    // The height last measured, at a width in a direction: the window asks
    // for it at each change of the store, and the line changes far less often.
    struct Measured {
        int width;
        Qt::LayoutDirection direction;
        int height;
    };
    mutable std::optional<Measured> measuredHeight_;
    QAbstractButton* logo_;
    QAbstractButton* gear_;
    double reported_ = 0;
    AnimatedValue gearLit_; // 1 on the Settings page
};

} // namespace Pelloran
