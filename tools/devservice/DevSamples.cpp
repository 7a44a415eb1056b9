#include "DevServiceImpl.h"

namespace devservice
{
void DevService::Impl::registerSampleRoutes() {}
} // namespace devservice
