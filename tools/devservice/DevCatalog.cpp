#include "DevServiceImpl.h"

namespace devservice
{
void DevService::Impl::registerCatalogRoutes() {}
} // namespace devservice
