#pragma once

#include <juce_core/juce_core.h>

/** The small text rules of the sample browser: loop or one-shot from tags and file names, the kind of a
    file from its extension, the browse categories, and the root and mode of a key text. All pure (no state,
    no I/O); any thread.
*/
namespace hub::samples
{
/** What a sample is, as far as its name and tags tell. */
enum class SampleType
{
    oneShot,
    loop,
    undecided
};

/** Loop or one-shot from a file name: one-shot markers ("one_shot", "_os_", an "os_" prefix, ...) are
    looked for anywhere in the lower-cased name without its extension; a loop needs a whole token "loop" or
    "loops" (tokens split at "_- .()"). */
SampleType typeFromName (const juce::String& name);

/** Loop or one-shot from the tags (last first, matched as substrings), then the category, then, when none
    decides, the file name (undecided for an empty name). */
SampleType typeFromTags (const juce::StringArray& tags, const juce::String& category,
                         const juce::String& name);

/** What a member of a pack is, by its extension. */
enum FileKind
{
    audioFile = 0,
    presetFile = 1,
    midiFile = 2,
    otherFile = 3
};

/** The kind of a "/"-separated member path; an empty path counts as audio, a name without extension as
    other. */
FileKind fileKind (const juce::String& memberPath);

/** The number (1..7) of the browse category whose name equals the text, trimmed and ignoring case; 0 when
    none does. */
int browseCategoryOf (const juce::String& text);

/** The display name of a browse category ("Drums", "Bass & 808", ...); empty for 0 and unknown numbers. */
juce::String browseCategoryName (int category);

/** The number of browse categories with a name (1..browseCategoryCount). */
constexpr int browseCategoryCount = 7;

/** The root of a key text in sharp spelling ("Dbmaj" gives "C#"); empty when the text does not start with a
    note letter A to G. */
juce::String keyRoot (const juce::String& key);

/** The twelve roots in chromatic order from C, in sharp spelling. */
const juce::StringArray& chromaticRoots();

/** The position (0..11) of a sharp-spelled root in chromaticRoots(); -1 for anything else. */
int chromaticIndex (const juce::String& root);

namespace keyname
{
/** The mode of a key text. */
enum Mode
{
    any = 0,
    major = 1,
    minor = 2
};
} // namespace keyname

/** The mode of a key text: what follows the root is "", "maj" or "major" (major), "m", "min" or "minor"
    (minor), anything else (or no readable root) any. */
keyname::Mode keyMode (const juce::String& key);
} // namespace hub::samples
