/*
 * Builds the share card from one fixed set of results, once under an Arabic locale laid out right
 * to left and once under an English one laid out left to right, and checks where its words land.
 * No reference image is involved: TextFitAudit::drawn turns the card into a list of text runs,
 * each with its rectangle and font, and the checks work from that list. The runs carry no role, so
 * the test tells figures from units by font size and pairs them by position.
 */
#include "Pelloran/views/benchviews/BenchFinish.h"
#include "Pelloran/views/benchviews/BenchInvite.h"
#include "Pelloran/views/benchviews/BenchResults.h"
#include "Pelloran/views/benchviews/BenchRunning.h"
#include "Pelloran/views/benchviews/BenchmarkLinkHook.h"
#include "Pelloran/views/benchviews/BenchmarkSection.h"
#include "Pelloran/views/benchviews/BenchmarkShareCard.h"
#include "Pelloran/rules/benchmark/BenchmarkTestSupport.h"
#include "Pelloran/rules/benchmark/BenchVerdict.h"
#include "DriveKit/text/HealthText.h"
#include "Pelloran/programs/snapshots/TextFitAudit.h"
#include "Pelloran/views/benchviews/SpeedDial.h"
#include "Pelloran/views/kit/Fonts.h"
#include "Pelloran/RenderChecks.h"
#include "Pelloran/views/kit/StyledButton.h"
#include "Pelloran/views/kit/TextBlock.h"
#include "Pelloran/views/window/Leaving.h"
#include "Pelloran/views/window/RenderRun.h"
#include "Support/Clock.h"
#include "TestSupport/TestSupport.h"
#include <gtest/gtest.h>
#include <QtCore/QDir>
#include <QtGui/QFontMetricsF>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLayout>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <limits>

using namespace Pelloran;
using namespace BenchmarkTesting;

TEST(BenchmarkShareCard, ReadsFromTheRightInARightToLeftLanguage)
{
    SavedBenchmark saved;
    saved.driveKey = "nvme-SN-1";
    saved.driveName = "Studio SSD";
    saved.connection = "Thunderbolt";
    saved.ceilingMBps = 1674;
    saved.date = BenchmarkModel::sampleDate();
    // Both passes share these results, so only the locale and the direction differ between them.
    saved.runs = BenchRuns::fromLists({{1571, 1580, 1589}, {1402, 1431, 1388}, {43, 45, 44}, {98, 104, 92}});
    for (const auto& [locale, direction] : {std::pair{"ar_EG", Qt::RightToLeft}, std::pair{"en_US", Qt::LeftToRight}}) {
        SCOPED_TRACE(locale);
        TestSupport::ScopedLocale language(locale);
        // Locale and direction are set separately, and both before the card is made, so that it is
        // built and drawn under the pair.
        const RenderChecks::ScopedLayoutDirection layout(direction);
        BenchmarkShareCard card({saved, "1.0 (1)", saved.date, true});
        const auto runs = TextFitAudit::drawn(card);
        // The wordmark at the top, at the leading side.
        const auto wordmark = std::find_if(runs.begin(), runs.end(), [](const auto& run) { return run.text.contains(QStringLiteral("Pelloran")); });
        // Stops here when no run holds the name, since the next line dereferences the iterator.
        ASSERT_NE(wordmark, runs.end());
        // One comparison serves both directions: the centre must lie past the middle from right to
        // left, and must not from left to right.
        EXPECT_EQ(wordmark->rect.center().x() > BenchmarkShareCard::width / 2.0, direction == Qt::RightToLeft) << "the wordmark";
        // Everything after the dial is laid out at the card's own size: every
        // word lies on the card.
        const QRectF whole(0, 0, BenchmarkShareCard::width, BenchmarkShareCard::height);
        for (const auto& run : runs) EXPECT_TRUE(whole.contains(run.rect)) << run.text.toStdString();
        // Each tile's unit beside its figure: the figure first, at the leading side.
        const double unitSize = Fonts::system(15, FontWeight::regular).pointSizeF();
        const double figureSize = Fonts::system(40, FontWeight::ultraLight).pointSizeF();
        int units = 0;
        for (const auto& unit : runs) {
            // Sizes are floating point, hence the 0.01 tolerance. Size alone is not enough, as
            // other text may share it, so the run must also contain the speed unit.
            if (std::abs(unit.font.pointSizeF() - unitSize) > 0.01 || !unit.text.contains(QString::fromStdString(DriveKit::HealthText::speedUnit()))) continue;
            // The figure nearest to the unit on its line is its own.
            const TextFitAudit::Drawn* nearest = nullptr;
            for (const auto& figure : runs) {
                // Only figures whose bottom edge is within 20 of the unit's count as being on its
                // line, which keeps out tiles in another row.
                if (std::abs(figure.font.pointSizeF() - figureSize) > 0.01 || std::abs(figure.rect.bottom() - unit.rect.bottom()) > 20) continue;
                const auto distance = [&unit](const TextFitAudit::Drawn& run) { return std::abs(run.rect.center().x() - unit.rect.center().x()); };
                if (!nearest || distance(figure) < distance(*nearest)) nearest = &figure;
            }
            if (!nearest) continue;
            ++units;
            // The edges are compared, not the centres, so an overlap fails too: for a unit
            // spanning 100 to 130, a right-to-left figure must start beyond 130.
            if (direction == Qt::RightToLeft) {
                EXPECT_GT(nearest->rect.left(), unit.rect.right()) << nearest->text.toStdString();
            } else {
                EXPECT_LT(nearest->rect.right(), unit.rect.left()) << nearest->text.toStdString();
            }
        }
        // Units without a figure were skipped above, so this count keeps the loop from passing
        // without having compared anything.
        EXPECT_GE(units, 4) << "the four tiles";
    }
}
