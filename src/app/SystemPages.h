#pragma once

#include "catalog/components/HubPages.h"

/** The launch intro switch: LAUNCH INTRO, its state, and a link that flips the preference. */
class IntroRowBlock final : public Block
{
public:
    /** onSaveFailed: told when the preference could not be written. */
    explicit IntroRowBlock (std::function<void()> onSaveFailed = {});

    int heightFor (int) const override { return 46; }
    void refresh() override;
    void paint (juce::Graphics&) override;
    void resized() override;

    /** The state as stored: the row re-reads the preference, so it never shows a change that was not
        saved. */
    bool isOn() const { return on; }
    HubLinkButton& getLink() noexcept { return link; }

    /** What the link does. */
    void flip();

private:
    bool on = true;
    std::function<void()> saveFailed;
    HubLinkButton link{""};
};

/** Account, hub, intro switch, download speed limit, data folders and the artwork cache. */
class SettingsPage final : public PageBase
{
public:
    explicit SettingsPage (hub::HubModel& model);

    juce::String eyebrow() const override { return header().eyebrow; }
    juce::String statusWord() const override { return header().statusWord; }
    juce::String sectionTabs() const override { return header().sectionTabs; }
    std::vector<hub::PageFact> facts() const override { return header().facts; }

    /** Built once, then only refreshed. */
    juce::String signature() const override { return "settings"; }

    KeyValueBlock* findRow (const juce::String& key) const;
    IntroRowBlock* getIntroRow() const;
    ButtonRowBlock* findButtonRow (const juce::String& buttonText) const;

protected:
    void build() override;

private:
    hub::PageHeaderTexts header() const;

    /** Steps the download speed limit to its next choice, keeps it and applies it. */
    void changeSpeedLimit();

    /** The artwork cache's size on disk, read again when the last reading is older than
        artworkSizeFreshMs. */
    juce::int64 artworkCacheBytes() const;
    void readArtworkCacheSize() const;

    static constexpr juce::uint32 artworkSizeFreshMs = 3000;
    mutable juce::int64 artworkBytes = 0;
    mutable juce::uint32 artworkSizeReadAtMs = 0;
};

/** Help pages, e-mail and the diagnostic log, as cards. */
class SupportPage final : public PageBase
{
public:
    explicit SupportPage (hub::HubModel& model);

    juce::String eyebrow() const override { return header().eyebrow; }
    juce::String statusWord() const override { return header().statusWord; }
    juce::String sectionTabs() const override { return header().sectionTabs; }
    std::vector<hub::PageFact> facts() const override { return header().facts; }

    juce::String signature() const override { return "support"; }

    SupportBlock* findCard (const juce::String& title) const;

protected:
    void build() override;

private:
    hub::PageHeaderTexts header() const;
};
