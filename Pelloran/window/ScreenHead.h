#pragma once

#include "Pelloran/kit/ColorScheme.h"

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

private:
    TextBlock* title_;
    TextBlock* sub_;
};

} // namespace Pelloran
