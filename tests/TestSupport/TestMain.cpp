#include "Support/Locale.h"
#include "Support/Wording.h"

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    // Tests use simulated backends only, and read English in en_US unless a test chooses otherwise.
    ::setenv("PELLORAN_UNDER_TESTS", "1", 1);
    Support::Localization::setLocale(Support::Locale::english());
    Support::Localization::setLanguage(std::string("en"));
    // Texts as written, for a Mac, unless a test chooses this computer's wording.
    Support::Localization::setWording(Support::Wording::mac);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
