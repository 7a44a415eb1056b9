/*
 * Reads and writes single keys of the JSON preferences file, rewriting the whole file durably on
 * each write. It also keeps a rotating counter stored in that file.
 */
#include "core/HubPrefs.h"
#include "core/Utf8Text.h"

#include "core/HubConfig.h"
#include "core/JsonGuard.h"
#include "platform/DurableFile.h"

namespace HubPrefs
{
namespace
{
constexpr juce::int64 shelfRotationModulus = 1000000;

juce::String withCrLfLineEnds (const juce::String& text)
{
    // Folding "\r\n" to "\n" first keeps existing pairs from becoming "\r\r\n" when every "\n" is
    // then expanded.
    return text.replace ("\r\n", "\n").replace ("\n", "\r\n");
}
} // namespace

juce::var readPrefs()
{
    const auto file = HubConfig::prefsFile();

    if (! file.existsAsFile())
        return {};

    return hub::loadJsonFile (file);
}

juce::var readPref (const juce::String& key)
{
    const auto prefs = readPrefs();
    return hub::isJsonObject (prefs) ? prefs.getProperty (juce::Identifier (key), {}) : juce::var();
}

bool writePref (const juce::String& key, const juce::var& value)
{
    auto prefs = readPrefs();

    // Whatever was there before (an array, a half-written file) is replaced by a fresh object.
    if (! hub::isJsonObject (prefs))
        prefs = juce::var (new juce::DynamicObject());

    prefs.getDynamicObject()->setProperty (juce::Identifier (key), value);

    const auto folder = HubConfig::supportFolder();

    if (! folder.isDirectory() && ! folder.createDirectory())
        return false;

    // The JSON is written across several lines, with doubles kept to at most 15 decimal places.
    const auto text = withCrLfLineEnds (juce::JSON::toString (prefs, false, 15));
    return hub::platform::replaceFileDurably (HubConfig::prefsFile(), text);
}

int takeShelfRotation()
{
    const auto stored = (juce::int64) readPref ("shelf_rotation");
    // Example: a stored 5 returns 5 and saves 6. A missing, zero or negative value returns 0 and
    // saves 1, and a stored 1000000 wraps to 0.
    const auto used = stored < 1 ? 0 : stored % shelfRotationModulus;
    writePref ("shelf_rotation", (used + 1) % shelfRotationModulus);
    return (int) used;
}
} // namespace HubPrefs
