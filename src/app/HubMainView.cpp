#include "app/HubMainView.h"

#include "app/HubChromeBar.h"
#include "app/SystemPages.h"
#include "catalog/components/HubStageScreen.h"
#include "catalog/components/ManagePages.h"
#include "core/HubPrefs.h"
#include "downloads/SceneCache.h"
#include "platform/FreeMemory.h"
#include "samples/SamplesHub.h"
#include "samples/components/SamplesPage.h"
#include "ui/DrawnPictureSizes.h"
#include "ui/OmbrixColours.h"
#include "ui/OmbrixLookAndFeel.h"

namespace
{
const juce::Colour background = OmbrixPalette::hub().background;
const juce::Colour accent = OmbrixPalette::hubAccent;
const juce::Colour textDim = OmbrixPalette::hub().textDim;
constexpr double sceneFadeMs = 220.0;

/** The product's colour as a wide glow from the upper right: the ground of a product without a scene. */
void drawSceneGlow (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour, float alpha)
{
    if (alpha <= 0.0f)
        return;

    const auto centre = area.getRelativePoint (0.42f, 0.30f);
    juce::ColourGradient glow (colour.withAlpha (0.34f * alpha), centre.x, centre.y, colour.withAlpha (0.0f),
                               centre.x + area.getWidth() * 0.62f, centre.y, true);
    glow.addColour (0.45, colour.withAlpha (0.12f * alpha));
    g.setGradientFill (glow);
    g.fillRect (area);

    // The ember is clear beyond its radius, so only the part of the area within it is filled.
    const auto low = area.getRelativePoint (0.18f, 1.0f);
    const auto emberRadius = area.getWidth() * 0.45f;
    juce::ColourGradient ember (colour.withAlpha (0.10f * alpha), low.x, low.y, colour.withAlpha (0.0f),
                                low.x + emberRadius, low.y, true);
    g.setGradientFill (ember);
    g.fillRect (area.getIntersection (juce::Rectangle<float> (2.0f * emberRadius, 2.0f * emberRadius)
                                          .withCentre (low)
                                          .getSmallestIntegerContainer()
                                          .toFloat()));
}

juce::Image scenePicture (const juce::String& productId)
{
    return productId.isNotEmpty()
               ? hub::SceneCache::instance().picture (productId, hub::ui::largestScenePixels())
               : juce::Image();
}

/** The product's scene picture filling the area, or its colour's glow when it has none. */
void drawScene (juce::Graphics& g, juce::Rectangle<float> area, const juce::Image& picture,
                juce::Colour colour, float alpha)
{
    if (alpha <= 0.0f)
        return;

    if (! picture.isValid())
    {
        drawSceneGlow (g, area, colour, alpha);
        return;
    }

    g.setOpacity (alpha);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.drawImage (picture, area, juce::RectanglePlacement::fillDestination);
    g.setOpacity (1.0f);
}

/** The shades that keep the texts readable over any scene. */
void drawShades (juce::Graphics& g, juce::Rectangle<float> area, int dockHeight)
{
    const auto w = area.getWidth(), h = area.getHeight();

    g.setColour (background.withAlpha (0.34f));
    g.fillRect (area);
    g.setColour (background.withAlpha (0.42f));
    g.fillRect (area);

    juce::ColourGradient down (background.withAlpha (0.0f), 0.0f, h * 0.38f, background.withAlpha (0.97f),
                               0.0f, h, false);
    down.addColour (0.55, background.withAlpha (0.72f));
    g.setGradientFill (down);
    g.fillRect (area.withTrimmedTop (h * 0.38f));

    const auto left = w * 620.0f / 1440.0f;
    juce::ColourGradient across (background.withAlpha (0.0f), left, 0.0f, background.withAlpha (0.93f), w,
                                 0.0f, false);
    across.addColour (0.42, background.withAlpha (0.72f));
    g.setGradientFill (across);
    g.fillRect (area.withLeft (left).withTrimmedBottom ((float) dockHeight));
}

/** The still backdrop: background, scene and shades, as one picture. Any thread. */
juce::Image composeBackdrop (int width, int height, juce::Image picture, juce::Colour colour, int dockHeight)
{
    juce::Image composed (juce::Image::RGB, width, height, false);
    juce::Graphics g (composed);
    const auto area = composed.getBounds().toFloat();

    g.fillAll (background);
    drawScene (g, area, picture, colour, 1.0f);
    drawShades (g, area, dockHeight);
    return composed;
}

/** Catalog products and their scene addresses, so that an unchanged catalog registers nothing again. */
juce::String sceneSignature (const std::vector<hub::ProductEntry>& entries)
{
    juce::String signature;

    for (const auto& entry : entries)
        signature << entry.product.id << '=' << entry.product.sceneURL << '\n';

    return signature;
}
} // namespace

