/*
 * Draws the dock's round transport buttons and drives the player and the song from the dock's
 * controls. Each button and chip acts directly on hub.player() or on the song held by state.
 * refresh() reads both back and brings every control, the tempo field and the waveform in line.
 * paint draws the title, subtitle and playing time from state.dockText() and the player, placed by
 * the same pagerules::dockLayout that resized uses.
 */
#include "samples/components/PlayerDock.h"

#include "samples/SampleLibrary.h"
#include "samples/components/SampleTable.h"
#include "samples/components/SamplesPageDrawing.h"
#include "ui/OmbrixFontCache.h"

namespace hub::samples
{
using namespace pagedraw;

void DockButton::setGlyph (Glyph newGlyph)
{
    // Repaints only on an actual change, since refresh sets the glyph on every call.
    if (glyph != newGlyph)
    {
        glyph = newGlyph;
        repaint();
    }
}

void DockButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto area = getLocalBounds().toFloat().reduced (1.0f);
    // Play and pause are a filled disc with the glyph in the sunken colour; the other glyphs sit
    // in an outlined ring and take the text colours.
    const auto main = glyph == Glyph::play || glyph == Glyph::pause;
    const auto enabled = isEnabled();
    auto colour = main ? OmbrixPalette::hub().sunken : (highlighted ? palette().text : palette().textDim);

    if (main)
    {
        // A disabled button fades to 0.35 alpha, a pressed one to 0.75.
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
            // Moved one pixel right so the triangle sits visually centred in the disc.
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
            // Nothing happens with no sample loaded; otherwise play() gets a copy of the current
            // row rather than a reference to the player's own.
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

    syncChip.onClick = [this]
    {
        // Each chip reads the song, flips one field and writes the whole song back through
        // setSong.
        auto song = state.song();
        song.on = ! song.on;
        state.setSong (song);
    };
    oneShotsChip.onClick = [this]
    {
        auto song = state.song();
        song.pitchOneShots = ! song.pitchOneShots;
        state.setSong (song);
    };
    tapChip.onClick = [this] { state.tapTempo (juce::Time::getMillisecondCounterHiRes()); };
    keyChip.onClick = [this] { showKeyMenu(); };

    // At most six characters of digits and points; whether they make a tempo is left to commitBpm.
    bpmField.setInputRestrictions (6, "0123456789.");
    bpmField.setJustification (juce::Justification::centred);
    bpmField.setFont (OmbrixFontCache::getInstance()->font (0, 13.0f));
    bpmField.setColour (juce::TextEditor::backgroundColourId, palette().sunken);
    bpmField.setColour (juce::TextEditor::outlineColourId, palette().outline);
    bpmField.setColour (juce::TextEditor::focusedOutlineColourId, cyan);
    bpmField.setColour (juce::TextEditor::textColourId, palette().text);
    bpmField.setTitle ("Song tempo");
    // Return and losing focus both commit, so leaving the field always ends with it showing the
    // song's tempo.
    bpmField.onReturnKey = [this] { commitBpm(); };
    bpmField.onFocusLost = [this] { commitBpm(); };
    bpmField.onEscapeKey = [this]
    {
        // Escape drops the edit, and does what it does anywhere on the page.
        bpmField.setText (sync::bpmText (state.song().bpm), false);
        state.escape();
    };

    for (auto* c :
         std::initializer_list<juce::Component*>{&restart, &playPause, &stopButton, &loop, &syncChip,
                                                 &bpmField, &tapChip, &keyChip, &oneShotsChip, &waveform})
        addAndMakeVisible (c);
}

void PlayerDock::commitBpm()
{
    // Only a positive tempo that differs from the song's is stored: typing "0" leaves the song as
    // it was. The field is rewritten from the song either way, so a refused entry snaps back to
    // the current tempo.
    const auto bpm = sync::bpmFromText (bpmField.getText());
    auto song = state.song();

    if (bpm > 0.0 && bpm != song.bpm)
    {
        song.bpm = bpm;
        state.setSong (song);
    }

    bpmField.setText (sync::bpmText (state.song().bpm), false);
}

void PlayerDock::showKeyMenu()
{
    juce::PopupMenu menu;
    const auto chosen = state.song().key;

    // Majors in one column and minors in the next, each from C; "NO KEY" heads the first.
    menu.addItem (keyMenuBase, sync::keyName (sync::noKey), true, chosen == sync::noKey);

    for (int key = 0; key < sync::keyCount; ++key)
    {
        if (key == 12)
        {
            menu.addColumnBreak();
            menu.addSectionHeader ("MINOR");
        }
        else if (key == 0)
            menu.addSectionHeader ("MAJOR");

        // Item ids run from keyMenuBase + 1, so key 0 is id 301 and key 12, the first minor, is id
        // 313.
        menu.addItem (keyMenuBase + 1 + key, sync::keyName (key), true, chosen == key);
    }

    // The menu answers later, so the callback holds a SafePointer and does nothing if the dock is
    // gone by then. A dismissed menu reports 0, which the range check refuses along with any id
    // past the last key.
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&keyChip),
                        [safe = juce::Component::SafePointer<PlayerDock> (this)] (int id)
                        {
                            if (safe == nullptr || id < keyMenuBase || id > keyMenuBase + sync::keyCount)
                                return;

                            auto song = safe->state.song();
                            // Maps the id back: 301 gives key 0, and the NO KEY id keyMenuBase
                            // gives -1.
                            song.key = id - keyMenuBase - 1;
                            safe->state.setSong (song);
                        });
}

