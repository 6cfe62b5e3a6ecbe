#pragma once

#include <QtCore/QPointer>
#include <QtCore/Qt>
#include <QtGui/QImage>

#include <string>
#include <vector>

class QWidget;

// Driving views from the keyboard as a person does, and looking at what the
// focus shows, for the tests of keyboard use.
namespace KeyboardChecks {

// Shows the window and makes it the active one, as a click on it would:
// the keyboard's keys go to it.
void showActive(QWidget& window);

// Presses and releases a key where the keyboard's keys go now (the focused
// widget of the active window or popup). Returns the widget focused after it.
QWidget* press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

// Presses Tab until Tab gives `widget` the focus; false when a whole round
// of the window's stops never reaches it.
bool tabTo(const QWidget& widget);

// The picture of the widget's rectangle and `margin` around it, as its window shows them.
QImage around(const QWidget& widget, int margin);

// Where a picture of a focused widget differs from the same place without
// the focus, along each of the widget's sides (within a few points of the
// side, over its middle third): a ring shows on all four, drawn whole.
struct RingSides {
    bool top = false;
    bool bottom = false;
    bool left = false;
    bool right = false;

    bool whole() const { return top && bottom && left && right; }
    bool none() const { return !top && !bottom && !left && !right; }
    std::string describe() const;
};
RingSides ringSides(const QImage& focused, const QImage& plain, int margin);

// The focused widget's ring, seen by comparing the window's picture of it
// now with one taken while the focus is away; the focus is given back as Tab
// gives it.
RingSides ringOfFocused(QWidget& widget);

// Presses Tab round the active window once, from wherever the focus is,
// and expects each stop to show a whole ring (a widget already seen by
// `seen`'s earlier rounds is passed over). Returns how many stops the round has.
int walkTabRound(const std::string& where, std::vector<QPointer<QWidget>>& seen);

// A widget's name for the failures: its C++ type, object name and accessible name.
std::string nameOf(const QWidget& widget);

} // namespace KeyboardChecks
