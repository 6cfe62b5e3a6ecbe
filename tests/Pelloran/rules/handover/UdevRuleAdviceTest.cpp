#include "Pelloran/rules/handover/ArrivalProgress.h"
#include "Pelloran/rules/handover/CheckProblem.h"
#include "Pelloran/state/shell/AppLanguage.h"

#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string_view>

using namespace Pelloran;

namespace {

DriveSummary limitedUSBDrive()
{
    DriveSummary drive;
    drive.id = "archive";
    drive.name = "Archive";
    drive.kind = DriveSummary::Kind::usb;
    drive.tier = Tier::limited;
    drive.capacityBytes = 1'000'000'000'000;
    return drive;
}

} // namespace

// Where this computer's user may not open a USB drive's device, the check
// card, the drive's status and the arrival card's facts name what gives them
// that: Pelloran's udev rule and the one command that installs it, in one
// wording the three share, in every language. The command is the project's
// own, and it installs the rule the project ships: advice naming a step that
// does not install it sends the user round in a circle.
TEST(UdevRuleAdvice, NamesTheCommandThatInstallsTheRule)
{
    // The command whole on any line: a word joiner after its slash and each
    // hyphen, where a line could otherwise break it in two.
    const std::string command = "tools/\u2060install-\u2060usb-\u2060rule";
    const std::map<std::string, std::string> wordings{
        {"en", "Pelloran's udev rule (" + command + ")"},
        {"de", "Pellorans udev-Regel (" + command + ")"},
        {"es", "la regla de udev de Pelloran (" + command + ")"},
        {"fr", "la règle udev de Pelloran (" + command + ")"},
        {"ja", "Pelloranのudevルール（" + command + "）"},
        {"ko", "Pelloran udev 규칙(" + command + ")"},
        {"zh-Hans", "Pelloran 的 udev 规则（" + command + "）"},
        {"hi", "Pelloran का udev नियम (" + command + ")"},
        {"th", "กฎ udev ของ Pelloran (" + command + ")"},
        // The command set apart as a left-to-right run, its brackets with it.
        {"ar", "قاعدة udev الخاصة بـ Pelloran \u2068(" + command + ")\u2069"},
    };
    TestSupport::ScopedWording host(Support::Wording::host);
    TestSupport::ScopedLocale english("en_US"); // and English again afterwards
    ArrivalProgress arrived;
    arrived.quickStep = 3;
    arrived.tier = Tier::limited;
    const USBHealth::Error notAllowed =
        DriveKit::Checker::Error(DriveKit::CapturedUSBDrive::Failure::of(DriveKit::CapturedUSBDrive::Failure::Kind::notAllowed));
    for (const auto& [code, name] : AppLanguage::supported()) {
        ASSERT_TRUE(wordings.contains(code)) << code;
        AppLanguage::use(code);
        const auto problem = CheckProblem::forFailure(notAllowed, "Archive", true);
        ASSERT_TRUE(problem);
        const std::pair<const char*, std::string> texts[] = {
            {"check card", problem->advice},
            {"status", USBHealth::Failure::of(USBHealth::Failure::Kind::unavailable).description()},
            {"arrival facts", arrived.facts(limitedUSBDrive(), false)},
        };
        for (const auto& [where, text] : texts) {
            EXPECT_NE(text.find(wordings.at(code)), std::string::npos)
                << name << ", " << where << ": “" << text << "” does not say “" << wordings.at(code) << "”";
        }
    }

    std::string path = command;
    for (auto joiner = path.find("\u2060"); joiner != std::string::npos; joiner = path.find("\u2060")) {
        path.erase(joiner, std::string_view("\u2060").size());
    }
    const auto program = TestSupport::sourcePath(path);
    ASSERT_TRUE(std::filesystem::is_regular_file(program)) << program;
    EXPECT_NE(std::filesystem::status(program).permissions() & std::filesystem::perms::owner_exec,
              std::filesystem::perms::none)
        << program << " is not executable";
    const auto script = TestSupport::readFile(program);
    for (const char* installs : {"tools/udev/70-pelloran-usb-storage.rules", "/etc/udev/rules.d", "udevadm trigger"}) {
        EXPECT_NE(script.find(installs), std::string::npos) << program << " never names " << installs;
    }
}
