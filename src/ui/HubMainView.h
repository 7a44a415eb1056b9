#pragma once

#include "ui/HubButtons.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class HubChromeBar;

/** The signed-in half of the window. For now a plain view of the signed-in account with its "SIGN OUT"
    button; the catalog pages take its place later. Message thread. */
class HubMainView final : public juce::Component
{
public:
    static constexpr const char* signOutText = "SIGN OUT";

    HubMainView();

    /** Asked by the "SIGN OUT" button. */
    std::function<void()> onSignOutRequested;

    /** Called when the service refused the stored session. */
    std::function<void()> onSessionRejected;

    /** The bar whose words this view keeps up to date. */
    void setChromeBar (HubChromeBar* bar) { chromeBar = bar; }

    /** Starts the signed-in view for an account: the auth state moves on and the e-mail is shown. */
    void start (const juce::String& email, const juce::String& token);

    /** Ends the session of the shown account (sign-out): the auth state moves on, the token is forgotten. */
    void endSession();

    const juce::String& getEmail() const noexcept { return email; }
    bool hasSession() const noexcept { return active; }
    HubActionButton& getSignOutButton() noexcept { return signOutButton; }

    /** Where the panel sits, in this view's coordinates. */
    juce::Rectangle<int> panelBounds() const;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    HubChromeBar* chromeBar = nullptr;
    juce::String email, token;
    bool active = false;
    HubActionButton signOutButton{signOutText, HubActionButton::Kind::ghost};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HubMainView)
};
