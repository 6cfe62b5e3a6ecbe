/*
 * Builds the JSON text that describes a whole film. toJson fills three containers, one each for
 * takes, tooltips and frames, then moves them into the top object beside the plain numbers;
 * encoded writes that object as a single line. Optional parts that are not set leave no key
 * behind.
 */
#include "Pelloran/rules/scanfilmmodel/ScanFilmInfo.h"

namespace Pelloran {

nlohmann::json ScanFilmInfo::toJson() const
{
    // Started as an array, since a default json is null and a film without takes would then be
    // written as null, not [].
    nlohmann::json takeList = nlohmann::json::array();
    for (const auto& take : takes) {
        nlohmann::json object{{"name", take.name}, {"kind", take.kind},  {"from", take.from},
                              {"to", take.to},     {"scale", filmNumber(take.scale)}, {"step", take.step}};
        if (take.canvas) object["canvas"] = filmNumbers(*take.canvas);
        if (take.center) object["center"] = filmNumbers(*take.center);
        if (take.pixels) object["pixels"] = *take.pixels;
        if (take.globe) object["globe"] = filmNumbers(*take.globe);
        takeList.push_back(std::move(object));
    }
    nlohmann::json tooltipMap = nlohmann::json::object();
    for (const auto& [key, tooltip] : tooltips) {
        nlohmann::json object{{"file", tooltip.file}, {"place", tooltip.place}, {"finding", tooltip.finding}};
        if (tooltip.size) object["size"] = filmNumbers(*tooltip.size);
        // The map's key becomes the JSON key, so it is not repeated inside the object.
        tooltipMap[key] = std::move(object);
    }
    nlohmann::json frameList = nlohmann::json::array();
    for (const auto& frame : frames) frameList.push_back(frame.toJson());
    return nlohmann::json{{"fps", filmNumber(fps)},       {"size", filmNumber(size)}, {"reads", reads},
                          {"totalBytes", totalBytes},     {"takes", std::move(takeList)},
                          {"tooltips", std::move(tooltipMap)}, {"frames", std::move(frameList)}};
}

// Without the replace handler, dump would throw on bad UTF-8.
std::string ScanFilmInfo::encoded() const
{
    // nlohmann's objects keep their keys sorted; texts are written as UTF-8, bad bytes replaced.
    return toJson().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

} // namespace Pelloran
