/*
 * Checks the self-test globe from its numbers up to its pixels. First come the random draws, the
 * seeded particle cloud and the arithmetic that turns a block address into a region, a percentage
 * into rays and a rise in progress into a wave. Then frames are painted onto transparent images at
 * fixed times and judged by counting or adding up pixels, with no stored pictures to compare
 * against. A region found by the arithmetic reaches the painter inside a failed moment, which is
 * what makes the marker appear.
 */
#include "Pelloran/views/globe/ScanGlobe.h"
#include "Pelloran/views/globe/SplitMix64.h"
#include "Pelloran/views/selftest/SelfTestGlobePainter.h"
#include "Pelloran/views/selftest/SelfTestGlobeView.h"
#include "Pelloran/views/window/RenderRun.h"

#include <gtest/gtest.h>

#include <QtGui/QImage>
#include <QtGui/QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

using namespace Pelloran;
using Moment = SelfTestGlobe::Moment;

TEST(SplitMix64, PublishedSequenceAndDraws)
{
    // Seed 0 has to give the algorithm's well-known first outputs. A changed shift or constant
    // would show here before it silently altered whatever is drawn from a seed.
    SplitMix64 random(0);
    EXPECT_EQ(random.next(), 0xE220A8397B1DCDAFull);
    EXPECT_EQ(random.next(), 0x6E789E6AA1B965F4ull);
    SplitMix64 draws(90000960);
    for (int i = 0; i < 1000; ++i) {
        // The two kinds of draw differ at the upper end: halfOpen leaves its limit out, closed may
        // return it. next(7) yields 0 to 6.
        const double open = draws.halfOpen(0, 0.08);
        EXPECT_TRUE(open >= 0 && open < 0.08);
        const double closed = draws.closed(-1, 1);
        EXPECT_TRUE(closed >= -1 && closed <= 1);
        EXPECT_LT(draws.next(7), 7u);
    }
}

TEST(ScanGlobe, SeededCloud)
{
    EXPECT_TRUE(ScanGlobe(0, ScanGlobe::seed).points().empty());
    // A negative count has to behave like zero and not wrap round to a huge size.
    EXPECT_TRUE(ScanGlobe(-5, ScanGlobe::seed).wobble().empty());
    const ScanGlobe one(1, ScanGlobe::seed);
    ASSERT_EQ(one.points().size(), 1u);
    const auto& p = one.points()[0];
    const double distance = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
    // A particle lies either in the outer shell or in the inner cloud; the gap between 0.9 and
    // 0.93 stays empty, so 0.93 can serve below as the line between the two.
    EXPECT_TRUE((distance >= 0.93 && distance <= 1.0) || (distance >= 0.3 && distance <= 0.9)) << distance;

    const ScanGlobe a(2048, ScanGlobe::seed);
    const ScanGlobe b(2048, ScanGlobe::seed);
    ASSERT_EQ(a.points().size(), 2048u);
    int shell = 0;
    for (std::size_t i = 0; i < a.points().size(); ++i) {
        // Compares bit for bit: the same seed has to give the same cloud, down to the last digit.
        EXPECT_EQ(std::memcmp(&a.points()[i], &b.points()[i], sizeof(ScanGlobe::Point3)), 0);
        EXPECT_EQ(a.wobble()[i], b.wobble()[i]);
        const auto& q = a.points()[i];
        if (std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z) >= 0.93) ++shell;
    }
    // The tolerance admits a share from 0.78 to 0.86, which is 1,598 to 1,761 of the 2,048
    // particles.
    EXPECT_NEAR(shell / 2048.0, 0.82, 0.04) << "most particles lie in the thin shell";

    // The projection turns about the vertical axis and tilts by 0.38 rad; depth runs 0 … 1.
    const auto projected = a.project(0.5, 100, 100, 76);
    // No particle is farther than 1 from the middle, so after projection none may leave the circle
    // of radius 76 round (100, 100); the 1e-9 allows for rounding.
    for (const auto& point : projected) {
        EXPECT_TRUE(point.depth >= 0 && point.depth <= 1);
        EXPECT_LE(std::hypot(point.x - 100, point.y - 100), 76.0 + 1e-9);
    }
}

