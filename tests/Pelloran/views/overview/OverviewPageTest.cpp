#include "OverviewPageSupport.h"

#include "Support/PieceLine.h"

using namespace Pelloran;
using namespace OverviewTesting;
using Kind = DriveSummary::Kind;

// The hero's facts as laid out on the page, in languages whose values run
// longer than their captions: a value's lines break only between its parts
// ("412,3 GB ·" over "41 %"), never inside a figure, a range or its unit
// ("14– / 20+ ans", "14–20+ / años"); a value that is a phrase of words
// alone ("Pas encore assez de données") wraps between its words.
TEST(OverviewPage, HeroFactValuesBreakOnlyBetweenTheirParts)
{
    const std::string separator = " \u00B7 ";
    for (const char* locale : {"fr_FR", "es_ES", "de_DE", "en_US", "ar_EG"}) {
        TestSupport::ScopedLocale language(locale);
        const RenderChecks::ScopedLayoutDirection direction(std::string(locale) == "ar_EG" ? Qt::RightToLeft
                                                                                         : Qt::LeftToRight);
        for (const auto& sample : sampleDrives()) {
            const auto input = inputFor(sample.drive);
            Frame frame(input, ColorScheme::dark);
            std::vector<std::string> values;
            for (const auto& fact : heroFacts(input.drive, input.lastRefresh, input.now, input.lowSpacePercent)) {
                values.push_back(readAs(QString::fromStdString(fact.value)));
            }
            int checked = 0;
            for (auto* widget : child<QWidget>(frame.page, "facts")->findChildren<QWidget*>()) {
                auto* block = dynamic_cast<TextBlock*>(widget);
                if (!block || std::find(values.begin(), values.end(), readAs(block->text())) == values.end()) continue;
                ++checked;
                const std::string value = readAs(block->text());
                const bool phrase = value.find(separator) == std::string::npos &&
                                    std::none_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; });
                // Each line is a run of whole parts; a line that stops before the value's end ends with the dot.
                std::string joined;
                for (const QString& shownLine : block->shownLines(block->width())) {
                    std::string line = readAs(shownLine);
                    const bool dotted = line.size() >= 3 && line.ends_with(" \u00B7");
                    if (dotted) line.resize(line.size() - 3);
                    const bool wholeParts = value == line || value.starts_with(line + separator) ||
                                            value.ends_with(separator + line) ||
                                            value.find(separator + line + separator) != std::string::npos;
                    EXPECT_TRUE(wholeParts || (phrase && value.find(line) != std::string::npos)) << locale << " " << sample.name << ": \"" << line << "\" of \"" << value << "\"";
                    joined += (joined.empty() ? "" : phrase ? " " : separator) + line;
                }
                EXPECT_EQ(joined, value) << locale << " " << sample.name;
            }
            EXPECT_EQ(checked, int(values.size())) << locale << " " << sample.name;
        }
    }
}

