#pragma once

#include "Pelloran/views/kit/ColorScheme.h"

#include <QtWidgets/QWidget>

namespace Pelloran {

class TextBlock;

// The head of a page: its title (26 pt, light) over a sub-line of at most
// two lines (13 pt, ink2) on the left, and a view of the page's own on the
// right, bottom-aligned. The texts come localised and are shown verbatim.
class ScreenHead : public QWidget {
public:
    ScreenHead(const QString& title, const QString& sub, QWidget* trailing, ColorScheme scheme,
               QWidget* parent = nullptr);

    TextBlock* titleBlock() const { return title_; }
    TextBlock* subBlock() const { return sub_; }

    // As tall as its title and sub-line wrap to beside the trailing view (or that view, when taller).
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // The width the words get beside the trailing view.
    int wordsWidth(int width) const;
    // Gives the title and sub-line the heights their lines need at the width.
    void fitWords(int width);

    TextBlock* title_;
    TextBlock* sub_;
    QWidget* trailing_ = nullptr;
    int laidOutWidth_ = -1; // the width last given; none before the first layout
};

} // namespace Pelloran
