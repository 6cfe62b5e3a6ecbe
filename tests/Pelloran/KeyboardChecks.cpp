/*
 * Presses synthetic keys into Qt windows and judges focus rings by comparing pixels. A ring check
 * grabs a widget with the focus and again without it, then looks for changed colours in a narrow
 * band along each side; the Tab walk makes that check at each stop it has not met before. Keys go
 * to the application's active window, so a window has to be made active first. Failures are
 * reported through gtest, so the helpers belong inside a running test.
 */
#include "KeyboardChecks.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QPixmap>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <typeinfo>

namespace KeyboardChecks {

namespace {

constexpr int reach = 6;       // how far from a side a ring's line may run, in points
constexpr int difference = 48; // how far apart two colours must be to count as a change

// One colour channel has to move by more than 48: a shift of 40 in all three does not count. Only
// the size of `one` bounds the coordinates, so both pictures must be equally large, which
// ringSides checks first.
bool differs(const QImage& one, const QImage& other, int x, int y)
{
    if (x < 0 || y < 0 || x >= one.width() || y >= one.height()) return false;
    const QColor a = one.pixelColor(x, y);
    const QColor b = other.pixelColor(x, y);
    return std::abs(a.red() - b.red()) > difference || std::abs(a.green() - b.green()) > difference ||
           std::abs(a.blue() - b.blue()) > difference;
}

// Whether any pixel of the band differs; the band is given in points.
bool bandDiffers(const QImage& focused, const QImage& plain, double x0, double y0, double x1, double y1)
{
    // Bands come in points and pixels are finer on a dense display: at ratio 2 a band from 2 to 14
    // covers rows 4 to 28, both included.
    const double ratio = focused.devicePixelRatio();
    for (int y = static_cast<int>(std::floor(y0 * ratio)); y <= static_cast<int>(std::ceil(y1 * ratio)); ++y) {
        for (int x = static_cast<int>(std::floor(x0 * ratio)); x <= static_cast<int>(std::ceil(x1 * ratio)); ++x) {
            if (differs(focused, plain, x, y)) return true;
        }
    }
    return false;
}

} // namespace

void showActive(QWidget& window)
{
    window.show();
    window.activateWindow();
    // activateWindow only asks the window system; this sets Qt's own notion of the active window,
    // which decides where keys go.
    QApplication::setActiveWindow(&window);
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window)) << "the window never became the active one";
    QCoreApplication::processEvents();
}

QWidget* press(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    // With no widget named, QTest sends the key where the keyboard's keys go.
    QTest::keyClick(static_cast<QWidget*>(nullptr), key, modifiers);
    QCoreApplication::processEvents();
    return QApplication::focusWidget();
}

bool tabTo(const QWidget& widget)
{
    // Tab brings the focus even to a widget that holds it already (a window
    // gives its first control the focus when it comes to the front): the
    // round goes once past it.
    for (int stop = 0; stop < 200; ++stop) {
        if (press(Qt::Key_Tab) == &widget) return true;
    }
    return false;
}

QImage around(const QWidget& widget, int margin)
{
    QWidget* window = widget.window();
    const QPoint origin = widget.mapTo(window, QPoint(0, 0));
    // The window is grabbed, not the widget, so that what is painted outside the widget's
    // rectangle is in the picture. A 100×20 widget with margin 8 gives 116×36 points.
    const QRect area(origin.x() - margin, origin.y() - margin, widget.width() + 2 * margin, widget.height() + 2 * margin);
    return window->grab(area).toImage().convertToFormat(QImage::Format_ARGB32);
}

RingSides ringSides(const QImage& focused, const QImage& plain, int margin)
{
    RingSides sides;
    // Pictures of unequal size count as no ring on any side.
    if (focused.size() != plain.size()) return sides;
    // Takes the margins off again: 116 points with margin 8 give a width of 100, sides at 8 and
    // 108, and a middle third from about 41.3 to 74.7.
    const double width = focused.width() / focused.devicePixelRatio() - 2.0 * margin;
    const double height = focused.height() / focused.devicePixelRatio() - 2.0 * margin;
    const double left = margin, top = margin, right = margin + width, bottom = margin + height;
    // The middle third of each side, clear of the corners.
    const double x0 = left + width / 3, x1 = left + 2 * width / 3;
    const double y0 = top + height / 3, y1 = top + 2 * height / 3;
    sides.top = bandDiffers(focused, plain, x0, top - reach, x1, top + reach);
    sides.bottom = bandDiffers(focused, plain, x0, bottom - reach, x1, bottom + reach);
    sides.left = bandDiffers(focused, plain, left - reach, y0, left + reach, y1);
    sides.right = bandDiffers(focused, plain, right - reach, y0, right + reach, y1);
    return sides;
}

RingSides ringOfFocused(QWidget& widget)
{
    // Two points more than a band reaches, so the outermost band starts at 8 - 6 = 2, inside the
    // picture.
    const int margin = reach + 2;
    QCoreApplication::processEvents();
    // The widget must hold the focus on entry, or both pictures show it unfocused and no side
    // differs.
    const QImage focused = around(widget, margin);
    widget.clearFocus();
    QCoreApplication::processEvents();
    const QImage plain = around(widget, margin);
    widget.setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    return ringSides(focused, plain, margin);
}

int walkTabRound(const std::string& where, std::vector<QPointer<QWidget>>& seen)
{
    QWidget* first = nullptr;
    int stops = 0;
    // Stops A, B and C take four presses: the fourth meets A again and ends the round with 3. The
    // limit of 150 ends a walk that never returns to its first stop.
    for (int press = 0; press < 150; ++press) {
        QWidget* focused = KeyboardChecks::press(Qt::Key_Tab);
        if (!focused) {
            ADD_FAILURE() << where << ": Tab left no widget focused";
            return stops;
        }
        if (focused == first) return stops;
        if (!first) first = focused;
        ++stops;
        // A widget seen before still counts as a stop. The list holds QPointers, which turn null
        // when their widget is destroyed, so a new widget at the same address is not taken for the
        // old one.
        if (std::find(seen.begin(), seen.end(), focused) != seen.end()) continue;
        seen.emplace_back(focused);
        const auto ring = ringOfFocused(*focused);
        EXPECT_TRUE(ring.whole()) << where << ", stop " << stops << ", " << nameOf(*focused) << ": " << ring.describe();
    }
    ADD_FAILURE() << where << ": the Tab round never came back to its first stop";
    return stops;
}

std::string RingSides::describe() const
{
    std::string text;
    const auto add = [&text](bool on, const char* side) {
        if (!on) text += std::string(text.empty() ? "" : ", ") + side;
    };
    add(top, "top");
    add(bottom, "bottom");
    add(left, "left");
    add(right, "right");
    return text.empty() ? "a whole ring" : "no ring along its " + text;
}

std::string nameOf(const QWidget& widget)
{
    int status = 0;
    // __cxa_demangle returns a malloc'ed buffer, hence std::free, or null on failure, when the raw
    // type name is used.
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(typeid(widget).name(), nullptr, nullptr, &status),
                                                      std::free);
    const std::string type = demangled ? demangled.get() : typeid(widget).name();
    return type + " \"" + widget.objectName().toStdString() + "\" (" + widget.accessibleName().toStdString() + ")";
}

} // namespace KeyboardChecks
