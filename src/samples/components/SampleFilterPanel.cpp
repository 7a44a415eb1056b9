/*
 * Builds the drop-down filter panels of the samples browser for tempo, key, type and category.
 * FilterPanel gives each its frame, title, a clear and a close button along the bottom, and an
 * owned list of chips. resized hands the space between title and buttons to the subclass's
 * layoutControls. Each panel writes what is picked straight to state.browser() and shows it again
 * from the browser's state in refresh. Subclasses reach their chips by the order addChip was
 * called, and makeFilterPanel picks the panel for a kind.
 */
#include "samples/components/SampleFilterPanel.h"

#include "samples/components/SamplesPageDrawing.h"
#include "ui/OmbrixFontCache.h"

namespace hub::samples
{
using namespace pagedraw;

FilterPanel::FilterPanel (SamplesPageState& stateToUse, browse::FilterPanelKind kindToUse)
    : state (stateToUse)
    , kind (kindToUse)
{
    clear.onClick = [this] { state.browser().clearPanel (kind); };
    close.onClick = [this] { state.closePanel(); };
    addAndMakeVisible (clear);
    addAndMakeVisible (close);
    // The panel itself does not take keyboard focus; its text fields still can.
    setWantsKeyboardFocus (false);
}

void FilterPanel::paint (juce::Graphics& g)
{
    const auto area = getLocalBounds().toFloat();
    g.setColour (juce::Colours::black.withAlpha (0.35f));
    g.fillRect (area.translated (0.0f, 4.0f));
    g.setColour (palette().surface);
    g.fillRect (area);
    g.setColour (palette().outline.brighter (0.2f));
    g.drawRect (area, 1.0f);
    g.setColour (palette().textDim);
    drawSpaced (g, title(), {16, 12, getWidth() - 32, 14}, 10.0f, 1.6f);
}

void FilterPanel::resized()
{
    // The buttons sit 44 px above the bottom, 30 px high. The controls get what is left between
    // the 36 px title strip and the 52 px button strip, inset 16 px at each side.
    const auto y = getHeight() - 44;
    clear.setBounds (16, y, clear.preferredWidth(), 30);
    close.setBounds (getWidth() - 16 - close.preferredWidth(), y, close.preferredWidth(), 30);
    layoutControls (getLocalBounds().withTrimmedTop (36).withTrimmedBottom (52).reduced (16, 0));
}

ChipButton& FilterPanel::addChip (const juce::String& text, std::function<void()> action)
{
    // The panel owns the chip, and the index it lands at in chips is how layoutControls and
    // refresh reach it later, so the order of addChip calls matters.
    auto button = std::make_unique<ChipButton> (text);
    button->onClick = std::move (action);
    addAndMakeVisible (*button);
    chips.push_back (std::move (button));
    return *chips.back();
}

//==============================================================================
namespace
{
/** A small digits-only field of the tempo panel. */
struct TempoField final : juce::TextEditor
{
    TempoField()
    {
        // Three digits at most: whole tempos up to 999.
        setInputRestrictions (3, "0123456789");
        setJustification (juce::Justification::centred);
        setFont (OmbrixFontCache::getInstance()->font (0, 14.0f));
        setColour (juce::TextEditor::backgroundColourId, palette().sunken);
        setColour (juce::TextEditor::outlineColourId, palette().outline);
        setColour (juce::TextEditor::focusedOutlineColourId, cyan);
        setColour (juce::TextEditor::textColourId, palette().text);
    }
};

/** The tempo: a range (MIN, MAX and a bar to drag) or one exact BPM. */
class BpmPanel final : public FilterPanel
{
public:
    explicit BpmPanel (SamplesPageState& s)
        : FilterPanel (s, browse::tempoPanel)
    {
        // Here the close button reads SAVE, though typed() already sends the tempo to the browser
        // on every keystroke.
        close.setButtonText ("SAVE");
        exact = state.browser().tempoPanelStartsExact();
        // chips[0] is RANGE and chips[1] is EXACT; setExact keeps one of them selected.
        addChip ("RANGE", [this] { setExact (false); });
        addChip ("EXACT", [this] { setExact (true); });

        minField.setTextToShowWhenEmpty ("MIN", palette().textMuted);
        maxField.setTextToShowWhenEmpty ("MAX", palette().textMuted);
        bpmField.setTextToShowWhenEmpty ("BPM", palette().textMuted);

        for (auto* field : {&minField, &maxField, &bpmField})
        {
            // Added hidden; setExact shows the MIN and MAX fields for a range or the single BPM
            // field for an exact tempo.
            addChildComponent (*field);
            field->onTextChange = [this] { typed(); };
            // A text field keeps Escape for itself; here it closes the panel, as it does everywhere else
            // on the page. Closing deletes this panel, so it happens after the key has been handled.
            field->onEscapeKey = [this]
            {
                juce::MessageManager::callAsync (
                    [panel = juce::Component::SafePointer<BpmPanel> (this)]
                    {
                        if (panel != nullptr)
                            panel->state.escape();
                    });
            };
        }

        const auto& b = state.browser().state();
        // The fields are filled only when bpmMin is above 0; otherwise they stay empty and show
        // their hints. The exact field starts from the range's lower end.
        if (b.bpmMin > 0)
        {
            minField.setText (juce::String (b.bpmMin), false);
            maxField.setText (juce::String (b.bpmMax), false);
            bpmField.setText (juce::String (b.bpmMin), false);
        }

        setExact (exact);
    }

