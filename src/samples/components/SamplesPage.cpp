#include "samples/components/SamplesPage.h"

#include "core/FolderJoin.h"
#include "platform/Platform.h"
#include "platform/PlatformTexts.h"
#include "samples/SampleLibrary.h"
#include "samples/components/SamplesPageDrawing.h"
#include "ui/DisplayWords.h"
#include "ui/DrawnPictureSizes.h"
#include "ui/OmbrixFontCache.h"
#include "ui/OmbrixLookAndFeel.h"

#include <utility>

namespace hub::samples
{
using namespace pagedraw;

//==============================================================================
/** The search box: a bare text editor (no well of its own) in a drawn frame with a magnifier. */
class SamplesPage::SearchField final : public juce::Component
{
public:
    struct NoWell final : juce::LookAndFeel_V4
    {
        void fillTextEditorBackground (juce::Graphics&, int, int, juce::TextEditor&) override {}
        void drawTextEditorOutline (juce::Graphics&, int, int, juce::TextEditor&) override {}
    };

    struct FieldEditor final : juce::TextEditor
    {
        std::function<bool()> onEscape;

        bool keyPressed (const juce::KeyPress& key) override
        {
            if (key == juce::KeyPress::escapeKey && onEscape != nullptr && onEscape())
                return true;

            return juce::TextEditor::keyPressed (key);
        }
    };

    SearchField()
    {
        editor.setLookAndFeel (&noWell);
        editor.setFont (OmbrixFontCache::getInstance()->font (0, 13.0f));
        editor.setColour (juce::TextEditor::textColourId, palette().text);
        editor.setColour (juce::TextEditor::highlightColourId, cyan.withAlpha (0.3f));
        editor.setColour (juce::CaretComponent::caretColourId, cyan);
        editor.setIndents (0, 11);
        editor.setDescription ("the search box");
        editor.setTitle ("Search");
        editor.setSelectAllWhenFocused (false);
        addAndMakeVisible (editor);
    }

    ~SearchField() override { editor.setLookAndFeel (nullptr); }

    void setPlaceholder (const juce::String& text)
    {
        editor.setTextToShowWhenEmpty (text, palette().textMuted);
    }

    void paint (juce::Graphics& g) override
    {
        // Square-cornered like every other field of the hub; the outline on the edge's whole pixels.
        const auto area = getLocalBounds().toFloat();
        g.setColour (palette().sunken);
        g.fillRect (area);
        g.setColour (editor.hasKeyboardFocus (true) ? cyan.withAlpha (0.7f) : palette().outline);
        g.drawRect (area, 1.0f);

        // The magnifier.
        const auto c = juce::Point<float> (20.0f, (float) getHeight() * 0.5f - 1.0f);
        g.setColour (palette().textDim);
        g.drawEllipse (c.x - 5.5f, c.y - 5.5f, 11.0f, 11.0f, 1.4f);
        g.drawLine (c.x + 4.0f, c.y + 4.0f, c.x + 8.0f, c.y + 8.0f, 1.6f);
    }

    void resized() override { editor.setBounds (getLocalBounds().withTrimmedLeft (36).withTrimmedRight (8)); }

    FieldEditor editor;

private:
    NoWell noWell;
};

//==============================================================================
/** The SORT button: the current key's label and direction; opens the sort menu. */
class SamplesPage::SortControl final : public juce::Button
{
public:
    SortControl()
        : juce::Button ("SORT")
    {
    }

    juce::String label;

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override
    {
        const auto area = getLocalBounds().toFloat();
        g.setColour (highlighted ? palette().raised : palette().surface);
        g.fillRect (area);
        g.setColour (palette().outline);
        g.drawRect (area, 1.0f);
        g.setColour (palette().textMuted.withAlpha (down ? 0.7f : 1.0f));
        drawSpaced (g, "SORT", getLocalBounds().withTrimmedLeft (14), 10.0f, 1.2f);
        g.setColour (palette().text.withAlpha (down ? 0.7f : 1.0f));
        drawSpaced (g, label, getLocalBounds().withTrimmedLeft (60).withTrimmedRight (10), 10.0f, 1.2f);
    }
};

//==============================================================================
/** The four panel chips and the format chips, in one row; those the row has no room for are held by a
    "+N" chip at its end, which opens a menu of them. */
class SamplesPage::FilterBand final : public juce::Component
{
public:
    FilterBand()
    {
        more.onClick = [this]
        {
            if (onMore != nullptr)
                onMore (placed.firstHidden, more.getBounds());
        };
        addChildComponent (more);
    }

    std::function<void (int index, juce::Rectangle<int> chipBounds)> onChip;
    /** The "+N" chip: the first chip it holds, and its bounds in the band. */
    std::function<void (int firstHidden, juce::Rectangle<int> moreBounds)> onMore;

    void setChips (const std::vector<Chip>& chips)
    {
        while (buttons.size() > chips.size())
            buttons.pop_back();

        while (buttons.size() < chips.size())
        {
            const auto index = (int) buttons.size();
            auto button = std::make_unique<ChipButton> ("");
            button->onClick = [this, index]
            {
                if (onChip != nullptr)
                    onChip (index, buttons[(size_t) index]->getBounds());
            };
            addAndMakeVisible (*button);
            buttons.push_back (std::move (button));
        }

        lit.clear();

        for (size_t i = 0; i < chips.size(); ++i)
        {
            auto text = chips[i].text;

            if (chips[i].panel != browse::noPanel)
                text += panelArrow();

            buttons[i]->setButtonText (text);
            buttons[i]->setSelected (chips[i].lit);
            lit.push_back (chips[i].lit);
        }

        resized();
    }

    ChipButton* chip (int index)
    {
        return index >= 0 && index < (int) buttons.size() ? buttons[(size_t) index].get() : nullptr;
    }

    static juce::String panelArrow() { return utf8 ("  \xe2\x96\xbe"); }

    ChipButton& moreChip() { return more; }

    void resized() override
    {
        std::vector<int> widths;
        for (auto& button : buttons)
            widths.push_back (button->preferredWidth());

        placed = pagerules::chipRow (widths, getWidth(), getHeight(),
                                     [this] (int hidden)
                                     {
                                         more.setButtonText (moreText (hidden));
                                         return more.preferredWidth();
                                     });

        for (size_t i = 0; i < buttons.size(); ++i)
        {
            buttons[i]->setBounds (placed.chips[i]);
            buttons[i]->setVisible (! placed.chips[i].isEmpty());
        }

        // The "+N" chip is lit while a filter it holds is on, so an active filter never hides.
        bool holdsLit = false;
        for (int i = juce::jmax (0, placed.firstHidden); placed.firstHidden >= 0 && i < (int) lit.size(); ++i)
            holdsLit = holdsLit || lit[(size_t) i];

        more.setButtonText (moreText (placed.hiddenCount()));
        more.setSelected (holdsLit);
        more.setBounds (placed.more);
        more.setVisible (placed.hiddenCount() > 0);
    }

private:
    /** The "+N" chip opens a menu, so it carries the arrow the panel chips carry. */
    static juce::String moreText (int hidden) { return pagerules::moreChipText (hidden) + panelArrow(); }

