#include "samples/components/PlayerDock.h"

#include "samples/SampleLibrary.h"
#include "samples/components/SampleTable.h"
#include "samples/components/SamplesPageDrawing.h"

namespace hub::samples
{
using namespace pagedraw;

void DockButton::setGlyph (Glyph newGlyph)
{
    if (glyph != newGlyph)
    {
        glyph = newGlyph;
        repaint();
    }
}

void DockButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto area = getLocalBounds().toFloat().reduced (1.0f);
    const auto main = glyph == Glyph::play || glyph == Glyph::pause;
    const auto enabled = isEnabled();
    auto colour = main ? OmbrixPalette::hub().sunken : (highlighted ? palette().text : palette().textDim);

    if (main)
    {
        g.setColour (
            (highlighted ? cyan : palette().text).withAlpha (enabled ? (down ? 0.75f : 1.0f) : 0.35f));
        g.fillEllipse (area);
    }
    else
    {
        g.setColour ((highlighted ? palette().textDim : palette().outline).withAlpha (enabled ? 1.0f : 0.5f));
        g.drawEllipse (area.reduced (0.5f), 1.0f);
        colour = colour.withAlpha (enabled ? (down ? 0.7f : 1.0f) : 0.35f);
    }

    const auto box = area.withSizeKeepingCentre (area.getWidth() * 0.42f, area.getHeight() * 0.42f);
    g.setColour (colour);

    switch (glyph)
    {
        case Glyph::play:
            drawPlayGlyph (g, box.translated (1.0f, 0.0f), false, colour);
            break;
        case Glyph::pause:
            drawPlayGlyph (g, box, true, colour);
            break;
        case Glyph::stop:
            g.fillRoundedRectangle (box.reduced (box.getWidth() * 0.12f), 1.5f);
            break;
        case Glyph::restart:
        {
            g.fillRect (box.getX(), box.getY() + box.getHeight() * 0.1f, 2.0f, box.getHeight() * 0.8f);
            juce::Path back;
            back.addTriangle (box.getRight(), box.getY() + box.getHeight() * 0.1f, box.getRight(),
                              box.getBottom() - box.getHeight() * 0.1f, box.getX() + 3.0f, box.getCentreY());
            g.fillPath (back);
            break;
        }
    }
}

//==============================================================================
PlayerDock::PlayerDock (SamplesPageState& stateToUse, SamplesHub& hubToUse)
    : state (stateToUse)
    , hub (hubToUse)
{
    restart.onClick = [this]
    {
        auto& player = hub.player();
        if (player.current().id.isNotEmpty())
        {
            const auto row = player.current();
            player.seek (0.0);
            player.play (row, 0.0);
        }
    };
    playPause.onClick = [this]
    {
        auto& player = hub.player();
        if (player.isPlaying())
            player.pause();
        else
            player.resume();
    };
    stopButton.onClick = [this] { hub.player().stop(); };
    loop.onClick = [this] { hub.player().setLooping (! hub.player().isLooping()); };
    waveform.onSeek = [this] (double fraction) { hub.player().seek (fraction); };

    for (auto* c :
         std::initializer_list<juce::Component*>{&restart, &playPause, &stopButton, &loop, &waveform})
        addAndMakeVisible (c);
}

void PlayerDock::refresh()
{
    auto& player = hub.player();
    const auto& row = player.current();
    playPause.setButtonText (player.isPlaying() ? "PAUSE" : "PLAY");
    playPause.setGlyph (player.isPlaying() ? DockButton::Glyph::pause : DockButton::Glyph::play);
    loop.setSelected (player.isLooping());

    for (auto* b : {&restart, &playPause, &stopButton})
        b->setEnabled (row.id.isNotEmpty());

    const auto* wave =
        row.id.isNotEmpty() ? hub.peaks().peaksFor (row.pack, SampleTable::peaksPath (row)) : nullptr;
    waveform.setWaveform (wave != nullptr ? wave->peaks : std::vector<float>(),
                          row.id.isNotEmpty() ? player.progress() : -1.0);
    repaint();
}

void PlayerDock::resized()
{
    auto area = getLocalBounds().reduced (margin, 0);
    auto x = area.getX() + juce::jmin (320, area.getWidth() / 4) + 16;
    const auto y = (getHeight() - 30) / 2;

    for (auto* b : {&restart, &playPause, &stopButton})
    {
        const auto w = b == &playPause ? 40 : 32;
        b->setBounds (x, (getHeight() - w) / 2, w, w);
        x += w + 10;
    }

    const auto loopW = loop.preferredWidth();
    loop.setBounds (area.getRight() - loopW, y, loopW, 30);
    const auto timeW = 130;
    waveform.setBounds (x + 12, 14, juce::jmax (40, loop.getX() - timeW - x - 24), getHeight() - 28);
}

void PlayerDock::paint (juce::Graphics& g)
{
    g.setColour (palette().sunken);
    g.fillRect (getLocalBounds());
    g.setColour (palette().outline);
    g.fillRect (0, 0, getWidth(), 1);

    const auto text = state.dockText();
    const auto titleArea =
        juce::Rectangle<int> (margin, 18, juce::jmin (320, (getWidth() - 2 * margin) / 4), 20);
    g.setColour (text.subtitle.isEmpty() ? palette().textMuted : palette().text);
    g.setFont (OmbrixFontCache::getInstance()->font (OmbrixFontCache::boldWeight, 13.0f));
    g.drawText (text.title, titleArea, juce::Justification::centredLeft, true);
    g.setColour (text.error ? amber : palette().textDim);
    drawSpaced (g, text.subtitle, titleArea.translated (0, 22).withHeight (14), 9.0f, 1.2f);

    auto& player = hub.player();
    if (player.current().id.isNotEmpty())
    {
        g.setColour (palette().textDim);
        const auto time = timeText (player.position()) + "  /  " + timeText (player.lengthSeconds());
        drawSpaced (g, time,
                    {waveform.getRight() + 12, 0, loop.getX() - waveform.getRight() - 20, getHeight()}, 10.0f,
                    0.8f, juce::Justification::centred);
    }
}

} // namespace hub::samples
