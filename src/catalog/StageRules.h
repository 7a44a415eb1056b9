#pragma once

#include "catalog/HubStatus.h"
#include "catalog/InstallerStates.h"
#include "catalog/PageRules.h"
#include "catalog/ProductEntry.h"

#include <functional>
#include <vector>

namespace hub
{
/** The id of the all-access plan row of the stage. */
inline constexpr const char* planId = "plan:all-access";
inline constexpr const char* planTagline = "Every plugin and every pack, one plan.";

/** Colours the stage's words are drawn in; the views turn them into the palette's colours. */
enum class StageColour
{
    product, ///< the product's colour, textDim (or the accent for bars and tags) when it has none
    amber,
    green,
    accent,
    red,
    dim
};

/** The colour of a card status kind. */
StageColour statusColourOf (CardKind kind);

struct RailRowData
{
    juce::String id, name;
    juce::String accentText; ///< the record's accent, for the product colour rule
    juce::String word;
    StageColour wordColour = StageColour::dim;
    juce::String secondLine;
    double progress = -1.0;
    bool freeTag = false;
};

/** What a rail group without rows says in their place. */
struct RailEmptyState
{
    juce::String headline; ///< "LOADING...", "NOTHING INSTALLED YET" or the catalog failure
    StageColour headlineColour = StageColour::dim;
    juce::String detail;      ///< why, in upper case; empty for none
    bool offersRetry = false; ///< a RETRY that asks the catalog again
};

/** The catalog failure in place of a group's rows. */
inline constexpr const char* catalogFailedHeadline = "COULD NOT LOAD THE CATALOG";

struct RailGroupData
{
    juce::String title, count;
    bool loading = false;
    std::vector<RailRowData> rows;
    RailEmptyState empty;
};

/** What the stage's operations do; the view binds each to the model. */
enum class StageOp
{
    install,
    cancel,
    openInstaller,
    openDownloadsFolder,
    openInstallFolder,
    showInstaller,
    releaseNotes,
    uninstall,
    purchase,
    subscribe
};

struct StageAction
{
    enum class Kind
    {
        primary,
        secondary,
        danger
    };

    juce::String word;
    StageOp op = StageOp::install;
    bool enabled = true;
    Kind kind = Kind::primary;
};

/** What the plate shows for the selection. */
struct FaceRecord
{
    juce::String status;
    StageColour statusColour = StageColour::dim;
    bool lit = false;
    juce::String badge, formats, name, tagline, description;
    juce::String pictureCaption; ///< the eyebrow of the drawn picture shown when there is no artwork
    juce::String accentText, productId;
    std::vector<std::pair<juce::String, juce::String>> facts;
    std::vector<StageAction> primary, secondary;
    juce::StringArray releaseNotes;
};

/** Everything the stage reads, so that its rules run without a model. */
struct StageInputs
{
    const std::vector<ProductEntry>* entries = nullptr;
    SubscriptionInfo subscription;
    juce::String subscriptionText; ///< the subscription status line of the pages
    bool loading = false;          ///< a refresh runs, or the account was not asked yet
    std::function<CardStatus (const ProductEntry&)> status;
    /** 0 no uninstall, 1 an uninstaller is registered, 2 manual. */
    std::function<UninstallMode (const juce::String&)> uninstallMode;