    std::vector<std::unique_ptr<ChipButton>> buttons;
    std::vector<bool> lit;
    ChipButton more{"+"};
    pagerules::ChipRow placed;
};

//==============================================================================
/** A pop-up filter panel: a title, its controls, and CLEAR plus CLOSE (SAVE for the tempo). */
class SamplesPage::FilterPanel : public juce::Component
{
public:
    FilterPanel (SamplesPageState& stateToUse, browse::FilterPanelKind kindToUse)
        : state (stateToUse)
        , kind (kindToUse)
    {
        clear.onClick = [this] { state.browser().clearPanel (kind); };
        close.onClick = [this] { state.closePanel(); };
        addAndMakeVisible (clear);
        addAndMakeVisible (close);
        setWantsKeyboardFocus (false);
    }

    browse::FilterPanelKind getKind() const { return kind; }

    /** Brings the controls in line with the browse state after it changed. */
    virtual void refresh() {}

    void paint (juce::Graphics& g) override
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

    void resized() override
    {
        const auto y = getHeight() - 44;
        clear.setBounds (16, y, clear.preferredWidth(), 30);
        close.setBounds (getWidth() - 16 - close.preferredWidth(), y, close.preferredWidth(), 30);
        layoutControls (getLocalBounds().withTrimmedTop (36).withTrimmedBottom (52).reduced (16, 0));
    }

protected:
    virtual juce::String title() const = 0;
    virtual void layoutControls (juce::Rectangle<int> area) = 0;

    ChipButton& addChip (const juce::String& text, std::function<void()> action)
    {
        auto button = std::make_unique<ChipButton> (text);
        button->onClick = std::move (action);
        addAndMakeVisible (*button);
        chips.push_back (std::move (button));
        return *chips.back();
    }

    SamplesPageState& state;
    browse::FilterPanelKind kind;
    std::vector<std::unique_ptr<ChipButton>> chips;
    CanonButton clear{"CLEAR", CanonButton::Kind::secondary};
    CanonButton close{"CLOSE", CanonButton::Kind::primary};
};

namespace
{
/** A small digits-only field of the tempo panel. */
struct TempoField final : juce::TextEditor
{
    TempoField()
    {
        setInputRestrictions (3, "0123456789");
        setJustification (juce::Justification::centred);
        setFont (OmbrixFontCache::getInstance()->font (0, 14.0f));
        setColour (juce::TextEditor::backgroundColourId, palette().sunken);
        setColour (juce::TextEditor::outlineColourId, palette().outline);
        setColour (juce::TextEditor::focusedOutlineColourId, cyan);
        setColour (juce::TextEditor::textColourId, palette().text);
    }
};
} // namespace

class BpmPanel final : public SamplesPage::FilterPanel
{
public:
    explicit BpmPanel (SamplesPageState& s)
        : FilterPanel (s, browse::tempoPanel)
    {
        close.setButtonText ("SAVE");
        exact = state.browser().tempoPanelStartsExact();
        addChip ("RANGE", [this] { setExact (false); });
        addChip ("EXACT", [this] { setExact (true); });

        minField.setTextToShowWhenEmpty ("MIN", palette().textMuted);
        maxField.setTextToShowWhenEmpty ("MAX", palette().textMuted);
        bpmField.setTextToShowWhenEmpty ("BPM", palette().textMuted);

        for (auto* field : {&minField, &maxField, &bpmField})
        {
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
            drawSpaced (g, utf8 ("\xe2\x80\x93"),
                        {minField.getRight(), minField.getY(), 20, minField.getHeight()}, 12.0f, 0.0f,
                        juce::Justification::centred);
        }

        const auto line = bar.toFloat().withSizeKeepingCentre ((float) bar.getWidth(), 4.0f);
        g.setColour (palette().raised);
        g.fillRoundedRectangle (line, 2.0f);

        if (span.second > span.first && b.bpmMin > 0)
        {
            const auto at = [&] (int bpm)
            {
                return line.getX() + line.getWidth() *
                                         (float) (juce::jlimit (span.first, span.second, bpm) - span.first) /
                                         (float) (span.second - span.first);
            };
            const auto x0 = at (b.bpmMin), x1 = at (b.bpmMax);
            g.setColour (cyan);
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

    void mouseDown (const juce::MouseEvent& e) override { dragAt (e.x); }
    void mouseDrag (const juce::MouseEvent& e) override { dragAt (e.x); }

private:
    void dragAt (int x)
    {
        if (exact || bar.getWidth() <= 0)
            return;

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

class KeyPanel final : public SamplesPage::FilterPanel
{
public:
    explicit KeyPanel (SamplesPageState& s)
        : FilterPanel (s, browse::keyPanel)
    {
        addChip ("SHARP KEYS", [this] { state.browser().setFlatKeys (false); });
        addChip ("FLAT KEYS", [this] { state.browser().setFlatKeys (true); });

        for (const auto* root : {"C#", "D#", "F#", "G#", "A#", "C", "D", "E", "F", "G", "A", "B"})
        {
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
        const int w = 34, gap = 4, y0 = area.getY() + 34;
        const int blackOffsets[] = {0, 1, 3, 4, 5};

        for (int i = 0; i < 5; ++i)
            chips[(size_t) i + 2]->setBounds (area.getX() + w / 2 + blackOffsets[i] * (w + gap), y0, w, 26);

        for (int i = 0; i < 7; ++i)
            chips[(size_t) i + 7]->setBounds (area.getX() + i * (w + gap), y0 + 32, w, 26);

        chips[14]->setBounds (area.getX(), y0 + 70, 80, 26);
        chips[15]->setBounds (area.getX() + 86, y0 + 70, 80, 26);
    }

private:
    juce::StringArray roots;
};

class TypePanel final : public SamplesPage::FilterPanel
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
        chips[0]->setSelected (state.browser().state().typeWord == "LOOP");
        chips[1]->setSelected (state.browser().state().typeWord == "ONE SHOT");
    }

    void layoutControls (juce::Rectangle<int> area) override
    {
        chips[0]->setBounds (area.getX(), area.getY() + 4, 70, 28);
        chips[1]->setBounds (area.getX() + 78, area.getY() + 4, 96, 28);
    }
};

class CategoryPanel final : public SamplesPage::FilterPanel
{
public:
    explicit CategoryPanel (SamplesPageState& s)
        : FilterPanel (s, browse::categoryPanel)
    {
        list.setViewedComponent (&content, false);
        list.setScrollBarsShown (true, false);
        list.setScrollBarThickness (6);
        addAndMakeVisible (list);
        content.owner = this;
        refresh();
    }

    juce::String title() const override { return "CATEGORY"; }

    void refresh() override
    {
        content.entries = state.browser().categoryCounts();
        content.chosen = state.browser().state().categories;
        content.setSize (juce::jmax (1, list.getWidth() - 8), (int) content.entries.size() * rowH);
        content.repaint();
    }

    void layoutControls (juce::Rectangle<int> area) override
    {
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
                drawSpaced (g, entries[i].first.toUpperCase(), area.withTrimmedLeft (8).withTrimmedRight (48),
                            10.0f, 1.2f);
                g.setColour (palette().textMuted);
                drawSpaced (g, juce::String (entries[i].second), area.withTrimmedRight (8), 10.0f, 1.0f,
                            juce::Justification::centredRight);
            }
        }

        void mouseDown (const juce::MouseEvent& e) override
        {
            const auto i = e.y / rowH;
            if (i >= 0 && i < (int) entries.size())
                owner->state.browser().toggleCategory (entries[(size_t) i].first);
        }
    };

    juce::Viewport list;
    Content content;
};

//==============================================================================
/** The side rail of an open pack: sources, filters, categories, tags and the packs. */
class SamplesPage::RailView final : public juce::Component
{
public:
    explicit RailView (SamplesPageState& s)
        : state (s)
    {
    }

