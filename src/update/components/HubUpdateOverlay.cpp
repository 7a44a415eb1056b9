/*
 * Draws the full-window update announcement from a copied OverlayView of UpdateBarController,
 * which only reevaluate() refreshes. reevaluate re-wraps the release notes when they change, sets
 * each button's visibility, shows or hides the overlay and lays it out. resized and paint share
 * one vertical scheme inside a 520-wide card centred in the overlay: a fixed header, then the
 * notes in a viewport capped at notesLimit, then a part whose height statePart() gives by state. A
 * button press calls the controller and then onChanged; the overlay does not re-read the
 * controller until its owner calls reevaluate.
 */
#include "update/components/HubUpdateOverlay.h"

#include "ui/HubLookAndFeel.h"
#include "ui/OmbrixFontCache.h"

namespace
{
using State = hub::UpdateBarController::State;

const juce::Colour cardFill = OmbrixPalette::hub().surface;
const juce::Colour failureRed = OmbrixPalette::red;
const juce::Colour white = OmbrixPalette::white;

constexpr int margin = 32;

bool offers (State state)
{
    // The three states in which an update is still offered; they share one statePart height and
    // one paint branch.
    return state == State::available || state == State::downloaded || state == State::failed;
}

juce::Font notesFont()
{
    return OmbrixFontCache::getInstance()->font (0, 12.0f);
}
} // namespace

//==============================================================================
void HubUpdateOverlay::Notes::setText (const juce::String& text)
{
    // Rebuilt from scratch so earlier notes never linger; the colour is read from the palette at
    // call time, so a palette change shows only after the next setText.
    attributed = {};
    attributed.setJustification (juce::Justification::topLeft);
    attributed.setLineSpacing (4.0f);
    attributed.append (text, notesFont(), OmbrixLookAndFeel::currentPalette().textDim);
    layout.createLayout (attributed, (float) notesWidth);
    // Sized to the full laid-out height, so the viewport scrolls the overflow: notes 340 pixels
    // tall show 200 with a scroll bar.
    setSize (notesWidth, (int) std::ceil (layout.getHeight()));
}

void HubUpdateOverlay::Notes::paint (juce::Graphics& g)
{
    layout.draw (g, getLocalBounds().toFloat());
}

//==============================================================================
HubUpdateOverlay::HubUpdateOverlay (hub::UpdateBarController& controllerToWatch)
    : controller (controllerToWatch)
{
    setVisible (false);
    setOpaque (true);

    // false, because notes is a member the viewport must not delete; only the vertical bar is
    // shown, since the text is already wrapped to width.
    notesViewport.setViewedComponent (&notes, false);
    notesViewport.setScrollBarsShown (true, false);
    notesViewport.setScrollBarThickness (6);

    for (auto* child :
         std::initializer_list<juce::Component*>{&notesViewport, &update, &remindLater, &dismiss})
        addChildComponent (child);

    update.onClick = [this] { pressed ([] (hub::UpdateBarController& c) { c.overlayUpdatePressed(); }); };
    remindLater.onClick = [this] { pressed ([] (hub::UpdateBarController& c) { c.remindMeLater(); }); };
    dismiss.onClick = [this] { pressed ([] (hub::UpdateBarController& c) { c.overlayDismissed(); }); };
}

HubUpdateOverlay::~HubUpdateOverlay()
{
    // notes is declared after the viewport and so is destroyed first; detaching it here keeps the
    // viewport from pointing at it while the members are destroyed.
    notesViewport.setViewedComponent (nullptr, false);
}

void HubUpdateOverlay::pressed (const std::function<void (hub::UpdateBarController&)>& action)
{
    // Each button funnels through here, so onChanged always follows the controller call; the
    // overlay does not refresh its own view.
    action (controller);

    if (onChanged)
        onChanged();
}

bool HubUpdateOverlay::reevaluate()
{
    const auto previousNotes = view.decision.notes;
    view = controller.overlayView();

    // The layout is rebuilt only when the text changed, or once before the first layout while the
    // width is still 0. Empty first notes are therefore laid out once, with zero height.
    if (view.decision.notes != previousNotes || notes.getWidth() == 0)
        notes.setText (view.decision.notes);

    notesViewport.setVisible (view.decision.notes.isNotEmpty());
    update.setVisible (view.showUpdate);
    remindLater.setVisible (view.showRemindLater);
    dismiss.setVisible (view.showDismiss);

    setVisible (view.visible);
    resized();
    repaint();
    // Returns the same visibility it just applied, so the caller knows whether the overlay now
    // covers the window.
    return view.visible;
}

//==============================================================================
int HubUpdateOverlay::statePart() const
{
    // The part below the notes block. A mandatory offer takes 83 pixels, which is room for the
    // unsupported line drawn from blockEnd + 68, 15 tall; an optional offer takes 81. Hidden and
    // any state not listed take 0.
    if (offers (view.barState))
        return view.decision.mandatory ? 83 : 81;

    switch (view.barState)
    {
        case State::downloading:
            return 61;
        case State::opened:
            return 66;
        case State::verifying:
            return 39;
        case State::hidden:
        case State::available:
        case State::downloaded:
        case State::failed:
            break;
    }

    return 0;
}

