#pragma once

#include "catalog/Feed.h"
#include "catalog/HubModel.h"
#include "catalog/StageActions.h"
#include "catalog/components/HubDock.h"
#include "catalog/components/HubPages.h"
#include "core/HubNavigation.h"
#include "ui/HubButtons.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <future>
#include <memory>

namespace hub::samples
{
class SamplesHub;
}

class HubChromeBar;
class HubStageScreen;

/** The signed-in half of the window: owns the hub model and exactly one page at a time, keeps the chrome
    bar's words and counter in step, and paints the scene backdrop behind the product stage. Once a page
    shown was drawn, the decoded pictures that only the pages left drew are let go. Message thread.
*/
class HubMainView final : public juce::Component,
                          private hub::HubModel::Listener,
                          private juce::Timer,
                          private juce::ChangeListener,
                          private juce::AsyncUpdater
{
public:
    static constexpr const char* signOutText = "SIGN OUT";

    HubMainView();
    ~HubMainView() override;

    /** Asked by "SIGN OUT" and by pages. */
    std::function<void()> onSignOutRequested;

    /** Called when the service refused the stored session. */
    std::function<void()> onSessionRejected;

    /** The bar whose words this view keeps up to date; its clicks show pages. */
    void setChromeBar (HubChromeBar* bar);

    /** Starts the signed-in view for an account: the model signs in and My Products shows. */
    void start (const juce::String& email, const juce::String& token);

    /** Ends the session of the shown account (sign-out). */
    void endSession();

    /** Replaces the page (see the class comment); the same page is built afresh. */
    void showPage (hub::Page page, const juce::String& selection = {});

    const juce::String& getEmail() const noexcept { return email; }
    bool hasSession() const noexcept { return active; }
    HubActionButton& getSignOutButton() noexcept { return signOutButton; }
    hub::HubModel& getModel() noexcept { return model; }
    hub::Feed& getFeed() noexcept { return feed; }
    hub::Page getPage() const noexcept { return page; }

    /** The sample browser's catalogue, files and player while an account is signed in; else nullptr. */
    hub::samples::SamplesHub* getSamples() noexcept { return samples.get(); }
    HubPageComponent* getPageComponent() noexcept { return pageComponent.get(); }
    HubStageScreen* getStage() noexcept;
    HubDock& getDock() noexcept { return *dock; }
    int getRotation() const noexcept { return rotation; }

    /** True until the decoded pictures that only the pages left drew were let go. */
    bool holdsPicturesOfPagesLeft() const noexcept { return sweep != PictureSweep::none; }

    /** The operations of the download queue, handed to each stage. */
    void setStageActions (hub::StageActions newActions) { stageActions = std::move (newActions); }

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

    hub::HubModel model;
    hub::Feed feed; // the news of this signed-in view, fetched once by the first stage
    std::unique_ptr<HubDock> dock;
    HubChromeBar* chromeBar = nullptr;
    std::unique_ptr<HubPageComponent> pageComponent;
    hub::Page page = hub::Page::MyProducts;
    hub::StageActions stageActions;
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

    juce::String email, token;
    bool active = false;

    // Lives from sign-in to sign-out, across visits of the samples page. Declared after the model, so it
    // goes first: its catalogue asks the model about ownership.
    std::unique_ptr<hub::samples::SamplesHub> samples;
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