HubMainView::HubMainView (SignedInSession& sessionToShow)
    : session (sessionToShow)
    , model (sessionToShow.getModel())
{
    setOpaque (true);
    addChildComponent (signOutButton);
    signOutButton.onClick = [this]
    {
        if (onSignOutRequested != nullptr)
            onSignOutRequested();
    };

    rotation = HubPrefs::takeShelfRotation();

    // The dock over the page's lower edge: its coming and going changes the page's height.
    dock = std::make_unique<HubDock> (model);
    dock->onVisibilityChanged = [this]
    {
        resized();
        repaint();
    };
    dock->onHelp = [this] { postShowPage (hub::Page::Support); };
    addChildComponent (*dock);

    model.addListener (this);
    hub::SceneCache::instance().changes.addChangeListener (this);
    showPage (hub::Page::MyProducts);
}

HubMainView::~HubMainView()
{
    if (chromeBar != nullptr)
        chromeBar->onNav = nullptr;

    model.removeListener (this);
    cancelPendingUpdate();
    hub::SceneCache::instance().changes.removeChangeListener (this);
    pageComponent.reset();
    dock.reset();
}

void HubMainView::setChromeBar (HubChromeBar* bar)
{
    chromeBar = bar;

    if (chromeBar == nullptr)
        return;

    chromeBar->onNav = [this] (hub::Nav nav)
    {
        if (hub::pageForNav (nav) != page)
            showPage (hub::pageForNav (nav));
    };
    chromeBar->setActiveNav (hub::navForPage (page));
    refreshChromeCounter();
}

void HubMainView::start (const juce::String& email, const juce::String& token)
{
    // Signing in gives the account a new sample browser: a samples page over the old one goes first.
    if (page == hub::Page::Samples)
        showPage (hub::Page::MyProducts);

    session.start (email, token);
    showPage (hub::Page::MyProducts);
}

void HubMainView::endSession()
{
    if (! session.isActive())
        return;

    // The samples page uses the session's catalogue and player: it goes before they do.
    if (page == hub::Page::Samples)
        showPage (hub::Page::MyProducts);

    session.end();
    repaint();
}

HubStageScreen* HubMainView::getStage() noexcept
{
    return dynamic_cast<HubStageScreen*> (pageComponent.get());
}

void HubMainView::showPage (hub::Page target, const juce::String& selection)
{
    page = target;
    model.rescanInstalled();

    sweep = PictureSweep::afterTheFade;

    std::unique_ptr<HubPageComponent> next;

    if (target == hub::Page::MyProducts || target == hub::Page::AllProducts)
    {
        auto stage = std::make_unique<HubStageScreen> (model, target == hub::Page::AllProducts,
                                                       session.getStageActions(), rotation, selection);
        stage->onOpenStore = [this] (const juce::String& id) { postShowPage (hub::Page::AllProducts, id); };
        stage->onBackdropChanged = [this] { backdropMayHaveChanged(); };
        stage->setFeed (&session.getFeed());
        next = std::move (stage);
    }
    else if (target == hub::Page::Samples && session.getSamples() != nullptr)
    {
        next = std::make_unique<hub::samples::SamplesPage> (model, *session.getSamples());
    }
    else
    {
        next = makeSystemPage (target);
    }

    next->onSignOutRequested = [this]
    {
        if (onSignOutRequested != nullptr)
            onSignOutRequested();
    };
    next->onNavigate = [this] (hub::Page requested) { postShowPage (requested); };

    if (pageComponent != nullptr)
        removeChildComponent (pageComponent.get());

    pageComponent = std::move (next);
    addAndMakeVisible (*pageComponent);
    // SETTINGS lays out its own SIGN OUT beside EDIT ACCOUNT; a second one in the corner would only ask
    // which of the two to press. SUPPORT has none of its own.
    signOutButton.setVisible (target == hub::Page::Support);
    signOutButton.toFront (false);
    dock->toFront (false);

    if (chromeBar != nullptr)
        chromeBar->setActiveNav (hub::navForPage (target));

    refreshChromeCounter();
    backdropMayHaveChanged();
    resized();
    repaint();
    markPicturesOnceTheFadeEnds();
    juce::Logger::writeToLog (hub::pageLogLine (target));
}

