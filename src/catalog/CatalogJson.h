#pragma once

#include "core/JsonGuard.h"

#include <juce_core/juce_core.h>

/** Reading the service's answers the way the catalog does: text and truth values that never take an
    object or an array for a value, keys in two spellings, and the "data" envelope. Pure; any thread. */
namespace hub::catalogjson
{
/** The object's property, or void when the value is not an object or lacks it. */
inline juce::var property (const juce::var& object, const juce::Identifier& key)
{
    if (auto* o = object.getDynamicObject())
        return o->getProperty (key);

    return {};
}

inline bool hasProperty (const juce::var& object, const juce::Identifier& key)
{
    auto* o = object.getDynamicObject();
    return o != nullptr && o->hasProperty (key);
}

/** The text of a key: a JSON string or number; empty for anything else. */
inline juce::String text (const juce::var& object, const juce::Identifier& key)
{
    return jsonScalarText (property (object, key));
}

/** The text of the first key, or of the second when the first reads empty. */
inline juce::String text (const juce::var& object, const juce::Identifier& first,
                          const juce::Identifier& second)
{
    const auto value = text (object, first);
    return value.isNotEmpty() ? value : text (object, second);
}

/** The truth value of a JSON scalar: booleans as they are, numbers when not zero, texts as JUCE reads them
    ("true", "1"); objects, arrays and void are false. */
inline bool truth (const juce::var& value)
{
    if (value.isBool() || value.isInt() || value.isInt64() || value.isDouble() || value.isString())
        return static_cast<bool> (value);

    return false;
}

/** The value of the first key when the object has it (even when it is null), else of the second. */
inline juce::var byPresence (const juce::var& object, const juce::Identifier& first,
                             const juce::Identifier& second)
{
    return hasProperty (object, first) ? property (object, first) : property (object, second);
}

/** The answer's "data" when the root is an object that has it, else the root itself. */
inline juce::var unwrapData (const juce::var& answer)
{
    return hasProperty (answer, "data") ? property (answer, "data") : answer;
}
} // namespace hub::catalogjson
