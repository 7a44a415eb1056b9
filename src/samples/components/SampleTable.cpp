/*
 * Paints the sample rows of the page state's current view and passes mouse input back to the page
 * through the Owner interface. Each row is laid out by the column spans set from outside, and a
 * cell's content is chosen by its column kind. Live state (the player's current row, the service's
 * fetches, favourites and stored waveform peaks) is read from the hub on every paint. Rows have a
 * fixed height, so row index and y convert by division in both paint and mouseDown.
 */
#include "samples/components/SampleTable.h"

#include "samples/SampleLibrary.h"
#include "samples/components/SampleWaveform.h"
#include "samples/components/SamplesPageDrawing.h"
#include "ui/FaceWidgets.h"

namespace hub::samples
{
using namespace pagedraw;

SampleTable::SampleTable (Owner& ownerToUse, SamplesPageState& stateToUse, SamplesHub& hubToUse)
    : owner (ownerToUse)
    , state (stateToUse)
    , hub (hubToUse)
{
    // Not opaque, so the parent's background shows between filled rows; mouse movement causes no
    // repaint, as row fills here depend only on selection and playback.
    setOpaque (false);
    setRepaintsOnMouseActivity (false);
}

void SampleTable::paint (juce::Graphics& g)
{
    const auto clip = g.getClipBounds();
    const auto count = (int) state.view().rows.size();
    // Only rows meeting the clip are painted: with 46 px rows and a clip from y 100 to 300, first
    // is 100 / 46 = 2 and last is 300 / 46 + 1 = 7 (exclusive), capped at the row count.
    const auto first = juce::jmax (0, clip.getY() / pagerules::rowHeight);
    const auto last = juce::jmin (count, clip.getBottom() / pagerules::rowHeight + 1);

    for (int i = first; i < last; ++i)
        paintRow (g, i, {0, i * pagerules::rowHeight, getWidth(), pagerules::rowHeight});
}

void SampleTable::paintRow (juce::Graphics& g, int index, juce::Rectangle<int> area)
{
    const auto& entry = state.view().rows[(size_t) index];
    const auto& row = *entry.row;
    auto& player = hub.player();
    const auto isCurrent = sameRow (player.current(), row);
    const auto selected = index == state.selectedRow();
    const auto audio = isAudioRow (row);
    // A row counts as in the library from its view entry or, for an archive file while no pack is
    // open, when its library file already exists on disk.
    const auto inLibrary = entry.inLibrary || (row.isArchiveFile() && ! state.view().packOpen &&
                                               library::libraryFileOf (row).existsAsFile());

    // Selection wins over playing for the fill colour; the current row also gets a cyan bar on its
    // left edge.
    if (selected || isCurrent)
    {
        g.setColour (selected ? selectedFill : rowHover);
        g.fillRect (area);
    }

    if (isCurrent)
    {
        g.setColour (cyan);
        g.fillRect (area.getX(), area.getY(), 2, area.getHeight());
    }

    g.setColour (palette().outline.withAlpha (0.6f));
    g.fillRect (area.getX(), area.getBottom() - 1, area.getWidth(), 1);

    for (const auto& c : columns)
    {
        const auto cell = juce::Rectangle<int> (c.x, area.getY(), c.width, area.getHeight());
        const auto text = cell.reduced (10, 0);

        switch (c.column)
        {
            case pagerules::Column::number:
            {
                // The 24 px round play button sits 10 px into the number cell, vertically centred;
                // the number text starts 40 px in, to its right.
                const auto button = juce::Rectangle<float> ((float) cell.getX() + 10.0f,
                                                            (float) cell.getCentreY() - 12.0f, 24.0f, 24.0f);
                if (audio)
                {
                    // Rows that are not audio get no button, only the number.
                    const auto active = isCurrent && (player.isPlaying() || player.isLoading());
                    g.setColour (active ? cyan : palette().outline);
                    g.drawEllipse (button.reduced (0.5f), 1.0f);
                    // While the current row loads, a ring replaces the play glyph, drawn with -1
                    // as its progress, as paintGetCell also passes when a fetch's expected size is
                    // not above zero.
                    if (isCurrent && player.isLoading())
                        drawRing (g, button.expanded (2.0f), -1.0, cyan);
                    else
                        drawPlayGlyph (g, button.reduced (7.0f), active, active ? cyan : palette().textDim);
                }
                g.setColour (palette().textMuted);
                drawSpaced (g, pagerules::numberText (row), cell.withTrimmedLeft (40), 9.0f, 0.6f);
                break;
            }
            case pagerules::Column::sample:
            {
                // What SYNC does to the row sits at the end of its title cell; the title gives way to it.
                const auto synced = state.isSyncing (row) ? juce::String ("SYNCING") : state.syncedText (row);
                auto titleArea = text;

                // The SYNC text shows only when the cell is wider than 120 px and takes at most
                // half of it: its spaced width plus 8 px of gap; the title is drawn in what
                // remains.
                if (synced.isNotEmpty() && text.getWidth() > 120)
                {
                    const auto wanted = spacedTextWidth (mono (8.5f, 0.6f), synced, 0.6f) + 8;
                    const auto syncedArea =
                        titleArea.removeFromRight (juce::jmin (wanted, text.getWidth() / 2));
                    g.setColour (cyan.withAlpha (isCurrent ? 1.0f : 0.7f));
                    drawSpaced (g, synced, syncedArea, 8.5f, 0.6f, juce::Justification::centredRight);
                }

                g.setColour (isCurrent ? cyan : palette().text);
                g.setFont (OmbrixFontCache::getInstance()->font (0, 13.0f));
                // The final true lets drawText end a title that does not fit with an ellipsis.
                g.drawText (row.title, titleArea, juce::Justification::centredLeft, true);
                break;
            }
            case pagerules::Column::pack:
            {
                g.setColour (palette().textDim);
                const auto* pack = hub.model().findPack (row.pack);
                // The model's pack name is shown, falling back to the row's own pack string when
                // the model has no such pack.
                drawSpaced (g, pack != nullptr ? pack->name.toUpperCase() : row.pack.toUpperCase(), text,
                            9.5f, 1.0f);
                break;
            }
            case pagerules::Column::bpm:
                g.setColour (palette().textDim);
                // A tempo shows only when known and above zero; otherwise a dash.
                drawSpaced (g, row.bpmKnown && row.bpm > 0 ? juce::String (row.bpm) : "-", text, 10.5f, 0.6f);
                break;
            case pagerules::Column::key:
                g.setColour (palette().textDim);
                drawSpaced (g, row.key.isNotEmpty() ? row.key : "-", text, 10.5f, 0.6f);
                break;
            case pagerules::Column::length:
                g.setColour (palette().textDim);
                drawSpaced (g, pagerules::lengthText (row), text, 10.5f, 0.6f);
                break;
            case pagerules::Column::wave:
            {
                // Files that are not audio show their kind as a word instead of a waveform.
                if (! audio)
                {
                    const auto kind = fileKind (row.file);
                    g.setColour (palette().textMuted);
                    drawSpaced (g,
                                kind == presetFile ? "PRESET"
                                : kind == midiFile ? "MIDI"
                                                   : "FILE",
                                text, 9.0f, 1.6f);
                    break;
                }

                // Peaks are looked up by pack and peaksPath; with none stored, the static empty
                // vector is passed and paintWaveform draws a flat middle line.
                const auto* wave = hub.peaks().peaksFor (row.pack, peaksPath (row));
                static const std::vector<float> none;
                WaveformColours colours;
                colours.unplayed = isCurrent ? palette().textDim : palette().textMuted;
                paintWaveform (g, text.toFloat().reduced (0.0f, 10.0f), wave != nullptr ? wave->peaks : none,
                               isCurrent ? player.progress() : -1.0, colours);
                break;
            }
            case pagerules::Column::get:
                paintGetCell (g, row, inLibrary, cell);
                break;
        }
    }
}

void SampleTable::paintGetCell (juce::Graphics& g, const Row& row, bool inLibrary, juce::Rectangle<int> cell)
{
    // The GET cell holds three equal buttons side by side (0: fetch or library state, 1:
    // favourite, 2: menu), each inset 6 px across and 11 px down.
    const auto w = pagerules::getButtonWidth;
    const auto button = [&] (int i)
    {
        return juce::Rectangle<float> ((float) (cell.getX() + i * w), (float) cell.getY(), (float) w,
                                       (float) cell.getHeight())
            .reduced (6.0f, 11.0f);
    };

    // Only archive files are asked for a fetch state.
    const auto fetch = row.isArchiveFile() ? hub.service().fetchState (row.pack, row.file) : std::nullopt;

    // Order of precedence: a running fetch, a failed fetch, the library check, then the download
    // arrow; e.g. a busy fetch with 300 of 1200 bytes received draws a ring at 0.25. Rows matching
    // none of these leave the first button empty.
    if (fetch.has_value() && fetch->state == FetchState::busy)
        drawRing (g, button (0),
                  fetch->expected > 0 ? (double) fetch->received / (double) fetch->expected : -1.0, cyan);
    else if (fetch.has_value() && fetch->state == FetchState::failed)
        drawRetry (g, button (0), amber);
    else if (inLibrary)
        drawCheck (g, button (0), green);
    else if (row.isArchiveFile())
        drawDownloadArrow (g, button (0),
                           state.view().filesAvailable ? cyan : palette().textMuted.withAlpha (0.5f));

    // The heart is drawn filled and pink only for favourites.
    const auto hearted = hub.favourites().isFavourite (row.id);
    drawHeart (g, button (1), hearted, hearted ? OmbrixPalette::heartPink : palette().textMuted);
    drawMenuDots (g, button (2), palette().textDim);
}

void SampleTable::mouseDown (const juce::MouseEvent& e)
{
    // The row index comes from y by division and is passed on as computed.
    const auto index = e.y / pagerules::rowHeight;

    for (const auto& c : columns)
        if (c.column == pagerules::Column::get && e.x >= c.x + 2 * pagerules::getButtonWidth &&
            e.x < c.x + c.width)
        {
            state.selectRow (index);
            owner.rowMenuRequested (index, {c.x + 2 * pagerules::getButtonWidth, index * pagerules::rowHeight,
                                            pagerules::getButtonWidth, pagerules::rowHeight});
            repaint();
            return;
        }

    owner.rowPressed (index, e);
}

void SampleTable::mouseDrag (const juce::MouseEvent& e)
{
    // Drags and releases are forwarded without a row index.
    owner.rowDragged (e);
}

void SampleTable::mouseUp (const juce::MouseEvent&)
{
    owner.rowReleased();
}

} // namespace hub::samples
