// The tray panel's lines in the states a user meets, in every language and
// in both wordings: the drives of a Mac with an SD card and a USB drive as
// the read pass makes them, and the longest drive name of the fixture
// machines in every tier that warns. Every word of every line is drawn; a
// name alone gives way, at its end; no line breaks between a figure and
// what it counts.
#include "Pelloran/SampleDrives.h"
#include "Pelloran/programs/snapshots/TextFitAudit.h"
#include "Pelloran/state/shell/AppLanguage.h"
#include "Pelloran/state/store/StoreWorld.h"
#include "Pelloran/views/kit/LanguageLook.h"
#include "Pelloran/views/kit/TextBlock.h"
#include "Pelloran/views/menubar/MenuBarPanel.h"
#include "Pelloran/views/menubar/PanelText.h"
#include "Support/IsoDate.h"
#include "TestSupport/TestSupport.h"

#include <QtCore/QCoreApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace Pelloran;
using namespace StoreWorld;

namespace {

void settleFitPanel()
{
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

struct FitPanelWorld : World {
    std::unique_ptr<DriveStore> store;

    explicit FitPanelWorld(std::vector<DriveSummary> drives)
    {
        clock.setNow(*Support::parseIsoDate("2026-12-13T10:00:00Z"));
        attached = std::move(drives);
        store = std::make_unique<DriveStore>(environment(), false);
        refresh(*store);
    }

    MenuBarPanel::Actions actions()
    {
        MenuBarPanel::Actions actions;
        actions.now = [this] { return clock.now(); };
        return actions;
    }
};

// The letters and figures of a text, each as often as it stands in it.
std::multiset<char32_t> panelLettersIn(const QString& text)
{
    std::multiset<char32_t> letters;
    for (const char32_t code : text.toUcs4()) {
        if (QChar::isLetterOrNumber(code)) letters.insert(code);
    }
    return letters;
}

// A line that ends with a figure ("· 1", "14–20+") over one that opens with a word.
bool figureLeftBehind(const QString& line, const QString& next)
{
    QString before = line.trimmed();
    before.remove(QChar(0x2060));
    while (!before.isEmpty() && (before.back() == QLatin1Char('+') || before.back() == QLatin1Char('%'))) before.chop(1);
    const QString after = next.trimmed();
    return !before.isEmpty() && before.back().isDigit() && !after.isEmpty() && after.front().isLetter();
}

// What of the panel's lines is lost: words of a line that are not drawn
// (only the drives' names may be cut), and breaks that leave a figure
// behind the word it counts.
std::vector<std::string> lostWords(QWidget& panel, const std::vector<DriveSummary>& drives)
{
    std::vector<std::string> lost;
    const auto check = [&](QWidget& part, const QString& text) {
        QString words = text;
        for (const auto& drive : drives) {
            if (!drive.name.empty()) words.remove(QString::fromStdString(drive.name));
        }
        QString drawn;
        for (const auto& run : TextFitAudit::drawn(part)) drawn += run.text;
        const auto shown = panelLettersIn(drawn);
        const auto wanted = panelLettersIn(words);
        if (!std::includes(shown.begin(), shown.end(), wanted.begin(), wanted.end())) {
            lost.push_back("“" + text.toStdString() + "” is drawn as “" + drawn.toStdString() + "”");
        }
    };
    // The text views are no QObject classes of their own: told apart by their C++ type.
    for (QWidget* part : panel.findChildren<QWidget*>()) {
        if (!part->isVisibleTo(&panel)) continue;
        if (auto* line = dynamic_cast<PanelText*>(part)) check(*line, line->text());
        auto* block = dynamic_cast<TextBlock*>(part);
        if (!block) continue;
        check(*block, block->text());
        const auto lines = block->shownLines(block->width());
        for (qsizetype index = 1; index < lines.size(); ++index) {
            if (figureLeftBehind(lines[index - 1], lines[index])) {
                lost.push_back("“" + lines[index - 1].toStdString() + "” over “" + lines[index].toStdString() + "”");
            }
        }
    }
    return lost;
}

struct FitState {
    std::string name;
    std::vector<DriveSummary> drives;
};

std::vector<FitState> fitStates()
{
    std::vector<FitState> all{{"a Mac with an SD card and a USB drive", PelloranTesting::readMachine("macbook-external.json")}};
    const auto& read = all.front().drives;
    const auto found = std::find_if(read.begin(), read.end(),
                                    [](const DriveSummary& drive) { return drive.kind == DriveSummary::Kind::internalSSD; });
    if (found == read.end()) {
        ADD_FAILURE() << "the Mac has no own disk";
        return all;
    }
    const DriveSummary own = *found;
    for (const Tier tier : {Tier::watch, Tier::warning, Tier::failing, Tier::failed}) {
        auto warned = usbDrive("warned", "1-4", tier);
        warned.name = PelloranTesting::longestFixtureDriveName();
        warned.lifeLeft = 40;
        all.push_back({"the longest name in tier " + std::to_string(static_cast<int>(tier)), {own, warned}});
    }
    // No own disk: the one drive with health data names the line.
    auto alone = usbDrive("alone", "1-5", Tier::healthy);
    alone.name = PelloranTesting::longestFixtureDriveName();
    alone.lifeLeft = 90;
    all.push_back({"the longest name healthy beside a limited drive", {alone, usbDrive("limited", "1-6", Tier::limited)}});
    return all;
}

} // namespace

TEST(MenuBarPanel, EveryLineSaysItsWordsWholeInEveryLanguage)
{
    struct English {
        ~English()
        {
            AppLanguage::use("en");
            LanguageLook::apply();
        }
    } english;
    const auto all = fitStates();
    for (const auto wording : {Support::Wording::mac, Support::Wording::host}) {
        const TestSupport::ScopedWording worded(wording);
        for (const char* language : {"en", "de", "es", "fr", "ja", "ko", "zh-Hans", "hi", "th", "ar"}) {
            AppLanguage::use(language);
            LanguageLook::apply();
            for (const auto& state : all) {
                FitPanelWorld world(state.drives);
                MenuBarPanel panel(*world.store, ColorScheme::dark, world.actions());
                panel.setAttribute(Qt::WA_DontShowOnScreen);
                panel.show();
                settleFitPanel();
                panel.resize(MenuBarPanelContent::width, panel.heightForWidth(MenuBarPanelContent::width));
                settleFitPanel();
                for (const auto& fault : lostWords(panel, state.drives)) {
                    ADD_FAILURE() << language << (wording == Support::Wording::host ? " host, " : ", ") << state.name
                                  << ": " << fault;
                }
            }
        }
    }
}
