/*
 * Builds the settings page, the support page and the launch-intro switch row out of blocks that
 * each page's build() adds in display order, with a gap before some of them. Every action goes
 * through the hub model or the platform's desktop launcher, and any failure is shown on the page
 * through model.setNotice with the error flag set. The intro row and the download speed limit
 * apply a new value only after it has been stored, then read it back, so the page shows only what
 * was kept. The settings page caches the artwork cache's size on disk and re-reads it, at most
 * every artworkSizeFreshMs, while it is being asked for the value.
 */
#include "app/SystemPages.h"

#include "account/IntroDecision.h"
#include "catalog/DownloadSpeedLimit.h"
#include "catalog/PageFacts.h"
#include "catalog/components/ManagePages.h"
#include "core/HubConfig.h"
#include "platform/DisplayPaths.h"
#include "platform/Platform.h"
#include "platform/PlatformTexts.h"
#include "ui/OmbrixLookAndFeel.h"

using namespace PageDrawing;

namespace
{
// The space put above a new section's label and above the sign-out row, setting the groups apart.
constexpr int sectionGap = 8;

// The launcher comes from the platform services and may be null, so every caller checks it before
// use.
std::shared_ptr<hub::platform::DesktopLauncher> launcher()
{
    return hub::platform::services().launcher;
}

/** Creates a folder when missing and opens it; says so on the page when the desktop refused. */
void openFolder (hub::HubModel& model, const juce::File& folder)
{
    // The folder is created first so that a content folder that does not exist yet still opens, as
    // an empty folder.
    folder.createDirectory();
    auto desktop = launcher();

    if (desktop == nullptr || ! desktop->openFolder (folder))
        model.setNotice ("THE FOLDER COULD NOT BE OPENED: " +
                             hub::platform::pathForDisplay (folder.getFullPathName()),
                         true);
}

// The tag shown on cards that lead to another page, built from UTF-8 bytes.
juce::String arrowTag()
{
    return juce::String::fromUTF8 ("\xe2\x86\x92");
}
} // namespace

//==============================================================================
IntroRowBlock::IntroRowBlock (std::function<void()> onSaveFailed)
    : saveFailed (std::move (onSaveFailed))
{
    link.onClick = [this] { flip(); };
    addAndMakeVisible (link);
    // Read at construction so that the state and the link text match the stored preference before
    // the first paint.
    refresh();
}

void IntroRowBlock::flip()
{
    // The opposite of the stored preference, not of the cached on flag, so a stale row cannot
    // write the value it already holds.
    const auto next = ! hub::introPreferenceEnabled();

    // When saving fails, the owner is told through saveFailed; either way refresh() reads the
    // preference back, so a failed flip leaves the row unchanged.
    if (! hub::writeIntroPreference (next))
    {
        juce::Logger::writeToLog ("[Intro] settings switch -> could not be saved");

        if (saveFailed != nullptr)
            saveFailed();
    }
    else
    {
        juce::Logger::writeToLog (juce::String ("[Intro] settings switch -> ") + (next ? "ON" : "OFF"));
    }

    refresh();
}

void IntroRowBlock::refresh()
{
    on = hub::introPreferenceEnabled();
    const auto text = juce::String (on ? "TURN OFF" : "TURN ON") + juce::String::fromUTF8 (" \xe2\x86\x92 ");

    // The layout is redone only when the text changes, because the link's width follows its text.
    if (link.getButtonText() != text)
    {
        link.setButtonText (text);
        resized();
    }

    repaint();
}

void IntroRowBlock::resized()
{
    const auto width = link.getIdealWidth() + 8;
    // On wide rows the link is pinned near a fixed column; for example, width 1200 with a 100-wide
    // link gives min(776, 1100) = 776. Below 1112 it sits against the right edge, so width 900
    // gives 800.
    const auto x = getWidth() >= 1112 ? juce::jmin (776, getWidth() - width) : getWidth() - width;
    // Centred in the height above the 1 px bottom rule; a 46-high row gives (46 - 1 - 20) / 2 =
    // 12.
    link.setBounds (x, (getHeight() - 1 - 20) / 2, width, 20);
}

void IntroRowBlock::paint (juce::Graphics& g)
{
    const auto palette = OmbrixLookAndFeel::currentPalette();
    const auto middle = (getHeight() - 1) / 2;
    drawLine (g, "LAUNCH INTRO", mono (10.0f, 1.2f), palette.textDim, {0, middle - 7, getWidth() / 2, 14});
    // The state word fills the right half, right-justified, and ends 16 px before the link.
    drawLine (g, on ? "ON" : "OFF", mono (12.0f, 0.8f), light,
              {getWidth() / 2, middle - 8, link.getX() - 16 - getWidth() / 2, 16},
              juce::Justification::centredRight);

    g.setColour (palette.raised);
    g.fillRect (0, getHeight() - 1, getWidth(), 1);
}

