#include "DriveKit/document/HealthDocument.h"
#include "DriveKit/health/LifeForecast.h"
#include "DriveKit/scan/Result.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>

namespace {

// The input's bytes as the figures a document is built from (a forecast's
// years, a speed test's speeds, a scan's bytes and time), any double at all:
// every section made of them must write, and read back equal.
void buildSections(const std::uint8_t* data, std::size_t size)
{
    double figures[7] = {};
    std::memcpy(figures, data, std::min(size, sizeof figures));
    std::uint64_t bytesRead = 0;
    if (size > sizeof figures) std::memcpy(&bytesRead, data + sizeof figures, std::min(size - sizeof figures, sizeof bytesRead));

    DriveKit::HealthDocument document;
    document.health.forecast = DriveKit::HealthDocument::Forecast::from(
        DriveKit::LifeForecast{figures[0], figures[1], DriveKit::LifeForecast::Confidence::low, false});
    document.benchmark = DriveKit::HealthDocument::Benchmark::make(Support::Date{}, 1, figures[2], figures[3], figures[4],
                                                                   figures[5], std::nullopt, std::nullopt, std::nullopt);
    DriveKit::SurfaceScan::Result scan(DriveKit::SurfaceScan::Mode::quick);
    scan.bytesRead = bytesRead;
    scan.seconds = figures[6];
    document.surfaceScan = DriveKit::HealthDocument::Scan::from(Support::Date{}, scan);

    const auto written = document.json();
    if (!written.ok()) std::abort();
    const auto back = DriveKit::HealthDocument::read(written.value());
    if (!back.ok() || !(back.value() == document)) std::abort();
}

} // namespace

// The strict reader of health documents, on any bytes at all. A document that
// reads must write, read back equal, and write again to the same text. The same
// bytes also feed the builder's sections.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    buildSections(data, size);

    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto document = DriveKit::HealthDocument::read(text);
    if (!document.ok()) {
        if (document.error().description.empty()) std::abort();
        return 0;
    }
    if (!(document.value() == document.value())) std::abort(); // nothing read can be NaN
    const auto written = document->json();
    if (!written.ok()) std::abort();
    const auto again = DriveKit::HealthDocument::read(written.value());
    if (!again.ok() || !(again.value() == document.value())) std::abort();
    const auto rewritten = again->json();
    if (!rewritten.ok() || rewritten.value() != written.value()) std::abort();
    return 0;
}
