// An indicator row of the Health data page in every language: the status
// word stands whole in its column (set smaller where it is wider, never cut),
// and a finding of the fixture machines that fits its value box in English
// («Short · Failed: read», «spare low, reliability») fits it in every
// language, set at most at 80 % of its size, never cut with an ellipsis.
#include "Pelloran/views/healthpage/HealthPanels.h"

#include "Pelloran/programs/snapshots/TextFitAudit.h"
#include "Pelloran/state/shell/AppLanguage.h"
#include "Pelloran/views/kit/LanguageLook.h"
#include "DriveKit/health/IndicatorStatus.h"
#include "DriveKit/smart/SelfTest.h"

#include <gtest/gtest.h>

#include <QtWidgets/QApplication>

#include <map>

using namespace Pelloran;
using Status = DriveKit::IndicatorStatus;

namespace {

// The findings whose words differ by language, as the fixture machines hold
// them: a short self-test that passed or failed on a read, and a drive whose
// spare is low and whose reliability is degraded.
std::vector<std::pair<std::string, std::string>> findings()
{
    using DriveKit::SelfTest::Outcome;
    std::vector<std::pair<std::string, std::string>> all;
    for (const Outcome outcome : {Outcome::passed, Outcome::readFailure}) {
        DriveKit::SelfTest::Entry entry;
        entry.kind = 1;
        entry.outcome = outcome;
        all.emplace_back("short self-test " + std::to_string(static_cast<int>(outcome)),
                         entry.kindLabel() + " \u00B7 " + DriveKit::SelfTest::label(outcome));
    }
    all.emplace_back("spare low and reliability", DriveInsight::criticalWarningWords(static_cast<std::uint8_t>(1 | 4)));
    return all;
}

std::vector<TextFitAudit::Fault> faultsOf(const std::string& value, Status status)
{
    DriveInsight::Indicator indicator;
    indicator.label = "Critical warnings";
    indicator.value = value;
    indicator.status = status;
    IndicatorRowView row(indicator, ColorScheme::dark);
    row.setAttribute(Qt::WA_DontShowOnScreen);
    row.resize(760, row.heightForWidth(760));
    row.show();
    QApplication::processEvents();
    return TextFitAudit::check(row);
}

} // namespace

TEST(IndicatorRow, TheStatusWordAndTheFindingStandWholeInEveryLanguage)
{
    struct English {
        ~English()
        {
            AppLanguage::use("en");
            LanguageLook::apply();
        }
    } english;
    AppLanguage::use("en");
    LanguageLook::apply();
    std::map<std::string, bool> fitsInEnglish;
    for (const auto& [name, value] : findings()) fitsInEnglish[name] = faultsOf(value, Status::info).empty();
    for (const char* language : {"en", "de", "es", "fr", "ja", "ko", "zh-Hans", "hi", "th", "ar"}) {
        AppLanguage::use(language);
        LanguageLook::apply();
        for (const Status status : DriveKit::allIndicatorStatuses) {
            for (const auto& fault : faultsOf("1", status)) {
                ADD_FAILURE() << language << ", status " << static_cast<int>(status) << ": " << fault.describe();
            }
        }
        for (const auto& [name, value] : findings()) {
            if (!fitsInEnglish[name]) continue;
            for (const auto& fault : faultsOf(value, Status::info)) ADD_FAILURE() << language << ", " << name << ": " << fault.describe();
        }
    }
}
