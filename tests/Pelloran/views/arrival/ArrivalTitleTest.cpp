// The plug-in card's title short of room, in every language: the drive's
// name gives way at its end and the words stay whole («「ST2000LM…」が接続され
// ました», never «「ST2000LM007-1R8174」が接続されま…»).
#include "Pelloran/views/arrival/ArrivalCardParts.h"

#include "Pelloran/programs/snapshots/TextFitAudit.h"
#include "Pelloran/state/shell/AppLanguage.h"
#include "Pelloran/views/kit/Fonts.h"
#include "Pelloran/views/kit/LanguageLook.h"

#include <QtWidgets/QApplication>

#include <gtest/gtest.h>

using namespace Pelloran;

TEST(ArrivalCard, TheTitleKeepsItsWordsAndCutsTheName)
{
    struct English {
        ~English()
        {
            AppLanguage::use("en");
            LanguageLook::apply();
        }
    } english;
    const std::string name = "ST2000LM007-1R8174";
    for (const char* language : {"en", "de", "es", "fr", "ja", "ko", "zh-Hans", "hi", "th", "ar"}) {
        AppLanguage::use(language);
        LanguageLook::apply();
        const NamedSentence sentence = namedSentence("%@ connected", name);
        const QFont font = Fonts::system(13.5, FontWeight::semibold);
        ArrivalCardParts::OneLine line(sentence, font, Qt::black, nullptr);
        line.setAttribute(Qt::WA_DontShowOnScreen);
        const int natural = static_cast<int>(Fonts::line(font, QString::fromStdString(sentence.text())).width);
        // From the whole line down to one that keeps a few letters of the name.
        for (int width = natural + 2; width >= natural - 80; width -= 10) {
            line.resize(width, line.height());
            line.show();
            QApplication::processEvents();
            for (const auto& fault : TextFitAudit::check(line, {QString::fromStdString(name)})) {
                ADD_FAILURE() << language << ", " << width << " of " << natural << " wide: " << fault.describe();
            }
        }
    }
}
