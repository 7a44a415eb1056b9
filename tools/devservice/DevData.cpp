#include "DevData.h"

namespace devservice
{
bool ensureGeneratedData (const juce::File& dataFolder, bool)
{
    return dataFolder.getChildFile ("files").createDirectory().wasOk();
}
} // namespace devservice