    bool catalogFailed = false;  ///< the last refresh got no catalog (the entries are empty for that reason)
    juce::String catalogMessage; ///< what the last refresh says went wrong; empty when all went well
    juce::String uninstallNotice, notice, cacheNotice;  ///< the model's notices, any of them empty
    juce::String uninstallNoticeProduct, noticeProduct; ///< the product each is about; empty for none
};

/** A product's stage name: the fixed one of tessel, else the name without a leading "Ombrix ", upper case. */
juce::String stageDisplayName (const CatalogProduct& product);

/** The tagline: the record's, the built-in one, the description's first sentence + "...", "Ombrix plugin". */
juce::String stageTagline (const CatalogProduct& product);

/** The rail's groups: PLUGINS, SAMPLE PACKS and PLAN in store mode; LIBRARY and SAMPLE PACKS (the entries
    that grant access) in library mode. When the catalog failed (and no refresh runs), only the first group
    is left, without a count, saying so with a RETRY: an account whose catalog could not be loaded must not
    look like one that owns nothing, nor be offered a plan it may already have. */
std::vector<RailGroupData> buildRail (const StageInputs& inputs, bool storeMode);

/** Changes whenever the rail's rows must be made again (groups, ids, a progress bar coming or going);
    while it stays the same, the shown rows are refreshed in place. */
juce::String railSignature (const std::vector<RailGroupData>& rail);

/** The selection after a rebuild: kept when a row has it, else the first row's id, else empty. */
juce::String resolveSelection (const std::vector<RailGroupData>& rail, const juce::String& selected);

/** The stage's notice line: the first of the catalog message, the uninstall notice, the notice and the
    cache notice, amber when it is the catalog message. A notice about a product shows only while that
    product is the selection ("NO ... INSTALLER FOR THIS PRODUCT YET" must not stand under another
    product's buttons); the catalog message is left to the rail while the rail shows the catalog failure.
    Empty text for none. */
PageNotice stageNotice (const StageInputs& inputs, const juce::String& selectedId);

/** The plate's record for a selected id (a product or the plan); an empty record for an unknown id. */
FaceRecord buildFace (const StageInputs& inputs, const juce::String& selectedId);

/** What the plate shows while the catalog failure shows (nothing can be selected then): the page's name,
    the failure in amber and the refresh's own message; an empty record otherwise. */
FaceRecord catalogFailureFace (const StageInputs& inputs, bool storeMode);

/** The store product the shelf suggests: among the entries the account cannot use and that have artwork
    or a scene, the one at the rotation index; nullptr when none or when the subscription is active. */
const ProductEntry* storeSuggestion (const StageInputs& inputs, int rotation);

/** A blog date "2025-03-09" as "9 MAR 2025"; empty when it does not parse. Pure. */
juce::String shelfDate (const juce::String& published);

//==============================================================================
/** The eyebrow of a product's drawn picture: "// OMBRIX PLUGIN", "// SAMPLE PACK", or "// OMBRIX " and the
    type for other content, as the taglines name them. */
juce::String stagePictureCaption (const CatalogProduct& product);

/** The width of the plate (the selection's texts) on a stage of a width: the stage takes at most 1440 of
    the page, the plate what the rail and artwork leave, between 440 and 600. Pure. */
int stagePlateWidth (int pageWidth);

/** Across a shelf tile: where its cover picture starts and where its texts must end. */
struct ShelfTileColumns
{
    int coverX = 0;
    int textRight = 0;
};

inline constexpr int shelfTextGap = 16;

/** The columns of a shelf tile with a cover: the cover takes the right 9/20 of the tile, at most 16/9 of
    its height wide; the texts end 16 pixels before it, so a headline never runs into the picture. Pure. */
ShelfTileColumns shelfTileColumns (int tileWidth, int tileHeight);

/** The display face's width of a text at a size, in pixels. */
using DisplayMeasure = std::function<float (const juce::String& text, float size)>;

/** How the plate shows a name: the size and the lines it is drawn on. */
struct PlateNameFit
{
    float size = 0.0f;
    juce::StringArray lines;
};

inline constexpr float plateNameLargest = 110.0f;
inline constexpr float plateNameOneLineFloor = 64.0f;
inline constexpr float plateNameTwoLineLargest = 72.0f;

/** Fits a name to the plate so that every letter shows: one line at the largest whole size up to 110 that
    fits the width; when that is below 64 and the name has a space, two lines broken at the space that
    balances them, at the largest size up to 72 that fits, if that is larger than one line's. Never below
    1. An empty name or width gives one line at 110. Pure: measure is its only call out. */
PlateNameFit fitPlateName (const juce::String& name, float width, const DisplayMeasure& measure);
} // namespace hub
