#include "DevServiceImpl.h"

namespace devservice
{
void DevService::Impl::registerControlRoutes() {}
} // namespace devservice
