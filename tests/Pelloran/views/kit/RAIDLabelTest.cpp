// A RAID set's label short of room, in every language: the set's name gives
// way at its end, and its level and status stay whole ("RAID2… · SPIEGEL ·
// BEEINTRÄCHTIGT", never "RAID2TB ·… · BEEINTRÄCHTIGT").
#include "Pelloran/views/kit/RAIDLabel.h"

#include "Pelloran/programs/snapshots/TextFitAudit.h"
#include "Pelloran/state/shell/AppLanguage.h"
#include "Pelloran/views/kit/LanguageLook.h"

#include <QtWidgets/QApplication>

#include <gtest/gtest.h>

using namespace Pelloran;

TEST(RAIDLabel, TheSetsNameGivesWayBeforeItsLevelAndStatus)
{
    struct English {
        ~English()
        {
            AppLanguage::use("en");
            LanguageLook::apply();
        }
    } english;
    DriveKit::RAIDInfo facts;
    facts.setName = "Raid2TB";
    facts.level = "Mirror";
    facts.status = "Degraded";
    facts.memberCount = 2;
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
