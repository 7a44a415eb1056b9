#include "platform/SystemFonts.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace hub::platform
{
namespace
{
// When set, JUCE lists the folders this names instead of those of the fontconfig configuration; it reads
// it once, when its font list is made.
constexpr const char* fontFoldersVariable = "JUCE_FONT_PATH";

// /dev/null is a device, never a folder, so nothing can ever be found below it.
constexpr const char* folderThatHoldsNoFonts = "/dev/null/fonts";

std::optional<std::string> environmentValue (const char* name)
{
    if (const auto* value = std::getenv (name))
        return std::string (value);

    return std::nullopt;
}
} // namespace

void startFontListWithoutSystemFonts()
{
    const auto given = environmentValue (fontFoldersVariable);
    ::setenv (fontFoldersVariable, folderThatHoldsNoFonts, 1);

    // Makes JUCE's font list while the variable names the empty place; the folder handed in adds nothing.
    juce::Typeface::scanFolderForFonts (juce::File (folderThatHoldsNoFonts));

    if (given.has_value())
        ::setenv (fontFoldersVariable, given->c_str(), 1);
    else
        ::unsetenv (fontFoldersVariable);
}
} // namespace hub::platform
