#pragma once

#include "core_launch/core_secrets.h"

namespace zanvi {

// Secrets for one configuration, from the system's random source.
core::CoreSecrets freshCoreSecrets();

}  // namespace zanvi