    juce::String title() const override { return "TEMPO"; }

    void refresh() override { repaint(); }

    void layoutControls (juce::Rectangle<int> area) override
    {
        chips[0]->setBounds (area.getX(), area.getY(), 70, 26);
        chips[1]->setBounds (area.getX() + 76, area.getY(), 70, 26);
        const auto fields = area.withTrimmedTop (38).withHeight (34);
        minField.setBounds (fields.withWidth (70));
        maxField.setBounds (fields.withX (fields.getX() + 90).withWidth (70));
        bpmField.setBounds (fields.withWidth (90));
        bar = area.withTrimmedTop (88).withHeight (22);
    }

    void paint (juce::Graphics& g) override
    {
        FilterPanel::paint (g);
        const auto span = state.browser().tempoSpan();
        const auto& b = state.browser().state();

        if (! exact)
        {
            g.setColour (palette().textMuted);
            // A dash in the 20 px between the 70 px MIN field and the MAX field, which starts 90
            // px in.
            drawSpaced (g, utf8 ("\xe2\x80\x93"),
                        {minField.getRight(), minField.getY(), 20, minField.getHeight()}, 12.0f, 0.0f,
                        juce::Justification::centred);
        }

        const auto line = bar.toFloat().withSizeKeepingCentre ((float) bar.getWidth(), 4.0f);
        g.setColour (palette().raised);
        g.fillRoundedRectangle (line, 2.0f);

        // The chosen range is drawn only when the span has width and a minimum is set, which also
        // keeps at() from dividing by zero.
        if (span.second > span.first && b.bpmMin > 0)
        {
            // Maps a tempo to x along the track, clamped to the span: with a span of 60 to 180 on
            // a 240 px track, 120 lands 120 px in and 200 is held at the right end.
            const auto at = [&] (int bpm)
            {
                return line.getX() + line.getWidth() *
                                         (float) (juce::jlimit (span.first, span.second, bpm) - span.first) /
                                         (float) (span.second - span.first);
            };
            const auto x0 = at (b.bpmMin), x1 = at (b.bpmMax);
            g.setColour (cyan);
            // At least 2 px wide, so a range with equal ends still shows as a mark.
            g.fillRoundedRectangle (
                juce::Rectangle<float> (x0, line.getY(), juce::jmax (2.0f, x1 - x0), line.getHeight()), 2.0f);
            g.fillEllipse (x0 - 5.0f, line.getCentreY() - 5.0f, 10.0f, 10.0f);
            g.fillEllipse (x1 - 5.0f, line.getCentreY() - 5.0f, 10.0f, 10.0f);
        }

        g.setColour (palette().textMuted);
        const auto labels = bar.translated (0, 16);
        drawSpaced (g, span.first > 0 ? juce::String (span.first) : "-", labels, 9.0f, 1.0f);
        drawSpaced (g, span.second > 0 ? juce::String (span.second) : "-", labels, 9.0f, 1.0f,
                    juce::Justification::centredRight);
    }

    // A press or drag anywhere on the panel moves the range; only x counts, measured against the
    // track.
    void mouseDown (const juce::MouseEvent& e) override { dragAt (e.x); }
    void mouseDrag (const juce::MouseEvent& e) override { dragAt (e.x); }

private:
    void dragAt (int x)
    {
        if (exact || bar.getWidth() <= 0)
            return;

        // The browser gets the pointer's place along the track as a fraction clamped to 0..1, and
        // the fields are rewritten from what it stored. setText without a change message keeps
        // this from coming back through typed().
        state.browser().dragTempo (juce::jlimit (0.0, 1.0, (double) (x - bar.getX()) / bar.getWidth()));
        const auto& b = state.browser().state();
        minField.setText (b.bpmMin > 0 ? juce::String (b.bpmMin) : "", false);
        maxField.setText (b.bpmMax > 0 ? juce::String (b.bpmMax) : "", false);
    }

