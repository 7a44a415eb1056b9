/*
 * Builds the product stage page for library or store mode: a scrolling content component holding
 * the rail, the picture face, the plate with its action buttons, a notice line and a shelf of
 * tiles, with a release-notes panel laid over the whole screen. Each rebuild reads the model
 * through the stage rules, lets them correct the selection, then derives the plate record,
 * buttons, notes, shelf and layout from that selection in that order. Model notifications are
 * deferred through AsyncUpdater, feed changes rebuild at once, and artwork or scene-cache changes
 * only repaint and recheck the backdrop product. Remembered strings (shown actions, shelf
 * signature, last log lines) let frequent rebuilds keep existing buttons and tiles and skip
 * repeated log lines.
 */
#include "catalog/components/HubStageScreen.h"

#include "catalog/StageFacts.h"
#include "catalog/components/StageLook.h"
#include "core/LogRedaction.h"
#include "downloads/SceneCache.h"
#include "platform/DesktopLauncher.h"
#include "platform/Platform.h"
#include "ui/OmbrixColours.h"

using namespace StageLook;

namespace
{

// The rail spans x 24..296 inside the stage (its origin is inset 24), and the face and shelf start
// at x 336, which leaves a 40 px gap after the rail.
constexpr int railWidth = 272;
} // namespace

//==============================================================================
HubStageScreen::HubStageScreen (hub::HubModel& modelToUse, bool store, hub::StageActions actionsToUse,
                                int rotationIndex, const juce::String& initialSelection)
    : model (modelToUse)
    , storeMode (store)
    , actions (std::move (actionsToUse))
    , rotation (rotationIndex)
    , selected (initialSelection)
{
    setOpaque (false);
    // Vertical scrolling only; the content width always follows the screen width in layoutContent.
    viewport.setScrollBarsShown (true, false);
    // The content is a member, so the viewport must not delete it.
    viewport.setViewedComponent (&content, false);
    addAndMakeVisible (viewport);
    content.addAndMakeVisible (rail);
    content.addAndMakeVisible (face);
    content.addAndMakeVisible (plate);
    content.addAndMakeVisible (noticeLine);
    // The notes panel is a child of the screen, not of the content, so it covers the whole page
    // and does not scroll; it stays hidden until a release-notes action shows it.
    addChildComponent (notesPanel);

    // Rail clicks go through select, so clicking the current row again does nothing.
    rail.onSelect = [this] (const juce::String& id) { select (id); };
    rail.onRetry = [this]
    {
        juce::Logger::writeToLog (juce::String ("[Stage] ") + (storeMode ? "store" : "library") +
                                  " RETRY: asking for the catalog again");
        // The refreshed catalog comes back through hubModelChanged, which schedules the rebuild.
        model.refresh();
    };

    // All three registrations are undone in the destructor; the feed is registered separately in
    // setFeed.
    model.addListener (this);
    model.artwork().changes.addChangeListener (this);
    hub::SceneCache::instance().changes.addChangeListener (this);
    // Filled once here so the page has content before its first layout; the rules may replace
    // initialSelection if it names nothing in the rail.
    rebuild();
}

HubStageScreen::~HubStageScreen()
{
    model.removeListener (this);
    model.artwork().changes.removeChangeListener (this);
    hub::SceneCache::instance().changes.removeChangeListener (this);

    // A feed attached later through setFeed is still registered and must be detached here too.
    if (feed != nullptr)
        feed->changes.removeChangeListener (this);
}

void HubStageScreen::setFeed (hub::Feed* feedToShow)
{
    // The old feed is detached first so only one feed at a time can trigger rebuilds.
    if (feed != nullptr)
        feed->changes.removeChangeListener (this);

    feed = feedToShow;

    // A null feed only detaches; the shelf keeps its current tiles until the next rebuild.
    if (feed == nullptr)
        return;

    feed->changes.addChangeListener (this);

    // The stage of the signed-out view (built before any sign-in) does not ask for news.
    if (model.getEmail().isNotEmpty())
        feed->start();

    // Rebuilt so the shelf can pick up the feed's posts when there is no store suggestion.
    rebuild();
}

