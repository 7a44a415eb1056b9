/*
 * Turns what the model knows about a product into its card's status and words, and builds the
 * download bar's status line from speed, time and size pieces. cardStatusFor picks a CardKind by a
 * fixed order of checks. cardStatusText then finds that kind in the word table, takes the plugin
 * or the other column, and adds a percentage while downloading. The formatting helpers are pure,
 * and downloadStatusLine joins their outputs with dots.
 */
#include "catalog/HubStatus.h"

#include "catalog/InstalledProducts.h"
#include "core/HubHelpers.h"
#include "core/TextMarks.h"

namespace hub
{
namespace
{
// One row of the word table: the text a card shows for a kind, with separate words for plugins and
// for other products.
struct KindWords
{
    CardKind kind;
    const char* plugin;
    const char* other;
};

// cardStatusText scans this table in order, so a kind with no row gets empty text. Only done,
// failed and idle differ between the two columns.
constexpr KindWords kindWords[] = {
    {CardKind::downloading, "DOWNLOADING", "DOWNLOADING"},
    {CardKind::queued, "QUEUED", "QUEUED"},
    {CardKind::paused, "PAUSED", "PAUSED"},
    {CardKind::installing, "INSTALLING...", "INSTALLING..."},
    {CardKind::done, "INSTALLED", "DOWNLOADED"},
    {CardKind::update, "UPDATE AVAILABLE", "UPDATE AVAILABLE"},
    {CardKind::failed, "INSTALL FAILED", "DOWNLOAD FAILED"},
    {CardKind::idle, "READY TO INSTALL", "NOT DOWNLOADED"},
};

// Caps formatTimeLeft at 5999:59, which is 5999 × 60 + 59 seconds.
constexpr juce::int64 maxShownSeconds = 359999;
constexpr double kibibyte = 1024.0;
constexpr double mebibyte = 1024.0 * 1024.0;
// Below this, speeds show as whole KiB. From here on they show as MiB, so 900 KiB/s already reads
// "0.9 MB/S".
constexpr double megabyteThreshold = 900.0 * kibibyte;

// Pads to at least two digits. Longer values such as 5999 keep all their digits.
juce::String twoDigits (juce::int64 value)
{
    return juce::String (value).paddedLeft ('0', 2);
}
} // namespace

CardStatus cardStatusFor (const ProductEntry& entry, const CardFacts& facts)
{
    // An active download outranks every other fact, and its progress passes straight through.
    if (facts.activeKind != 0)
        return {CardKind::downloading, facts.progress};

    if (facts.queued)
        return {CardKind::queued};

    // Packs and content never look at installed or uninstalling, so their card follows only the
    // file on disk.
    if (! isPlugin (entry.product))
    {
        if (facts.partialInstaller)
            return {CardKind::paused};

        if (facts.installerDownloaded)
            return {CardKind::done};

        return {facts.failure.isNotEmpty() ? CardKind::failed : CardKind::idle};
    }

    // An uninstall in progress shows INSTALLING... for a plugin and is checked before its
    // installed state.
    if (facts.uninstalling)
        return {CardKind::installing};

    if (entry.installed)
        return {isUpdateAvailable (entry.installed, entry.installedVersion, entry.product.latestVersion)
                    ? CardKind::update
                    : CardKind::done};

    if (facts.partialInstaller)
        return {CardKind::paused};

    // The installer is on disk and waiting to be run.
    if (facts.installerDownloaded)
        return {CardKind::installing};

    return {facts.failure.isNotEmpty() ? CardKind::failed : CardKind::idle};
}

juce::String cardStatusText (const CardStatus& status, bool plugin)
{
    for (const auto& words : kindWords)
    {
        if (words.kind != status.kind)
            continue;

        juce::String text (plugin ? words.plugin : words.other);

        // A negative progress means unknown, so no percentage is added. For example, 0.4237 is
        // clamped and rounded to "DOWNLOADING 42%".
        if (status.kind == CardKind::downloading && status.progress >= 0.0)
            text << " " << juce::roundToInt (juce::jlimit (0.0, 1.0, status.progress) * 100.0) << "%";

        return text;
    }

    return {};
}

juce::String downloadKindLabel (int kind, const ProductEntry* entry)
{
    if (entry == nullptr)
        return "DOWNLOAD";

    if (kind == 1)
        return "CONTENT";

    return isPlugin (entry->product) ? "PLUGIN INSTALLER" : "PACK";
}

juce::String formatSpeed (double bytesPerSecond)
{
    // The negated comparison also sends NaN to "--".
    if (! (bytesPerSecond >= 1.0))
        return "--";

    if (bytesPerSecond < megabyteThreshold)
        return juce::String (juce::roundToInt (bytesPerSecond / kibibyte)) + " KB/S";

    return juce::String (bytesPerSecond / mebibyte, 1) + " MB/S";
}

juce::String formatTimeLeft (juce::int64 seconds)
{
    if (seconds < 0)
        return "--:--";

    const auto shown = juce::jmin (seconds, maxShownSeconds);
    // For example, 307 seconds splits into 5 and 7 and gives "05:07".
    return twoDigits (shown / 60) + ":" + twoDigits (shown % 60);
}

juce::String formatStatusSize (juce::int64 bytes)
{
    return bytes == 0 ? juce::String ("-") : describeSize (bytes);
}

juce::String downloadStatusLine (const juce::String& label, juce::int64 bytesDone, juce::int64 totalBytes,
                                 double bytesPerSecond, juce::int64 secondsLeft)
{
    auto line = label + " " + formatStatusSize (bytesDone);

    // An unknown total (zero or less) is left out, which leaves "<label> <done> · <speed> · <time>
    // LEFT".
    if (totalBytes > 0)
        line << " / " << formatStatusSize (totalBytes);

    line << dot() << formatSpeed (bytesPerSecond) << dot() << formatTimeLeft (secondsLeft) << " LEFT";
    return line;
}
} // namespace hub
