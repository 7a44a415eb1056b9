#include "platform/LinkScheme.h"

namespace hub::platform
{
// The desktop entry installed with the program names the scheme in its MimeType line.
bool registerLinkScheme (const juce::File&)
{
    return true;
}
} // namespace hub::platform
