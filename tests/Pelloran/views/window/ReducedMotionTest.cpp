#include "Pelloran/views/kit/AnimatedValue.h"
#include "Pelloran/views/kit/ReducedMotion.h"
#include "Pelloran/views/window/Enter.h"
#include "Pelloran/views/window/Leaving.h"
#include "Pelloran/views/window/WindowChrome.h"

#include <QtCore/QCoreApplication>
#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

using namespace Pelloran;

// With less motion asked for, what would move is in place at once: values
// reach their targets, parts of a page stand where they belong instead of
// entering, leaving content leaves no fading picture, and the window's
// height fit does not ease. Without it they move as always.
TEST(ReducedMotion, EverythingThatMovesIsInPlaceAtOnce)
{
    for (const bool reduced : {false, true}) {
        SCOPED_TRACE(reduced);
        ScopedReducedMotion motion(reduced);
        EXPECT_EQ(reducesMotion(), reduced);

        int changes = 0;
        AnimatedValue value(0, [&changes] { ++changes; });
        value.animateTo(1, Motion::smooth, 0.2);
        EXPECT_EQ(value.value() == 1.0, reduced);
        EXPECT_EQ(value.isAnimating(), !reduced);
        if (reduced) {
            EXPECT_EQ(changes, 1) << "the owner repaints once";
        }

        QWidget host;
        host.resize(200, 200);
        auto* part = new QWidget(&host);
        part->setGeometry(0, 0, 100, 40);
        host.show();
        QCoreApplication::processEvents();
        auto* entrance = new Enter(*part, 2);
        EXPECT_EQ(entrance->opacity() == 1.0, reduced);
        EXPECT_EQ(Leaving::start(*part, host) == nullptr, reduced);

        EXPECT_EQ(WindowChrome::hostEnvironment().reduceMotion(), reduced);
    }
    EXPECT_FALSE(reducesMotion()) << "the setting is put back";
}
