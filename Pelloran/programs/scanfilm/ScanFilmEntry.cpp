/*
 * Turns the launch arguments into one film run and its result into a printed line and an exit
 * status. The plan is read and decoded first, since it names the optional usage file and icon;
 * then come the filters from the arguments, and last the run itself. Only the plan is required
 * among the input files: without usable samples or icon the film is still made.
 */
#include "Pelloran/programs/scanfilm/ScanFilmEntry.h"

#include "Pelloran/programs/scanfilm/ScanFilmRun.h"
#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/rules/scanfilmmodel/ScanFilmArguments.h"

#include <QtGui/QImageReader>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace Pelloran {

namespace {

int failed(const std::string& error)
{
    std::printf("render-scan-frames: %s\n", error.c_str());
    std::fflush(stdout);
    return 1;
}

} // namespace

int renderScanFilm(const std::filesystem::path& folder, const std::vector<std::string>& arguments,
                   ScanProgressPlaces places)
{
    using namespace ScanFilmArguments;
    const auto planValue = flagValue("--plan", arguments);
    if (!planValue) return failed("no plan file: give one with --plan <file>");
    // Made absolute once, so that messages name the full path and the plan's other files are
    // looked up from the same place.
    const std::filesystem::path planPath = std::filesystem::absolute(*planValue);
    std::ifstream stream(planPath, std::ios::binary);
    if (!stream) return failed("cannot read the plan " + planPath.string() + ": no such file or not readable");
    std::ostringstream text;
    text << stream.rdbuf();
    if (stream.bad()) return failed("cannot read the plan " + planPath.string());
    auto plan = ScanFilmPlan::decodeText(text.str());
    if (!plan.ok()) return failed(planPath.string() + ": " + plan.error());

    std::vector<UsageSample> usage;
    // When the samples cannot be read, `usage` stays empty and no error is reported.
    if (plan.value().usage) usage = readUsageSamples(besidePlan(planPath, *plan.value().usage)).value_or(usage);
    std::optional<QImage> icon;
    if (plan.value().icon) {
        // The reader can tell a picture's size without decoding its pixels, so the size limit is
        // applied before the costly read.
        QImageReader reader(QString::fromStdString(besidePlan(planPath, *plan.value().icon).string()));
        // An icon is drawn at 256 points; a huge or damaged file gives none.
        if (reader.canRead() && reader.size().width() <= 4096 && reader.size().height() <= 4096) {
            QImage image = reader.read();
            if (!image.isNull()) icon = std::move(image);
        }
    }
    std::optional<std::set<std::string>> only;
    if (const auto value = flagValue("--only", arguments)) only = takeNames(*value);
    std::optional<FrameRange> frames;
    if (const auto value = flagValue("--frames", arguments)) frames = parseFrameRange(*value);

    const std::filesystem::path output = std::filesystem::absolute(folder);
    // The plan, samples, icon and name filter are moved into the run and must not be read from
    // here on.
    ScanFilmRun film(std::move(plan.value()), output, std::move(usage), std::move(icon), std::move(only), frames);
    film.setProgressPlaces(places);
    const auto written = film.run();
    if (!written.ok()) return failed(written.error());
    // The run can succeed although single pictures were not written; one such picture is enough
    // for status 1. This comes before the test for an empty film, whose message blames the plan
    // and the filters.
    if (film.writer().failed() > 0) {
        return failed(std::to_string(film.writer().failed()) + " pictures could not be written to " + output.string());
    }
    if (written.value() == 0) {
        return failed("no picture was drawn into " + output.string() +
                      " (the plan, --only and --frames left nothing to draw)");
    }
    std::printf("%s\n", formatted("Scan film written to %@", {output.string()}).c_str());
    std::fflush(stdout);
    return 0;
}

} // namespace Pelloran
