// A RAID set's label short of room, in every language: the set's name gives
// way at its end, and its level and status stay whole ("RAID2… · SPIEGEL ·
// BEEINTRÄCHTIGT", never "RAID2TB ·… · BEEINTRÄCHTIGT").
#include "Pelloran/views/kit/RAIDLabel.h"

#include "Pelloran/programs/snapshots/TextFitAudit.h"
#include "Pelloran/state/shell/AppLanguage.h"
#include "Pelloran/views/kit/LanguageLook.h"

#include <QtWidgets/QApplication>

#include <gtest/gtest.h>

#include <algorithm>

using namespace Pelloran;

namespace {

// The language the other tests expect, put back when a test is done.
struct BackToEnglish {
    ~BackToEnglish()
    {
        AppLanguage::use("en");
        LanguageLook::apply();
    }
};

DriveKit::RAIDInfo degradedMirror()
{
    DriveKit::RAIDInfo facts;
    facts.setName = "Raid2TB";
    facts.level = "Mirror";
    facts.status = "Degraded";
    facts.memberCount = 2;
    return facts;
}

} // namespace

TEST(RAIDLabel, TheSetsNameGivesWayBeforeItsLevelAndStatus)
{
    const BackToEnglish english;
    const DriveKit::RAIDInfo facts = degradedMirror();
    for (const char* language : {"en", "de", "es", "fr", "ja", "ko", "zh-Hans", "hi", "th", "ar"}) {
        AppLanguage::use(language);
        LanguageLook::apply();
        const RAIDLabelText text = raidLabelText(facts.setName, facts.level, facts.status, facts);
        RAIDLabel label(text, Palette(ColorScheme::dark), 9.5);
        label.setAttribute(Qt::WA_DontShowOnScreen);
        const int natural = label.sizeHint().width();
        const QString name = LanguageLook::capitals(QString::fromStdString(facts.setName));
        // Down to a width that leaves the name («RAID2TB», seven letters) about three of them.
        for (int width = natural; width >= natural - 30; width -= 5) {
            label.resize(width, label.sizeHint().height());
            label.show();
            QApplication::processEvents();
            for (const auto& fault : TextFitAudit::check(label, {name})) {
                ADD_FAILURE() << language << ", " << width << " of " << natural << " wide: " << fault.describe();
            }
        }
    }
}

// The status follows the title as the next piece of its line: after the
// blank a language puts before its mark ("MIRROR · DEGRADED"), and with no
// gap where the mark holds to the word before it («متطابق، متدهورة»).
TEST(RAIDLabel, TheStatusStandsWhereTheNextPieceOfTheLineWould)
{
    const BackToEnglish english;
    const DriveKit::RAIDInfo facts = degradedMirror();
    const struct {
        const char* language;
        double atLeast, atMost; // the gap before the status's mark, in points
    } cases[] = {{"en", 4.5, 7.5}, {"de", 4.5, 7.5}, {"ar", 0, 4}}; // in Arabic: no wider than a blank
    for (const auto& c : cases) {
        AppLanguage::use(c.language);
        LanguageLook::apply();
        RAIDLabel label(raidLabelText(facts.setName, facts.level, facts.status, facts), Palette(ColorScheme::dark), 9.5);
        label.setAttribute(Qt::WA_DontShowOnScreen);
        if (std::string(c.language) == "ar") label.setLayoutDirection(Qt::RightToLeft);
        label.resize(label.sizeHint());
        label.show();
        QApplication::processEvents();
        auto runs = TextFitAudit::drawn(label);
        ASSERT_GE(runs.size(), 2U) << c.language;
        // The widest gap between two runs next to each other along the line
        // is the one before the status (a blank between words is narrower).
        std::sort(runs.begin(), runs.end(), [](const auto& a, const auto& b) { return a.rect.left() < b.rect.left(); });
        double widest = 0;
        std::string where;
        for (std::size_t index = 1; index < runs.size(); ++index) {
            const double gap = runs[index].rect.left() - runs[index - 1].rect.right();
            if (gap > widest) {
                widest = gap;
                where = runs[index - 1].text.toStdString() + " | " + runs[index].text.toStdString();
            }
        }
        EXPECT_LE(widest, c.atMost) << c.language << ": " << where;
        EXPECT_GE(widest, c.atLeast) << c.language << ": " << where;
    }
}