void HubStageScreen::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // Feed changes can alter which posts the shelf shows, so they need a full rebuild rather than
    // a repaint.
    if (feed != nullptr && source == &feed->changes)
    {
        rebuild();
        return;
    }

    // A picture arrived: only paint, the buttons under the pointer stay as they are. A new scene may
    // also change which product the backdrop shows.
    face.repaint();
    rail.repaint();

    for (auto& tile : shelf)
        tile->repaint();

    // Same backdrop check as at the end of rebuild: onBackdropChanged fires only when the product
    // id actually changes.
    if (backdropProductId() != lastBackdrop)
    {
        lastBackdrop = backdropProductId();
        rail.setSceneProduct (lastBackdrop);

        if (onBackdropChanged != nullptr)
            onBackdropChanged();
    }
}

hub::StageInputs HubStageScreen::inputsFrom (const hub::HubModel& model, const hub::StageActions& actions)
{
    return hub::stageInputsOf (model, actions.uninstallMode);
}

juce::Point<int> HubStageScreen::stageCorner (int pageWidth, int pageHeight)
{
    // The stage is at most 1440 wide and centred horizontally; its height is the plate and face
    // (652), a 24 gap and the shelf tiles. Example: a 1920 x 1000 page gives x = 240, tile height
    // 176, content 852, y = (1000 - 852) / 2 = 74; an 800 high page uses 88 high tiles, so y =
    // (800 - 764) / 2 = 18.
    const auto stageWidth = juce::jmin (pageWidth, 1440);
    // A page height of 0 (not yet known) keeps the tall tiles and, through the jmax below, a top
    // of 0.
    const auto tileHeight = pageHeight > 0 && pageHeight < 900 ? 88 : 176;
    return {juce::roundToInt ((pageWidth - stageWidth) / 2.0),
            juce::jmax (0, pageHeight - (652 + 24 + tileHeight)) / 2};
}

juce::Point<int> HubStageScreen::railOrigin (int pageWidth, int pageHeight)
{
    return stageCorner (pageWidth, pageHeight) + juce::Point<int> (24, 24);
}

juce::Rectangle<int> HubStageScreen::plateArea (int pageWidth, int pageHeight)
{
    const auto corner = stageCorner (pageWidth, pageHeight);
    const auto stageWidth = juce::jmin (pageWidth, 1440);
    const auto width = hub::stagePlateWidth (pageWidth);
    // The plate is right-aligned 28 px inside the stage's right edge and is 608 high, the same
    // height as the face. At a 1920 wide page its right edge is 240 + 1412 = 1652.
    return {corner.x + (stageWidth - 28) - width, corner.y, width, 608};
}

void HubStageScreen::select (const juce::String& id)
{
    // Repeating the current id neither rebuilds nor closes the notes panel.
    if (id == selected)
        return;

    selected = id;
    // A different selection closes the notes before the rebuild, since they belonged to the old
    // product.
    notesPanel.setVisible (false);
    rebuild();
}

juce::String HubStageScreen::backdropProductId() const
{
    auto& scenes = hub::SceneCache::instance();
    // The plan id is treated like no selection: it has neither a scene nor a product colour of its
    // own.
    const auto hasProductSelected = selected.isNotEmpty() && selected != hub::planId;

    if (hasProductSelected && scenes.hasPicture (selected))
        return selected;

    for (const auto& entry : model.entries())
        if (scenes.hasPicture (entry.product.id))
            return entry.product.id;

    if (hasProductSelected)
        return selected;

    // An empty catalog yields an empty id, which rebuild still compares against lastBackdrop.
    return model.entries().empty() ? juce::String() : model.entries().front().product.id;
}

