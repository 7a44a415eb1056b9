#pragma once

#include "core/HubNavigation.h"
#include "ui/FaceWidgets.h"
#include "ui/OmbrixColours.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/** The bar along the top of the window: the hub's wordmark, and while signed in the navigation words, the
    downloading counter and the maker's address. Message thread. */
class HubChromeBar final : public juce::Component
{
public:
    static constexpr int height = 48;
    static constexpr const char* wordmark = "OMBRIX HUB";
    static constexpr const char* contactAddress = "SUPPORT@OMBRIX.AUDIO";

    HubChromeBar();
    ~HubChromeBar() override;

    /** Shows or hides the navigation words (hidden on the sign-in screen). */
    void setNavigationVisible (bool shouldShow);
    bool isNavigationVisible() const noexcept { return navigationVisible; }

    /** Highlights a word; the others lose their underline. */
    void setActiveNav (hub::Nav nav);
    hub::Nav getActiveNav() const noexcept { return activeNav; }

    /** "<n> DOWNLOADING" in a colour; nothing for 0. */
    void setDownloading (int count, juce::Colour colour);
    int getDownloadingCount() const noexcept { return downloading; }

    /** Called when a word is clicked; the receiver ignores a word whose page already shows. */
    std::function<void (hub::Nav)> onNav;

    NavWord& getNavWord (hub::Nav nav) { return *words[(size_t) nav]; }

    /** Where a word sits in a bar of a width. */
    static juce::Rectangle<int> navWordBounds (int barWidth, hub::Nav nav);

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    bool navigationVisible = false;
    hub::Nav activeNav = hub::Nav::library;
    int downloading = 0;
    juce::Colour downloadingColour = OmbrixPalette::hub().textDim;
    std::vector<std::unique_ptr<NavWord>> words;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HubChromeBar)
};
