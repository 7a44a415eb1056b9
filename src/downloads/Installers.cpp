#include "downloads/Installers.h"

#include "core/FolderJoin.h"
#include "core/HubHelpers.h"
#include "core/Utf8Text.h"
#include "platform/AtomicRename.h"
#include "platform/Crypto.h"
#include "platform/DurableFile.h"
#include "platform/PlatformTexts.h"

namespace hub
{
namespace
{
/** A version record is a short line; anything longer was not written by the hub. */
constexpr juce::int64 maxVersionRecordBytes = 256;

const char* const mismatchWords[] = {"none", "missing", "digest-mismatch", "size-mismatch", "other-version"};

/** A name that can only mean a file directly inside a folder, and is not a dotted stand-in for one. */
bool isInstallerName (const juce::String& name)
{
    // createLegalFileName keeps dots, so ".." and "..." survive it.
    return name.containsChar ('.') && isPlainFileName (name) && ! name.containsOnly (".");
}
} // namespace

juce::String installerFileName (const juce::String& address, const juce::String& fallbackName)
{
    const auto path =
        address.trim().upToFirstOccurrenceOf ("?", false, false).upToFirstOccurrenceOf ("#", false, false);
    const auto last = path.fromLastOccurrenceOf ("/", false, false);
    const auto name = juce::File::createLegalFileName (juce::URL::removeEscapeChars (last)).trim();
    return isInstallerName (name) ? name : juce::File::createLegalFileName (fallbackName).trim();
}

juce::String productFallbackName (const juce::String& productId, bool plugin)
{
    auto stem = juce::File::createLegalFileName (productId.trim()).trim();

    // An id is the service's text too; one that cannot be a plain name falls back to a fixed one.
    if (stem.isEmpty() || stem.startsWithChar ('.') || ! isPlainFileName (stem))
        stem = "installer";

    return stem +
           (plugin ? juce::String (platform::platformTexts().installerExtension) : juce::String (".zip"));
}

//==============================================================================
PublishedInstaller publishedInstallerOf (const CatalogProduct& product)
{
    return {product.installerSha256.trim(), product.installerSizeBytes, product.latestVersion};
}

juce::String mismatchWord (InstallerMismatch mismatch)
{
    return mismatchWords[(int) mismatch];
}

InstallerMismatch quickInstallerCheck (const juce::File& installer, const PublishedInstaller& published)
{
    if (! installer.existsAsFile())
        return InstallerMismatch::missing;

    if (published.sizeBytes > 0 && installer.getSize() != published.sizeBytes)
        return InstallerMismatch::size;

    // An installer of the same name may be an older version's: the record says which one it was fetched
    // for. Without a record (fetched by hand, or before records were kept) its origin is unknown, and it
    // is not taken from the user on a guess.
    const auto recorded = recordedInstallerVersion (installer);

    if (recorded.has_value() && *recorded != published.version.trim())
        return InstallerMismatch::otherVersion;

    return InstallerMismatch::none;
}

InstallerMismatch installerCheck (const juce::File& installer, const PublishedInstaller& published)
{
    if (published.sha256.isEmpty())
        return quickInstallerCheck (installer, published);

    if (! installer.existsAsFile())
        return InstallerMismatch::missing;

    const auto digest = platform::sha256HexOfFile (installer);
    return digest.has_value() && digest->equalsIgnoreCase (published.sha256) ? InstallerMismatch::none
                                                                             : InstallerMismatch::digest;
}

namespace
{
juce::File besideInstaller (const juce::File& installer, const char* suffix)
{
    if (installer == juce::File())
        return {};

    return fileInside (installer.getParentDirectory(), installer.getFileName() + suffix);
}
} // namespace

juce::File partialInstallerOf (const juce::File& installer)
{
    return besideInstaller (installer, ".part");
}

juce::File versionRecordOf (const juce::File& installer)
{
    return besideInstaller (installer, ".version");
}

bool recordInstallerVersion (const juce::File& installer, const juce::String& version)
{
    const auto record = versionRecordOf (installer);
    return record != juce::File() && platform::replaceFileDurably (record, version.trim() + "\n");
}

std::optional<juce::String> recordedInstallerVersion (const juce::File& installer)
{
    const auto record = versionRecordOf (installer);

    if (! record.existsAsFile())
        return std::nullopt;

    // The Downloads folder is anyone's: a record too long to be ours says nothing about the installer.
    juce::MemoryBlock bytes;

    if (record.getSize() > maxVersionRecordBytes || ! record.loadFileAsData (bytes) ||
        bytes.getSize() > (size_t) maxVersionRecordBytes)
        return std::nullopt;

    return textFromUtf8 (bytes.getData(), bytes.getSize()).trim();
}

bool setInstallerAside (const juce::File& installer)
{
    if (installer == juce::File())
        return false;

    if (installer.existsAsFile())
    {
        const auto aside = besideInstaller (installer, ".refused");

        if (aside == juce::File() || ! platform::renameOver (installer, aside))
            return false;

        // A refused file keeps none of the installer's standing: it is not to be run by a double-click.
        aside.setExecutePermission (false);
    }

    versionRecordOf (installer).deleteFile();
    return ! installer.exists();
}

juce::String installerBadgeFor (const juce::String& address, bool plugin)
{
    if (! hasUsableUrl (address))
        return "-";

    if (plugin)
        return platform::platformTexts().installerBadge;

    const auto cut = address.trim().upToFirstOccurrenceOf ("?", false, false);
    const auto extension =
        (cut.containsChar ('.') ? cut.fromLastOccurrenceOf (".", false, false) : cut).toUpperCase();
    return extension.isNotEmpty() && extension.length() <= 4 ? extension : juce::String ("FILE");
}

UninstallCommand splitUninstallCommand (const juce::String& command)
{
    const auto text = command.trim();
    UninstallCommand split;

    if (text.startsWithChar ('"'))
    {
        const auto afterQuote = text.substring (1);
        const auto close = afterQuote.indexOfChar ('"');

        // An unclosed quote: the whole rest is the program.
        split.program = (close < 0 ? afterQuote : afterQuote.substring (0, close)).trim();
        split.parameters = close < 0 ? juce::String() : afterQuote.substring (close + 1).trim();
        return split;
    }

    const auto space = text.indexOfChar (' ');
    split.program = space < 0 ? text : text.substring (0, space);
    split.parameters = space < 0 ? juce::String() : text.substring (space + 1).trim();
    return split;
}

juce::StringArray parameterWords (const juce::String& parameters)
{
    juce::StringArray words;
    juce::String current;
    bool quoted = false, inWord = false;

    for (auto c : parameters)
    {
        if (c == '"')
        {
            quoted = ! quoted;
            inWord = true;
        }
        else if (! quoted && (c == ' ' || c == '\t'))
        {
            if (inWord)
                words.add (current);

            current = {};
            inWord = false;
        }
        else
        {
            current << juce::String::charToString (c);
            inWord = true;
        }
    }

    if (inWord)
        words.add (current);

    return words;
}
} // namespace hub