void HubStageScreen::setPageHeight (int height)
{
    // Only the layout depends on the page height, so no rebuild is needed; 0 makes layoutContent
    // use the screen's own height.
    if (height == pageHeight)
        return;

    pageHeight = height;
    layoutContent();
}

juce::Button* HubStageScreen::findAction (const juce::String& word)
{
    // Matches the visible label exactly and returns the first match, or nullptr when no button
    // carries that word.
    for (auto& button : actionButtons)
        if (button->getButtonText() == word)
            return button.get();

    return nullptr;
}

void HubStageScreen::hubModelChanged()
{
    // Notifications can arrive many times a second during downloads; the async update folds them
    // into one rebuild on a later pass of the message loop.
    triggerAsyncUpdate();
}

void HubStageScreen::handleAsyncUpdate()
{
    rebuild();
}

void HubStageScreen::rebuild()
{
    const auto inputs = inputsFrom (model, actions);
    const auto groups = hub::buildRail (inputs, storeMode);
    // The selection is corrected before anything else reads it, so the rail, plate, face and notes
    // all agree on one id.
    selected = hub::resolveSelection (groups, selected);
    rail.setGroups (groups, selected);
    logRail (groups);
    // The notice is derived from the corrected selection, so it must come after resolveSelection.
    showNotice (hub::stageNotice (inputs, selected));

    // Nothing to select: the plate says why when the catalog could not be loaded.
    const auto record = selected.isNotEmpty() ? hub::buildFace (inputs, selected)
                                              : hub::catalogFailureFace (inputs, storeMode);
    plate.setFace (record);
    logFace (record);

    // The entry may be missing (the code checks for null); the face then gets no artwork address
    // and the third flag is false.
    const auto* entry = model.findEntry (selected);
    // The plan keeps the page accent; any product uses its own colour from the record, falling
    // back to the accent.
    face.setProduct (selected.isNotEmpty() ? record.name : juce::String(),
                     selected == hub::planId ? accent : productColourOr (record.accentText, selected, accent),
                     entry != nullptr && ! hub::isPlugin (entry->product), record.pictureCaption);
    face.setArtwork (&model.artwork(), entry != nullptr ? entry->product.imageURL : juce::String());

    // Buttons are updated before the notes so that both read the same record; layout comes after
    // both so new buttons and tiles get placed.
    showActions (record);
    keepNotesInStep (record);

    showShelf (hub::storeSuggestion (inputs, rotation));

    layoutContent();

    // Checked after layout, when the selection, and so the backdrop choice, is final for this
    // rebuild.
    if (backdropProductId() != lastBackdrop)
    {
        lastBackdrop = backdropProductId();
        rail.setSceneProduct (lastBackdrop);

        if (onBackdropChanged != nullptr)
            onBackdropChanged();
    }
}

void HubStageScreen::showActions (const hub::FaceRecord& record)
{
    std::vector<hub::StageAction> next (record.primary);
    next.insert (next.end(), record.secondary.begin(), record.secondary.end());

    // Two lists count as the same when word and kind match pairwise and the lengths are equal;
    // enabled state and operation are ignored here.
    const auto sameButtons = std::equal (next.begin(), next.end(), shownActions.begin(), shownActions.end(),
                                         [] (const hub::StageAction& a, const hub::StageAction& b)
                                         { return a.word == b.word && a.kind == b.kind; });
    // Stored before the comparison result is used, so kept buttons run the new operation: their
    // click handlers read shownActions by index at click time.
    shownActions = next;

    // The same words in the same places: the buttons stay (with their hover and any press under way) and
    // only take the new enabled state and operation.
    if (sameButtons && actionButtons.size() == shownActions.size())
    {
        for (size_t i = 0; i < actionButtons.size(); ++i)
            actionButtons[i]->setEnabled (shownActions[i].enabled);

        return;
    }

    // Counts only full rebuilds, which tests read through actionRebuildCount.
    ++actionRebuilds;
    // Destroying the old buttons also removes them from the content component.
    actionButtons.clear();

    for (size_t i = 0; i < shownActions.size(); ++i)
    {
        const auto& action = shownActions[i];
        // Any kind other than primary or danger becomes a secondary button.
        const auto kind = action.kind == hub::StageAction::Kind::primary  ? CanonButton::Kind::primary
                          : action.kind == hub::StageAction::Kind::danger ? CanonButton::Kind::danger
                                                                          : CanonButton::Kind::secondary;
        auto button = std::make_unique<CanonButton> (action.word, kind);
        button->setEnabled (action.enabled);
        // The handler captures the index, not the action, and the bounds check skips a click whose
        // slot no longer exists.
        button->onClick = [this, i]
        {
            if (i < shownActions.size())
                runAction (shownActions[i]);
        };
        content.addAndMakeVisible (*button);
        actionButtons.push_back (std::move (button));
    }
}

