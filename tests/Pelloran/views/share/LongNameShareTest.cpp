// A volume named with one long word (73 letters, no space to break at): the
// Health report's Share card and the Health data share panel wrap the note
// that names it inside their width, as the report's "What's in it" card
// does, and lay each line below the one before; nothing runs past an edge.
#include "Pelloran/views/reportpage/ReportPage.h"
#include "Pelloran/views/share/SharePanel.h"
#include "Pelloran/views/share/ShareItem.h"
#include "Pelloran/rules/sharemodel/ShareContext.h"
#include "Pelloran/SampleDrives.h"
#include "Pelloran/programs/snapshots/TextFitAudit.h"
#include "TestSupport/TestSupport.h"

#include <QtWidgets/QApplication>

#include <gtest/gtest.h>

using namespace Pelloran;
namespace fs = std::filesystem;

namespace {

Support::Date momentOf(std::int64_t seconds) { return Support::Date{} + std::chrono::seconds(1'800'000'000 + seconds); }

ShareActions quietActions(const fs::path& folder)
{
    ShareActions actions;
    actions.chooseSaveTarget = [](const ShareFile&, QWidget*) { return std::optional<fs::path>(); };
    actions.copy = [](const ShareFile&, const fs::path&) { return true; };
    actions.open = [](const ShareFile&, const fs::path&) { return ShareActions::Opening::opened; };
    actions.folder = [folder]() -> Support::Result<fs::path, ShareFiles::Failure> { return folder; };
    actions.now = [] { return momentOf(0); };
    return actions;
}

} // namespace

TEST(ShareWithALongName, TheNotesWrapTheNameInsideTheirCardAndPanel)
{
    const std::string word(QStringLiteral("Photographsandfilmsofeverytripwetookbetweentwothousandtenandtwentyfour").leftJustified(73, QLatin1Char('s')).toStdString());
    ASSERT_EQ(word.size(), 73u);
    DriveSummary drive = PelloranTesting::readMachine("macbook-external.json").back();
    ASSERT_FALSE(drive.volumes.empty());
    const std::string before = drive.volumes.front().name;
    drive.volumes.front().name = word;
    // The name as the information rows list it too.
    for (auto& name : drive.insight.volumeNames) {
        if (name == before) name = word;
    }
    drive.insight.general.push_back(DriveSummary::Field{"Serial", "S5GXNX0W123456", {}, std::string("Serial")});
    const std::vector<QString> names{QString::fromStdString(word), QString::fromStdString(drive.name)};
    TestSupport::TemporaryFolder folder;
    const auto contextOf = [](const DriveSummary& shown) {
        auto context = ShareContext::make(shown, {}, momentOf(-60), std::nullopt, std::nullopt, momentOf(0));
        context.version = AppVersion{"1.0", "12"};
        return context;
    };

    ReportPage page(drive, contextOf, ColorScheme::light, quietActions(folder.path()));
    page.setAttribute(Qt::WA_DontShowOnScreen);
    page.resize(980, 900);
    page.show();
    QApplication::processEvents();
    QWidget* shareCard = page.findChild<QWidget*>("shareCard");
    ASSERT_NE(shareCard, nullptr);
    for (const auto& fault : TextFitAudit::check(*shareCard, names)) ADD_FAILURE() << "the report's Share card: " << fault.describe();

    // The Health data page's share panel, as wide as its popup.
    const ShareContext context = contextOf(drive);
    SharePanel panel(ShareItem::healthReport(drive, context, context.generated), std::make_shared<ShareOptions>(), true,
                     ColorScheme::dark, quietActions(folder.path()));
    panel.setAttribute(Qt::WA_DontShowOnScreen);
    panel.setFixedWidth(340);
    panel.resize(340, panel.heightForWidth(340) > 0 ? panel.heightForWidth(340) : panel.sizeHint().height());
    panel.show();
    QApplication::processEvents();
    for (const auto& fault : TextFitAudit::check(panel, names)) ADD_FAILURE() << "the share panel: " << fault.describe();
}
