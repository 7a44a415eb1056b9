#include "platform/windows/WindowsApi.h"

#include "platform/windows/WindowsRegistryReader.h"

#include <vector>

namespace hub::platform
{
namespace
{
// Registry key names are at most 255 characters; the buffer leaves room for anything a future system
// allows without a second call.
constexpr DWORD maxKeyNameLength = 512;

// A string value larger than this is no path or name the hub could use; reading stops there.
constexpr DWORD maxValueBytes = 1 << 20;

struct Root
{
    const char* longName;
    const char* shortName;
    HKEY key;
    REGSAM view;
};

const Root roots[]{
    {"HKEY_CURRENT_USER", "HKCU", HKEY_CURRENT_USER, 0},
    {"HKEY_LOCAL_MACHINE", "HKLM", HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY},
    {"HKEY_CLASSES_ROOT", "HKCR", HKEY_CLASSES_ROOT, 0},
    {"HKEY_USERS", "HKU", HKEY_USERS, 0},
};

/** An open registry key, closed when it goes. */
class OpenKey final
{
public:
    OpenKey (const juce::String& keyPath, REGSAM access)
    {
        const auto rootName = keyPath.upToFirstOccurrenceOf ("\\", false, false);
        const auto subPath = keyPath.fromFirstOccurrenceOf ("\\", false, false).trimCharactersAtStart ("\\");

        for (const auto& root : roots)
            if (rootName.equalsIgnoreCase (root.longName) || rootName.equalsIgnoreCase (root.shortName))
            {
                if (::RegOpenKeyExW (root.key, subPath.toWideCharPointer(), 0, access | root.view, &key) !=
                    ERROR_SUCCESS)
                    key = nullptr;

                return;
            }
    }

    ~OpenKey()
    {
        if (key != nullptr)
            ::RegCloseKey (key);
    }

    HKEY get() const { return key; }

private:
    HKEY key = nullptr;

    JUCE_DECLARE_NON_COPYABLE (OpenKey)
};

/** The characters of a string value's bytes, up to the first terminator: the registry stores whatever
    length the writer gave, with or without a terminating null. */
juce::String textOfValue (const std::vector<wchar_t>& buffer, DWORD byteCount)
{
    const auto count = static_cast<size_t> (byteCount) / sizeof (wchar_t);
    size_t length = 0;

    while (length < count && buffer[length] != L'\0')
        ++length;

    return juce::String (buffer.data(), length);
}
} // namespace

juce::String WindowsRegistryReader::readString (const juce::String& keyPath, const juce::String& valueName)
{
    const OpenKey key (keyPath, KEY_QUERY_VALUE);

    if (key.get() == nullptr)
        return {};

    // The value can grow between the size query and the read; the loop asks again then.
    DWORD byteCount = 0;
    std::vector<wchar_t> buffer;

    for (int attempt = 0; attempt < 4; ++attempt)
    {
        DWORD type = 0;
        auto size = byteCount;
        const auto result =
            ::RegQueryValueExW (key.get(), valueName.toWideCharPointer(), nullptr, &type,
                                buffer.empty() ? nullptr : reinterpret_cast<BYTE*> (buffer.data()), &size);

        if ((result != ERROR_SUCCESS && result != ERROR_MORE_DATA) ||
            (type != REG_SZ && type != REG_EXPAND_SZ) || size > maxValueBytes)
            return {};

        if (result == ERROR_SUCCESS && ! buffer.empty())
            return textOfValue (buffer, size);

        if (result == ERROR_SUCCESS && size == 0)
            return {};

        byteCount = size + sizeof (wchar_t);
        buffer.assign (byteCount / sizeof (wchar_t) + 1, L'\0');
    }

    return {};
}

juce::StringArray WindowsRegistryReader::subkeyNames (const juce::String& keyPath)
{
    const OpenKey key (keyPath, KEY_ENUMERATE_SUB_KEYS);
    juce::StringArray names;

    if (key.get() == nullptr)
        return names;

    std::vector<wchar_t> name (maxKeyNameLength + 1);

    for (DWORD index = 0;; ++index)
    {
        auto length = maxKeyNameLength + 1;

        if (::RegEnumKeyExW (key.get(), index, name.data(), &length, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS)
            break;

        names.add (juce::String (name.data(), length));
    }

    return names;
}
} // namespace hub::platform
