#pragma once

#include "Pelloran/views/kit/ColorScheme.h"

#include <QtCore/QObject>
#include <QtCore/QString>

#include <functional>

class QMenu;

namespace Pelloran {

// A pop-up menu in the window's theme: the raised surface of the palette with
// its edge, the ink for titles, a violet wash under the item the pointer is
// on, in the sans family at 13 pt. The menu is given its font outright, so
// its titles are laid out in the application's own family and never look
// through the computer's other fonts for one.
void styleMenu(QMenu& menu, ColorScheme scheme);

// The style sheet styleMenu applies (its colours come from the scheme's palette).
QString menuStyleSheet(ColorScheme scheme);

// Styles every pop-up menu of the application as it is first laid out, the
// ones Qt makes by itself too (the Copy menu of selectable text), in the
// scheme the application shows now. One for the application; main thread only.
class MenuTheme final : public QObject {
public:
    explicit MenuTheme(std::function<ColorScheme()> scheme, QObject* parent = nullptr);
    ~MenuTheme() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<ColorScheme()> scheme_;
};

} // namespace Pelloran