TEST(SelfTestGlobe, BadRegion)
{
    struct Case {
        std::optional<std::uint32_t> lba;
        std::int64_t capacity;
        int regions;
        std::int64_t sectorSize;
        std::optional<int> region;
    };
    constexpr std::int64_t oneTB = 1'000'204'886'016; // 1,953,525,168 sectors of 512 bytes
    // The region is address × regions ÷ sectors, rounded down: 976,762,584 is half of
    // 1,953,525,168 and gives 1024, while the last sector gives 2047.99… and so 2047. Counted as
    // 512-byte sectors, 122,095,323 is a sixteenth of the way, region 128. Three terabytes make
    // 5,859,375,000 sectors of 512 bytes, beyond 32 bits, but 732,421,875 of 4,096, which fit. No
    // capacity or no regions gives no place.
    const std::vector<Case> cases{
        {976'762'584, oneTB, 2048, 512, 1024},
        {0, oneTB, 2048, 512, 0},
        {1'953'525'167, oneTB, 2048, 512, 2047},
        {1'953'525'168, oneTB, 2048, 512, std::nullopt}, // at the end
        {std::nullopt, oneTB, 2048, 512, std::nullopt},
        {5, 0, 2048, 512, std::nullopt},
        {5, oneTB, 0, 512, std::nullopt},
        // 4096-byte sectors: the same block lies eight times further in.
        {122'095'323, oneTB, 2048, 4096, 1024},
        {244'190'646, oneTB, 2048, 4096, std::nullopt}, // past the 244,190,646 sectors
        {122'095'323, oneTB, 2048, 0, 128},              // a size the drive does not give counts as 512
        // More than 2³² sectors: the log's 32-bit address may be cut short, so the place is unknown.
        {1000, std::int64_t{3'000'000'000'000}, 2048, 512, std::nullopt},
        {1000, std::int64_t{3'000'000'000'000}, 2048, 4096, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SelfTestGlobe::badRegion(c.lba, c.capacity, c.regions, c.sectorSize), c.region)
            << (c.lba ? *c.lba : 0) << " of " << c.capacity << " by " << c.sectorSize;
    }
}

TEST(SelfTestGlobe, PuffsRaysAndMarker)
{
    const auto& puffs = SelfTestGlobe::puffs();
    ASSERT_EQ(puffs.size(), 110u);
    // The same address twice: the puffs are one shared table, not a new list for each call.
    EXPECT_EQ(&puffs, &SelfTestGlobe::puffs());
    for (std::size_t i = 0; i < puffs.size(); ++i) {
        const auto& puff = puffs[i];
        // Puffs are spaced 2π/110, about 0.057, apart and then pushed on by less than 0.08, so
        // neighbours may change places but the ring stays filled all the way round.
        const double evenly = 2 * (static_cast<double>(i) / 110) * M_PI;
        EXPECT_TRUE(puff.angle >= evenly && puff.angle < evenly + 0.08);
        EXPECT_TRUE(puff.size >= 0.05 && puff.size <= 0.11);
        EXPECT_TRUE(puff.weight >= 0.6 && puff.weight <= 1.4);
        EXPECT_TRUE(std::abs(puff.offset) <= 0.035 && std::abs(puff.drift) <= 0.015);
    }

    int drawn = 0;
    // Rays follow the percentage: 50% of 72 is 36. The two checks after it hold the ends, with ray
    // 0 missing at 0% and the last ray, 71, present at 100%.
    for (int ray = 0; ray < 72; ++ray) drawn += SelfTestGlobe::rayDrawn(ray, 50) ? 1 : 0;
    EXPECT_EQ(drawn, 36);
    EXPECT_FALSE(SelfTestGlobe::rayDrawn(0, 0));
    EXPECT_TRUE(SelfTestGlobe::rayDrawn(71, 100));

    EXPECT_EQ(SelfTestGlobe::shownPercent(Moment::running(-3)), 0);
    EXPECT_EQ(SelfTestGlobe::shownPercent(Moment::running(130)), 100);
    EXPECT_EQ(SelfTestGlobe::shownPercent(Moment::passed()), 100);
    // Regions count from 0, so 2047 is the last of 2,048 and 2048 is already outside. A running
    // test has no mark, whatever its percentage.
    EXPECT_TRUE(SelfTestGlobe::marksRegion(Moment::failed(60, 2047), 2048));
    EXPECT_FALSE(SelfTestGlobe::marksRegion(Moment::failed(60, 2048), 2048));
    EXPECT_FALSE(SelfTestGlobe::marksRegion(Moment::failed(60, std::nullopt), 2048));
    EXPECT_FALSE(SelfTestGlobe::marksRegion(Moment::running(60), 2048));

    // The marker is red and reaches the rim; without a region nothing red is drawn.
    const auto redPixels = [](const Moment& moment) {
        QImage image(420, 420, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        image.fill(Qt::transparent);
        {
            // The inner block ends the painter before the pixels are read.
            QPainter painter(&image);
            SelfTestGlobe::draw(painter, QSizeF(210, 210), 40, SelfTestGlobe::sharedGlobe(), moment,
                                GlobeColors::forScheme(ColorScheme::light), std::nullopt);
        }
        int red = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.alpha() > 120 && c.red() > 150 && c.green() < 90 && c.blue() < 110) ++red;
            }
        }
        return red;
    };
    // The two moments differ in the region alone, so red pixels in the second can come from
    // nothing but the marker.
    EXPECT_EQ(redPixels(Moment::failed(60, std::nullopt)), 0);
    EXPECT_GT(redPixels(Moment::failed(60, 1024)), 20);
}