std::unique_ptr<HubPageComponent> HubMainView::makeSystemPage (hub::Page target)
{
    switch (target)
    {
        case hub::Page::Downloads:
            return std::make_unique<DownloadsPage> (model);
        case hub::Page::Updates:
            return std::make_unique<UpdatesPage> (model);
        case hub::Page::Settings:
            return std::make_unique<SettingsPage> (model);
        case hub::Page::Support:
            return std::make_unique<SupportPage> (model);
        case hub::Page::MyProducts:
        case hub::Page::AllProducts:
        case hub::Page::Samples:
            break;
    }

    return std::make_unique<UpcomingPage> (model, target);
}

void HubMainView::postShowPage (hub::Page target, const juce::String& selection)
{
    juce::MessageManager::callAsync (
        [weak = juce::WeakReference<HubMainView> (this), target, selection]
        {
            if (auto* view = weak.get())
                view->showPage (target, selection);
        });
}

void HubMainView::hubModelChanged()
{
    // A running download notifies ten times a second: one look at the model per burst.
    triggerAsyncUpdate();
}

void HubMainView::handleAsyncUpdate()
{
    refreshChromeCounter();
    registerScenes();
}

void HubMainView::registerScenes()
{
    const auto signature = sceneSignature (model.entries());

    if (signature == lastSceneSignature || model.isRefreshing())
        return;

    lastSceneSignature = signature;
    std::vector<hub::CatalogProduct> products;

    for (const auto& entry : model.entries())
        products.push_back (entry.product);

    hub::SceneCache::instance().registerAddresses (products);
}

void HubMainView::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // A scene picture was replaced on disk; the stage's rail draws its blurred copy too.
    repaint();

    if (auto* stage = getStage())
        stage->repaint();
}

void HubMainView::refreshChromeCounter()
{
    if (chromeBar == nullptr)
        return;

    int count = 0;
    auto colour = textDim;

    for (const auto& entry : model.entries())
        if (model.cardStatus (entry).kind == hub::CardKind::downloading)
            if (count++ == 0)
                colour = OmbrixColours::productColour (entry.product.accent, entry.product.id, textDim);

    chromeBar->setDownloading (count, colour);
}

juce::Colour HubMainView::backdropColour (const juce::String& productId) const
{
    if (productId.isEmpty())
        return accent;

    const auto* entry = model.findEntry (productId);
    return OmbrixColours::productColour (entry != nullptr ? entry->product.accent : juce::String(), productId,
                                         accent);
}

void HubMainView::backdropMayHaveChanged()
{
    auto* stage = getStage();
    const auto next = stage != nullptr ? stage->backdropProductId() : juce::String();

    if (next == sceneProduct)
        return;

    previousSceneProduct = sceneProduct;
    sceneProduct = next;
    fade.current = 1.0;
    fade.target = 1.0;
    fade.setTarget (0.0, hub::animationMs (sceneFadeMs));

    if (fade.isMoving())
    {
        // The scene left is drawn until the fade ends, so its pictures are not let go before.
        if (sweep != PictureSweep::none)
            sweep = PictureSweep::afterTheFade;

        lastTick = juce::Time::getMillisecondCounter();
        startTimerHz (60);
    }

    prepareFirstBackdrop();
    repaint();
}

void HubMainView::timerCallback()
{
    const auto now = juce::Time::getMillisecondCounter();
    const auto moving = fade.advance ((double) (now - lastTick));
    lastTick = now;

    if (! moving)
        stopTimer();

    repaint();
    markPicturesOnceTheFadeEnds();
}

// The next frame draws the whole view, so the pictures it asks for are the ones the page shown draws.
void HubMainView::markPicturesOnceTheFadeEnds()
{
    if (sweep != PictureSweep::afterTheFade || fade.isMoving())
        return;

    hub::DecodedPictures::shared()->beginShowing();
    sweep = PictureSweep::afterThisFrame;
    repaint();
}

int HubMainView::dockHeight() const
{
    return dock != nullptr && dock->isVisible() ? juce::jmin ((int) HubDock::height, getHeight()) : 0;
}