int HubUpdateOverlay::notesBlockEnd() const
{
    // Offset from the card top to the end of the notes block. Notes 340 tall give 32 + 104 + 200 =
    // 336; without notes it is 32 + 71 = 103.
    if (view.decision.notes.isEmpty())
        return margin + 71;

    return margin + 104 + juce::jmin (notes.getHeight(), notesLimit);
}

juce::Rectangle<int> HubUpdateOverlay::getCardBounds() const
{
    // Optional-offer notes 120 tall give 224 + 81 + 64 = 369. The state part starts at
    // notesBlockEnd and the card ends one margin below it; notes.getHeight is that of the last
    // setText.
    const auto header = view.decision.notes.isEmpty() ? 71 : juce::jmin (notes.getHeight(), notesLimit) + 104;
    const auto height = header + statePart() + 2 * margin;
    return juce::Rectangle<int> (cardWidth, height).withCentre (getLocalBounds().getCentre());
}

void HubUpdateOverlay::resized()
{
    const auto card = getCardBounds();
    const auto inner = card.reduced (margin, 0).withY (card.getY());
    const auto blockEnd = card.getY() + notesBlockEnd();

    // The viewport starts at card top + 136, which is margin + 104, the same start notesBlockEnd
    // counts from. It is 8 pixels wider than the notes for the 6-pixel scroll bar.
    notesViewport.setBounds (inner.getX(), card.getY() + 136, notesWidth + 8,
                             juce::jmin (notes.getHeight(), notesLimit));
    update.setBounds (inner.getX(), blockEnd + 24, inner.getWidth(), 32);

    const auto laterWidth = remindLater.getIdealWidth();
    // remindLater sits at blockEnd + 68 and dismiss at blockEnd + 51, both centred; reevaluate's
    // visibility flags decide which of them show.
    remindLater.setBounds (card.getCentreX() - laterWidth / 2, blockEnd + 68, laterWidth, 15);

    const auto dismissWidth = dismiss.getIdealWidth();
    dismiss.setBounds (card.getCentreX() - dismissWidth / 2, blockEnd + 51, dismissWidth, 15);
}

void HubUpdateOverlay::paint (juce::Graphics& g)
{
    const auto palette = OmbrixLookAndFeel::currentPalette();
    const juce::Colour accent (HubLookAndFeel::accentArgb);
    // The constructor declared the overlay opaque, so every pixel is painted here before the card.
    g.fillAll (juce::Colour (HubLookAndFeel::backgroundArgb));

    const auto card = getCardBounds();
    g.setColour (cardFill);
    g.fillRect (card);
    g.setColour (palette.outline);
    g.drawRect (card, 1);

    const auto x = card.getX() + margin;
    const auto width = card.getWidth() - 2 * margin;
    const auto top = card.getY();
    const auto small = OmbrixFontCache::getInstance()->font (0, 10.0f, 0.08f);

    g.setFont (small);
    g.setColour (view.decision.mandatory ? failureRed : accent);
    g.drawText (view.decision.title, x, top + 32, width, 14, juce::Justification::centredLeft, true);

    g.setColour (white);
    g.setFont (OmbrixFontCache::displayFont (22.0f));
    g.drawFittedText (view.decision.headline, x, top + 53, width, 29, juce::Justification::centredLeft, 1,
                      0.8f);

    g.setFont (small);
    g.setColour (palette.textDim);
    g.drawText (view.decision.installedLine, x, top + 90, width, 14, juce::Justification::centredLeft, true);

    if (view.decision.notes.isNotEmpty())
    {
        g.setColour (palette.outline);
        // A one-pixel separator at top + 127, just above the notes viewport at top + 136.
        g.fillRect (x, top + 127, width, 1);
    }

    const auto blockEnd = top + notesBlockEnd();

    // In offering states the buttons are children, so only the mandatory line is drawn. While
    // downloading, a 12-pixel track is drawn and stays empty when the total is unknown. The
    // remaining non-hidden states draw their status in the accent colour.
    if (offers (view.barState))
    {
        if (view.decision.mandatory)
        {
            g.setColour (palette.textMuted);
            g.drawText (view.decision.unsupportedLine, x, blockEnd + 68, width, 15,
                        juce::Justification::centred, true);
        }
    }
    else if (view.barState == State::downloading)
    {
        const juce::Rectangle<float> track ((float) x, (float) (blockEnd + 24), (float) width, 12.0f);
        g.setColour (palette.sunken);
        g.fillRect (track);
        g.setColour (accent);

        if (view.totalBytes > 0)
            g.fillRect (track.withWidth (
                track.getWidth() *
                (float) juce::jlimit (0.0, 1.0, (double) view.bytesDone / (double) view.totalBytes)));

        g.setColour (palette.textDim);
        g.drawText (view.status, x, blockEnd + 44, width, 14, juce::Justification::centredLeft, true);
    }
    else if (view.barState != State::hidden)
    {
        g.setColour (accent);
        g.drawText (view.status, x, blockEnd + 24, width, 14, juce::Justification::centredLeft, true);
    }
}