// Waves start when the running percentage rises, cover the ten points up to
// the new value, and are drawn for 1.7 s while the globe animates.
TEST(SelfTestGlobeView, Waves)
{
    using WaveStart = SelfTestGlobeView::WaveStart;
    // The arguments are the moment, the old percentage, the new one and the time. A wave starts
    // ten points below the new value, not at the old one: 37 to 52 gives 42 to 52, and 5 is held
    // at 0. A fall, a repeat or a finished test gives none.
    EXPECT_EQ(SelfTestGlobeView::waveFor(Moment::running(5), 0, 5, 1), (WaveStart{0, 5, 1}));
    EXPECT_EQ(SelfTestGlobeView::waveFor(Moment::running(52), 37, 52, 2), (WaveStart{42, 52, 2}));
    EXPECT_EQ(SelfTestGlobeView::waveFor(Moment::running(30), 40, 30, 2), std::nullopt);
    EXPECT_EQ(SelfTestGlobeView::waveFor(Moment::running(40), 40, 40, 2), std::nullopt);
    EXPECT_EQ(SelfTestGlobeView::waveFor(Moment::running(0), 0, 0, 2), std::nullopt);
    EXPECT_EQ(SelfTestGlobeView::waveFor(Moment::passed(), 90, 100, 2), std::nullopt);

    const std::optional<WaveStart> wave = WaveStart{42, 52, 10};
    EXPECT_FALSE(SelfTestGlobeView::activeWave(wave, true, 9.99));
    // The wave began at 10 and lasts 1.7 s, so 10.85 is 0.85 s in, half way; 11.75 is past its end
    // at 11.7.
    EXPECT_NEAR(SelfTestGlobeView::activeWave(wave, true, 10.85)->progress, 0.5, 1e-9);
    EXPECT_FALSE(SelfTestGlobeView::activeWave(wave, true, 11.75));
    EXPECT_FALSE(SelfTestGlobeView::activeWave(wave, false, 10.5));

    EXPECT_EQ(SelfTestGlobeView::spokenLabel(Moment::running(130), "Short test"), "Short test, 100%");
    EXPECT_EQ(SelfTestGlobeView::spokenLabel(Moment::passed(), "Passed"), "Passed");

    // A render run, or a finished test, shows the still frame.
    RenderRun::Scoped render(true);
    SelfTestGlobeView view(Moment::running(10), "Short test", ColorScheme::dark);
    view.show();
    EXPECT_FALSE(view.animates());
    view.setMoment(Moment::running(25), "Short test");
    // The rise to 25 is recorded as a wave from 15 even though this view stands still; activeWave
    // gives nothing to draw while the globe does not animate.
    EXPECT_EQ(view.lastWave()->from, 15);
    EXPECT_EQ(view.lastWave()->to, 25);
    // A still globe's figure changes at once.
    EXPECT_EQ(view.figure().text(), "25%");
    EXPECT_FALSE(view.figure().isRolling());
}