void HubMainView::resized()
{
    auto area = getLocalBounds();

    if (dock != nullptr && dock->isVisible())
        dock->setBounds (area.removeFromBottom (dockHeight()));

    if (pageComponent != nullptr)
        pageComponent->setBounds (area);

    if (auto* stage = getStage())
        stage->setPageHeight (area.getHeight());

    signOutButton.setBounds (area.getRight() - 48 - 160, 44, 160, 32);
    prepareFirstBackdrop();
}

void HubMainView::visibilityChanged()
{
    prepareFirstBackdrop();
}

void HubMainView::paint (juce::Graphics& g)
{
    if (getStage() == nullptr || getWidth() <= 0 || getHeight() <= 0)
    {
        g.fillAll (background);
        return;
    }

    const auto area = getLocalBounds().toFloat();

    if (fade.current > 0.0 && previousSceneProduct.isNotEmpty())
    {
        // One scene fading into the next.
        g.fillAll (background);
        drawScene (g, area, scenePicture (sceneProduct), backdropColour (sceneProduct), 1.0f);
        g.setColour (background.withAlpha ((float) fade.current));
        g.fillRect (area);
        drawScene (g, area, scenePicture (previousSceneProduct), backdropColour (previousSceneProduct),
                   (float) fade.current);
        drawShades (g, area, dockHeight());
        return;
    }

    const auto key = backdropKeyNow();

    if (firstBackdrop.valid())
    {
        // Taken once and not kept: later paints draw only the part they cover, which costs less than
        // holding a window-sized picture for the whole run.
        const auto composed = firstBackdrop.get();
        const auto stillFits = firstBackdropKey == key;
        firstBackdropKey = {}; // its scene picture would outlive the budget's copy

        if (stillFits)
        {
            g.drawImageAt (composed, 0, 0);
            return;
        }
    }

    g.fillAll (background);
    drawScene (g, area, key.picture, key.colour, 1.0f);
    drawShades (g, area, key.dock);
}

// Called after every frame, also when the page covers this view and its own paint() is left out.
void HubMainView::paintOverChildren (juce::Graphics&)
{
    if (sweep != PictureSweep::afterThisFrame)
        return;

    // Posted: the frame may still be drawing other areas of the page, whose pictures must not go.
    sweep = PictureSweep::posted;
    juce::MessageManager::callAsync (
        [weak = juce::WeakReference<HubMainView> (this)]
        {
            if (auto* view = weak.get())
                view->letGoOfPicturesNotShown();
        });
}

void HubMainView::letGoOfPicturesNotShown()
{
    if (sweep != PictureSweep::posted)
        return; // another page was shown meanwhile: its own frame decides

    sweep = PictureSweep::none;
    auto& pictures = *hub::DecodedPictures::shared();
    const auto before = pictures.bytesHeld();
    pictures.forgetUnshown();
    const auto after = pictures.bytesHeld();

    // The page left freed its pictures and components at once; the allocator would keep that memory.
    hub::platform::returnFreeMemory();

    if (after < before)
        juce::Logger::writeToLog ("[Pictures] " + juce::String (hub::pageWord (page)) +
                                  " drawn: " + juce::String ((before - after) / 1024) +
                                  " KB of pictures let go, " + juce::String (after / 1024) + " KB held");
}

HubMainView::BackdropKey HubMainView::backdropKeyNow() const
{
    return {getWidth(), getHeight(), dockHeight(), backdropColour (sceneProduct),
            scenePicture (sceneProduct)};
}

// The first backdrop is composed on a worker while the window is being shown, so the first frame only
// copies it.
void HubMainView::prepareFirstBackdrop()
{
    auto* stage = getStage();

    // Only once the scene the stage asks for is the one drawn: a backdrop for a scene about to change
    // would be composed twice.
    if (firstBackdropTaken || firstBackdrop.valid() || stage == nullptr || ! isVisible() || getWidth() <= 0 ||
        getHeight() <= 0 || stage->backdropProductId() != sceneProduct)
        return;

    firstBackdropTaken = true;

    firstBackdropKey = backdropKeyNow();
    firstBackdrop =
        std::async (std::launch::async, composeBackdrop, firstBackdropKey.width, firstBackdropKey.height,
                    firstBackdropKey.picture, firstBackdropKey.colour, firstBackdropKey.dock);
}
