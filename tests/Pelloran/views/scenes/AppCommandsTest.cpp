#include "Pelloran/views/scenes/AppCommands.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QAction>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Pelloran;

namespace {

// A key pressed in the window, as a person types it: shortcuts come first.
void press(QWidget& window, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QKeyEvent down(QEvent::KeyPress, key, modifiers);
    QCoreApplication::sendEvent(&window, &down);
    QKeyEvent up(QEvent::KeyRelease, key, modifiers);
    QCoreApplication::sendEvent(&window, &up);
}

} // namespace

// The main window's commands by their keys: Ctrl+, opens Settings and Ctrl+Q
// quits through the quit path (which asks first during a scan), as the
// tray menu's Quit does.
TEST(AppCommands, KeysRunTheirCommands)
{
    std::vector<std::string> calls;
    QWidget window;
    window.addAction(AppCommands::about(&window, [&] { calls.push_back("open"); }, [&] { calls.push_back("about"); }));
    window.addAction(AppCommands::settings(&window, [&] { calls.push_back("open"); }, [&] { calls.push_back("settings"); }));
    QAction* quit = AppCommands::quit(&window, [&] { calls.push_back("quit"); });
    window.addAction(quit);
    EXPECT_EQ(quit->text().toStdString(), "Quit Pelloran");
    window.resize(200, 100);
    window.show();
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    QCoreApplication::processEvents();
    ASSERT_EQ(QApplication::activeWindow(), &window);

    press(window, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(calls, (std::vector<std::string>{"quit"}));
    calls.clear();
    press(window, Qt::Key_Comma, Qt::ControlModifier);
    EXPECT_EQ(calls, (std::vector<std::string>{"open", "settings"}));
    calls.clear();
    press(window, Qt::Key_Q, Qt::NoModifier);
    EXPECT_TRUE(calls.empty()) << "Q alone is no command";
}