    int layoutHeight()
    {
        hits.clear();
        int y = 8;
        const auto w = getWidth() - 24;

        for (const auto& section : state.view().rail)
        {
            if (section.heading.isNotEmpty())
                y += 34;

            if (section.chips)
            {
                y += 20;
                int x = 12;
                for (size_t i = 0; i < section.items.size(); ++i)
                {
                    const auto cw = chipWidth (section.items[i].text);
                    if (x + cw > 12 + w)
                    {
                        x = 12;
                        y += 30;
                    }
                    hits.push_back ({{x, y, cw, 24}, &section.items[i], true});
                    x += cw + 6;
                }
                y += 34;
            }
            else
            {
                const auto itemH = section.heading == "ALL PACKS" ? 44 : 28;
                for (const auto& item : section.items)
                {
                    hits.push_back ({{12, y, w, itemH}, &item, false});
                    y += itemH;
                }
                y += 6;
            }
        }

        return y + 40;
    }

    void paint (juce::Graphics& g) override
    {
        const auto& view = state.view();
        int y = 8;
        const auto w = getWidth() - 24;
        auto hit = hits.begin();

        for (const auto& section : view.rail)
        {
            if (section.heading.isNotEmpty())
            {
                y += 14;
                g.setColour (palette().textMuted);
                drawSpaced (g, section.heading, {12, y, w, 14}, 9.0f, 1.8f);

                if (section.heading == "FILTERS" && state.browser().state().anyFilterActive())
                {
                    g.setColour (cyan);
                    drawSpaced (g, "CLEAR ALL", {12, y, w, 14}, 9.0f, 1.4f,
                                juce::Justification::centredRight);
                    clearAll = {12 + w - 80, y - 4, 80, 22};
                }

                y += 20;
            }

            if (section.chips)
            {
                g.setColour (palette().textDim);
                drawSpaced (g, section.label, {12, y, w, 14}, 9.0f, 1.2f);
                y += 20;
            }

            for (size_t i = 0; i < section.items.size() && hit != hits.end(); ++i, ++hit)
            {
                const auto& item = *hit->item;
                const auto area = hit->area;

                if (hit->chip)
                {
                    g.setColour (item.lit ? palette().text : palette().outline);
                    g.drawRect (area.toFloat(), 1.0f);
                    g.setColour (item.lit ? palette().text : palette().textDim);
                    drawSpaced (g, item.text, area, 9.5f, 1.0f, juce::Justification::centred);
                }
                else if (item.packId.isNotEmpty())
                {
                    if (item.lit)
                    {
                        g.setColour (cyan.withAlpha (0.08f));
                        g.fillRect (area);
                        g.setColour (cyan);
                        g.fillRect (area.getX(), area.getY() + 6, 2, area.getHeight() - 12);
                    }
                    g.setColour (item.lit ? palette().text : palette().textDim);
                    drawSpaced (g, item.text, area.withTrimmedLeft (10).withHeight (22).translated (0, 4),
                                10.0f, 1.2f);
                    g.setColour (palette().textMuted);
                    drawSpaced (g, item.count, area.withTrimmedLeft (10).withTrimmedTop (22).withHeight (16),
                                8.5f, 1.0f);
                }
                else
                {
                    if (item.lit)
                    {
                        g.setColour (cyan);
                        g.fillRect (area.getX(), area.getY() + 7, 2, area.getHeight() - 14);
                    }
                    g.setColour (item.lit ? palette().text : palette().textDim);
                    drawSpaced (g, item.text, area.withTrimmedLeft (10).withTrimmedRight (44), 10.0f, 1.2f);
                    g.setColour (palette().textMuted);
                    drawSpaced (g, item.count, area.withTrimmedRight (2), 9.5f, 1.0f,
                                juce::Justification::centredRight);
                }
            }

            if (section.chips)
                y = (hit != hits.begin() ? std::prev (hit)->area.getBottom() : y) + 10;
            else if (! section.items.empty())
                y = std::prev (hit)->area.getBottom() + 6;
        }

        g.setColour (palette().textMuted);
        drawSpaced (g, view.railFooter, {12, y + 8, w, 14}, 9.0f, 1.6f);
    }

    void mouseDown (const juce::MouseEvent& e) override
    {
        if (clearAll.contains (e.getPosition()) && state.browser().state().anyFilterActive())
        {
            state.browser().clearFilters();
            return;
        }

        for (const auto& hit : hits)
        {
            if (! hit.area.contains (e.getPosition()))
                continue;

            const auto item = *hit.item; // copied: the choice rebuilds the rail
            auto& browser = state.browser();

            if (item.source >= 0)
                browser.chooseSource (item.source);
            else if (item.group.isNotEmpty())
                browser.chooseRailChip (item.group, item.value);
            else if (item.isAllSamples)
            {
                for (const auto& c : juce::StringArray (browser.state().categories))
                    browser.toggleCategory (c);
            }
            else if (item.category.isNotEmpty())
                browser.toggleCategory (item.category);
            else if (item.tag.isNotEmpty())
                browser.chooseTag (item.tag);
            else if (item.packId.isNotEmpty())
                onOpenPack (item.packId);

            return;
        }
    }

    std::function<void (const juce::String&)> onOpenPack;

private:
    static int chipWidth (const juce::String& text)
    {
        return spacedTextWidth (mono (9.5f, 1.0f), text, 1.0f) + 18;
    }

