#include "Pelloran/views/kit/ShownDrawing.h"
#include "Support/Locale.h"
#include "Support/Wording.h"

#include <QtWidgets/QApplication>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    // Tests use simulated backends only, read English in en_US unless a test
    // chooses otherwise, and draw off screen at whatever display is around.
    ::setenv("PELLORAN_UNDER_TESTS", "1", 1);
    // A test that checks windows on a real X display runs its cases again in
    // a child process of this program on that display (PELLORAN_TEST_ON_X).
    ::setenv("QT_QPA_PLATFORM", std::getenv("PELLORAN_TEST_ON_X") ? "xcb" : "offscreen", 1);
    Support::Localization::setLocale(Support::Locale::english());
    Support::Localization::setLanguage(std::string("en"));
    // Texts as written, for a Mac, unless a test chooses this computer's wording.
    Support::Localization::setWording(Support::Wording::mac);
    Pelloran::ShownDrawing::drawGlyphsFromOutlines();
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
