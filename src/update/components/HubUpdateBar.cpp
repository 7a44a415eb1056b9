/*
 * Draws the small update card as a view over UpdateBarController. The constructor wires the three
 * buttons to controller calls and takes over the controller's two handlers, which only set a flag
 * and schedule an asynchronous update. handleAsyncUpdate then copies a fresh BarView in refresh(),
 * which sets button texts and visibility, shows or hides the bar, lays out and repaints. Only
 * after that is the owner told through onChanged, and only if a real state change was flagged.
 * Width, layout and painting all read the copied view, never the controller directly.
 */
#include "update/components/HubUpdateBar.h"

#include "ui/HubLookAndFeel.h"
#include "ui/OmbrixFontCache.h"

#include <utility>

namespace
{
using State = hub::UpdateBarController::State;
using Tone = hub::UpdateBarController::Tone;

const juce::Colour cardFill = OmbrixPalette::hub().surface;
const juce::Colour failureRed = OmbrixPalette::red;
const juce::Colour white = OmbrixPalette::white;

// margin is both the outer padding and the gap between neighbouring parts; the progress track
// sizes are shared by the width calculation and by paint.
constexpr int margin = 16;
constexpr int progressWidth = 150;
constexpr int progressHeight = 16;

/** Measured instead of the live numbers, so the bar keeps one width through a download. */
juce::String widestProgressSample()
{
    // While downloading, getWantedWidth measures this text with the status font in place of the
    // live status; longer live text is cut to paint's width with an ellipsis rather than widening
    // the bar.
    return juce::String::fromUTF8 ("999.9 MB OF 999.9 MB \xc2\xb7 999.9 MB/S");
}

int widthOf (const juce::Font& font, const juce::String& text)
{
    // Rounds the fractional width up, so the measured text is never narrower than it is drawn;
    // 87.2 becomes 88.
    return (int) std::ceil (font.getStringWidthFloat (text));
}
} // namespace

HubUpdateBar::HubUpdateBar (hub::UpdateBarController& controllerToWatch)
    : controller (controllerToWatch)
{
    // Hidden until a refresh reports a state other than hidden; the buttons are added as invisible
    // children, and refresh decides which of them show.
    setVisible (false);

    for (auto* button : std::initializer_list<juce::Component*>{&primary, &secondary, &cancel})
        addChildComponent (button);

    // A press only tells the controller; the bar changes nothing itself and waits for the
    // controller's onChanged to reach refresh.
    primary.onClick = [this] { controller.primaryPressed(); };
    secondary.onClick = [this] { controller.secondaryPressed(); };
    cancel.onClick = [this] { controller.cancelDownload(); };

    controller.onChanged = [this]
    {
        // Only this handler sets the flag, so the owner's relayout runs once per batch of state
        // changes and not on progress ticks.
        stateChanged = true;
        triggerAsyncUpdate();
    };
    controller.onOverlayMayChange = [this]
    {
        // Progress ticks cause a refresh and repaint only while the copied view is downloading,
        // but they are passed on to the owner's overlay handler in every state.
        if (view.state == State::downloading)
            triggerAsyncUpdate();

        if (onOverlayMayChange)
            onOverlayMayChange();
    };
}

HubUpdateBar::~HubUpdateBar()
{
    // The controller outlives the bar, and its handlers point here.
    controller.onChanged = nullptr;
    controller.onOverlayMayChange = nullptr;
    // Drops a refresh that was scheduled but not yet delivered, so handleAsyncUpdate cannot run on
    // a destroyed bar.
    cancelPendingUpdate();
}

void HubUpdateBar::handleAsyncUpdate()
{
    refresh();

    // refresh runs first, so the owner sees the new visibility and wanted width; std::exchange
    // clears the flag even when no onChanged is set.
    if (std::exchange (stateChanged, false) && onChanged)
        onChanged();
}

juce::Font HubUpdateBar::titleFont()
{
    return HubActionButton::labelFont();
}

juce::Font HubUpdateBar::statusFont()
{
    return OmbrixFontCache::getInstance()->font (0, 10.0f);
}

//==============================================================================
void HubUpdateBar::refresh()
{
    // Every other member reads this copy; paint, resized and getWantedWidth never query the
    // controller.
    view = controller.barView();

    primary.setButtonText (view.primary);
    primary.setKind (view.state == State::failed ? HubActionButton::Kind::danger
                                                 : HubActionButton::Kind::primary);
    // An empty label hides its button, so the controller decides which buttons exist by leaving
    // their text empty.
    primary.setVisible (view.primary.isNotEmpty());
    secondary.setButtonText (view.secondary);
    secondary.setVisible (view.secondary.isNotEmpty());
    cancel.setVisible (view.cancel);

    setVisible (view.state != State::hidden);
    // Called directly because a bar whose size did not change gets no resized callback, yet the
    // texts and the cancel-or-secondary choice may have changed.
    resized();
    repaint();
}

int HubUpdateBar::primaryWidth() const
{
    // Label width plus 32 pixels of padding, measured from the button's current text, so it
    // matches only after refresh has set that text.
    return widthOf (HubActionButton::labelFont(), primary.getButtonText()) + 32;
}