    struct Hit
    {
        juce::Rectangle<int> area;
        const RailItem* item;
        bool chip;
    };

    SamplesPageState& state;
    std::vector<Hit> hits;
    juce::Rectangle<int> clearAll;
};

//==============================================================================
/** The cards of BROWSE and PACKS. */
class SamplesPage::CardGrid final : public juce::Component, private juce::ChangeListener
{
public:
    CardGrid (SamplesPageState& s, hub::ArtworkCache& covers)
        : state (s)
        , artwork (covers)
    {
        artwork.changes.addChangeListener (this);
    }

    ~CardGrid() override { artwork.changes.removeChangeListener (this); }

    std::function<void (const Card&)> onCard;

    int layoutHeight (int width)
    {
        hits.clear();
        int y = 0;
        const auto columns = juce::jmax (1, (width + gap) / (minCard + gap));
        const auto cardW = (width - (columns - 1) * gap) / columns;

        for (const auto& section : state.view().cards)
        {
            y += 36;
            for (size_t i = 0; i < section.cards.size(); ++i)
            {
                const auto col = (int) i % columns, line = (int) i / columns;
                hits.push_back (
                    {{col * (cardW + gap), y + line * (cardH + gap), cardW, cardH}, &section.cards[i]});
            }
            y += ((int) section.cards.size() + columns - 1) / columns * (cardH + gap) + 16;
        }

        return juce::jmax (y, 200);
    }

    void paint (juce::Graphics& g) override
    {
        const auto& view = state.view();

        if (view.cardsEmptyHeadline.isNotEmpty())
        {
            g.setColour (palette().text);
            drawSpaced (g, view.cardsEmptyHeadline, {0, 40, getWidth(), 20}, 13.0f, 2.0f,
                        juce::Justification::centred);
            g.setColour (palette().textDim);
            drawSpaced (g, view.cardsEmptyLine, {0, 66, getWidth(), 16}, 10.0f, 1.4f,
                        juce::Justification::centred);
            return;
        }

        int y = 0;
        auto hit = hits.begin();

        for (const auto& section : view.cards)
        {
            g.setColour (palette().textMuted);
            drawSpaced (g, section.heading, {0, y + 10, getWidth(), 14}, 9.5f, 2.0f);
            drawSpaced (g, section.count, {0, y + 10, getWidth(), 14}, 9.5f, 1.4f,
                        juce::Justification::centredRight);
            y += 36;

            for (size_t i = 0; i < section.cards.size() && hit != hits.end(); ++i, ++hit)
                paintCard (g, *hit->card, hit->area,
                           hit->area.contains (getMouseXYRelative()) && isMouseOver());

            if (! section.cards.empty())
                y = std::prev (hit)->area.getBottom() + gap + 16;
        }
    }

    void mouseMove (const juce::MouseEvent&) override { repaint(); }
    void mouseExit (const juce::MouseEvent&) override { repaint(); }

    void mouseUp (const juce::MouseEvent& e) override
    {
        for (const auto& hit : hits)
            if (hit.area.contains (e.getPosition()) && onCard != nullptr)
            {
                const auto card = *hit.card;
                onCard (card);
                return;
            }
    }

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override { repaint(); }

    void paintCard (juce::Graphics& g, const Card& card, juce::Rectangle<int> area, bool hovered)
    {
        const auto f = area.toFloat();
        const auto hue = (float) (card.title.hashCode() & 0xff) / 255.0f;
        juce::ColourGradient fill (juce::Colour::fromHSV (hue, 0.45f, 0.30f, 1.0f), f.getX(), f.getY(),
                                   palette().surface, f.getRight(), f.getBottom(), false);
        g.setGradientFill (fill);
        g.fillRect (f);
        paintCover (g, card, f, hovered);
        g.setColour (hovered ? cyan.withAlpha (0.8f) : palette().outline);
        g.drawRect (f, 1.0f);

        g.setColour (juce::Colours::white);
        g.setFont (monoBold (15.0f));
        g.drawFittedText (card.title, area.reduced (16).withTrimmedBottom (26),
                          juce::Justification::bottomLeft, 2);
        g.setColour (card.detail == "NEW" ? cyan : palette().textDim);
        drawSpaced (g, card.detail, area.reduced (16).removeFromBottom (16), 9.5f, 1.3f);
    }

    /** A pack's cover fills the card (the colour stays while it loads or when there is none), darkened
        towards the bottom so the name and counts stay readable on any picture. */
    void paintCover (juce::Graphics& g, const Card& card, juce::Rectangle<float> area, bool hovered)
    {
        if (card.coverURL.isEmpty())
            return;

        const auto picture = artwork.image (card.coverURL, hub::ui::inPixels (largestCover, *this));
        if (! picture.isValid())
            return;

        juce::Graphics::ScopedSaveState kept (g);
        g.reduceClipRegion (area.toNearestInt());
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.setOpacity (hovered ? 1.0f : 0.85f);
        g.drawImage (picture, area, juce::RectanglePlacement::fillDestination);
        g.setOpacity (1.0f);
        juce::ColourGradient veil (juce::Colours::black.withAlpha (0.1f), 0.0f, area.getY(),
                                   juce::Colours::black.withAlpha (0.8f), 0.0f, area.getBottom(), false);
        g.setGradientFill (veil);
        g.fillRect (area);
    }

    static constexpr int gap = pagerules::cardGap, minCard = pagerules::minCardWidth,
                         cardH = pagerules::cardHeight;

    /** A card is narrower than two of the narrowest cards and a gap (the grid then makes two columns). */
    static constexpr hub::PictureSize largestCover{2 * minCard + gap - 1, cardH};

    struct Hit
    {
        juce::Rectangle<int> area;
        const Card* card;
    };

    SamplesPageState& state;
    hub::ArtworkCache& artwork;
    std::vector<Hit> hits;
};

//==============================================================================
namespace
{
const browse::Tab tabOrder[] = {browse::BROWSE, browse::SOUNDS, browse::FAVORITES, browse::PACKS};
const char* const tabWords[] = {"BROWSE", "SOUNDS", "FAVORITES", "PACKS"};
} // namespace

/** The tabs as a vertical menu (30 px per item). */
class SamplesPage::MenuView final : public juce::Component
{
public:
    explicit MenuView (SamplesPageState& s)
        : state (s)
    {
    }