// A fact's parts read in the layout's direction, each whole: the first part
// (a figure with its Latin unit, "1\u00A0TB") first, a Latin part after it
// ("Apple SSD"); in Arabic from the right, never one run "TB · Apple SSD"
// with the figure cut off at the far end.
TEST(OverviewPage, HeroFactPartsReadInTheLayoutsDirection)
{
    for (const auto& [locale, direction] : {std::pair{"en_US", Qt::LeftToRight}, std::pair{"ar_EG", Qt::RightToLeft}}) {
        SCOPED_TRACE(locale);
        TestSupport::ScopedLocale language(locale);
        // The mark that parts the pieces in the language.
        const QChar dot = QString::fromStdString(std::string(Support::PieceLine::mark())).trimmed().front();
        const RenderChecks::ScopedLayoutDirection layout(direction);
        int mixed = 0;
        for (const auto& sample : sampleDrives()) {
            Frame frame(inputFor(sample.drive), ColorScheme::dark);
            for (auto* block : child<QWidget>(frame.page, "facts")->findChildren<TextBlock*>("value")) {
                const QString text = block->text();
                if (!text.contains(dot)) continue;
                const auto x = RenderChecks::glyphCentres(text, Fonts::system(15, FontWeight::medium), direction);
                // The glyphs of each part, split at the dots.
                std::vector<RenderChecks::Span> spans{{1e9, -1e9}};
                bool latin = false;
                for (qsizetype index = 0; index < text.size(); ++index) {
                    if (text[index] == dot) {
                        spans.push_back({1e9, -1e9});
                        continue;
                    }
                    latin = latin || (text[index].isLetter() && text[index].script() == QChar::Script_Latin);
                    const double at = x[static_cast<std::size_t>(index)];
                    if (std::isnan(at) || text[index].isSpace()) continue;
                    spans.back().left = std::min(spans.back().left, at);
                    spans.back().right = std::max(spans.back().right, at);
                }
                if (latin) ++mixed;
                for (std::size_t part = 1; part < spans.size(); ++part) {
                    EXPECT_TRUE(RenderChecks::readsBefore(spans[part - 1], spans[part], direction))
                        << sample.name << ": part " << part << " of \"" << text.toStdString() << "\" reaches into the one before it";
                }
            }
        }
        EXPECT_GT(mixed, 0) << "a fact with a Latin part is among the samples";
    }
}

// The Activity card's caption names the link as the hero's fact does, both
// by the one rule for a figure with its unit: "USB", its figure, then
// "Mb/s", in the layout's direction (in Arabic "USB" at the right); the
// ceiling after them, when known.
TEST(OverviewPage, TheActivityCaptionReadsTheLinkAsTheHeroFactDoes)
{
    const auto usb = std::find_if(sampleDrives().begin(), sampleDrives().end(),
                                  [](const Sample& sample) { return sample.drive.kind == Kind::usb; });
    ASSERT_NE(usb, sampleDrives().end());
    struct Case {
        const char* locale;
        Qt::LayoutDirection direction;
        QString figureDigits;
    };
    const Case cases[] = {
        {"en_US", Qt::LeftToRight, QStringLiteral("480")},
        {"ar_EG", Qt::RightToLeft, QString::fromUtf8("\u0664\u0668\u0660")},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.locale);
        TestSupport::ScopedLocale language(each.locale);
        const RenderChecks::ScopedLayoutDirection layout(each.direction);
        DriveSummary drive = usb->drive;
        drive.link = DriveKit::LinkInfo::usb(480'000'000).current;
        // The middle of the glyphs of each part of the link, on the link's
        // side of the mark that parts the sentence when there is one (the sentence has a
        // "MB/s" of its own).
        const QChar mark = QString::fromStdString(std::string(Support::PieceLine::mark())).trimmed().front();
        const auto linkParts = [&each, mark](QWidget& view) {
            const auto glyphs = RenderChecks::drawnGlyphs(view);
            std::optional<double> dot;
            for (const auto& glyph : glyphs) {
                if (glyph.character == mark) dot = glyph.centre.x();
            }
            const auto middle = [&](const QString& piece) {
                double sum = 0;
                int count = 0;
                for (const auto& glyph : glyphs) {
                    if (dot && !RenderChecks::readsBefore(glyph.centre.x(), *dot, each.direction)) continue;
                    if (!piece.contains(glyph.character)) continue;
                    sum += glyph.centre.x();
                    ++count;
                }
                return count ? sum / count : std::numeric_limits<double>::quiet_NaN();
            };
            return std::array<double, 3>{middle(QStringLiteral("USB")), middle(each.figureDigits), middle(QStringLiteral("Mb/s"))};
        };
        for (const std::optional<std::int64_t> ceiling : {std::optional<std::int64_t>(43), std::optional<std::int64_t>()}) {
            drive.ceilingMBps = ceiling;
            Frame frame(inputFor(drive), ColorScheme::dark);
            std::vector<QWidget*> views{child<QWidget>(frame.page, "link")};
            for (auto* block : child<QWidget>(frame.page, "facts")->findChildren<TextBlock*>("value")) {
                if (block->text().contains(QStringLiteral("USB"))) views.push_back(block);
            }
            ASSERT_EQ(views.size(), 2U) << "the caption and the hero's fact";
            for (QWidget* view : views) {
                const auto [term, figure, unit] = linkParts(*view);
                const std::string name = view->objectName().toStdString() + (ceiling ? " with a ceiling" : "");
                ASSERT_FALSE(std::isnan(term) || std::isnan(figure) || std::isnan(unit)) << name;
                EXPECT_TRUE(RenderChecks::readsBefore(term, figure, each.direction)) << name << ": \"USB\" first";
                EXPECT_TRUE(RenderChecks::readsBefore(figure, unit, each.direction)) << name << ": the figure before its unit";
            }
        }
    }
}

