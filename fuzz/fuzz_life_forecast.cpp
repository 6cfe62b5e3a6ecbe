#include "DriveKit/health/LifeForecast.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

template <class T>
T take(const std::uint8_t* data, std::size_t at)
{
    T value;
    std::memcpy(&value, data + at, sizeof value);
    return value;
}

void word(const DriveKit::LifeForecast& forecast)
{
    (void)forecast.span();
    if (forecast.text().empty() || forecast.headline().empty() || forecast.leftPhrase().empty() ||
        forecast.leftSentence().empty()) {
        std::abort();
    }
}

} // namespace

// The stored JSON form of a life forecast, and the forecast and its words for
// any lifetime counters a drive could report.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size >= 32) {
        const auto forecast = DriveKit::LifeForecast::bootstrap(take<std::int64_t>(data, 0), take<std::uint64_t>(data, 8),
                                                                take<std::uint64_t>(data, 16), take<std::int64_t>(data, 24));
        if (forecast) word(*forecast);
        // Any pair of years at all, infinities and NaN included.
        word(DriveKit::LifeForecast{take<double>(data, 0), take<double>(data, 8), DriveKit::LifeForecast::Confidence::low,
                                    false});
    }
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded()) return 0;
    const auto read = DriveKit::LifeForecast::fromJson(json);
    if (!read.ok()) return 0;
    word(read.value());
    const auto again = DriveKit::LifeForecast::fromJson(nlohmann::json::parse(read->toJson().dump()));
    if (!again.ok() || again.value() != read.value()) std::abort();
    return 0;
}