    void paint (juce::Graphics& g) override
    {
        const auto& b = state.browser().state();
        g.setColour (palette().textMuted);
        drawSpaced (g, "LIBRARY", {12, 0, getWidth() - 24, 20}, 9.0f, 1.8f);

        for (int i = 0; i < 4; ++i)
        {
            const auto area = juce::Rectangle<int> (12, 24 + i * pagerules::menuItemHeight, getWidth() - 24,
                                                    pagerules::menuItemHeight);
            const auto on = b.openPack.isEmpty() && b.tab == tabOrder[i];

            if (on)
            {
                g.setColour (cyan.withAlpha (0.08f));
                g.fillRect (area);
                g.setColour (cyan);
                g.fillRect (area.getX(), area.getY() + 7, 2, area.getHeight() - 14);
            }

            g.setColour (on ? palette().text : palette().textDim);
            drawSpaced (g, tabWords[i], area.withTrimmedLeft (12), 10.5f, 1.6f);
        }
    }

    void mouseDown (const juce::MouseEvent& e) override
    {
        const auto i = (e.y - 24) / pagerules::menuItemHeight;
        if (e.y >= 24 && i >= 0 && i < 4)
            state.browser().switchTab (tabOrder[i]);
    }

private:
    SamplesPageState& state;
};

/** The tabs as a horizontal row (26 px high) on narrow pages. */
class SamplesPage::TabRowView final : public juce::Component
{
public:
    explicit TabRowView (SamplesPageState& s)
        : state (s)
    {
    }

    void paint (juce::Graphics& g) override
    {
        const auto& b = state.browser().state();
        int x = 0;

        for (int i = 0; i < 4; ++i)
        {
            const auto w = spacedTextWidth (mono (10.5f, 1.6f), tabWords[i], 1.6f) + 28;
            const auto on = b.openPack.isEmpty() && b.tab == tabOrder[i];
            g.setColour (on ? palette().text : palette().textDim);
            drawSpaced (g, tabWords[i], {x, 0, w, getHeight() - 3}, 10.5f, 1.6f);
            if (on)
            {
                g.setColour (cyan);
                g.fillRect (x, getHeight() - 2, w - 28, 2);
            }
            x += w;
        }
    }

    void mouseDown (const juce::MouseEvent& e) override
    {
        int x = 0;
        for (int i = 0; i < 4; ++i)
        {
            const auto w = spacedTextWidth (mono (10.5f, 1.6f), tabWords[i], 1.6f) + 28;
            if (e.x >= x && e.x < x + w)
            {
                state.browser().switchTab (tabOrder[i]);
                return;
            }
            x += w;
        }
    }

private:
    SamplesPageState& state;
};

//==============================================================================
SamplesPage::SamplesPage (hub::HubModel& hubModelToUse, SamplesHub& samples)
    : hubModel (hubModelToUse)
    , shownCatalogueNotice (hubModelToUse.catalogMessage())
    , hub (samples)
    , state (samples.model(), samples.favourites(), samples.player(),
             PageFiles{[&samples] (const Row& row, SampleService::Completion done)
                       { samples.service().getSample (row, std::move (done)); },
                       [&samples] (const Row& row)
                       { return samples.service().fetchState (row.pack, row.file); },
                       [&samples] (const Row& row) { samples.service().clearFailure (row.pack, row.file); },
                       {},
                       {},
                       [&samples] (const Row& row)
                       {
                           return row.isArchiveFile() &&
                                  hub::fileInside (samples.service().previewsFolder(),
                                                   SampleService::heardCopyName (row.pack, row.file))
                                      .existsAsFile();
                       }},
             PageDesktop{}, hubModelToUse.catalogMessage())
    , dock (state, samples)
{
    setOpaque (true);
    setWantsKeyboardFocus (true);
    addKeyListener (this);

    state.revealFileText = hub::platform::platformTexts().revealFileItem;
    PageDesktop desktop;
    desktop.revealFile = [] (const juce::File& file)
    {
        if (auto launcher = hub::platform::services().launcher)
            launcher->revealFile (file);
    };
    desktop.openFolder = [] (const juce::File& folder)
    {
        if (auto launcher = hub::platform::services().launcher)
            launcher->openFolder (folder);
    };
    desktop.copyText = [] (const juce::String& text) { juce::SystemClipboard::copyTextToClipboard (text); };
    desktop.startExternalDrag = [this] (const juce::File& file) { dragLibraryFile (file); };
    state.setDesktop (std::move (desktop));

    table = std::make_unique<SampleTable> (static_cast<SampleTable::Owner&> (*this), state, hub);
    tableView.setViewedComponent (table.get(), false);
    tableView.setScrollBarsShown (true, false);
    tableView.setScrollBarThickness (8);
    tableView.getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId,
                                                palette().outline.brighter (0.3f));
    tableView.onVisibleAreaChanged = [this] { peaksTimer.startTimer (pagerules::peaksDelayMs); };
    addAndMakeVisible (tableView);

    search = std::make_unique<SearchField>();
    search->editor.onTextChange = [this] { state.browser().setSearch (search->editor.getText()); };
    search->editor.onEscape = [this] { return state.escape(); };
    search->editor.addKeyListener (this);
    addAndMakeVisible (*search);

    sort = std::make_unique<SortControl>();
    sort->onClick = [this] { showSortMenu(); };
    addAndMakeVisible (*sort);

    band = std::make_unique<FilterBand>();
    band->onChip = [this] (int index, juce::Rectangle<int> chipBounds)
    { state.pressChip (index, chipBounds.translated (band->getX(), band->getY())); };
    band->onMore = [this] (int firstHidden, juce::Rectangle<int> moreBounds)
    { showHiddenChips (firstHidden, moreBounds.translated (band->getX(), band->getY())); };
    addAndMakeVisible (*band);

    rail = std::make_unique<RailView> (state);
    rail->onOpenPack = [this] (const juce::String& id)
    {
        state.browser().openPack (id);
        hub.model().loadPackSamples (id);
    };
    railView.setViewedComponent (rail.get(), false);
    railView.setScrollBarsShown (true, false);
    railView.setScrollBarThickness (6);
    railView.getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId, palette().outline);
    addChildComponent (railView);

    cards = std::make_unique<CardGrid> (state, hubModel.artwork());
    cards->onCard = [this] (const Card& card)
    {
        if (card.packId.isNotEmpty())
        {
            state.browser().openPack (card.packId);
            hub.model().loadPackSamples (card.packId);
        }
        else if (card.browseCategory > 0)
            state.browser().chooseCategory (card.browseCategory);
    };
    cardView.setViewedComponent (cards.get(), false);
    cardView.setScrollBarsShown (true, false);
    cardView.setScrollBarThickness (8);
    cardView.getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId,
                                               palette().outline.brighter (0.3f));
    addChildComponent (cardView);

    menu = std::make_unique<MenuView> (state);
    tabRow = std::make_unique<TabRowView> (state);
    addChildComponent (*menu);
    addChildComponent (*tabRow);

    refreshButton.onClick = [this] { state.refresh(); };
    folderButton.onClick = [this] { state.openPackFolder(); };
    addAndMakeVisible (refreshButton);
    addChildComponent (folderButton);
    addChildComponent (dock);

    repaintTimer.tick = [this] { repaintTick(); };
    peaksTimer.tick = [this]
    {
        peaksTimer.stopTimer();
        requestVisiblePeaks();
    };

    state.onRebuilt = [this] { viewRebuilt(); };
    hub.model().addListener (this);
    hub.player().addListener (this);
    hubModel.addListener (this);

    state.rebuild();
    hub.model().refresh (false);
}