void HubStageScreen::showShelf (const hub::ProductEntry* suggestion)
{
    const auto name = suggestion != nullptr ? hub::stageDisplayName (suggestion->product) : juce::String();
    const auto tagline = suggestion != nullptr ? hub::stageTagline (suggestion->product) : juce::String();
    const auto id = suggestion != nullptr ? suggestion->product.id : juce::String();
    const auto colour =
        suggestion != nullptr ? productColourOr (suggestion->product.accent, id, accent) : accent;
    // News posts are only shown when there is no store suggestion and a feed is attached;
    // otherwise the list stays empty.
    const auto posts = suggestion == nullptr && feed != nullptr ? hub::shelfPosts (feed->posts(), rotation)
                                                                : std::vector<hub::Post>();
    // The signature covers everything a tile displays, including the colour, so any visible change
    // forces new tiles.
    auto signature = id + "|" + name + "|" + tagline + "|" + colour.toString();

    for (const auto& post : posts)
        signature << "|" << post.title << "|" << post.url;

    // The same suggestion stays as it is: model changes come ten times a second during a download, and a
    // tile made anew each time would lose its hover.
    if (signature == shelfSignature)
        return;

    shelfSignature = signature;
    // Old tiles are destroyed, which also removes them from the content.
    shelf.clear();

    if (suggestion == nullptr)
    {
        showNews (posts);
        return;
    }

    auto tile = std::make_unique<ShelfTile> ("IN STORE", name, tagline, colour);

    // Plugins get a coloured tile without a picture; other products show their artwork.
    if (! hub::isPlugin (suggestion->product))
        tile->setPicture (&model.artwork(), suggestion->product.imageURL);

    // The id is captured by value so the tile keeps working while later rebuilds change the
    // selection.
    tile->onClick = [this, id]
    {
        if (onOpenStore != nullptr)
            onOpenStore (id);
    };
    content.addAndMakeVisible (*tile);
    shelf.push_back (std::move (tile));

    // A plan tile always follows the suggestion tile, drawn in the page accent.
    auto plan = std::make_unique<ShelfTile> ("PLAN", "ALL-ACCESS", hub::planTagline, accent);
    plan->onClick = [this]
    {
        if (onOpenStore != nullptr)
            onOpenStore (hub::planId);
    };
    content.addAndMakeVisible (*plan);
    shelf.push_back (std::move (plan));
}

void HubStageScreen::showNews (const std::vector<hub::Post>& posts)
{
    for (const auto& post : posts)
    {
        auto tile = std::make_unique<ShelfTile> ("FROM THE BLOG", post.title.toUpperCase(),
                                                 hub::postMetaLine (post), accent);
        tile->setPicture (&model.artwork(), post.coverURL);
        // The address is captured by value because the posts vector is gone once showShelf
        // returns.
        tile->onClick = [address = post.url]
        {
            hub::logRedacted ("[Blog] open " + address);

            // Feed addresses are text from the network: only the launcher, never a shell, sees them.
            if (auto launcher = hub::platform::services().launcher; launcher != nullptr)
                launcher->openUrl (address);
        };
        content.addAndMakeVisible (*tile);
        shelf.push_back (std::move (tile));
    }
}