int HubUpdateBar::buttonsWidth (const hub::UpdateBarController::BarView& v) const
{
    // Downloading reserves cancel, the track and a gap; verifying reserves nothing; opened
    // reserves only secondary. The other states fall through: a primary measuring 92 and a
    // secondary of 50 give 92 + 50 + 16 = 158.
    switch (v.state)
    {
        case State::downloading:
            return cancel.getIdealWidth() + progressWidth + margin;
        case State::verifying:
            return 0;
        case State::opened:
            return secondary.getIdealWidth();
        case State::hidden:
        case State::available:
        case State::downloaded:
        case State::failed:
            break;
    }

    return (v.primary.isNotEmpty() ? primaryWidth() : 0) + secondary.getIdealWidth() + margin;
}

int HubUpdateBar::getWantedWidth() const
{
    // The fixed sample keeps the width steady while the byte counts change.
    const auto status = view.state == State::downloading ? widestProgressSample() : view.status;
    const auto text = juce::jmax (widthOf (titleFont(), view.title), widthOf (statusFont(), status));
    const auto buttons = buttonsWidth (view);
    // Text 180 and buttons 158 give 180 + 62 + 158 = 400; in verifying, buttons is 0, so the
    // result is 180 + 38 = 218.
    return text + (buttons > 0 ? 62 + buttons : 38);
}

void HubUpdateBar::resized()
{
    const auto centre = getHeight() / 2;
    auto right = getWidth() - margin;

    // Only one of cancel and secondary is placed at the right edge; the other keeps its previous
    // bounds.
    auto* rightButton = view.cancel ? &cancel : &secondary;
    const auto rightWidth = rightButton->getIdealWidth();
    // The top sits at centre − 14, because 15 / 2 is 7 in integer division; on a 64-pixel bar the
    // button spans y 18 to 33.
    rightButton->setBounds (right - rightWidth, centre - 7 - 15 / 2, rightWidth, 15);
    right -= rightWidth + margin;

    const auto width = primaryWidth();
    // Primary is placed left of the right button with a margin gap and centred 32 pixels tall,
    // whether or not it is visible.
    primary.setBounds (right - width, centre - 16, width, 32);
}

void HubUpdateBar::paint (juce::Graphics& g)
{
    const auto palette = OmbrixLookAndFeel::currentPalette();
    g.setColour (cardFill);
    g.fillRect (getLocalBounds());
    g.setColour (palette.outline);
    g.drawRect (getLocalBounds(), 1);

    // Invisible buttons are skipped. With a width of 400 and the leftmost visible button at x 250,
    // textWidth = 250 − 16 − 16 = 218.
    auto buttonsLeft = getWidth() - margin;

    for (auto* button : std::initializer_list<juce::Component*>{&primary, &secondary, &cancel})
        if (button->isVisible())
            buttonsLeft = juce::jmin (buttonsLeft, button->getX());

    const auto textWidth = juce::jmax (0, buttonsLeft - margin - margin);

    g.setColour (white);
    g.setFont (titleFont());
    g.drawText (view.title, margin, 14, textWidth, 16, juce::Justification::centredLeft, true);

    g.setColour (view.tone == Tone::failure  ? failureRed
                 : view.tone == Tone::accent ? juce::Colour (HubLookAndFeel::accentArgb)
                                             : palette.textDim);
    g.setFont (statusFont());
    const auto statusWidth =
        view.state == State::downloading ? cancel.getX() - 2 * margin - progressWidth - margin : textWidth;
    g.drawText (view.status, margin, 34, juce::jmax (0, statusWidth), 14, juce::Justification::centredLeft,
                true);

    if (view.state == State::downloading)
    {
        const juce::Rectangle<float> track ((float) (cancel.getX() - margin - progressWidth),
                                            (float) (getHeight() - progressHeight) / 2.0f,
                                            (float) progressWidth, (float) progressHeight);
        g.setColour (palette.sunken);
        g.fillRect (track);
        g.setColour (palette.outline);
        g.drawRect (track, 1.0f);
        g.setColour (juce::Colour (HubLookAndFeel::accentArgb));

        if (view.totalBytes > 0)
        {
            // Clamped, so a count past the total never overfills; 30 of 120 MB fills a quarter of
            // the inner width, which is the track less 2 pixels on each side.
            const auto fraction = juce::jlimit (0.0, 1.0, (double) view.bytesDone / (double) view.totalBytes);
            g.fillRect (track.reduced (2.0f).withWidth ((track.getWidth() - 4.0f) * (float) fraction));
        }
        else
        {
            // Unknown total: a block that sweeps across the track.
            const auto phase = (float) (juce::Time::getMillisecondCounter() % 1200) / 1200.0f;
            const auto inner = track.reduced (2.0f);
            const auto block = inner.getWidth() * 0.3f;
            // The block is 30% of the inner width and slides from the left edge to the right edge
            // as phase goes from 0 to 1. With an inner width of 146 at phase 0.5, the 43.8-wide
            // block starts 51.1 in. It moves only as often as the bar is repainted.
            g.fillRect (inner.withX (inner.getX() + (inner.getWidth() - block) * phase).withWidth (block));
        }
    }
}
