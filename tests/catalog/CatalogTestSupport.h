#pragma once

#include "catalog/ProductEntry.h"
#include "support/TestEnvironment.h"

#include <map>
#include <vector>

namespace hub::test
{
/** Three empty VST3 folders in a temporary tree, and a way to install a bundle with a version. */
struct Vst3Tree
{
    TemporaryFolder temp;
    juce::Array<juce::File> folders{temp.path().getChildFile ("lib-vst3"),
                                    temp.path().getChildFile ("local-vst3"),
                                    temp.path().getChildFile ("home-vst3")};

    Vst3Tree()
    {
        for (auto& f : folders)
            f.createDirectory();
    }

    juce::File install (int folder, const juce::String& bundleName, const juce::String& version)
    {
        const auto bundle = folders[folder].getChildFile (bundleName + ".vst3");
        const auto info = bundle.getChildFile ("Contents/Resources/moduleinfo.json");
        info.getParentDirectory().createDirectory();
        info.replaceWithText ("{ \"Name\": \"" + bundleName + "\", \"Version\": \"" + version + "\" }");
        return bundle;
    }
};

/** Labels by product id, for comparing a whole catalog at once. */
inline std::map<juce::String, juce::String> labelsOf (const std::vector<ProductEntry>& entries)
{
    std::map<juce::String, juce::String> labels;

    for (const auto& e : entries)
        labels[e.product.id] = e.label;

    return labels;
}

inline const ProductEntry* entryOf (const std::vector<ProductEntry>& entries, const juce::String& id)
{
    for (const auto& e : entries)
        if (e.product.id == id)
            return &e;

    return nullptr;
}
} // namespace hub::test
