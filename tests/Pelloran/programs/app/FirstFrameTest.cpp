/*
 * Checks when a window's first frame is reported, using one shared list of notes. The widgets add
 * a note as they paint and the probe's callback adds its own, so the list shows order as well as
 * occurrence. Clearing it between steps leaves each check only that step's frames.
 */
#include "Pelloran/programs/app/FirstFrame.h"

#include <QtCore/QCoreApplication>
#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

using namespace Pelloran;

namespace {

void settlePaints()
{
    for (int round = 0; round < 3; ++round) QCoreApplication::processEvents();
}

// A widget that notes its paints.
class NotedWidget : public QWidget {
public:
    NotedWidget(std::vector<std::string>& notes, std::string name, QWidget* parent = nullptr)
        : QWidget(parent), notes_(notes), name_(std::move(name))
    {
    }

protected:
    void paintEvent(QPaintEvent*) override { notes_.push_back("paint " + name_); }

private:
    // Held by reference, so the list must outlive the widget; the test declares it first.
    std::vector<std::string>& notes_;
    std::string name_;
};

} // namespace

// Frames painted before the window is ready and frames of other windows do
// not count; the first frame after it is ready is reported once, after the
// window's widgets have painted.
TEST(FirstFrame, ReportsTheFirstFrameOfItsWindowOnceReady)
{
    std::vector<std::string> notes;
    NotedWidget window(notes, "window");
    window.resize(200, 100);
    NotedWidget child(notes, "child", &window);
    child.setGeometry(10, 10, 50, 50);
    NotedWidget other(notes, "other");
    other.resize(100, 100);

    bool ready = false;
    FirstFrame probe(window, [&ready] { return ready; }, [&notes] { notes.push_back("first frame"); });
    window.show();
    other.show();
    settlePaints();
    EXPECT_NE(std::find(notes.begin(), notes.end(), "paint child"), notes.end()) << "the window painted";
    EXPECT_FALSE(probe.seen()) << "a frame before the window is ready";

    ready = true;
    notes.clear();
    // The window is ready but not repainted here, so the exact match shows that becoming ready
    // reports nothing by itself.
    other.update();
    settlePaints();
    EXPECT_EQ(notes, std::vector<std::string>{"paint other"}) << "another window's frame";

    notes.clear();
    window.update();
    settlePaints();
    EXPECT_TRUE(probe.seen());
    // A parent paints before its children, so the report coming last means the whole window was
    // drawn.
    EXPECT_EQ(notes, (std::vector<std::string>{"paint window", "paint child", "first frame"}));

    notes.clear();
    // Updating a child can repaint the parent beneath it, so these checks search the list instead
    // of matching it exactly.
    child.update();
    settlePaints();
    EXPECT_NE(std::find(notes.begin(), notes.end(), "paint child"), notes.end());
    EXPECT_EQ(std::find(notes.begin(), notes.end(), "first frame"), notes.end()) << "reported once";
}
