#pragma once

#include <cstdint>

namespace Pelloran {

// The frames the globes painted while they animated, in this process: what
// the frame-rate log (`--log-globe-frames`, read by bench/appglobe) reports.
class GlobeFrames {
public:
    enum class Globe { scan, selfTest };

    static void painted(Globe globe);
    static std::uint64_t count(Globe globe);
};

} // namespace Pelloran