void HubStageScreen::keepNotesInStep (const hub::FaceRecord& record)
{
    // A hidden panel is left alone, so a later release-notes action always starts from the current
    // plate.
    if (! notesPanel.isVisible())
        return;

    // A rebuild for the product whose notes are open brings the notes up to date and leaves them open;
    // a selection that moved to another product closes them.
    if (selected != notesProduct || record.name.isEmpty())
    {
        notesPanel.setVisible (false);
        return;
    }

    notesPanel.setNotes (record.name, record.releaseNotes);
}

void HubStageScreen::logFace (const hub::FaceRecord& record)
{
    juce::StringArray primary, secondary;

    for (const auto& action : record.primary)
        primary.add (action.word);

    for (const auto& action : record.secondary)
        secondary.add (action.word);

    const auto line = juce::String ("[Stage] ") + (storeMode ? "store" : "library") +
                      " face: " + record.name + " / " + record.status + " / " + primary.joinIntoString (",") +
                      " / " + secondary.joinIntoString (",");

    // Rebuilds follow every model notification; only a change of what the plate says is worth a line.
    if (line != lastFaceLine && record.name.isNotEmpty())
        juce::Logger::writeToLog (line);

    // Stored even when nothing was logged, so a face that comes back after an empty one is logged
    // again.
    lastFaceLine = line;
}

void HubStageScreen::showNotice (const hub::PageNotice& notice)
{
    // Compared with the notice still on screen, before it is replaced, so each new non-empty text
    // is logged once.
    if (notice.text != noticeLine.getNotice().text && notice.text.isNotEmpty())
        juce::Logger::writeToLog (juce::String ("[Stage] ") + (storeMode ? "store" : "library") +
                                  " notice: " + notice.text);

    noticeLine.setNotice (notice);
}

void HubStageScreen::logRail (const std::vector<hub::RailGroupData>& groups)
{
    juce::String line;

    // When several groups failed with a retry offer, the last one fills the line.
    for (const auto& group : groups)
        if (group.rows.empty() && group.empty.offersRetry)
            line = juce::String ("[Stage] ") + (storeMode ? "store" : "library") +
                   " rail: " + group.empty.headline + " (" + group.empty.detail + ")";

    // Only a failure coming or going is worth a line; rebuilds follow every model notification.
    if (line != lastRailLine && line.isNotEmpty())
        juce::Logger::writeToLog (line);

    // An empty line (no failure) is remembered too, so the next failure is logged even if it
    // repeats an earlier one.
    lastRailLine = line;
}

void HubStageScreen::runAction (const hub::StageAction& action)
{
    // The selection at click time is logged and handed to every callback; the lambda below borrows
    // this local copy.
    const auto id = selected;
    juce::Logger::writeToLog ("[Stage] " + action.word + " " + id);

    const auto call = [&id] (const std::function<void (const juce::String&)>& f)
    {
        // Unset callbacks are skipped, so a page built without some actions ignores those buttons.
        if (f != nullptr)
            f (id);
    };

    switch (action.op)
    {
        case hub::StageOp::install:
            call (actions.install);
            break;
        case hub::StageOp::openInstaller:
            call (actions.openInstaller);
            break;
        case hub::StageOp::openInstallFolder:
            call (actions.openInstallFolder);
            break;
        case hub::StageOp::showInstaller:
            call (actions.showInstaller);
            break;
        case hub::StageOp::uninstall:
            call (actions.uninstall);
            break;
        case hub::StageOp::cancel:
            // Cancel and the downloads folder act on no particular product, so they take no id.
            if (actions.cancel != nullptr)
                actions.cancel();
            break;
        case hub::StageOp::openDownloadsFolder:
            if (actions.openDownloadsFolder != nullptr)
                actions.openDownloadsFolder();
            break;
        case hub::StageOp::purchase:
            // Purchase and subscribe go straight to the model rather than through the actions
            // given to the constructor.
            model.openPurchasePage (id);
            break;
        case hub::StageOp::subscribe:
            model.openSubscribePage();
            break;
        case hub::StageOp::releaseNotes:
            // notesProduct lets keepNotesInStep tell later rebuilds for this product from a move
            // to another.
            notesProduct = id;
            // The plate's face was set by the last rebuild, so it matches the current selection.
            notesPanel.setNotes (plate.getFace().name, plate.getFace().releaseNotes);
            notesPanel.setVisible (true);
            // Brought above the viewport without taking keyboard focus; resized then sizes it to
            // the whole screen.
            notesPanel.toFront (false);
            resized();
            break;
    }
}

