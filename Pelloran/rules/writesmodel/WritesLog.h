#pragma once

#include "Support/Logger.h"

namespace Pelloran {

// The log of the per-app writes: the service client, the sampler and its files.
const Support::Logger& writesLog();

} // namespace Pelloran
