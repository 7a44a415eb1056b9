/*
 * Drives the download dock. A model change is folded by triggerAsyncUpdate into one refresh(),
 * which reads the model's download snapshot and passes it to applySnapshot. applySnapshot works
 * out the next DockState, logs only changes of phase, sets the button words and visibility, runs a
 * 10 Hz repaint timer only while downloading, reports when the dock appears or goes, and lays out
 * and repaints only when the state changed. resized() and paint() share rightBlock and barStart so
 * the buttons, percentage and bar line up; the static barBounds and pauseBounds use the same
 * geometry, always as if the help link shows.
 */
#include "catalog/components/HubDock.h"

#include "core/TextMarks.h"
#include "ui/OmbrixColours.h"
#include "ui/OmbrixFontCache.h"

namespace
{
const juce::Colour background = OmbrixPalette::hub().background;
const juce::Colour raised = OmbrixPalette::hub().raised;
const juce::Colour textDim = OmbrixPalette::hub().textDim;
const juce::Colour light = OmbrixPalette::hub().text;
const juce::Colour amber = OmbrixPalette::amber;
const juce::Colour red = OmbrixPalette::red;

constexpr const char* pauseWord = "PAUSE";
constexpr const char* resumeWord = "RESUME";
constexpr int wordHeight = 16;

/** The right-hand block (percentage and buttons) is wider while the help link shows. */
int rightBlock (bool helpShown)
{
    // With a 1440-wide dock and the help link, the buttons start at 1440 - 470 + 92 = 1062 and the
    // percentage at 1440 - 470 + 24 = 994.
    return helpShown ? 470 : 260;
}

/** Where the progress bar starts. */
int barStart (int width)
{
    // 300/1440 of the width, held between 220 and 300: width 1440 gives 300, width 1000 gives 208,
    // which becomes 220, and width 2000 gives 416, which becomes 300.
    return juce::jmin (juce::jmax (width * 300 / 1440, 220), 300);
}

juce::Font mono (float size, float spacing)
{
    return OmbrixFontCache::getInstance()->monoWithSpacing (size, spacing);
}

juce::Font boldTitle()
{
    return OmbrixFontCache::getInstance()->font (OmbrixFontCache::boldWeight, 14.0f, 0.28f / 14.0f);
}
} // namespace

HubDock::HubDock (hub::HubModel& modelToUse)
    : model (modelToUse)
    , colour (textDim)
{
    // Under the dock the backdrop has already faded into the background colour, so the dock paints that
    // colour solidly: as an opaque component its ten repaints a second leave the backdrop and the page
    // behind it alone.
    setOpaque (true);
    // The buttons below are added hidden as well; applySnapshot decides what shows.
    setVisible (false);
    cancelButton.setColour (red);

    for (auto* button : {&pauseButton, &cancelButton, &helpLink})
        addChildComponent (button);

    pauseButton.onClick = [this]
    {
        // The toggle goes by the shown phase, so the button does what its word says; refresh()
        // then updates the word without waiting for the posted update.
        if (state.phase == hub::DockPhase::paused)
            model.resume();
        else
            model.pause();

        refresh();
    };

    cancelButton.onClick = [this]
    {
        model.cancel();
        refresh();
    };

    helpLink.onClick = [this]
    {
        juce::Logger::writeToLog ("[Dock] help link -> support");

        if (onHelp != nullptr)
            onHelp();
    };

    model.addListener (this);
    refresh();
}

HubDock::~HubDock()
{
    // Unregistering stops new notifications and cancelling drops one already posted, so
    // handleAsyncUpdate never runs on a destroyed dock.
    model.removeListener (this);
    cancelPendingUpdate();
}

void HubDock::hubModelChanged()
{
    // Notifications can come in bursts; the posted update turns them into one refresh on the
    // message thread.
    triggerAsyncUpdate();
}

void HubDock::handleAsyncUpdate()
{
    refresh();
}

void HubDock::refresh()
{
    applySnapshot (model.downloadBarState());
}

void HubDock::applySnapshot (const hub::DownloadBarState& snapshot)
{
    // Failure text is turned into a reason through the dock's own reasons member, which lives as
    // long as the dock.
    const auto next =
        hub::dockStateFrom (snapshot, [this] (const juce::String& text) { return reasons.reasonFor (text); });

    const juce::String phaseWord = hub::dockPhaseWord (next.phase);

    // Only a new phase word is logged, so progress within one phase does not fill the log.
    if (phaseWord != lastLoggedPhase)
    {
        juce::Logger::writeToLog (hub::dockPhaseLogLine (next, snapshot));
        lastLoggedPhase = phaseWord;
    }

    // Both the visibility and the comparison are taken before state is replaced, since each
    // compares the old state with the new.
    const auto wasVisible = isVisible();
    const auto changed = next != state;
    state = next;
    // The colour follows the new title, so it is looked up again on every snapshot.
    colour = colourOfTitle();

    pauseButton.setButtonText (state.phase == hub::DockPhase::paused ? resumeWord : pauseWord);
    pauseButton.setVisible (state.visible && state.canPause);
    cancelButton.setVisible (state.visible && state.canCancel);
    helpLink.setVisible (state.visible);
    setVisible (state.visible);

    // Speed and time left move between model changes: a running download repaints ten times a second.
    if (state.phase == hub::DockPhase::downloading)
    {
        // Checking first keeps repeated snapshots during a download from restarting the timer, and
        // with it the wait before its next tick.
        if (! isTimerRunning())
            startTimerHz (tickHz);
    }
    else
    {
        stopTimer();
    }

    // Fires only when visibility flips, so the main view lays out again only when the dock appears
    // or goes.
    if (wasVisible != state.visible && onVisibilityChanged != nullptr)
        onVisibilityChanged();

    // An unchanged state skips layout and repaint; while downloading, the timer still repaints.
    if (changed)
    {
        resized();
        repaint();
    }
}

