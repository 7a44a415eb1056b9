#pragma once

#include "app/SignedInSession.h"
#include "catalog/components/HubDock.h"
#include "catalog/components/HubPages.h"
#include "core/HubNavigation.h"
#include "ui/HubButtons.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <future>
#include <memory>

class HubChromeBar;
class HubStageScreen;

/** The signed-in half of the window: shows exactly one page at a time over the signed-in session, keeps the
    chrome bar's words and counter in step, and paints the scene backdrop behind the product stage. Once a
    page shown was drawn, the decoded pictures that only the pages left drew are let go. The session must
    outlive the view. Message thread.
*/
class HubMainView final : public juce::Component,
                          private hub::HubModel::Listener,
                          private juce::Timer,
                          private juce::ChangeListener,
                          private juce::AsyncUpdater
{
public:
    static constexpr const char* signOutText = "SIGN OUT";

    explicit HubMainView (SignedInSession& session);
    ~HubMainView() override;

    /** Asked by "SIGN OUT" and by pages. */
    std::function<void()> onSignOutRequested;

    /** The bar whose words this view keeps up to date; its clicks show pages. */
    void setChromeBar (HubChromeBar* bar);

    /** Starts the session for an account and shows My Products. */
    void start (const juce::String& email, const juce::String& token);

    /** Leaves the pages that use the session's sample browser, then ends the session (sign-out). */
    void endSession();

    /** Replaces the page (see the class comment); the same page is built afresh. */
    void showPage (hub::Page page, const juce::String& selection = {});

    HubActionButton& getSignOutButton() noexcept { return signOutButton; }
    hub::HubModel& getModel() noexcept { return session.getModel(); }
    hub::Page getPage() const noexcept { return page; }

    /** The sample browser's catalogue, files and player while an account is signed in; else nullptr. */
    hub::samples::SamplesHub* getSamples() noexcept { return session.getSamples(); }
    HubPageComponent* getPageComponent() noexcept { return pageComponent.get(); }
    HubStageScreen* getStage() noexcept;
    HubDock& getDock() noexcept { return *dock; }
    int getRotation() const noexcept { return rotation; }

    /** True until the decoded pictures that only the pages left drew were let go. */
    bool holdsPicturesOfPagesLeft() const noexcept { return sweep != PictureSweep::none; }

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;
    void visibilityChanged() override;

private:
    void hubModelChanged() override;
    void handleAsyncUpdate() override;
    void timerCallback() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void registerScenes();
    void postShowPage (hub::Page target, const juce::String& selection = {});
    std::unique_ptr<HubPageComponent> makeSystemPage (hub::Page target);
    void refreshChromeCounter();
    int dockHeight() const;
    void backdropMayHaveChanged();
    void markPicturesOnceTheFadeEnds();
    void letGoOfPicturesNotShown();
    juce::Colour backdropColour (const juce::String& productId) const;

    SignedInSession& session;
    hub::HubModel& model;
    std::unique_ptr<HubDock> dock;
    HubChromeBar* chromeBar = nullptr;
    std::unique_ptr<HubPageComponent> pageComponent;
    hub::Page page = hub::Page::MyProducts;
    int rotation = 0;

    /** Where letting go of the pictures of the pages left stands. */
    enum class PictureSweep
    {
        none,
        afterTheFade,   ///< a page was shown: the first frame after the scenes' cross-fade marks what stays
        afterThisFrame, ///< the next frame marks what stays
        posted          ///< the rest goes once the frame is done
    };

    PictureSweep sweep = PictureSweep::none;

    HubActionButton signOutButton{signOutText, HubActionButton::Kind::ghost};

    /** What a composed backdrop shows: the stage's scene (or its colour's glow) under the shades. */
    struct BackdropKey
    {
        int width = 0, height = 0, dock = 0;
        juce::Colour colour;
        juce::Image picture; ///< the scene picture, null for the glow

        bool operator== (const BackdropKey& other) const
        {
            return width == other.width && height == other.height && dock == other.dock &&
                   colour == other.colour && picture == other.picture;
        }
    };

    BackdropKey backdropKeyNow() const;
    void prepareFirstBackdrop();

    juce::String sceneProduct, previousSceneProduct;
    std::future<juce::Image> firstBackdrop; ///< composed on a worker while the window comes up
    BackdropKey firstBackdropKey;
    bool firstBackdropTaken = false; ///< one first backdrop per view
    hub::AnimatedValue fade;
    juce::uint32 lastTick = 0;
    juce::String lastSceneSignature;

    JUCE_DECLARE_WEAK_REFERENCEABLE (HubMainView)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HubMainView)
};
