#include "platform/WindowIcon.h"

namespace hub::platform
{
// Linux programs carry no icon resources; the window gets the embedded picture instead.
bool programsCarryIconResources()
{
    return false;
}

ResourceIconBinding bindResourceIcon (void*, int)
{
    return {};
}
} // namespace hub::platform
