#include "Pelloran/state/shell/SingleInstance.h"
#include "Pelloran/state/shell/WidgetSettings.h"
#include "Platform/defaults/UserDefaults.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

// The application's own small files: the settings file, the widget's settings
// in the shared container, and the single-instance lock file's text.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    Pelloran::WidgetSettings widget;
    if (Pelloran::WidgetSettings::decode(text, widget)) {
        if (widget.lowSpacePercent < 1 || widget.lowSpacePercent > 50) std::abort();
        Pelloran::WidgetSettings again;
        if (!Pelloran::WidgetSettings::decode(widget.encode(), again) || again != widget) std::abort();
    }

    (void)Pelloran::SingleInstance::recordedProcessId(text);

    const auto document = nlohmann::json::parse(text, nullptr, false);
    if (document.is_discarded()) return 0;
    std::string problem;
    if (const auto decoded = Platform::UserDefaults::decode(document, &problem)) {
        // The current form reads back as itself, with every value kept.
        const auto again = Platform::UserDefaults::decode(decoded->document, nullptr);
        if (!again || again->migrated || again->document != decoded->document) std::abort();
        if (!decoded->document.at("values").is_object()) std::abort();
    } else if (problem.empty()) {
        std::abort();
    }
    return 0;
}
