/*
 * Keeps the list of placed widgets in memory and turns it into a JSON document and back. load()
 * passes fromJson() to the JSON file helper, takes over the list it gives and notes whether the
 * path may be written; save() obeys that note and writes the whole list through toJson(). Decoding
 * is strict for the document and lenient for its elements: a wrong shape or a newer version
 * refuses everything, while a bad element is left out alone. Changing the list, through widgets(),
 * find() or remove(), does not write it, so the caller has to call save() afterwards.
 */
#include "PelloranWidget/PlacedWidgets.h"

#include "Platform/Paths.h"
#include "PelloranWidget/PelloranHealthWidget.h"
#include "Support/JsonFile.h"
#include "Support/Logger.h"

#include <algorithm>
#include <cstdlib>

namespace Pelloran {

namespace {

const Support::Logger& placedLog()
{
    static const Support::Logger logger{"widget"};
    return logger;
}

// Positions beyond any screen are not a placement.
constexpr std::int64_t coordinateLimit = 1'000'000;

// A list longer than this is not one a person made.
constexpr std::size_t maxWidgets = 256;

std::optional<PlacedWidget> decodeWidget(const nlohmann::json& json)
{
    // The JSON type of each value is checked before its get(), which throws on a mismatch. Id,
    // family, x and y are required; "configuration" may be absent, and the widget then keeps the
    // default settings.
    if (!json.is_object()) return std::nullopt;
    PlacedWidget widget;
    const auto id = json.find("id");
    const auto family = json.find("family");
    const auto x = json.find("x");
    const auto y = json.find("y");
    if (id == json.end() || !id->is_string() || id->get<std::string>().empty()) return std::nullopt;
    if (family == json.end() || !family->is_string()) return std::nullopt;
    if (x == json.end() || !x->is_number_integer() || y == json.end() || !y->is_number_integer()) return std::nullopt;
    const auto parsedFamily = PelloranHealthWidget::familyFromRawValue(family->get<std::string>());
    if (!parsedFamily) return std::nullopt;
    const auto xValue = x->get<std::int64_t>();
    const auto yValue = y->get<std::int64_t>();
    // The limit itself is allowed: 1000000 passes, 1000001 and -1000001 drop the widget. The check
    // also keeps the casts to int below from losing anything.
    if (std::abs(xValue) > coordinateLimit || std::abs(yValue) > coordinateLimit) return std::nullopt;
    widget.id = id->get<std::string>();
    widget.family = *parsedFamily;
    widget.x = static_cast<int>(xValue);
    widget.y = static_cast<int>(yValue);
    if (const auto configuration = json.find("configuration"); configuration != json.end()) {
        widget.configuration = DriveWidgetIntent::fromJson(*configuration);
    }
    return widget;
}

} // namespace

std::filesystem::path PlacedWidgets::standardPath() { return Platform::Paths::configFolder() / "desktop-widgets.json"; }

PlacedWidgets::PlacedWidgets(std::filesystem::path path) : path_(std::move(path)) {}

nlohmann::json PlacedWidgets::toJson(const std::vector<PlacedWidget>& widgets)
{
    nlohmann::json list = nlohmann::json::array();
    for (const auto& widget : widgets) {
        list.push_back({{"id", widget.id},
                        {"family", PelloranHealthWidget::familyRawValue(widget.family)},
                        {"x", widget.x},
                        {"y", widget.y},
                        {"configuration", widget.configuration.toJson()}});
    }
    return {{"version", currentVersion}, {"widgets", list}};
}

Support::Result<std::vector<PlacedWidget>, std::string> PlacedWidgets::fromJson(const nlohmann::json& document)
{
    if (!document.is_object()) return Support::failure(std::string("not a JSON object"));
    // Asked before the list is looked at, so a newer document is refused even when its widgets
    // could be decoded.
    if (Support::JsonFile::isNewerVersion(document, currentVersion)) {
        return Support::failure(std::string("written by a newer version"));
    }
    const auto list = document.find("widgets");
    if (list == document.end() || !list->is_array()) return Support::failure(std::string("no list of widgets"));
    std::vector<PlacedWidget> widgets;
    for (const auto& element : *list) {
        // Counts the widgets accepted so far, not the elements read: bad and repeated elements do
        // not use up the 256.
        if (widgets.size() == maxWidgets) break;
        auto widget = decodeWidget(element);
        if (!widget) {
            placedLog().notice("a widget in the settings file could not be read and is left out");
            continue;
        }
        // One window per id: a repeated id is the same widget twice.
        const bool repeated = std::any_of(widgets.begin(), widgets.end(),
                                          [&](const PlacedWidget& each) { return each.id == widget->id; });
        // The first widget with an id wins; later ones are dropped without a log line.
        if (!repeated) widgets.push_back(std::move(*widget));
    }
    return widgets;
}

void PlacedWidgets::load(Support::Date now)
{
    const auto loaded = Support::JsonFile::load<std::vector<PlacedWidget>>(path_, &PlacedWidgets::fromJson, now);
    // A load that gives no value leaves an empty list, replacing whatever was held before.
    widgets_ = loaded.value.value_or(std::vector<PlacedWidget>{});
    writable_ = loaded.safeToWrite();
    if (loaded.state == Support::JsonFile::LoadState::setAside) {
        placedLog().error("the widget settings file could not be used ({}); the desktop starts without widgets",
                          loaded.problem);
    }
}

bool PlacedWidgets::save() const
{
    // Refusing here keeps the file that load() could neither use nor move from being overwritten.
    if (!writable_) {
        placedLog().error("the widget settings are not saved: an unreadable file could not be moved aside");
        return false;
    }
    const auto written = Support::JsonFile::write(path_, toJson(widgets_));
    if (!written.ok()) {
        placedLog().error("the widget settings could not be saved: {}", written.error().description);
        return false;
    }
    return true;
}

// The pointer leads into the vector: adding or removing a widget, or loading again, can leave it
// dangling.
const PlacedWidget* PlacedWidgets::find(const std::string& id) const
{
    const auto found = std::find_if(widgets_.begin(), widgets_.end(), [&](const PlacedWidget& each) { return each.id == id; });
    return found == widgets_.end() ? nullptr : &*found;
}

PlacedWidget* PlacedWidgets::find(const std::string& id)
{
    const auto found = std::find_if(widgets_.begin(), widgets_.end(), [&](const PlacedWidget& each) { return each.id == id; });
    return found == widgets_.end() ? nullptr : &*found;
}

// An id that is not in the list changes nothing.
void PlacedWidgets::remove(const std::string& id)
{
    widgets_.erase(std::remove_if(widgets_.begin(), widgets_.end(), [&](const PlacedWidget& each) { return each.id == id; }),
                   widgets_.end());
}

} // namespace Pelloran
