#pragma once

#include "catalog/Feed.h"
#include "catalog/StageActions.h"
#include "catalog/StageRules.h"
#include "catalog/components/HubPages.h"
#include "catalog/components/StageNoticeLine.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** One row of the stage's product rail. Message thread. */
class RailRow final : public FaceButton
{
public:
    explicit RailRow (const hub::RailRowData& data);

    const hub::RailRowData& getData() const noexcept { return data; }
    void setData (const hub::RailRowData& newData);
    void setSelected (bool shouldBeSelected);
    bool isSelected() const noexcept { return selected; }

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

private:
    hub::RailRowData data;
    bool selected = false;
};

/** The rail of groups and rows at the stage's left. A group without rows says why in their place, and
    offers RETRY when its rules ask for it (the catalog could not be loaded). */
class StageRail final : public juce::Component
{
public:
    // Where the parts of a group without rows sit, from the top of that space.
    static constexpr int emptyTextY = 8;
    static constexpr int detailY = 27;
    static constexpr int retryY = 67;
    static constexpr int retryHeight = 40;

    StageRail();

    void setGroups (const std::vector<hub::RailGroupData>& groups, const juce::String& selected);
    int preferredHeight() const;

    std::function<void (const juce::String&)> onSelect;

    /** Called when RETRY is pressed. */
    std::function<void()> onRetry;
    CanonButton& getRetryButton() noexcept { return retryButton; }

    RailRow* findRow (const juce::String& id);

    /** The product whose blurred scene shows through the rail. */
    void setSceneProduct (const juce::String& id);

    int rebuildCount() const noexcept { return rebuilds; }
    int refreshInPlaceCount() const noexcept { return refreshesInPlace; }
    const std::vector<std::unique_ptr<RailRow>>& getRows() const noexcept { return rows; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    static int emptyHeight (const hub::RailGroupData& group);

    std::vector<hub::RailGroupData> groups;
    std::vector<std::unique_ptr<RailRow>> rows;
    CanonButton retryButton{"RETRY", CanonButton::Kind::primary};
    juce::String sceneProduct;
    juce::String lastSignature;
    int rebuilds = 0, refreshesInPlace = 0;
};

/** The texts of the selection: status line, display name, tagline, description and facts. */
class StagePlate final : public juce::Component
{
public:
    void setFace (const hub::FaceRecord& record);
    const hub::FaceRecord& getFace() const noexcept { return face; }

    /** Where the action buttons sit, in the plate's coordinates. */
    juce::Rectangle<int> actionArea() const;

    void paint (juce::Graphics&) override;

private:
    hub::FaceRecord face;
};

/** The artwork area: the product's picture from the artwork cache, a dark box while it loads, and the
    product's colour treatment when it has none (or it failed). */
class StageFace final : public juce::Component
{
public:
    /** The product's name and colour; a pack's drawn picture is taller. The caption is the drawn picture's
        eyebrow ("// SAMPLE PACK"). */
    void setProduct (const juce::String& name, juce::Colour colour, bool isPack, const juce::String& caption);
    void setArtwork (hub::ArtworkCache* cache, const juce::String& url);
    void paint (juce::Graphics&) override;

    const juce::String& getArtworkUrl() const noexcept { return artworkUrl; }

    /** True when the last paint drew the product's picture. */
    bool showsArtwork() const noexcept { return lastDrawnArtwork; }

private:
    juce::Rectangle<float> boxFor (float aspect) const;
    void paintArtwork (juce::Graphics&, const juce::Image& picture, const juce::Image& backdrop);
    void paintLoading (juce::Graphics&);
    void paintPlaceholder (juce::Graphics&);

    juce::String name, caption;
    juce::Colour colour;
    bool pack = false;
    hub::ArtworkCache* cache = nullptr;
    juce::String artworkUrl;
    bool lastDrawnArtwork = false;
};

/** The release notes overlay. */
class NotesPanel final : public juce::Component
{
public:
    NotesPanel();
    void setNotes (const juce::String& productName, const juce::StringArray& notes);
    CanonButton& getCloseButton() noexcept { return closeButton; }

    /** The box itself; the rest of the panel dims the stage behind it. */
    juce::Rectangle<int> boxBounds() const;
    void mouseUp (const juce::MouseEvent&) override;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    juce::String product;
    juce::StringArray notes;
    CanonButton closeButton{"CLOSE", CanonButton::Kind::secondary};
};

/** A shelf tile under the stage. */
class ShelfTile final : public FaceButton
{
public:
    ShelfTile (const juce::String& eyebrow, const juce::String& name, const juce::String& tagline,
               juce::Colour colour);
    /** A picture from the artwork cache on the tile's right (product artwork or a post's cover). */
    void setPicture (hub::ArtworkCache* cache, const juce::String& url);
    const juce::String& getPictureUrl() const noexcept { return pictureUrl; }
    bool showsPicture() const;

    const juce::String& getEyebrow() const noexcept { return eyebrow; }
    const juce::String& getName() const noexcept { return name; }
    const juce::String& getTagline() const noexcept { return tagline; }

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

private:
    juce::String eyebrow, name, tagline;
    juce::Colour colour;
    hub::ArtworkCache* cache = nullptr;
    juce::String pictureUrl;
};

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
    NotesPanel& getNotesPanel() noexcept { return notesPanel; }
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
    NotesPanel notesPanel;
    std::vector<std::unique_ptr<CanonButton>> actionButtons;
    std::vector<hub::StageAction> shownActions; // what each of actionButtons does, in the same order
    int actionRebuilds = 0;
    juce::String notesProduct;        // whose notes the panel shows
    juce::String shelfSignature{"-"}; // what the shelf tiles show; "-" before the first build
    std::vector<std::unique_ptr<ShelfTile>> shelf;
};
