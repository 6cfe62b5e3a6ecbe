#include "Support/Locale.h"
#include "Support/Wording.h"

#include <QtWidgets/QApplication>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    // Simulated backends only, English in en_US, drawn off screen whatever display is around.
    ::setenv("PELLORAN_UNDER_TESTS", "1", 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    Support::Localization::setLocale(Support::Locale::english());
    Support::Localization::setLanguage(std::string("en"));
    Support::Localization::setWording(Support::Wording::mac);
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
