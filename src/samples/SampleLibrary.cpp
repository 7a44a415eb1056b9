#include "samples/SampleLibrary.h"

#include "core/FolderJoin.h"
#include "platform/KnownFolders.h"

namespace hub::samples::library
{
namespace
{
const char* const unsafeCharacters = "/\\?%*|\"<>:";
const char* const emptyPackFolder = "ombrix-pack";
} // namespace

juce::File root()
{
    return platform::musicFolder().getChildFile ("Ombrix").getChildFile ("Sample Packs");
}

juce::String packFolderName (const juce::String& packId)
{
    auto name = packId.toLowerCase();

    for (auto* c = unsafeCharacters; *c != 0; ++c)
        name = name.replaceCharacter ((juce::juce_wchar) *c, '-');

    name = name.trim();

    // A folder called "~" beside the person's music would be one slip away from their home in a shell.
    if (name.startsWithChar ('~'))
        name = "-" + name.substring (1);

    // A name of dots alone would climb out of the library; one made only of replaced characters says nothing.
    if (name.isEmpty() || name.containsOnly (".") || name.containsOnly ("-"))
        return emptyPackFolder;

    return name;
}

juce::File packFolder (const juce::String& packId)
{
    return fileInside (root(), packFolderName (packId));
}

juce::File libraryFileOf (const Row& row)
{
    return row.file.isEmpty() ? juce::File() : memberFileIn (packFolder (row.pack), row.file);
}

juce::File memberFileIn (const juce::File& packFolder, const juce::String& memberPath)
{
    juce::StringArray parts;

    for (const auto& part : juce::StringArray::fromTokens (memberPath, "/", ""))
    {
        // An archive or a row names these; none may lead outside the pack folder.
        if (part.isEmpty() || part == "." || part == "..")
            continue;

        parts.add (part.replaceCharacter ('\\', '-').replaceCharacter (':', '-'));
    }

    return parts.isEmpty() ? juce::File() : fileInside (packFolder, parts.joinIntoString ("/"));
}

juce::File localPackArchive (const juce::String& packId)
{
    const auto folder = packFolder (packId);

    if (! folder.isDirectory())
        return {};

    auto archives = folder.findChildFiles (juce::File::findFiles, false, "*");
    juce::File first;

    for (const auto& candidate : archives)
        if (candidate.getFileExtension().equalsIgnoreCase (".zip") &&
            ! candidate.getFileName().startsWithChar ('.') &&
            (first == juce::File() || candidate.getFileName().compareIgnoreCase (first.getFileName()) < 0))
            first = candidate;

    return first;
}
} // namespace hub::samples::library
