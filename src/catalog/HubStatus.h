#pragma once

#include "catalog/ProductEntry.h"

namespace hub
{
/** The status a product's card shows, in precedence order of the rules that pick it. */
enum class CardKind
{
    downloading = 0,
    queued = 1,
    paused = 2,
    installing = 3,
    done = 4,
    update = 5,
    failed = 6,
    idle = 7
};

struct CardStatus
{
    CardKind kind = CardKind::idle;
    double progress = -1.0; ///< 0..1 while downloading; -1 when unknown or not downloading
};

/** What the downloads side knows about one product; everything false or empty when it is not involved. */
struct CardFacts
{
    int activeKind = 0;     ///< 0 none, 1 content files, 2 the installer or package file
    double progress = -1.0; ///< of the active download; -1 unknown
    bool queued = false;
    bool partialInstaller = false;
    bool installerDownloaded = false;
    juce::String failure; ///< the last failed download's text
    bool uninstalling = false;
};

/** Picks the card status: an active download, then the queue, then for packs and content the file's state,
    for plugins the uninstall, the installed state (with its update), the file's state. Pure. */
CardStatus cardStatusFor (const ProductEntry& entry, const CardFacts& facts);

/** The words of a card status ("DOWNLOADING 42%", "READY TO INSTALL", ...). Pure. */
juce::String cardStatusText (const CardStatus& status, bool plugin);

//==============================================================================
/** A snapshot of the download bar. */
struct DownloadBarState
{
    bool busy = false;
    bool paused = false;    ///< not busy, and a paused download exists
    juce::String name;      ///< the active (else the paused) product's name; its id when unknown
    juce::String kindLabel; ///< "CONTENT", "PLUGIN INSTALLER", "PACK" or "DOWNLOAD"
    juce::int64 bytesDone = 0;
    juce::int64 totalBytes = 0;
    double speed = 0.0; ///< bytes per second
    juce::int64 secondsLeft = -1;
    int filesDone = 0;
    int filesTotal = 0;
    juce::String failedMessage;
    juce::String failedName; ///< the name of the product whose download failed last; its id when unknown
    juce::String finishedLabel;
    int queueLength = 0;
    int resumingCount = 0;               ///< downloads of the last session taken up and still on their way
    bool waitingForOtherProgram = false; ///< another program (the command line) is writing the same file
    juce::int64 speedLimit = 0;          ///< bytes per second; 0 when downloads are not limited
};

/** The kind word of the bar: "CONTENT" for content (kind 1), "PLUGIN INSTALLER" or "PACK" for an installer
    or package file (kind 2) of a known product, "DOWNLOAD" when the product is unknown. */
juce::String downloadKindLabel (int kind, const ProductEntry* entry);

/** A speed as users read it: "--" below 1 B/s, whole KiB as "900 KB/S" below 900 KiB/s, else MiB with one
    decimal as "0.9 MB/S". Pure. */
juce::String formatSpeed (double bytesPerSecond);

/** Time left as minutes:seconds, each at least two digits ("05:07", "5999:59" at most); "--:--" when
    unknown (negative). Pure. */
juce::String formatTimeLeft (juce::int64 seconds);

/** A size for the status line: the upper-cased size description, "-" for zero. Pure. */
juce::String formatStatusSize (juce::int64 bytes);

/** "<label> <done>[ / <total>] · <speed> · <time> LEFT". Pure. */
juce::String downloadStatusLine (const juce::String& label, juce::int64 bytesDone, juce::int64 totalBytes,
                                 double bytesPerSecond, juce::int64 secondsLeft);
} // namespace hub