SamplesPage::~SamplesPage()
{
    cancelPendingUpdate();
    state.onRebuilt = nullptr;
    hubModel.removeListener (this);
    hub.player().removeListener (this);
    hub.model().removeListener (this);

    // Leaving the page ends the sound and releases the audio device until the next play.
    hub.player().close();
}

juce::TextEditor& SamplesPage::getSearchEditor()
{
    return search->editor;
}

juce::Component* SamplesPage::getPanel()
{
    return panel.get();
}

ChipButton* SamplesPage::getChip (int index)
{
    return band->chip (index);
}

ChipButton& SamplesPage::getMoreChip()
{
    return band->moreChip();
}

juce::Rectangle<int> SamplesPage::rowBounds (int index) const
{
    const auto inTable =
        juce::Rectangle<int> (0, index * pagerules::rowHeight, table->getWidth(), pagerules::rowHeight);
    return inTable.translated (tableView.getX() - tableView.getViewPositionY() * 0,
                               tableView.getY() - tableView.getViewPositionY());
}

//==============================================================================
void SamplesPage::samplesModelChanged()
{
    // Rebuilt at once, not posted: the table holds pointers into the model's rows, which a change may
    // have replaced.
    state.rebuild();
}

void SamplesPage::playerChanged()
{
    // Told on every tick while playing; the dock and the playing row follow once per burst.
    playerMoved = true;
    triggerAsyncUpdate();
}

void SamplesPage::showPlayerState()
{
    dock.refresh();
    startRepaintTimerIfNeeded();

    const auto shouldShow = state.dockShown();
    if (dock.isVisible() != shouldShow)
        resized();

    table->repaint (tableView.getViewArea());
}

void SamplesPage::hubModelChanged()
{
    // May arrive from a worker, and arrives ten times a second while any download runs: the notices are
    // coalesced into one look on the message thread.
    triggerAsyncUpdate();
}

void SamplesPage::handleAsyncUpdate()
{
    if (std::exchange (playerMoved, false))
        showPlayerState();

    showCatalogueNotice();
}

void SamplesPage::showCatalogueNotice()
{
    // Of the hub model this page shows only the catalogue message; anything else is no reason to rebuild
    // a view of a hundred thousand rows.
    const auto notice = hubModel.catalogMessage();

    if (notice == shownCatalogueNotice)
        return;

    shownCatalogueNotice = notice;
    state.setCatalogueNotice (notice);
    state.rebuild();
}

void SamplesPage::viewRebuilt()
{
    const auto& view = state.view();

    if (search->editor.getText() != state.browser().state().search)
        search->editor.setText (state.browser().state().search, false);

    search->setPlaceholder (view.searchPlaceholder);
    const auto sorts = state.sortMenu();
    sort->label = sorts[(size_t) state.browser().state().sortKey + 1].text;
    sort->repaint();
    band->setChips (view.chips);

    refreshButton.setButtonText (view.refreshBusy ? "REFRESHING..." : "REFRESH");
    refreshButton.setEnabled (! view.refreshBusy);
    folderButton.setVisible (view.openFolderShown);

    updatePanel();
    resized();
    dock.refresh();
    startRepaintTimerIfNeeded();
    repaint();
}

void SamplesPage::updatePanel()
{
    const auto kind = state.openPanel();

    if (kind == browse::noPanel)
    {
        if (panel != nullptr)
        {
            removeChildComponent (panel.get());
            panel.reset();
        }
        return;
    }

    if (panel == nullptr || panel->getKind() != kind)
    {
        if (panel != nullptr)
            removeChildComponent (panel.get());

        switch (kind)
        {
            case browse::tempoPanel:
                panel = std::make_unique<BpmPanel> (state);
                break;
            case browse::keyPanel:
                panel = std::make_unique<KeyPanel> (state);
                break;
            case browse::typePanel:
                panel = std::make_unique<TypePanel> (state);
                break;
            case browse::categoryPanel:
                panel = std::make_unique<CategoryPanel> (state);
                break;
            case browse::noPanel:
                break;
        }

        addAndMakeVisible (*panel);
    }

    panel->setBounds (pagerules::placePanel (kind, state.panelChip(), getLocalBounds()));
    panel->refresh();
    panel->toFront (false);
}

int SamplesPage::leftColumnWidth() const
{
    return pagerules::verticalTabs (getWidth(), state.view().packOpen) ? pagerules::railWidth : 0;
}

juce::Rectangle<int> SamplesPage::titleArea() const
{
    return pagerules::pageLayout (getWidth(), getHeight(), state.view().packOpen, state.view().tableShown,
                                  false)
        .title;
}

juce::Rectangle<int> SamplesPage::tableHeaderArea() const
{
    return pagerules::pageLayout (getWidth(), getHeight(), state.view().packOpen, true, false).tableHeader;
}

void SamplesPage::resized()
{
    const auto& view = state.view();
    const auto w = getWidth();
    const auto dockShown = state.dockShown();
    const auto l = pagerules::pageLayout (w, getHeight(), view.packOpen, view.tableShown, dockShown);

    dock.setVisible (dockShown);
    dock.setBounds (l.dock.withHeight (pagerules::dockHeight));

    menu->setVisible (l.leftColumn > 0);
    tabRow->setVisible (l.leftColumn == 0);
    menu->setBounds (l.menu);
    tabRow->setBounds (l.tabRow);

    railView.setVisible (! l.rail.isEmpty());
    railView.setBounds (l.rail);
    rail->setSize (juce::jmax (1, l.rail.getWidth() - 8), 10);
    rail->setSize (rail->getWidth(), rail->layoutHeight());

    auto buttonX = w - margin;
    for (auto* b : {&refreshButton, &folderButton})
    {
        if (! b->isVisible())
            continue;
        const auto bw = b->preferredWidth();
        buttonX -= bw;
        b->setBounds (buttonX, l.actionsY, bw, controlsHeight);
        buttonX -= 8;
    }

    search->setBounds (l.search);
    sort->setBounds (l.sort);
    band->setBounds (l.band);
    band->setVisible (view.tableShown);
    sort->setVisible (view.tableShown);

    tableView.setVisible (view.tableShown);
    cardView.setVisible (! view.tableShown);

    if (view.tableShown)
    {
        tableView.setBounds (l.table);
        layoutTable();
    }
    else
    {
        cardView.setBounds (l.cards);
        cards->setSize (juce::jmax (1, l.cards.getWidth() - 12), 10);
        cards->setSize (cards->getWidth(), cards->layoutHeight (cards->getWidth()));
        cards->repaint();
    }

    if (panel != nullptr)
        panel->setBounds (pagerules::placePanel (panel->getKind(), state.panelChip(), getLocalBounds()));

    rail->repaint();
}

