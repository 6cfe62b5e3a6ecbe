#include "Pelloran/state/intents/EjectDriveIntent.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

// What the command-line front and the running application send each other
// for an eject: a request read by the application, an answer read by the front.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using Pelloran::EjectDriveIntent;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    const auto json = nlohmann::json::parse(bytes, nullptr, false);
    if (!json.is_discarded()) {
        const auto request = EjectDriveIntent::Request::fromJson(json);
        if (request.ok()) {
            if (request->id.empty()) std::abort();
            const auto again = EjectDriveIntent::Request::fromJson(request->toJson());
            if (!again.ok() || again.value() != request.value()) std::abort();
        }
    }

    const auto answer = EjectDriveIntent::Answer::decode(bytes);
    if (answer.ok()) {
        (void)(answer->problem ? answer->problem->message() : answer->text);
        const auto again = EjectDriveIntent::Answer::decode(answer->encode());
        if (!again.ok()) std::abort();
    }
    return 0;
}
