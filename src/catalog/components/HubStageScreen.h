#pragma once

#include "catalog/Feed.h"
#include "catalog/StageActions.h"
#include "catalog/StageRules.h"
#include "catalog/components/HubPages.h"
#include "catalog/components/ReleaseNotesPanel.h"
#include "catalog/components/ShelfTile.h"
#include "catalog/components/StageFace.h"
#include "catalog/components/StageNoticeLine.h"
#include "catalog/components/StagePlate.h"
#include "catalog/components/StageRail.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** My Products (library mode) and All Products (store mode): the rail, the plate with its actions, the
    artwork and the shelf. Message thread. */
class HubStageScreen final : public HubPageComponent,
                             private hub::HubModel::Listener,
                             private juce::AsyncUpdater,
                             private juce::ChangeListener
{
public:
    HubStageScreen (hub::HubModel& model, bool storeMode, hub::StageActions actions, int rotation,
                    const juce::String& initialSelection = {});
    ~HubStageScreen() override;

    /** Called with a product id or the plan id when a shelf tile asks for the store. */
    std::function<void (const juce::String&)> onOpenStore;

    bool isStoreMode() const noexcept { return storeMode; }
    const juce::String& getSelection() const noexcept { return selected; }
    void select (const juce::String& id);

    /** The product whose colour and scene the backdrop shows: the selection when it has a scene picture,
        else the first catalog product that has one, else the selection (its colour), else the first
        product. */
    juce::String backdropProductId() const;

    /** The news of the signed-in view; the first stage of a session starts its fetch. */
    void setFeed (hub::Feed* feedToShow);

    void setPageHeight (int height);

    /** Rebuilds from the model now. */
    void rebuild();

    StageRail& getRail() noexcept { return rail; }
    StageFace& getFace() noexcept { return face; }
    StagePlate& getPlate() noexcept { return plate; }
    ReleaseNotesPanel& getNotesPanel() noexcept { return notesPanel; }
    juce::Button* findAction (const juce::String& word);

    /** How often the action buttons were made anew; a model change that keeps the same words refreshes
        them in place. */
    int actionRebuildCount() const noexcept { return actionRebuilds; }
    const std::vector<std::unique_ptr<ShelfTile>>& getShelf() const noexcept { return shelf; }

    StageNoticeLine& getNoticeLine() noexcept { return noticeLine; }

    /** The inputs of the stage's rules, read from the model. */
    static hub::StageInputs inputsFrom (const hub::HubModel& model, const hub::StageActions& actions);

    /** Where the rail's top left corner sits in a page of a size. */
    static juce::Point<int> railOrigin (int pageWidth, int pageHeight);

    /** Where the plate (texts and action buttons) sits in a page of a size. */
    static juce::Rectangle<int> plateArea (int pageWidth, int pageHeight);

    /** The gap between the plate and the notice line under it. */
    static constexpr int noticeGap = 10;

    void resized() override;

    /** Called after the backdrop product changed. */
    std::function<void()> onBackdropChanged;

private:
    void hubModelChanged() override;
    void handleAsyncUpdate() override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void runAction (const hub::StageAction& action);
    void showActions (const hub::FaceRecord& record);
    void keepNotesInStep (const hub::FaceRecord& record);
    void showShelf (const hub::ProductEntry* suggestion);
    void showNews (const std::vector<hub::Post>& posts);
    void layoutContent();
    void logFace (const hub::FaceRecord& record);
    static juce::Point<int> stageCorner (int pageWidth, int pageHeight);
    void showNotice (const hub::PageNotice& notice);
    void logRail (const std::vector<hub::RailGroupData>& groups);

    hub::HubModel& model;
    hub::Feed* feed = nullptr;
    bool storeMode;
    hub::StageActions actions;
    int rotation;
    juce::String selected;
    int pageHeight = 0;
    juce::String lastFaceLine, lastBackdrop, lastRailLine;

    juce::Viewport viewport;
    juce::Component content;
    StageRail rail;
    StagePlate plate;
    StageFace face;
    StageNoticeLine noticeLine;
    ReleaseNotesPanel notesPanel;
    std::vector<std::unique_ptr<CanonButton>> actionButtons;
    std::vector<hub::StageAction> shownActions; // what each of actionButtons does, in the same order
    int actionRebuilds = 0;
    juce::String notesProduct;        // whose notes the panel shows
    juce::String shelfSignature{"-"}; // what the shelf tiles show; "-" before the first build
    std::vector<std::unique_ptr<ShelfTile>> shelf;
};