// Nothing the globe draws is cut at the view's edges: the rays' tips, the
// puffs, a wave anywhere in its swell and the bad block's glow, with their
// blur, all fade out inside the view, whose edge stays clear.
TEST(SelfTestGlobeView, TheViewHoldsEverythingItDraws)
{
    using Wave = SelfTestGlobe::Wave;
    struct Case {
        const char* name;
        Moment moment;
        std::optional<Wave> wave;
    };
    // These are the widest states: at 100% the rays go all the way round, and 0.999 catches a wave
    // just before it ends, when it has swollen most.
    const std::vector<Case> cases{
        {"every ray", Moment::running(100), std::nullopt},
        {"a wave starting", Moment::running(100), Wave{0, 100, 0.0}},
        {"a wave half way", Moment::running(100), Wave{0, 100, 0.5}},
        {"a wave at its widest", Moment::running(100), Wave{0, 100, 0.999}},
        {"a bad block at the start", Moment::failed(60, 0), std::nullopt},
        {"a bad block half way", Moment::failed(60, 1024), std::nullopt},
        {"passed", Moment::passed(), std::nullopt},
    };
    const int side = SelfTestGlobeView::side;
    EXPECT_NEAR(SelfTestGlobe::radiusFor(QSizeF(side, side)), SelfTestGlobeView::globeRadius, 1.0)
        << "the globe keeps its 210 points";
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        for (const auto& c : cases) {
            for (const double t : {0.0, 5.7, 40.0}) {
                QImage image(2 * side, 2 * side, QImage::Format_ARGB32_Premultiplied);
                image.setDevicePixelRatio(2);
                image.fill(Qt::transparent);
                {
                    QPainter painter(&image);
                    SelfTestGlobeView::paintFrame(painter, QSizeF(side, side), t, c.moment, "Short test", scheme, c.wave);
                }
                int lit = 0;
                for (int i = 0; i < image.width(); ++i) {
                    // The image is square, so one index walks all four edges at once. Corners are
                    // counted twice, which does no harm where the expected count is zero.
                    for (const QPoint at : {QPoint(i, 0), QPoint(i, image.height() - 1), QPoint(0, i), QPoint(image.width() - 1, i)}) {
                        if (qAlpha(image.pixel(at)) != 0) ++lit;
                    }
                }
                EXPECT_EQ(lit, 0) << c.name << " at " << t << (scheme == ColorScheme::dark ? ", dark" : ", light");
            }
        }
    }
}

// The soft layers (rays, puffs, wave) are drawn at half the pixels and laid
// back over the frame: they stand around the globe's centre, as the dust
// does, in each quarter alike.
TEST(SelfTestGlobe, TheGlowStandsRoundTheGlobe)
{
    const int side = 303;
    QImage image(2 * side, 2 * side, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        SelfTestGlobe::draw(painter, QSizeF(side, side), 40, SelfTestGlobe::sharedGlobe(), Moment::passed(),
                            GlobeColors::forScheme(ColorScheme::dark), std::nullopt);
    }
    const double radius = 2 * SelfTestGlobe::radiusFor(QSizeF(side, side));
    std::array<double, 4> quarters{}; // the ring's light, by quarter round the centre
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // At two pixels to a point the centre, side / 2 points, falls at pixel coordinate
            // side. Adding 0.5 measures from the pixel's middle, so columns 302 and 303 lie
            // equally far from it, at -0.5 and 0.5.
            const double dx = x + 0.5 - side;
            const double dy = y + 0.5 - side;
            const double distance = std::hypot(dx, dy);
            if (distance < 0.8 * radius || distance > 1.1 * radius) continue; // the ring of puffs
            // Index 0 is top left, 1 top right, 2 bottom left and 3 bottom right.
            quarters[(dx < 0 ? 0 : 1) + (dy < 0 ? 0 : 2)] += qAlpha(image.pixel(x, y));
        }
    }
    const auto [least, most] = std::minmax_element(quarters.begin(), quarters.end());
    // Stops the test here if a quarter is dark, since the next check divides by this value.
    ASSERT_GT(*least, 0) << "every quarter of the ring has its light";
    // Puffs vary in size and weight, so the quarters need not match exactly. A layer laid back at
    // the wrong scale or offset would gather its light on one side and pass this ratio.
    EXPECT_LT(*most / *least, 3.0) << "the ring is lit round the centre, not off to one side";
}
