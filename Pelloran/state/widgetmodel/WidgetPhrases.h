#pragma once

#include <cstdint>
#include <string>

// The short phrases the widget builds its lines from. No plural form is
// chosen in English ("1 healthy"); a translation brings its own forms.
namespace Pelloran::WidgetPhrases {

std::string healthyCount(std::int64_t count);     // "2 healthy"
std::string limitedInfoCount(std::int64_t count); // "1 limited info", in the large widget's headline
std::string limitedCount(std::int64_t count);     // "1 limited", in the medium widget's last line
std::string lifeLeft(std::int64_t percent);       // "91% life left"

} // namespace Pelloran::WidgetPhrases
