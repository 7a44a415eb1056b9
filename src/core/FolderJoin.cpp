#include "core/FolderJoin.h"

namespace hub
{
bool isPlainFileName (const juce::String& name)
{
    if (name.isEmpty() || name == "." || name == ".." || name.startsWithChar (' ') || name.length() > 255)
        return false;

    for (auto c : name)
        if (c == '/' || c == '\\' || c == ':' || c < 0x20 || c == 0x7f)
            return false;

    return true;
}

juce::File fileInside (const juce::File& folder, const juce::String& name)
{
    const auto base = folder.getFullPathName();

    if (base.isEmpty() || name.isEmpty() || name.length() > 4096)
        return {};

    // The path is built as text from an absolute folder, so nothing in the name is ever read as "~" or a
    // root: juce::File only interprets a leading "~" of the whole path, and the whole path starts with base.
    auto path = base;

    for (const auto& segment : juce::StringArray::fromTokens (name, "/", ""))
    {
        if (! isPlainFileName (segment))
            return {};

        if (! path.endsWith (juce::File::getSeparatorString()))
            path << juce::File::getSeparatorString();

        path << segment;
    }

    const juce::File joined (path);
    return joined.isAChildOf (folder) ? joined : juce::File();
}

juce::File fileFromCommandLine (const juce::File& workingFolder, const juce::String& typed)
{
    if (typed.isEmpty())
        return {};

    if (juce::File::isAbsolutePath (typed) && ! typed.startsWithChar ('~'))
        return juce::File (typed);

    // "./" first: getChildFile only reads a "~" at the very start of what it is given.
    return workingFolder.getChildFile ("./" + typed);
}
} // namespace hub