//==============================================================================
SettingsPage::SettingsPage (hub::HubModel& modelToUse)
    : PageBase (modelToUse, hub::Page::Settings, true)
{
    // Taken once before the blocks are built, so the cache row has a size and a timestamp from the
    // start.
    readArtworkCacheSize();
    rebuild();
}

hub::PageHeaderTexts SettingsPage::header() const
{
    return hub::settingsHeader (shownHubVersion(), model.getEmail());
}

void SettingsPage::build()
{
    const auto texts = hub::platform::platformTexts();

    addBlock (std::make_unique<SectionLabelBlock> ("ACCOUNT"));
    addBlock (std::make_unique<KeyValueBlock> ("EMAIL", [this] { return model.getEmail().toUpperCase(); }));

    ButtonRowBlock::Action editAccount;
    editAccount.text = "EDIT ACCOUNT";
    editAccount.kind = HubActionButton::Kind::ghost;
    editAccount.onClick = [this]
    {
        // A link that does not open is reported as a notice rather than failing silently.
        if (! model.openLink (hub::SupportAddresses::account))
            model.setNotice ("THE ACCOUNT PAGE COULD NOT BE OPENED", true);
    };
    // The sign-out button only forwards to onSignOutRequested, and does nothing while that is
    // unset.
    addBlock (std::make_unique<ButtonRowBlock> (std::vector<ButtonRowBlock::Action>{editAccount}, "SIGN OUT",
                                                [this]
                                                {
                                                    if (onSignOutRequested != nullptr)
                                                        onSignOutRequested();
                                                }),
              sectionGap);

    addBlock (std::make_unique<SectionLabelBlock> ("HUB"), sectionGap);
    addBlock (std::make_unique<KeyValueBlock> ("VERSION", [] { return shownHubVersion(); }));
    addBlock (std::make_unique<KeyValueBlock> (
        texts.systemRowKey, [] { return juce::SystemStats::getOperatingSystemName().toUpperCase(); }));
    // The row reverts itself on a failed save; this callback only adds the notice.
    addBlock (std::make_unique<IntroRowBlock> (
        [this] { model.setNotice ("THE SETTING COULD NOT BE SAVED", true); }));
    addBlock (std::make_unique<KeyValueBlock> (
        "DOWNLOAD SPEED LIMIT", [this] { return hub::downloadSpeedLimitText (model.downloadSpeedLimit()); },
        "CHANGE", [this] { changeSpeedLimit(); }));

    addBlock (std::make_unique<SectionLabelBlock> ("DATA"), sectionGap);
    addBlock (std::make_unique<KeyValueBlock> (
        "INSTALLER FOLDER",
        [] { return hub::platform::pathForDisplay (hub::installersFolder().getFullPathName()); }, "OPEN",
        [this] { model.openDownloadsFolder(); }));
    addBlock (std::make_unique<KeyValueBlock> (
        "CONTENT FOLDER",
        [] { return hub::platform::pathForDisplay (hub::contentRootFolder().getFullPathName()); }, "OPEN",
        [this] { openFolder (model, hub::contentRootFolder()); }));
    // After clearing, the size is read again at once, so the row does not keep the old figure for
    // up to artworkSizeFreshMs; the last lambda enables CLEAR only while the cache holds bytes.
    addBlock (std::make_unique<KeyValueBlock> (
        "ARTWORK CACHE", [this] { return hub::artworkCacheText (artworkCacheBytes()); }, "CLEAR",
        [this]
        {
            model.clearArtworkCache();
            readArtworkCacheSize();
        },
        [this] { return artworkCacheBytes() > 0; }));

    ButtonRowBlock::Action checkUpdates;
    checkUpdates.text = "CHECK UPDATES";
    checkUpdates.kind = HubActionButton::Kind::quiet;
    checkUpdates.onClick = [this] { model.refresh(); };
    // Disabled while the model is loading, so no second refresh starts during one that is already
    // running.
    checkUpdates.enabled = [this] { return ! hub::pageLoading (model); };
    addBlock (std::make_unique<ButtonRowBlock> (std::vector<ButtonRowBlock::Action>{checkUpdates}), 16);
}

void SettingsPage::changeSpeedLimit()
{
    // The next choice in the cycle, derived from the limit currently in effect.
    const auto next = hub::nextDownloadSpeedLimit (model.downloadSpeedLimit());

    // The row shows what is kept: a limit that could not be saved is not applied either.
    if (! hub::storeDownloadSpeedLimit (next))
    {
        juce::Logger::writeToLog ("[Settings] download speed limit -> could not be saved");
        model.setNotice ("THE SETTING COULD NOT BE SAVED", true);
        return;
    }

    // Reached only after the store succeeded, so the model never runs a limit that is not on disk.
    juce::Logger::writeToLog ("[Settings] download speed limit -> " + hub::downloadSpeedLimitText (next));
    model.setDownloadSpeedLimit (next);
}