TEST(OverviewPage, RendersEverySampleDriveInBothThemes)
{
    const QString folder = QDir::current().absoluteFilePath("overview-renders");
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        const QString themeFolder = folder + (scheme == ColorScheme::light ? "/lab" : "/void");
        ASSERT_TRUE(QDir().mkpath(themeFolder));
        for (const auto& sample : sampleDrives()) {
            Frame frame(inputFor(sample.drive), scheme);
            const QImage image = frame.picture();
            ASSERT_FALSE(image.isNull()) << sample.name;
            // The page fits its width and grows to show all of its blocks.
            EXPECT_EQ(frame.page->width(), OverviewPage::contentWidth) << sample.name;
            EXPECT_GE(frame.page->height(), 500) << sample.name;
            EXPECT_TRUE(image.save(themeFolder + "/" + QString::fromStdString(sample.name) + ".png")) << sample.name;
        }
    }
}

TEST(OverviewPage, ShowsTheModelsTextsAndNumbers)
{
    for (const auto& sample : sampleDrives()) {
        SCOPED_TRACE(sample.name);
        const auto input = inputFor(sample.drive);
        Frame frame(input, ColorScheme::dark);
        QWidget* page = frame.page;
        const auto& drive = sample.drive;
        const auto hero = heroContent(drive, true);

        EXPECT_EQ(textOf(page, "title"), drive.title);
        EXPECT_EQ(textOf(page, "line"), hero.line) << "the drive's line, its forecast's span held together";
        EXPECT_EQ(textOf(page, "devicePath"), "/dev/" + drive.bsdName);
        EXPECT_EQ(page->findChild<QWidget*>("model") != nullptr, hero.model.has_value());
        EXPECT_EQ(page->findChild<QWidget*>("backup") != nullptr, hero.backup != BackupButton::none);
        EXPECT_EQ(page->findChild<QWidget*>("advice") != nullptr, hero.advice);
        if (auto* backup = dynamic_cast<StyledButton*>(page->findChild<QWidget*>("backup"))) {
            EXPECT_EQ(backup->buttonStyle(),
                      hero.backup == BackupButton::backUpNow ? ButtonStyle::primary : ButtonStyle::secondary);
        }

        auto* dial = child<HealthCore>(page, "dial");
        EXPECT_EQ(dial->width(), static_cast<int>(dialSize(drive.kind)));
        EXPECT_EQ(dial->face().shownScore, drive.score ? static_cast<double>(*drive.score) : 0.0)
            << "render runs show the final score at once";
        EXPECT_EQ(child<SmartMark>(page, "smartMark")->content(), smartMarkText(drive.smartStatus));

        // The facts, in order, as the model words them.
        std::vector<std::string> shown;
        for (auto* widget : child<QWidget>(page, "facts")->findChildren<QWidget*>()) {
            if (auto* block = dynamic_cast<TextBlock*>(widget)) shown.push_back(readAs(block->text()));
        }
        std::vector<std::string> expected;
        for (const auto& fact : heroFacts(drive, input.lastRefresh, input.now, input.lowSpacePercent)) {
            expected.push_back(readAs(QString::fromStdString(fact.value)));
            if (fact.note) expected.push_back(readAs(QString::fromStdString(*fact.note)));
        }
        EXPECT_EQ(shown, expected);

        // Activity figures.
        const auto figures = activityFigures(drive, input.speed, input.peak);
        auto* read = child<QWidget>(page, "read");
        auto* write = child<QWidget>(page, "write");
        EXPECT_EQ(textOf(read, "caption"), "READ (MB/s)") << "the unit keeps its case";
        EXPECT_EQ(textOf(write, "caption"), "WRITE (MB/s)");
        EXPECT_EQ(textOf(read, "live"), figures.read);
        EXPECT_EQ(textOf(read, "peak"), figures.readPeak);
        EXPECT_EQ(textOf(write, "live"), figures.write);
        EXPECT_EQ(textOf(write, "peak"), figures.writePeak);
        EXPECT_EQ(child<SpeedChart>(page, "chart")->samples(), input.history);
        EXPECT_EQ(page->findChild<QWidget*>("link") != nullptr, figures.header.has_value());
        EXPECT_TRUE(child<StyledButton>(page, "benchmark")->isEnabled()) << "an idle benchmark is on offer";
        EXPECT_EQ(page->findChild<QWidget*>("benchmarkPanel"), nullptr) << "no panel while idle";

        const bool internal = drive.kind == Kind::internalSSD;
        EXPECT_EQ(page->findChild<QWidget*>("writes") != nullptr, internal);
        EXPECT_EQ(page->findChild<QWidget*>("tip") != nullptr, internal);
        EXPECT_EQ(page->findChild<QWidget*>("checks") != nullptr, !internal);
        EXPECT_EQ(page->findChild<QWidget*>("how") != nullptr, !internal);
        if (internal) {
            EXPECT_EQ(child<QWidget>(page, "writes")->width(), 457);
            EXPECT_EQ(child<QWidget>(page, "tip")->width(), 339);
            const auto tip = OverviewWording::tip(drive.tier, swapPercent(input.system));
            EXPECT_EQ(child<LeadParagraph>(page, "tipText")->text().toStdString(), tip.title + tip.detail);
        } else {
            EXPECT_EQ(textOf(page, "howSentence"), howSentence(drive));
            EXPECT_EQ(textOf(page, "checksHeader"), checksContent(input).header);
            // The two cards share the row and its height.
            EXPECT_EQ(child<QWidget>(page, "checks")->height(), child<QWidget>(page, "how")->height());
        }
    }
}