    void setExact (bool shouldBeExact)
    {
        exact = shouldBeExact;
        chips[0]->setSelected (! exact);
        chips[1]->setSelected (exact);
        minField.setVisible (! exact);
        maxField.setVisible (! exact);
        bpmField.setVisible (exact);
        repaint();
    }

    // Each keystroke sends the tempo on: the one field in exact mode, both ends otherwise, each
    // read through tempoFieldText.
    void typed()
    {
        if (exact)
            state.browser().setExactTempo (SampleBrowser::tempoFieldText (bpmField.getText()));
        else
            state.browser().setTempoRange (SampleBrowser::tempoFieldText (minField.getText()),
                                           SampleBrowser::tempoFieldText (maxField.getText()));
    }

    bool exact = false;
    TempoField minField, maxField, bpmField;
    juce::Rectangle<int> bar;
};

/** The key: roots (sharp or flat names), and major or minor. */
class KeyPanel final : public FilterPanel
{
public:
    explicit KeyPanel (SamplesPageState& s)
        : FilterPanel (s, browse::keyPanel)
    {
        // chips[0] and chips[1] pick sharp or flat names. chips[2] to chips[6] are the five
        // black-key roots, chips[7] to chips[13] the seven white ones, and chips[14] and chips[15]
        // major and minor.
        addChip ("SHARP KEYS", [this] { state.browser().setFlatKeys (false); });
        addChip ("FLAT KEYS", [this] { state.browser().setFlatKeys (true); });

        for (const auto* root : {"C#", "D#", "F#", "G#", "A#", "C", "D", "E", "F", "G", "A", "B"})
        {
            // Each root is kept under this name and captured by value, so toggling and the
            // selection test use the same string whatever label the chip shows.
            const juce::String name (root);
            roots.add (name);
            addChip (name, [this, name] { state.browser().toggleKeyRoot (name); });
        }

        addChip ("MAJOR", [this] { state.browser().toggleKeyMode (keyname::major); });
        addChip ("MINOR", [this] { state.browser().toggleKeyMode (keyname::minor); });
        refresh();
    }

    juce::String title() const override { return "KEY"; }

    void refresh() override
    {
        const auto& b = state.browser().state();
        const auto present = state.browser().availableKeyRoots();
        chips[0]->setSelected (! b.flatKeys);
        chips[1]->setSelected (b.flatKeys);

        for (int i = 0; i < roots.size(); ++i)
        {
            auto& chip = *chips[(size_t) i + 2];
            // The label comes from keyLabel while selection is tested on the stored name. Roots
            // missing from availableKeyRoots are disabled and dimmed to 35%.
            chip.setButtonText (state.browser().keyLabel (roots[i]));
            chip.setSelected (b.keyRoots.contains (roots[i]));
            chip.setEnabled (present.contains (roots[i]));
            chip.setAlpha (present.contains (roots[i]) ? 1.0f : 0.35f);
        }

        chips[14]->setSelected (b.keyMode == keyname::major);
        chips[15]->setSelected (b.keyMode == keyname::minor);
    }

    void layoutControls (juce::Rectangle<int> area) override
    {
        chips[0]->setBounds (area.getX(), area.getY(), 100, 24);
        chips[1]->setBounds (area.getX() + 106, area.getY(), 100, 24);
        // A piano row: chips 34 px wide with a 4 px gap, a step of 38 px.
        const int w = 34, gap = 4, y0 = area.getY() + 34;
        const int blackOffsets[] = {0, 1, 3, 4, 5};

        // Black keys start half a key in and skip offset 2, leaving the gap between D# and F#: F#
        // at offset 3 lands 17 + 3 × 38 = 131 px in.
        for (int i = 0; i < 5; ++i)
            chips[(size_t) i + 2]->setBounds (area.getX() + w / 2 + blackOffsets[i] * (w + gap), y0, w, 26);

        // The white keys C to B in a row 32 px below the black ones.
        for (int i = 0; i < 7; ++i)
            chips[(size_t) i + 7]->setBounds (area.getX() + i * (w + gap), y0 + 32, w, 26);

        chips[14]->setBounds (area.getX(), y0 + 70, 80, 26);
        chips[15]->setBounds (area.getX() + 86, y0 + 70, 80, 26);
    }

private:
    juce::StringArray roots;
};

/** LOOP or ONE SHOT. */
class TypePanel final : public FilterPanel
{
public:
    explicit TypePanel (SamplesPageState& s)
        : FilterPanel (s, browse::typePanel)
    {
        addChip ("LOOP", [this] { state.browser().chooseTypeWord ("LOOP"); });
        addChip ("ONE SHOT", [this] { state.browser().chooseTypeWord ("ONE SHOT"); });
        refresh();
    }

