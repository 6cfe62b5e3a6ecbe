#include "Pelloran/views/kit/StyledMenu.h"

#include "Pelloran/views/kit/Fonts.h"
#include "Pelloran/views/kit/Palette.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtWidgets/QMenu>

namespace Pelloran {

namespace {

// The scheme a menu was styled in.
constexpr const char* styledMenuProperty = "pelloranMenuScheme";

} // namespace

QString menuStyleSheet(ColorScheme scheme)
{
    const Palette palette(scheme);
    // The surface is opaque: a menu window has nothing of the page behind it to show through.
    QColor surface = palette.raised;
    surface.setAlphaF(1);
    return QStringLiteral("QMenu { background: %1; color: %2; border: 1px solid %3; padding: 5px 0px; }"
                          "QMenu::item { padding: 5px 18px; background: transparent; }"
                          "QMenu::item:selected { background: %4; color: %2; }"
                          "QMenu::item:disabled { color: %5; }"
                          "QMenu::separator { height: 1px; background: %6; margin: 5px 10px; }")
        .arg(styleSheetColor(surface), styleSheetColor(palette.ink), styleSheetColor(palette.edgeHi),
             styleSheetColor(withOpacity(palette.violet, 0.35)), styleSheetColor(palette.ink3),
             styleSheetColor(palette.hairline));
}

void styleMenu(QMenu& menu, ColorScheme scheme)
{
    menu.setProperty(styledMenuProperty, static_cast<int>(scheme));
    menu.setFont(Fonts::system(13, FontWeight::regular));
    menu.setStyleSheet(menuStyleSheet(scheme));
}

MenuTheme::MenuTheme(std::function<ColorScheme()> scheme, QObject* parent) : QObject(parent), scheme_(std::move(scheme))
{
    if (QCoreApplication* application = QCoreApplication::instance()) application->installEventFilter(this);
}

MenuTheme::~MenuTheme()
{
    if (QCoreApplication* application = QCoreApplication::instance()) application->removeEventFilter(this);
}

bool MenuTheme::eventFilter(QObject* watched, QEvent* event)
{
    // Before a menu is first laid out (and again each time it shows, should the scheme have changed).
    if (event->type() == QEvent::Polish || event->type() == QEvent::Show) {
        if (auto* menu = qobject_cast<QMenu*>(watched)) {
            const ColorScheme scheme = scheme_ ? scheme_() : ColorScheme::dark;
            const QVariant styled = menu->property(styledMenuProperty);
            if (!styled.isValid() || styled.toInt() != static_cast<int>(scheme)) styleMenu(*menu, scheme);
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace Pelloran
