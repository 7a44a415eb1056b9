#pragma once

#include <juce_core/juce_core.h>

namespace devservice
{
/** The local stand-in of the maker's web service (placeholder until the service lands). */
class DevService final
{
public:
    DevService() = default;
};
} // namespace devservice