void PlayerDock::refresh()
{
    auto& player = hub.player();
    const auto& row = player.current();
    playPause.setButtonText (player.isPlaying() ? "PAUSE" : "PLAY");
    playPause.setGlyph (player.isPlaying() ? DockButton::Glyph::pause : DockButton::Glyph::play);
    loop.setSelected (player.isLooping());

    const auto& song = state.song();
    syncChip.setSelected (song.on);
    oneShotsChip.setSelected (song.pitchOneShots);
    keyChip.setButtonText (sync::keyName (song.key));
    keyChip.setSelected (song.key != sync::noKey);

    // Skipped while the field has focus, so an edit in progress is not overwritten.
    if (! bpmField.hasKeyboardFocus (true))
        bpmField.setText (sync::bpmText (song.bpm), false);

    // The transport buttons work only with a sample loaded.
    for (auto* b : {&restart, &playPause, &stopButton})
        b->setEnabled (row.id.isNotEmpty());

    // Peaks are looked up by the row's pack and path; with none the waveform gets an empty list,
    // and a progress of -1 when nothing is loaded.
    const auto* wave =
        row.id.isNotEmpty() ? hub.peaks().peaksFor (row.pack, SampleTable::peaksPath (row)) : nullptr;
    waveform.setWaveform (wave != nullptr ? wave->peaks : std::vector<float>(),
                          row.id.isNotEmpty() ? player.progress() : -1.0);
    repaint();
}

void PlayerDock::resized()
{
    const auto l = pagerules::dockLayout (getWidth(), getHeight());
    restart.setBounds (l.restart);
    playPause.setBounds (l.playPause);
    stopButton.setBounds (l.stop);
    loop.setBounds (l.loop);
    syncChip.setBounds (l.sync);
    bpmField.setBounds (l.bpm);
    tapChip.setBounds (l.tap);
    keyChip.setBounds (l.key);
    oneShotsChip.setBounds (l.oneShots);
    waveform.setBounds (l.waveform);
}

void PlayerDock::paint (juce::Graphics& g)
{
    g.setColour (palette().sunken);
    g.fillRect (getLocalBounds());
    g.setColour (palette().outline);
    g.fillRect (0, 0, getWidth(), 1);

    const auto text = state.dockText();
    // The title and subtitle share the layout's title box: 20 px for the title, then 14 px for the
    // subtitle 22 px lower.
    const auto titleArea = pagerules::dockLayout (getWidth(), getHeight()).title.withHeight (20);
    // The title is dimmed when there is no subtitle, and the subtitle turns amber when it reports
    // an error.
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
        const auto timeArea = pagerules::dockLayout (getWidth(), getHeight()).time;

        // With a synced line, the time moves up into the top half and the synced text sits in cyan
        // just below the middle.
        if (text.synced.isEmpty())
            drawSpaced (g, time, timeArea, 10.0f, 0.8f, juce::Justification::centred);
        else
        {
            drawSpaced (g, time, timeArea.withTrimmedBottom (getHeight() / 2 - 2).withTrimmedTop (10), 10.0f,
                        0.8f, juce::Justification::centredBottom);
            g.setColour (cyan);
            drawSpaced (g, text.synced, timeArea.withTrimmedTop (getHeight() / 2 + 4).withHeight (14), 9.0f,
                        0.8f, juce::Justification::centredTop);
        }
    }
}

} // namespace hub::samples
