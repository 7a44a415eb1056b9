#pragma once

#include "platform/Platform.h"

namespace hub::platform
{
/** The system's own services on the platform this build runs on; each platform folder defines it. */
Services createSystemServices();
} // namespace hub::platform
