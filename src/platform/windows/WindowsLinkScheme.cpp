#include "platform/windows/WindowsLinkScheme.h"

#include "platform/windows/WindowsApi.h"

#include <optional>
#include <vector>

namespace hub::platform
{
namespace
{
/** An open key, closed when it goes. */
class Key
{
public:
    Key (HKEY parent, const juce::String& path)
    {
        if (::RegCreateKeyExW (parent, path.toWideCharPointer(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                               KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS)
            key = nullptr;
    }

    ~Key()
    {
        if (key != nullptr)
            ::RegCloseKey (key);
    }

    bool isOpen() const { return key != nullptr; }

    /** The string value, or nothing when it is missing or no string. */
    std::optional<juce::String> read (const juce::String& name) const
    {
        DWORD type = 0, size = 0;

        if (::RegQueryValueExW (key, name.toWideCharPointer(), nullptr, &type, nullptr, &size) !=
                ERROR_SUCCESS ||
            type != REG_SZ)
            return std::nullopt;

        std::vector<wchar_t> text (size / sizeof (wchar_t) + 1, 0);

        if (::RegQueryValueExW (key, name.toWideCharPointer(), nullptr, &type,
                                reinterpret_cast<BYTE*> (text.data()), &size) != ERROR_SUCCESS)
            return std::nullopt;

        return juce::String (text.data());
    }

    /** Writes the value unless it already holds exactly this text. */
    bool ensure (const juce::String& name, const juce::String& value)
    {
        if (read (name) == value)
            return true;

        const auto wide = value.toUTF16();
        const auto bytes = (DWORD) wide.sizeInBytes(); // with the terminating zero, as REG_SZ wants
        return ::RegSetValueExW (key, name.toWideCharPointer(), 0, REG_SZ,
                                 reinterpret_cast<const BYTE*> (wide.getAddress()), bytes) == ERROR_SUCCESS;
    }

private:
    HKEY key = nullptr;

    JUCE_DECLARE_NON_COPYABLE (Key)
};
} // namespace

juce::String linkSchemeCommandFor (const juce::File& executable)
{
    return "\"" + executable.getFullPathName() + "\" \"%1\"";
}

bool registerLinkSchemeUnder (const juce::String& classesKey, const juce::File& executable)
{
    const auto schemeKey = classesKey + "\\" + linkSchemeName;
    Key scheme (HKEY_CURRENT_USER, schemeKey);
    Key command (HKEY_CURRENT_USER, schemeKey + "\\shell\\open\\command");

    // The empty "URL Protocol" value is what marks the key as a link scheme rather than a file type.
    return scheme.isOpen() && command.isOpen() && scheme.ensure ({}, "URL:Ombrix Hub") &&
           scheme.ensure ("URL Protocol", {}) && command.ensure ({}, linkSchemeCommandFor (executable));
}

bool registerLinkScheme (const juce::File& executable)
{
    return registerLinkSchemeUnder ("Software\\Classes", executable);
}
} // namespace hub::platform
