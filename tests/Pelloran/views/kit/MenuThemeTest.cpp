#include "Pelloran/views/kit/StyledMenu.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QFontInfo>
#include <QtWidgets/QMenu>

#include <gtest/gtest.h>

using namespace Pelloran;

// Every menu of the application takes the window's theme as it is first
// laid out, menus Qt makes by itself too, and takes it again when it shows
// after the theme changed; its titles are set in the application's family.
TEST(MenuTheme, EveryMenuTakesTheWindowsTheme)
{
    ColorScheme scheme = ColorScheme::dark;
    MenuTheme theme([&scheme] { return scheme; });
    QMenu menu;
    menu.addAction(QStringLiteral("Check now"));
    menu.ensurePolished();
    EXPECT_EQ(menu.styleSheet(), menuStyleSheet(ColorScheme::dark));
    EXPECT_EQ(menu.font().family(), QStringLiteral("Inter"));
    EXPECT_EQ(QFontInfo(menu.font()).family(), QStringLiteral("Inter")) << "the family is installed";

    scheme = ColorScheme::light;
    menu.popup(QPoint(10, 10));
    QCoreApplication::processEvents();
    EXPECT_EQ(menu.styleSheet(), menuStyleSheet(ColorScheme::light));
    menu.hide();
    EXPECT_NE(menuStyleSheet(ColorScheme::light), menuStyleSheet(ColorScheme::dark));

    // A menu styled by hand in its scheme is left as it is.
    QMenu styled;
    styleMenu(styled, ColorScheme::light);
    styled.setStyleSheet(styled.styleSheet() + QStringLiteral(" QMenu { padding: 0px; }"));
    const QString own = styled.styleSheet();
    styled.ensurePolished();
    EXPECT_EQ(styled.styleSheet(), own);
}
