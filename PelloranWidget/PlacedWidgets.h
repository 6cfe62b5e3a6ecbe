#pragma once

#include "Pelloran/state/widgetmodel/WidgetFamily.h"
#include "PelloranWidget/DriveWidgetIntent.h"
#include "Support/IsoDate.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace Pelloran {

// One widget the person put on the desktop: its size, its settings and
// where its top-left corner sits (desktop coordinates, in points).
struct PlacedWidget {
    std::string id;
    WidgetFamily family = WidgetFamily::systemSmall;
    DriveWidgetIntent configuration;
    int x = 0;
    int y = 0;
    bool operator==(const PlacedWidget&) const = default;
};

// The widget process's own settings file: which widgets exist and where they
// sit. Written whole and atomically on each change; the application never
// reads or writes it, and the widget never writes the application's files.
// A file that cannot be read, or is of a newer version, is moved aside
// (and said so in the log) before anything is written in its place; a bad
// widget among good ones is dropped alone.
class PlacedWidgets {
public:
    static constexpr std::int64_t currentVersion = 1;

    // <config folder>/desktop-widgets.json
    static std::filesystem::path standardPath();

    explicit PlacedWidgets(std::filesystem::path path);

    // Reads the file now; a missing file is an empty desktop.
    void load(Support::Date now);
    // Writes the list; false (and logged) when it could not be written or an
    // unreadable file is still in its place.
    bool save() const;

    const std::vector<PlacedWidget>& widgets() const { return widgets_; }
    std::vector<PlacedWidget>& widgets() { return widgets_; }
    const PlacedWidget* find(const std::string& id) const;
    PlacedWidget* find(const std::string& id);
    void remove(const std::string& id);

    static nlohmann::json toJson(const std::vector<PlacedWidget>& widgets);
    // The widgets of a document, or why it cannot be used; unusable elements are skipped.
    static Support::Result<std::vector<PlacedWidget>, std::string> fromJson(const nlohmann::json& document);

private:
    std::filesystem::path path_;
    std::vector<PlacedWidget> widgets_;
    bool writable_ = true;
};

} // namespace Pelloran