void HubStageScreen::resized()
{
    viewport.setBounds (getLocalBounds());
    // The notes panel always covers the full screen, matching the viewport.
    notesPanel.setBounds (getLocalBounds());
    layoutContent();
}

void HubStageScreen::layoutContent()
{
    const auto w = juce::jmax (0, getWidth() - (viewport.isVerticalScrollBarShown() ? 0 : 0));
    // The page height given through setPageHeight wins over the component's own height once it is
    // set.
    const auto h = pageHeight > 0 ? pageHeight : getHeight();
    const auto stageWidth = juce::jmin (w, 1440);
    // e and o are the stage's left and top edges, computed as in stageCorner.
    const auto e = juce::roundToInt ((w - stageWidth) / 2.0);
    const auto tileHeight = h > 0 && h < 900 ? 88 : 176;
    const auto contentHeight = 652 + 24 + tileHeight;
    const auto o = juce::jmax (0, h - contentHeight) / 2;

    rail.setBounds (
        juce::Rectangle<int> (railWidth, rail.preferredHeight()).withPosition (railOrigin (w, h)));
    // The content is at least the stage's height and the page height, and also reaches 24 below
    // the rail, so a long rail makes the page scroll.
    content.setSize (w, juce::jmax (contentHeight, h, rail.getBottom() + 24));

    const auto u = hub::stagePlateWidth (w);
    plate.setBounds (plateArea (w, h));

    // StageFace and ShelfTile size their pictures for the widest face (430) and tile (530) laid out here.
    const auto faceWidth = juce::jmin (stageWidth - 28 - u - 46 - 336, 430);
    face.setBounds (e + 336, o, juce::jmax (0, faceWidth), 608);
    // Below 200 px the face is hidden instead of squeezed.
    face.setVisible (faceWidth >= 200);

    auto x = plate.getX();
    const auto buttonsY = plate.getY() + plate.actionArea().getY();

    // Buttons run left to right from the plate's left edge at their preferred widths, 8 px apart,
    // on one line with no wrapping.
    for (auto& button : actionButtons)
    {
        const auto bw = button->preferredWidth();
        button->setBounds (x, buttonsY, bw, 40);
        x += bw + 8;
    }

    // The notice answers the buttons above it, in the gap before the shelf.
    noticeLine.setBounds (plate.getX(), plate.getBottom() + noticeGap, plate.getWidth(),
                          StageNoticeLine::height);

    // Two tiles with a 16 gap share the width right of the rail; a full 1440 stage gives (1440 -
    // 380) / 2 = 530, exactly the cap, and a 1200 stage gives 410.
    const auto tileWidth = juce::jmax (0, juce::jmin ((stageWidth - 28 - 336 - 16) / 2, 530));
    auto tileX = e + 336;

    for (auto& tile : shelf)
    {
        // Tiles sit 652 below the stage top, 44 under the 608 high plate and face.
        tile->setBounds (tileX, o + 652, tileWidth, tileHeight);
        tileX += tileWidth + 16;
    }
}
