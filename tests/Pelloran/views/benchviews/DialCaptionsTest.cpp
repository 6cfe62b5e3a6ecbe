#include "Pelloran/views/benchviews/BenchInvite.h"
#include "Pelloran/views/benchviews/SpeedDial.h"

#include "DriveKit/model/LinkInfo.h"
#include "Pelloran/programs/snapshots/TextFitAudit.h"
#include "Pelloran/rules/benchmark/BenchmarkTestSupport.h"
#include "Pelloran/views/kit/LanguageLook.h"
#include "Pelloran/views/window/RenderRun.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>


#include <algorithm>
#include <cmath>
#include <set>
#include <string>

using namespace Pelloran;
using namespace BenchmarkTesting;

namespace {

// Every ceiling a link may give: USB at each of its rates, PCIe at each
// generation and width, alone and through each kind of tunnel.
std::set<std::int64_t> linkCeilings()
{
    std::set<std::int64_t> ceilings;
    for (const std::int64_t bits : {480'000'000LL, 5'000'000'000LL, 10'000'000'000LL, 20'000'000'000LL, 40'000'000'000LL}) {
        ceilings.insert(DriveKit::LinkInfo::usb(bits).ceilingMBps);
    }
    using Tunnel = DriveKit::LinkInfo::Tunnel;
    for (int code = 1; code <= 5; ++code) {
        for (const int width : {1, 2, 4, 8, 16}) {
            for (const std::optional<Tunnel> tunnel :
                 {std::optional<Tunnel>(), std::optional(Tunnel::thunderbolt3), std::optional(Tunnel::usb4),
                  std::optional(Tunnel::thunderbolt5)}) {
                if (const auto link = DriveKit::LinkInfo::pcie({code, width}, std::nullopt, tunnel)) ceilings.insert(link->ceilingMBps);
            }
        }
    }
    return ceilings;
}

} // namespace

// The caption under the dial never runs into the scale's end labels: the
// invitation's «LINK ~1,000» in each language, against the labels of the
// scale each link ceiling gives («VERBINDUNG ~1.000» beside «1.200»). Their
// lines stand side by side: their boxes keep apart.
TEST(SpeedDial, TheCaptionKeepsClearOfTheScalesEndLabels)
{
    RenderRun::Scoped renderRun(true);
    const auto ceilings = linkCeilings();
    ASSERT_GT(ceilings.size(), 5U);
    for (const char* locale : {"en_US", "de_DE", "es_ES", "fr_FR", "ja_JP", "ko_KR", "zh_Hans", "hi_IN", "th_TH", "ar_EG"}) {
        TestSupport::ScopedLocale language(locale);
        ModelWorld world;
        auto model = BenchmarkModel::sample(BenchmarkModel::Sample::invite, world.services());
        for (const std::int64_t ceiling : ceilings) {
            DriveSummary drive = thunderboltDrive();
            drive.ceilingMBps = ceiling;
            BenchInvite invite(model, drive, Palette(ColorScheme::dark), true, true);
            auto* dial = invite.findChild<SpeedDialView*>("dial");
            ASSERT_NE(dial, nullptr);
            const QString caption = LanguageLook::capitals(QString::fromStdString(invite.content().dialCaption));
            // Each end label where the dial centres it (drawn in one run or
            // several, as a narrow space may be); the caption's line: the
            // other runs of its words below the hub.
            const QPointF endPoints[] = {SpeedDial::point(0, 88) + QPointF(0, 17), SpeedDial::point(1, 88) + QPointF(0, 17)};
            const QString endTexts[] = {SpeedDial::scaleLabel(0), SpeedDial::scaleLabel(dial->dial().maximum)};
            QRectF ends[2];
            QRectF line;
            for (const auto& run : TextFitAudit::drawn(*dial)) {
                const QString words = run.text.trimmed();
                if (words.isEmpty()) continue;
                bool atAnEnd = false;
                for (int end = 0; end < 2; ++end) {
                    if (std::abs(run.rect.center().y() - endPoints[end].y()) < 2 && std::abs(run.rect.center().x() - endPoints[end].x()) < 25 &&
                        endTexts[end].contains(words)) {
                        ends[end] |= run.rect;
                        atAnEnd = true;
                    }
                }
                if (!atAnEnd && run.rect.top() > SpeedDial::centre.y() && caption.contains(words)) line |= run.rect;
            }
            ASSERT_FALSE(line.isEmpty()) << locale << ": " << caption.toStdString();
            for (int end = 0; end < 2; ++end) {
                ASSERT_FALSE(ends[end].isEmpty()) << locale << ": " << endTexts[end].toStdString();
                EXPECT_FALSE(line.intersects(ends[end]))
                    << locale << ", a ceiling of " << ceiling << " MB/s: \"" << caption.toStdString() << "\" runs into \""
                    << endTexts[end].toStdString() << "\"";
            }
        }
    }
}
