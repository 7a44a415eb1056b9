/*
 * Reads what a sample is from its names and tags. It decides loop or one-shot from a file name or
 * from tags and a category. It also gives the kind of file from its extension, the browse category
 * number of a category text, and the root and mode of a key text. Every function is a pure lookup
 * over the fixed tables below. Key roots come back in sharp spelling, so they can be placed with
 * chromaticIndex within chromaticRoots.
 */
#include "samples/SampleNames.h"

namespace hub::samples
{
namespace
{
// These markers are matched as substrings of the lower-cased stem. For example, "Kick_OneShot_01"
// contains "oneshot", so it counts as a one-shot. "_os_" only matches when it sits between
// underscores.
const char* const oneShotMarkers[] = {"one_shot", "one shot", "oneshot",  "one-shot",
                                      "_os_",     "oneshots", "one_shots"};
const char* const oneShotPrefix = "os_";
// "loop" counts only as a whole token. "Drum Loop 90" splits into drum, loop and 90, so it is a
// loop; "loopy_pad" is not.
const char* const tokenBreaks = "_- .()";

const char* const tagOneShotMarkers[] = {"one shot", "one-shot", "oneshot"};
const char* const tagLoopMarker = "loop";

// A name's position plus one is its browse category number, leaving 0 for no category.
const char* const categoryNames[] = {"Drums", "Bass & 808",        "Vocals", "Instruments",
                                     "FX",    "Construction Kits", "Presets"};

const char* const audioExtensions[] = {"wav", "aif",  "aiff", "aifc", "mp3",
                                       "m4a", "flac", "ogg",  "caf",  "wave"};
const char* const presetExtensions[] = {"fxp",  "fxb", "serumpreset", "vstpreset", "nmsv",
                                        "adg",  "adv", "h2p",         "nki",       "nkm",
                                        "nksn", "spf", "massive",     "sylenth1",  "preset"};
const char* const midiExtensions[] = {"mid", "midi"};

// With these flats mapped onto sharps, "Eb" and "D#" give the same root.
const std::pair<const char*, const char*> flatToSharp[] = {
    {"Db", "C#"}, {"Eb", "D#"}, {"Gb", "F#"}, {"Ab", "G#"}, {"Bb", "A#"}};

template <size_t n>
bool isOneOf (const juce::String& text, const char* const (&words)[n])
{
    for (const auto* word : words)
        if (text == word)
            return true;

    return false;
}

bool isAccidental (juce::juce_wchar c)
{
    return c == '#' || c == 'b';
}
} // namespace

SampleType typeFromName (const juce::String& name)
{
    // Only the last extension is dropped, so "a.b.wav" becomes "a.b".
    const auto stem =
        (name.containsChar ('.') ? name.upToLastOccurrenceOf (".", false, false) : name).toLowerCase();

    for (const auto* marker : oneShotMarkers)
        if (stem.contains (marker))
            return SampleType::oneShot;

    // The prefix is tested against the whole stem: "os_kick" is a one-shot, while "bros_kick" is
    // not.
    if (stem.startsWith (oneShotPrefix))
        return SampleType::oneShot;

    for (const auto& token : juce::StringArray::fromTokens (stem, tokenBreaks, ""))
        if (token == "loop" || token == "loops")
            return SampleType::loop;

    return SampleType::undecided;
}

SampleType typeFromTags (const juce::StringArray& tags, const juce::String& category,
                         const juce::String& name)
{
    // One-shot markers win over "loop" within the same text. Because "loop" is a substring test
    // here, "loops" also counts.
    const auto decide = [] (const juce::String& text)
    {
        const auto lower = text.toLowerCase();

        for (const auto* marker : tagOneShotMarkers)
            if (lower.contains (marker))
                return SampleType::oneShot;

        return lower.contains (tagLoopMarker) ? SampleType::loop : SampleType::undecided;
    };

    // The last tag is the most specific one the store attaches, so it speaks first.
    for (auto i = tags.size(); --i >= 0;)
        if (const auto type = decide (tags[i]); type != SampleType::undecided)
            return type;

    // The category decides only when no tag does, and the name only when neither does.
    if (const auto type = decide (category); type != SampleType::undecided)
        return type;

    return name.isEmpty() ? SampleType::undecided : typeFromName (name);
}

FileKind fileKind (const juce::String& memberPath)
{
    // An empty member path is treated as audio.
    if (memberPath.isEmpty())
        return audioFile;

    const auto name = memberPath.fromLastOccurrenceOf ("/", false, false);

    // Only the last path component is examined, so a dot in a folder such as "v1.2/kick" does not
    // give an extension.
    if (! name.containsChar ('.'))
        return otherFile;

    const auto extension = name.fromLastOccurrenceOf (".", false, false).toLowerCase();

    if (isOneOf (extension, audioExtensions))
        return audioFile;

    if (isOneOf (extension, presetExtensions))
        return presetFile;

    if (isOneOf (extension, midiExtensions))
        return midiFile;

    return otherFile;
}

int browseCategoryOf (const juce::String& text)
{
    // Matching trims and ignores case: " fx " finds "FX" and returns its number.
    const auto wanted = text.trim().toLowerCase();

    for (int i = 0; i < browseCategoryCount; ++i)
        if (wanted == juce::String (categoryNames[i]).toLowerCase())
            return i + 1;

    return 0;
}

juce::String browseCategoryName (int category)
{
    return category >= 1 && category <= browseCategoryCount ? juce::String (categoryNames[category - 1])
                                                            : juce::String();
}

juce::String keyRoot (const juce::String& key)
{
    const auto text = key.trim();

    if (text.isEmpty())
        return {};

    // Worked example: "ebm" becomes 'E' plus the accidental 'b', which is "Eb" and then "D#". Only
    // '#' and a lower-case 'b' are read as accidentals.
    const auto letter = juce::CharacterFunctions::toUpperCase (text[0]);

    if (letter < 'A' || letter > 'G')
        return {};

    auto root = juce::String::charToString (letter);

    // On a one-character key, text[1] is the terminating 0, which is not an accidental.
    if (isAccidental (text[1]))
        root += juce::String::charToString (text[1]);

    for (const auto& [flat, sharp] : flatToSharp)
        if (root == flat)
            return sharp;

    return root;
}

const juce::StringArray& chromaticRoots()
{
    // The list is built once, on the first call. Flat spellings are not in it, so chromaticIndex
    // returns -1 for them, while keyRoot never returns one.
    static const juce::StringArray roots{"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    return roots;
}

int chromaticIndex (const juce::String& root)
{
    return chromaticRoots().indexOf (root);
}

keyname::Mode keyMode (const juce::String& key)
{
    const auto text = key.trim();

    if (keyRoot (text).isEmpty())
        return keyname::any;

    // The rest after the root and any accidental decides the mode. "C#maj" or a bare "C" gives
    // major, "Am" gives minor, and "Dm7" gives any.
    const auto rest = text.substring (isAccidental (text[1]) ? 2 : 1).toLowerCase();

    if (rest.isEmpty() || rest == "maj" || rest == "major")
        return keyname::major;

    if (rest == "m" || rest == "min" || rest == "minor")
        return keyname::minor;

    return keyname::any;
}
} // namespace hub::samples
