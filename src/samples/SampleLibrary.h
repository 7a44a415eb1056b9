#pragma once

#include "samples/SampleRecords.h"

/** Where the user's sample library keeps packs and extracted samples: Music, then "Ombrix", then
    "Sample Packs", one folder per pack. Any thread; the queries look at the disk.
*/
namespace hub::samples::library
{
/** The library's root folder (not created). */
juce::File root();

/** The folder name of a pack: the lower-cased id with / \ ? % * | " < > : each made "-", trimmed, and
    "ombrix-pack" when nothing but dashes or dots is left. Pure. */
juce::String packFolderName (const juce::String& packId);

/** The pack's folder under the root (not created). */
juce::File packFolder (const juce::String& packId);

/** Where a row's archive member lands when extracted: the pack folder, then each non-empty component of
    its `file`. An invalid File for a row without one. */
juce::File libraryFileOf (const Row& row);

/** Where an archive member's path lands inside a pack folder: "." and ".." parts skipped, back slashes and
    colons turned into dashes. Returns an empty File when nothing is left or the result is not inside the
    folder. Every writer and every reader of the library names member files through this. */
juce::File memberFileIn (const juce::File& packFolder, const juce::String& memberPath);

/** The pack's whole archive in its folder: the first "*.zip" by name, ignoring case; an invalid File when
    there is none. */
juce::File localPackArchive (const juce::String& packId);
} // namespace hub::samples::library