// Worked example: a reading taken at counter 10000 is reused at 12500 (2500 ≤ 3000) and taken
// again at 13500; the unsigned subtraction still gives the true gap when the counter wraps.
juce::int64 SettingsPage::artworkCacheBytes() const
{
    // Pictures arrive while other pages show, so a reading older than a few seconds is taken again;
    // painting never lists the folder more often than that.
    if (juce::Time::getMillisecondCounter() - artworkSizeReadAtMs > artworkSizeFreshMs)
        readArtworkCacheSize();

    return artworkBytes;
}

void SettingsPage::readArtworkCacheSize() const
{
    // Both members are mutable, so the const getter can refresh them while painting.
    artworkBytes = model.artwork().sizeOnDisk();
    artworkSizeReadAtMs = juce::Time::getMillisecondCounter();
}

KeyValueBlock* SettingsPage::findRow (const juce::String& key) const
{
    // Matched on the row's exact key text.
    return findBlock<KeyValueBlock> ([&key] (const KeyValueBlock& row) { return row.getKey() == key; });
}

IntroRowBlock* SettingsPage::getIntroRow() const
{
    // The predicate accepts any intro row, so the first one found is returned.
    return findBlock<IntroRowBlock> ([] (const IntroRowBlock&) { return true; });
}

ButtonRowBlock* SettingsPage::findButtonRow (const juce::String& buttonText) const
{
    return findBlock<ButtonRowBlock> ([&buttonText] (ButtonRowBlock& row)
                                      { return row.findButton (buttonText) != nullptr; });
}

//==============================================================================
SupportPage::SupportPage (hub::HubModel& modelToUse)
    : PageBase (modelToUse, hub::Page::Support, true)
{
    rebuild();
}

hub::PageHeaderTexts SupportPage::header() const
{
    return hub::supportHeader (shownHubVersion());
}

void SupportPage::build()
{
    // Put between cards; the first card gets a smaller gap of 8.
    constexpr int cardGap = 16;

    addBlock (std::make_unique<SupportBlock> (
                  "DOCUMENTATION / FAQ", [] { return juce::String ("GUIDES, SETUP, TROUBLESHOOTING"); },
                  arrowTag(),
                  [this]
                  {
                      if (! model.openLink (hub::SupportAddresses::docs))
                          model.setNotice ("THE SUPPORT PAGE COULD NOT BE OPENED", true);
                  }),
              8);

    addBlock (std::make_unique<SupportBlock> (
                  "EMAIL SUPPORT", [] { return juce::String (hub::SupportAddresses::email).toUpperCase(); },
                  arrowTag(),
                  [this]
                  {
                      auto desktop = launcher();

                      // A mailto link needs an e-mail program; when none opens, the notice spells
                      // out the address so it can still be used by hand.
                      if (desktop == nullptr ||
                          ! desktop->openUrl ("mailto:" + juce::String (hub::SupportAddresses::email)))
                          model.setNotice (
                              juce::String::fromUTF8 ("NO E-MAIL PROGRAM OPENED \xc2\xb7 WRITE TO ") +
                                  juce::String (hub::SupportAddresses::email).toUpperCase(),
                              true);
                  }),
              cardGap);

    addBlock (std::make_unique<SupportBlock> (
                  "DIAGNOSTIC LOG",
                  [] { return hub::platform::pathForDisplay (HubConfig::logFile().getFullPathName()); },
                  "OPEN",
                  [this]
                  {
                      auto desktop = launcher();

                      // The log file is opened directly, not its folder, with the same notice when
                      // the desktop refuses.
                      if (desktop == nullptr || ! desktop->openFile (HubConfig::logFile()))
                          model.setNotice ("THE LOG FILE COULD NOT BE OPENED", true);
                  }),
              cardGap);

    addBlock (std::make_unique<SupportBlock> (
                  "ACCOUNT AND LICENCES", [] { return juce::String ("ORDERS, LICENCES, SUBSCRIPTION"); },
                  arrowTag(),
                  [this]
                  {
                      if (! model.openLink (hub::SupportAddresses::account))
                          model.setNotice ("THE ACCOUNT PAGE COULD NOT BE OPENED", true);
                  }),
              cardGap);
}

SupportBlock* SupportPage::findCard (const juce::String& title) const
{
    // Matched on the card's exact title text.
    return findBlock<SupportBlock> ([&title] (const SupportBlock& card) { return card.getTitle() == title; });
}
