#pragma once

#include "catalog/PageRules.h"
#include "ui/HubButtons.h"
#include "ui/OmbrixColours.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

/** One piece of a page's scrolling stack. Blocks re-read what they show from the model when refreshed,
    so a page keeps them (and their buttons' hover) alive while values move on. Message thread. */
class Block : public juce::Component
{
public:
    /** The block's height at a width. */
    virtual int heightFor (int width) const = 0;

    /** Re-reads live values and repaints, without being made again. */
    virtual void refresh() { repaint(); }
};

/** Drawing helpers shared by the pages' blocks. */
namespace PageDrawing
{
/** JetBrains Mono Regular at a pixel size with a letter spacing in pixels. */
juce::Font mono (float size, float spacing);

/** A text's width in a spaced font, without the spacing after its last letter. */
int textWidth (const juce::Font& font, const juce::String& text);

/** The palette colour of a page colour word. */
juce::Colour colourOf (hub::PageColour colour);

/** Draws one line, cut with "…" when it is wider than the area. */
void drawLine (juce::Graphics& g, const juce::String& text, const juce::Font& font, juce::Colour colour,
               juce::Rectangle<int> area,
               juce::Justification justification = juce::Justification::centredLeft);

inline const juce::Colour light = OmbrixPalette::silver;
inline const juce::Colour green = OmbrixPalette::green;
inline const juce::Colour amber = OmbrixPalette::amber;
inline const juce::Colour factValue = OmbrixPalette::hub().text;
inline const juce::Colour cardOutline = OmbrixPalette::hub().outline;
} // namespace PageDrawing

//==============================================================================
/** "// LABEL" in the accent, with an optional right-aligned text. */
class SectionLabelBlock final : public Block
{
public:
    explicit SectionLabelBlock (const juce::String& label, std::function<juce::String()> rightText = {});

    int heightFor (int) const override { return 47; }
    void paint (juce::Graphics&) override;

    const juce::String& getLabel() const noexcept { return label; }

private:
    juce::String label;
    std::function<juce::String()> rightText;
};

/** "// " in the accent and a category name. */
class CategoryBlock final : public Block
{
public:
    explicit CategoryBlock (const juce::String& name);

    int heightFor (int) const override { return 15; }
    void paint (juce::Graphics&) override;

    const juce::String& getName() const noexcept { return name; }

private:
    juce::String name;
};

/** A key, its live value, and an optional action link. */
class KeyValueBlock final : public Block
{
public:
    KeyValueBlock (const juce::String& key, std::function<juce::String()> value,
                   const juce::String& actionText = {}, std::function<void()> action = {},
                   std::function<bool()> actionEnabled = {});

    int heightFor (int) const override { return 46; }
    void refresh() override;
    void paint (juce::Graphics&) override;
    void resized() override;

    const juce::String& getKey() const noexcept { return key; }
    juce::String valueText() const { return value != nullptr ? value() : juce::String(); }
    HubLinkButton* getAction() noexcept { return link.get(); }

private:
    juce::String key;
    std::function<juce::String()> value;
    std::function<bool()> actionEnabled;
    std::unique_ptr<HubLinkButton> link;
};

/** A row of action buttons and an optional quiet text button after them. */
class ButtonRowBlock final : public Block
{
public:
    struct Action
    {
        juce::String text;
        std::function<void()> onClick;
        std::function<bool()> enabled; ///< empty: always enabled
        HubActionButton::Kind kind = HubActionButton::Kind::primary;
    };

    explicit ButtonRowBlock (std::vector<Action> buttons, const juce::String& mutedText = {},
                             std::function<void()> mutedAction = {});

    int heightFor (int) const override { return 40; }
    void refresh() override;
    void resized() override;

    HubActionButton* findButton (const juce::String& text);
    HubMutedTextButton* getMutedButton() noexcept { return muted.get(); }

private:
    std::vector<Action> actions;
    std::vector<std::unique_ptr<HubActionButton>> buttons;
    std::unique_ptr<HubMutedTextButton> muted;
};

/** The column titles of a table. */
class TableHeaderBlock final : public Block
{
public:
    TableHeaderBlock (std::vector<hub::TableColumn> columns, int gap);

    int heightFor (int) const override { return 38; }
    void paint (juce::Graphics&) override;

private:
    std::vector<hub::TableColumn> columns;
    int gap;
};

/** The base of table rows: hover fill, the status stripe, the bottom line, and "QUEUED" at the right for
    rows that say so there. */
class TableRow : public Block
{
public:
    static constexpr int rowHeight = 60;

    TableRow();
    ~TableRow() override;

    int heightFor (int) const override { return rowHeight; }
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;

    void mouseEnter (const juce::MouseEvent&) override { repaint(); }
    void mouseExit (const juce::MouseEvent&) override { repaint(); }

    /** True while the pointer is over the row or any of its buttons. */
    bool isHovered() const { return isMouseOver (true); }

protected:
    /** The stripe's colour; transparent for none (drawn 0xFFBBBBBB). */
    virtual juce::Colour stripeColour() const { return juce::Colours::transparentBlack; }

    /** True when the row shows "QUEUED" at its right edge in place of its action. */
    virtual bool showsQueuedMark() const { return false; }

    /** Paints the row's own texts over the background. */
    virtual void paintRow (juce::Graphics&) {}
};

/** A clickable card of the support page. */
class SupportBlock final : public Block
{
public:
    SupportBlock (const juce::String& title, std::function<juce::String()> subtitle, const juce::String& tag,
                  std::function<void()> action);

    static constexpr int cardHeight = 76;

    int heightFor (int) const override { return cardHeight; }
    void paint (juce::Graphics&) override;
    void mouseEnter (const juce::MouseEvent&) override { repaint(); }
    void mouseExit (const juce::MouseEvent&) override { repaint(); }
    void mouseUp (const juce::MouseEvent&) override;

    const juce::String& getTitle() const noexcept { return title; }
    juce::String subtitleText() const { return subtitle != nullptr ? subtitle() : juce::String(); }

    /** Does what a click does. */
    void activate();

private:
    juce::String title;
    std::function<juce::String()> subtitle;
    juce::String tag;
    std::function<void()> action;
};
