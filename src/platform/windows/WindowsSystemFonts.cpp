#include "platform/SystemFonts.h"

namespace hub::platform
{
// Embedded faces are made from their data alone here; no list of the system's fonts is built for them.
void startFontListWithoutSystemFonts() {}
} // namespace hub::platform