TEST(OverviewPage, LinksLiveViewerAndBackup)
{
    auto drive = sampleDrives()[1].drive; // an external drive: checks and how cards
    std::vector<OverviewLink> links;
    std::vector<bool> viewing;
    int backups = 0;
    OverviewActions actions;
    actions.go = [&](OverviewLink link) { links.push_back(link); };
    actions.liveViewer = [&](bool on) { viewing.push_back(on); };
    actions.openBackupSettings = [&] { ++backups; };
    drive.tier = Tier::warning;
    auto input = inputFor(drive);
    {
        auto page = std::make_unique<OverviewPage>(input, ColorScheme::light, actions);
        page->setAttribute(Qt::WA_DontShowOnScreen);
        page->show();
        EXPECT_EQ(viewing, std::vector<bool>{true});
        child<StyledButton>(page.get(), "healthData")->click();
        child<StyledButton>(page.get(), "healthReport")->click();
        child<StyledButton>(page.get(), "backup")->click();
        EXPECT_FALSE(child<StyledButton>(page.get(), "benchmark")->isEnabled()) << "no benchmark model: nothing to offer";
        page->hide();
        EXPECT_EQ(viewing, (std::vector<bool>{true, false}));
        page->show();
        // A refresh that changes the drive rebuilds the cards: the old activity card leaves, the new one comes.
        auto refreshed = input;
        refreshed.drive.tier = Tier::failing;
        page->setInput(refreshed);
    }
    EXPECT_EQ(links, (std::vector<OverviewLink>{OverviewLink::healthData, OverviewLink::report}));
    EXPECT_EQ(backups, 1);
    ASSERT_FALSE(viewing.empty());
    EXPECT_FALSE(viewing.back()) << "a page that goes away stops being a live viewer";
    int on = 0;
    for (bool v : viewing) on += v ? 1 : -1;
    EXPECT_EQ(on, 0) << "every registration is matched by a removal";

    // Where there is no backup setting to open, the advice row keeps its advice alone.
    actions.openBackupSettings = {};
    OverviewPage bare(input, ColorScheme::light, actions);
    EXPECT_EQ(bare.findChild<QWidget*>("backup"), nullptr);
    EXPECT_NE(bare.findChild<QWidget*>("advice"), nullptr);
}

