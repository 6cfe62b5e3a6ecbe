/*
 * Pins down how one point of the film moves and how a seeded batch of points flies in. A flight
 * holds a departure time, an arrival time and a sideways bend; progress turns a time into an eased
 * share from 0 to 1, and point places a share on the curve between two ends.
 */
#include "Pelloran/programs/scanfilm/ScanFilmFlight.h"

#include <gtest/gtest.h>

using namespace Pelloran;

TEST(ScanFilmFlight, ProgressEasesInAndOut)
{
    const ScanFilmFlight flight{2, 4, 0};
    EXPECT_EQ(flight.progress(1), 0);
    EXPECT_EQ(flight.progress(2), 0);
    EXPECT_DOUBLE_EQ(flight.progress(3), 0.5);
    // A quarter of the way, the first half of the ease gives 4 · 0.25³ = 0.0625, well behind a
    // linear 0.25.
    EXPECT_DOUBLE_EQ(flight.progress(2.5), 4 * 0.25 * 0.25 * 0.25);
    EXPECT_EQ(flight.progress(4), 1);
    EXPECT_EQ(flight.progress(9), 1);
    const ScanFilmFlight instant{5, 5, 0};
    EXPECT_EQ(instant.progress(5), 0) << "zero-length: waiting at depart";
    EXPECT_EQ(instant.progress(5.000001), 1);
}

TEST(ScanFilmFlight, CurveBendsSideways)
{
    const ScanFilmFlight straight{0, 1, 0};
    EXPECT_EQ(straight.point({0, 0}, {10, 0}, 0.5), QPointF(5, 0));
    const ScanFilmFlight bent{0, 1, 0.5};
    // Control point (5, 5): half of the distance to the side.
    EXPECT_EQ(bent.point({0, 0}, {10, 0}, 0.5), QPointF(5, 2.5));
    // The bend has no effect at either end, so a flight leaves and lands exactly on its points.
    EXPECT_EQ(bent.point({0, 0}, {10, 0}, 0), QPointF(0, 0));
    EXPECT_EQ(bent.point({0, 0}, {10, 0}, 1), QPointF(10, 0));
}

TEST(ScanFilmFlight, FlyInIsSeededAndLandsInItsWindow)
{
    const auto a = ScanFilmFlight::flyIn(500, 7, 1, 6, 0.2);
    const auto b = ScanFilmFlight::flyIn(500, 7, 1, 6, 0.2);
    ASSERT_EQ(a.flights.size(), 500u);
    EXPECT_EQ(a.flights, b.flights);
    EXPECT_EQ(a.starts, b.starts);
    EXPECT_NE(a.flights, ScanFilmFlight::flyIn(500, 8, 1, 6, 0.2).flights);
    for (std::size_t i = 0; i < a.flights.size(); ++i) {
        const auto& flight = a.flights[i];
        const double duration = flight.arrive - flight.depart;
        EXPECT_GE(duration, 1 - 1e-12);
        EXPECT_LE(duration, 2 + 1e-12);
        EXPECT_GE(flight.depart, 1 - 1e-12);
        EXPECT_LE(flight.arrive, 6 + 1e-12);
        // The requested bend of 0.2 varies in size from 0.2 · 0.5 to 0.2 · 1.5; its sign is left
        // open.
        EXPECT_GE(std::abs(flight.bend), 0.1 - 1e-12);
        EXPECT_LE(std::abs(flight.bend), 0.3 + 1e-12);
        EXPECT_TRUE(a.starts[i].x() >= -0.08 && a.starts[i].x() <= 1.08);
        EXPECT_TRUE(a.starts[i].y() >= -0.06 && a.starts[i].y() <= 1.06);
    }
    // A window of at most a second: no slack, all leave at the start.
    for (const auto& flight : ScanFilmFlight::flyIn(50, 3, 2, 3, 0).flights) EXPECT_NEAR(flight.depart, 2, 1e-12);
    EXPECT_TRUE(ScanFilmFlight::flyIn(0, 3, 2, 3, 0).flights.empty());
}