void SamplesPage::layoutTable()
{
    const auto width = juce::jmax (1, tableView.getWidth() - tableView.getScrollBarThickness());
    table->setColumns (pagerules::tableColumns (width, state.view().packOpen));
    table->setSize (width, (int) state.view().rows.size() * pagerules::rowHeight);
    table->repaint();
    peaksTimer.startTimer (pagerules::peaksDelayMs);
}

std::pair<int, int> SamplesPage::visibleRange() const
{
    return pagerules::visibleRowRange (tableView.getViewPositionY(), tableView.getHeight(),
                                       (int) state.view().rows.size());
}

void SamplesPage::requestVisiblePeaks()
{
    const auto range = visibleRange();
    juce::Component::SafePointer<SamplesPage> safe (this);

    for (int i = range.first; i < range.second; ++i)
        if (const auto* row = state.rowAt (i))
            hub.peaks().requestPeaks (*row,
                                      [safe]
                                      {
                                          if (safe != nullptr)
                                          {
                                              safe->table->repaint();
                                              safe->dock.refresh();
                                          }
                                      });
}

void SamplesPage::startRepaintTimerIfNeeded()
{
    if (! repaintTimer.isTimerRunning() && state.needsRepaint (visibleRange()))
        repaintTimer.startTimer (pagerules::repaintIntervalMs);
}

void SamplesPage::repaintTick()
{
    table->repaint (tableView.getViewArea());
    dock.refresh();

    if (! state.needsRepaint (visibleRange()))
        repaintTimer.stopTimer();
}

//==============================================================================
void SamplesPage::paint (juce::Graphics& g)
{
    const auto& view = state.view();
    g.fillAll (palette().background);

    const auto left = leftColumnWidth();
    const auto l = pagerules::pageLayout (getWidth(), getHeight(), view.packOpen, view.tableShown, false);
    const auto header = l.header;

    if (left > 0)
    {
        g.setColour (palette().sunken.withAlpha (0.6f));
        g.fillRect (0, 0, left, getHeight());
        g.setColour (palette().outline);
        g.fillRect (left - 1, 0, 1, getHeight());
    }

    const auto x0 = l.eyebrow.getX();
    const auto width = l.eyebrow.getWidth();

    g.setColour (cyan);
    drawSpaced (g, "// " + view.eyebrow, l.eyebrow, 10.0f, 2.0f);

    const auto titleBox = l.title;
    const auto size = DisplayWords::fitSize (view.title, l.compact ? 38.0f : 52.0f,
                                             (float) titleBox.getWidth() - 30.0f, false);
    g.setColour (juce::Colours::white);
    DisplayWords::draw (g, view.title, titleBox.toFloat(), size);

    if (view.titleMenu)
    {
        const auto tw = DisplayWords::measure (view.title, size);
        const auto cx = (float) titleBox.getX() + tw + 16.0f, cy = (float) titleBox.getY() + size * 0.4f;
        juce::Path chevron;
        chevron.startNewSubPath (cx - 6.0f, cy - 3.0f);
        chevron.lineTo (cx, cy + 3.0f);
        chevron.lineTo (cx + 6.0f, cy - 3.0f);
        g.setColour (cyan);
        g.strokePath (chevron, juce::PathStrokeType (2.0f));
    }

    // A short page leaves the subtitle out: the pack's categories are in the rail, the packs on BROWSE.
    if (! l.subtitle.isEmpty())
    {
        g.setColour (palette().textDim);
        g.setFont (OmbrixFontCache::getInstance()->font (0, 12.5f));
        g.drawText (view.subtitle, l.subtitle, juce::Justification::centredLeft, true);
    }

    const auto y = l.status.getY();
    g.setColour (toneColour (view.statusTone));
    const auto statusFont = mono (10.0f, 1.6f);
    const auto statusW = spacedTextWidth (statusFont, view.status, 1.6f);
    g.setColour (toneColour (view.statusTone).withAlpha (0.14f));
    g.fillRect ((float) x0, (float) y, (float) statusW + 20.0f, 22.0f);
    g.setColour (toneColour (view.statusTone));
    drawSpaced (g, view.status, {x0 + 10, y, statusW + 4, 22}, 10.0f, 1.6f);

    if (view.packLine.isNotEmpty() && view.packLine != view.status)
    {
        g.setColour (palette().textDim);
        drawSpaced (g, view.packLine, {x0 + statusW + 34, y, width - statusW - 34, 22}, 10.0f, 1.4f);
    }

    if (view.notice.isNotEmpty())
    {
        g.setColour (amber);
        drawSpaced (g, view.notice, l.notice, 10.0f, 1.2f);
    }

    g.setColour (palette().outline);
    g.fillRect (x0, header - 1, width, 1);

    // The stats strip, where the page is tall enough to give it room.
    int sx = x0;
    for (const auto& [label, value] : view.stats)
    {
        if (l.stats.isEmpty())
            break;

        const auto vw = juce::jmax (spacedTextWidth (mono (9.0f, 1.6f), label, 1.6f),
                                    spacedTextWidth (mono (13.0f, 1.0f), value, 1.0f));

        // A stat is shown whole or not at all.
        if (sx + vw > x0 + width)
            break;

        g.setColour (palette().textMuted);
        drawSpaced (g, label, {sx, header + 10, vw + 4, 12}, 9.0f, 1.6f);
        g.setColour (palette().text);
        drawSpaced (g, value, {sx, header + 26, vw + 4, 18}, 13.0f, 1.0f);
        sx += vw + 40;
    }

    if (! view.tableShown)
        return;

    // The table's header cells.
    const auto headerArea = tableHeaderArea();
    g.setColour (palette().outline);
    g.fillRect (headerArea.getX(), headerArea.getBottom() - 1, headerArea.getWidth(), 1);
    const auto& b = state.browser().state();

    for (const auto& c : table->getColumns())
    {
        auto label = c.label;
        const auto key = pagerules::sortKeyOfColumn (c.column);
        const auto sorted = key.has_value() && *key == b.sortKey;

        if (sorted)
            label += utf8 (b.ascending ? "  \xe2\x86\x91" : "  \xe2\x86\x93");

        g.setColour (sorted ? cyan : palette().textMuted);
        drawSpaced (g, label,
                    {headerArea.getX() + c.x + 10, headerArea.getY(), c.width - 10, headerArea.getHeight()},
                    9.0f, 1.6f);
    }

    if (view.rows.empty())
    {
        const auto area = tableView.getBounds().withHeight (juce::jmin (tableView.getHeight(), 200));
        g.setColour (palette().text);
        drawSpaced (g, view.emptyHeadline, area.withTrimmedTop (60).withHeight (20), 13.0f, 2.0f,
                    juce::Justification::centred);
        g.setColour (palette().textDim);
        drawSpaced (g, view.emptyLine, area.withTrimmedTop (88).withHeight (16), 10.0f, 1.4f,
                    juce::Justification::centred);
    }
}

