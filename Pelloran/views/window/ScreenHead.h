#pragma once

#include "Pelloran/views/kit/ColorScheme.h"

#include <QtWidgets/QWidget>

namespace Pelloran {

class TextBlock;

// The head of a page: its title (26 pt, light) over a sub-line of at most
// two lines (13 pt, ink2) on the left, and a view of the page's own on the
// right, bottom-aligned. The texts come localised and are shown verbatim.
// A trailing view that draws past its edges (a button's glow and focus ring)
// is given that room inside the head: at its trailing side and above it
// within the head, and below it as a margin at the head's foot, which the
// page takes from the space under the head (`roomBelow`).
class ScreenHead : public QWidget {
public:
    ScreenHead(const QString& title, const QString& sub, QWidget* trailing, ColorScheme scheme,
               QWidget* parent = nullptr);

    TextBlock* titleBlock() const { return title_; }
    TextBlock* subBlock() const { return sub_; }
    // The room kept under the foot of the title and the trailing view.
    int roomBelow() const { return room_.bottom(); }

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
    QMargins room_; // what the trailing view draws past its edges
    int laidOutWidth_ = -1; // the width last given; none before the first layout
};

} // namespace Pelloran
