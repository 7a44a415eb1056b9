#pragma once

#include "account/EmailSignIn.h"
#include "account/components/HubIntroOverlay.h"
#include "account/components/SignInScreen.h"
#include "app/HubChromeBar.h"
#include "app/HubMainView.h"
#include "app/SignedInSession.h"
#include "update/UpdateBarController.h"
#include "update/components/HubUpdateBar.h"
#include "update/components/HubUpdateOverlay.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The window's whole content: the chrome bar, the sign-in screen, the signed-in session and its main view,
    the update bar and overlay and the intro overlay. At construction it shows the main view when a usable
   session is stored and the sign-in screen otherwise, and decides whether the intro plays; later it switches
   between the two halves on sign-in and sign-out. Message thread.
*/
class HubShellComponent final : public juce::Component
{
public:
    struct Options
    {
        /** The process's command-line parameters (for "--no-intro"). */
        juce::StringArray parameters;
        hub::SignInController::Options signIn;
    };

    /** Reads the parameters of the running application. */
    HubShellComponent();
    explicit HubShellComponent (Options options);
    ~HubShellComponent() override;

    /** Hands a launch argument or a forwarded link to the sign-in logic. Returns true when the window should
        come to the front (the text was a sign-in link, used or dropped), false when it was not one. */
    bool handleDeepLink (const juce::String& text);

    /** The window became the active one: a sign-in card that shows gets the keys in its field, unless the
        person already put the focus somewhere on it. */
    void windowActivated();

    /** The e-mail stage, fresh, with the main view hidden. */
    void showSignIn();

    /** The main view for an account, with the sign-in screen hidden. */
    void showMainView (const juce::String& email, const juce::String& token);

    /** Ends the session (the stored session is removed) and shows the sign-in screen, with the message in its
        error line when there is one. */
    void signOut (const juce::String& message);

    /** Lets the update overlay decide again whether it shows (not while the intro plays). */
    void refreshUpdateOverlay();

    bool isSignInShown() const { return signInScreen.isVisible(); }

    SignInScreen& getSignInScreen() noexcept { return signInScreen; }
    HubMainView& getMainView() noexcept { return mainView; }
    SignedInSession& getSession() noexcept { return session; }
    HubChromeBar& getChromeBar() noexcept { return chromeBar; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void freshSignIn (const juce::String& email);
    void decideIntro (bool signInShown, const juce::StringArray& parameters);

    juce::File sessionFile;

    HubChromeBar chromeBar;
    SignInScreen signInScreen;

    // The signed-in account's model, feed, sample browser and actions. Made before the main view, which
    // holds a reference to it, so that it goes after the view.
    SignedInSession session;
    HubMainView mainView{session};

    // The self-update flow that both the bar and the overlay watch. Made before them so that it goes after
    // them: they hold references to it. Its destruction stops a download still running.
    hub::UpdateBarController updateController{hub::applicationVersion()};
    HubUpdateBar updateBar{updateController};
    HubUpdateOverlay updateOverlay{updateController};
    HubIntroOverlay introOverlay;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HubShellComponent)
};