// Whether an input changes only the live figures is told by what the blocks
// show: for each change, the page is drawn for the input before and after it
// with the activity card left out, and the two pictures are alike exactly
// when differsInLiveFiguresOnly says so. A block that comes to read another
// input, or the clock, is seen here until the rule follows it.
TEST(OverviewPage, LiveFiguresAloneAreThoseThePagesDrawAlike)
{
    // The computer's own SSD (writes and tip cards) and another drive (checks and how cards).
    for (const bool internal : {true, false}) {
        const auto found = std::find_if(sampleDrives().begin(), sampleDrives().end(), [internal](const auto& sample) {
            return (sample.drive.kind == DriveSummary::Kind::internalSSD) == internal;
        });
        ASSERT_NE(found, sampleDrives().end());
        SCOPED_TRACE(found->name);
        auto shown = inputFor(found->drive);
        // The last reading is an hour old: today's, said by its time.
        shown.readings.back().date = shown.now - std::chrono::hours(1);
        struct Case {
            const char* what;
            std::function<void(OverviewInput&)> change;
        };
        const Case cases[] = {
            {"nothing", [](OverviewInput&) {}},
            {"the second's speeds", [](OverviewInput& next) { next.speed = {1e9, 2e9}; next.peak = {1e9, 2e9}; }},
            {"a second later", [](OverviewInput& next) { next.now += std::chrono::seconds(1); }},
            {"two minutes later: the last check", [](OverviewInput& next) { next.now += std::chrono::minutes(2); }},
            {"never checked, a minute later",
             [](OverviewInput& next) {
                 next.lastRefresh.reset();
                 next.now += std::chrono::minutes(1);
             }},
            {"never checked, the next day: today's reading is said by its date",
             [](OverviewInput& next) {
                 next.lastRefresh.reset();
                 next.now += std::chrono::hours(24);
             }},
            {"a byte more written", [](OverviewInput& next) { next.system.writtenSinceBootBytes += 1; }},
            {"50 GB more written", [](OverviewInput& next) { next.system.writtenSinceBootBytes += 50'000'000'000; }},
            {"swap is most of what was written",
             [](OverviewInput& next) { next.system.swapOutBytesSinceBoot = next.system.writtenSinceBootBytes; }},
            {"the process's own time", [](OverviewInput& next) { next.system.selfCPUPercent = 12; }},
            {"the drive's tier", [](OverviewInput& next) { next.drive.tier = Tier::warning; }},
        };
        const auto picture = [](const OverviewInput& input, const char* what) {
            Frame frame(input, ColorScheme::light);
            QImage image = frame.picture();
            QWidget* card = frame.page->findChild<QWidget*>("activity");
            EXPECT_NE(card, nullptr) << what;
            if (card) {
                QPainter painter(&image);
                painter.fillRect(QRect(card->mapTo(&frame, QPoint(0, 0)), card->size()), Qt::magenta);
            }
            return image;
        };
        for (const auto& test : cases) {
            auto next = shown;
            test.change(next);
            const bool alike = picture(shown, test.what) == picture(next, test.what);
            EXPECT_EQ(differsInLiveFiguresOnly(shown, next), alike)
                << test.what << (alike ? ": the pages draw alike" : ": the pages draw differently");
        }
    }
}