void SamplesPage::mouseDown (const juce::MouseEvent& e)
{
    // A click anywhere on the page first closes an open filter panel.
    if (state.openPanel() != browse::noPanel)
    {
        state.closePanel();
        return;
    }

    const auto pos = e.getEventRelativeTo (this).getPosition();

    if (state.view().titleMenu && titleArea().contains (pos))
    {
        showTitleMenu();
        return;
    }

    const auto headerArea = tableHeaderArea();
    if (state.view().tableShown && headerArea.contains (pos))
    {
        if (const auto column = pagerules::columnAt (table->getColumns(), pos.x - headerArea.getX()))
            if (const auto key = pagerules::sortKeyOfColumn (*column))
                state.browser().setSort (*key);
    }

    grabKeyboardFocus();
}

bool SamplesPage::keyPressed (const juce::KeyPress& key)
{
    return keyPressed (key, this);
}

bool SamplesPage::keyPressed (const juce::KeyPress& key, juce::Component* origin)
{
    if (key == juce::KeyPress::escapeKey)
        return state.escape();

    // The search box keeps its own keys (a space is typed, not a play).
    if (origin == &search->editor)
        return false;

    const auto before = state.selectedRow();
    bool used = false;

    if (key == juce::KeyPress::spaceKey)
        used = state.keyPressed (PageKey::space);
    else if (key == juce::KeyPress::upKey)
        used = state.keyPressed (PageKey::up);
    else if (key == juce::KeyPress::downKey)
        used = state.keyPressed (PageKey::down);

    if (used && state.selectedRow() != before && state.selectedRow() >= 0)
    {
        const auto rowTop = state.selectedRow() * pagerules::rowHeight;
        const auto viewTop = tableView.getViewPositionY();

        if (rowTop < viewTop)
            tableView.setViewPosition (0, rowTop);
        else if (rowTop + pagerules::rowHeight > viewTop + tableView.getHeight())
            tableView.setViewPosition (0, rowTop + pagerules::rowHeight - tableView.getHeight());
    }

    table->repaint();
    return used;
}

//==============================================================================
void SamplesPage::rowPressed (int index, const juce::MouseEvent& e)
{
    if (state.openPanel() != browse::noPanel)
    {
        state.closePanel();
        return;
    }

    grabKeyboardFocus();
    state.clickRow (index, e.x, table->getColumns());

    double fraction = 0.0;
    const auto* row = state.rowAt (index);
    if (row != nullptr && pagerules::rowClickAt (table->getColumns(), e.x, isAudioRow (*row), fraction) ==
                              pagerules::RowClick::select)
        state.armDrag (index, e.getPosition());
    else
        state.endDrag();

    table->repaint();
}

void SamplesPage::rowDragged (const juce::MouseEvent& e)
{
    state.dragTo (e.getPosition());
}

void SamplesPage::rowReleased()
{
    state.endDrag();
}

void SamplesPage::rowMenuRequested (int index, juce::Rectangle<int> button)
{
    const auto entries = state.contextMenu (index);
    juce::PopupMenu popup;

    for (const auto& entry : entries)
    {
        if (entry.id == 0)
            popup.addSeparator();
        else
            popup.addItem (entry.id, entry.text);
    }

    const auto* row = state.rowAt (index);

    if (row == nullptr)
        return;

    // The menu answers later; by then the list may have changed, so the row is found again by its id.
    const auto screen = table->localAreaToGlobal (button);
    holdFocusForMenu();
    popup.showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea (screen),
                         [safe = juce::Component::SafePointer<SamplesPage> (this), rowId = row->id,
                          packId = row->pack] (int id)
                         {
                             if (safe == nullptr || id <= 0)
                                 return;

                             if (const auto now = safe->state.indexOfRow (rowId, packId); now >= 0)
                                 safe->state.performMenu (now, id);
                         });
}

void SamplesPage::holdFocusForMenu()
{
    // A popup menu closes itself at once when no component of the program holds the keyboard focus
    // and the desktop has not told the program it is in front; taking the focus first, which also
    // asks the window system for it, keeps every click's menu open.
    grabKeyboardFocus();
}

void SamplesPage::showSortMenu()
{
    juce::PopupMenu popup;

    for (const auto& entry : state.sortMenu())
    {
        if (entry.id < 0)
            popup.addSectionHeader (entry.text);
        else
            popup.addItem (entry.id, entry.text);
    }

    holdFocusForMenu();
    popup.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (sort.get()),
                         [safe = juce::Component::SafePointer<SamplesPage> (this)] (int id)
                         {
                             if (safe != nullptr && id > 0)
                                 safe->state.chooseSort (id);
                         });
}

void SamplesPage::showHiddenChips (int firstHidden, juce::Rectangle<int> moreBounds)
{
    juce::PopupMenu popup;

    for (const auto& entry : state.hiddenChipsMenu (firstHidden))
    {
        if (entry.id == 0)
            popup.addSeparator();
        else
            popup.addItem (entry.id, entry.text, true, entry.ticked);
    }

    popup.showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea (localAreaToGlobal (moreBounds)),
                         [safe = juce::Component::SafePointer<SamplesPage> (this), moreBounds] (int id)
                         {
                             if (safe != nullptr && id > 0)
                                 safe->state.chooseHiddenChip (id, moreBounds);
                         });
}

void SamplesPage::showTitleMenu()
{
    juce::PopupMenu popup;

    for (const auto& entry : state.titleMenu())
    {
        if (entry.id == 0)
            popup.addSeparator();
        else
            popup.addItem (entry.id, entry.text, true, entry.ticked);
    }

    holdFocusForMenu();
    popup.showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea (localAreaToGlobal (titleArea())),
                         [safe = juce::Component::SafePointer<SamplesPage> (this)] (int id)
                         {
                             if (safe != nullptr && id > 0)
                                 safe->state.chooseTitleMenu (id);
                         });
}

void SamplesPage::dragLibraryFile (const juce::File& file)
{
    if (! file.existsAsFile())
        return;

    // A copy, never a move: the library keeps its file whatever the drop target does.
    juce::DragAndDropContainer::performExternalDragDropOfFiles (
        {pagerules::externalDragItem (file, platform::platformTexts().dragsFilesAsUris)}, false, table.get());
}
} // namespace hub::samples