juce::Colour HubDock::colourOfTitle() const
{
    if (state.title.isEmpty())
        return textDim;

    // The title is compared with each entry's upper-cased name; the first match gives the colour,
    // and no match gives textDim.
    for (const auto& entry : model.entries())
        if (entry.product.name.toUpperCase() == state.title)
            return OmbrixColours::productColour (entry.product.accent, entry.product.id, textDim);

    return textDim;
}

void HubDock::timerCallback()
{
    repaint();
}

juce::Rectangle<int> HubDock::barBounds (int width)
{
    const auto d = barStart (width);
    // The same track that paint draws: 40 down, 3 high, at least 40 wide.
    return {d, 40, juce::jmax (40, width - d - rightBlock (true)), 3};
}

juce::Rectangle<int> HubDock::pauseBounds (int width, const juce::String& word)
{
    // A throwaway button measures the word, so a caller can get the bounds of PAUSE or RESUME
    // without a dock.
    WordButton probe (word, 10.0f, WordButton::Spacing::wide, true);
    return {width - rightBlock (true) + 92, 34, probe.preferredWidth(), wordHeight};
}

void HubDock::resized()
{
    const auto w = getWidth();
    // Buttons run left to right from 92 into the right block, 24 apart; a hidden button keeps its
    // bounds but gives its place to the next one.
    auto x = w - rightBlock (helpLink.isVisible()) + 92;

    pauseButton.setBounds (x, 34, pauseButton.preferredWidth(), wordHeight);

    if (pauseButton.isVisible())
        x = pauseButton.getRight() + 24;

    cancelButton.setBounds (x, 34, cancelButton.preferredWidth(), wordHeight);

    if (cancelButton.isVisible())
        x = cancelButton.getRight() + 24;

    helpLink.setBounds (x, 33, helpLink.preferredWidth(), wordHeight + 2);
}

void HubDock::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto e = rightBlock (helpLink.isVisible());
    const auto d = barStart (w);

    g.fillAll (background);
    g.setColour (raised);
    g.fillRect (0, 0, w, 1);

    g.setColour (colour);
    g.fillRect (24, 26, 2, 32);

    g.setFont (boldTitle());
    g.setColour (juce::Colours::white);
    // The title stops 50 pixels before the bar and is never narrower than 60.
    g.drawText (state.title, 38, 24, juce::jmax (60, d - 50), 18, juce::Justification::centredLeft, true);

    // A detail that begins with the line itself ("DOWNLOAD FAILED · ...", or "PAUSED" before any byte
    // arrived) is shown alone rather than saying the same words twice.
    auto line = state.line;

    if (state.detail.startsWith (state.line))
        line = state.detail;
    else if (state.detail.isNotEmpty())
        line << hub::wideDot() << state.detail;

    g.setFont (mono (10.0f, 1.0f));
    // Amber marks the paused phase; every other phase draws the line dim.
    g.setColour (state.phase == hub::DockPhase::paused ? amber : textDim);
    g.drawText (line, 38, 48, juce::jmax (60, w - e - 38), 13, juce::Justification::centredLeft, true);

    if (! state.showBar)
        return;

    const auto track = juce::Rectangle<int> (d, 40, juce::jmax (40, w - d - e), 3);
    g.setColour (raised);
    g.fillRect (track);

    // Zero or less draws only the track. The fill is progress times the track width, so 0.5 on a
    // 670-wide track fills 335; while paused it is drawn at 60% alpha.
    if (state.progress > 0.0)
    {
        g.setColour (state.phase == hub::DockPhase::paused ? colour.withMultipliedAlpha (0.6f) : colour);
        g.fillRect (track.withWidth (juce::roundToInt (track.getWidth() * state.progress)));
    }

    g.setFont (mono (13.0f, 0.0f));
    g.setColour (light);
    // The percentage sits 24 pixels into the right block, 44 pixels wide.
    g.drawText (hub::dockPercentText (state.progress), w - e + 24, 34, 44, 16,
                juce::Justification::centredLeft, false);
}