    juce::String title() const override { return "TYPE"; }

    void refresh() override
    {
        // A chip is selected only when typeWord equals its word, so any other value selects
        // neither.
        chips[0]->setSelected (state.browser().state().typeWord == "LOOP");
        chips[1]->setSelected (state.browser().state().typeWord == "ONE SHOT");
    }

    void layoutControls (juce::Rectangle<int> area) override
    {
        chips[0]->setBounds (area.getX(), area.getY() + 4, 70, 28);
        chips[1]->setBounds (area.getX() + 78, area.getY() + 4, 96, 28);
    }
};

/** The categories of the candidates, with their counts; several may be chosen. */
class CategoryPanel final : public FilterPanel
{
public:
    explicit CategoryPanel (SamplesPageState& s)
        : FilterPanel (s, browse::categoryPanel)
    {
        // The viewport shows content without owning it, since content is a member of this panel;
        // it has only a vertical scroll bar, 6 px thick.
        list.setViewedComponent (&content, false);
        list.setScrollBarsShown (true, false);
        list.setScrollBarThickness (6);
        addAndMakeVisible (list);
        // Lets a row press reach the page state through this panel.
        content.owner = this;
        refresh();
    }

    juce::String title() const override { return "CATEGORY"; }

    void refresh() override
    {
        content.entries = state.browser().categoryCounts();
        content.chosen = state.browser().state().categories;
        // Content is the list's width less 8 px, at least 1, and one 28 px row tall per category,
        // so the viewport scrolls once there are more rows than fit.
        content.setSize (juce::jmax (1, list.getWidth() - 8), (int) content.entries.size() * rowH);
        content.repaint();
    }

    void layoutControls (juce::Rectangle<int> area) override
    {
        // Shows eleven rows plus 4 px; refresh then resizes the content to the new width.
        list.setBounds (area.withHeight (11 * rowH + 4));
        refresh();
    }

private:
    static constexpr int rowH = 28;

    struct Content final : juce::Component
    {
        CategoryPanel* owner = nullptr;
        std::vector<std::pair<juce::String, int>> entries;
        juce::StringArray chosen;

        void paint (juce::Graphics& g) override
        {
            for (size_t i = 0; i < entries.size(); ++i)
            {
                const auto area = juce::Rectangle<int> (0, (int) i * rowH, getWidth(), rowH);
                const auto on = chosen.contains (entries[i].first);
                if (on)
                {
                    g.setColour (cyan.withAlpha (0.12f));
                    g.fillRect (area);
                }
                g.setColour (on ? cyan : palette().text);
                // The name stops 48 px short of the right edge, leaving room for the count.
                drawSpaced (g, entries[i].first.toUpperCase(), area.withTrimmedLeft (8).withTrimmedRight (48),
                            10.0f, 1.2f);
                g.setColour (palette().textMuted);
                drawSpaced (g, juce::String (entries[i].second), area.withTrimmedRight (8), 10.0f, 1.0f,
                            juce::Justification::centredRight);
            }
        }

        void mouseDown (const juce::MouseEvent& e) override
        {
            // The row under the press: y 60 gives row 2, and a press below the last row does
            // nothing.
            const auto i = e.y / rowH;
            if (i >= 0 && i < (int) entries.size())
                owner->state.browser().toggleCategory (entries[(size_t) i].first);
        }
    };

    juce::Viewport list;
    Content content;
};
} // namespace

//==============================================================================
std::unique_ptr<FilterPanel> makeFilterPanel (SamplesPageState& state, browse::FilterPanelKind kind)
{
    switch (kind)
    {
        case browse::tempoPanel:
            return std::make_unique<BpmPanel> (state);
        case browse::keyPanel:
            return std::make_unique<KeyPanel> (state);
        case browse::typePanel:
            return std::make_unique<TypePanel> (state);
        case browse::categoryPanel:
            return std::make_unique<CategoryPanel> (state);
        case browse::noPanel:
            break;
    }

    // noPanel, and any kind the switch does not list, gets no panel.
    return nullptr;
}
} // namespace hub::samples
