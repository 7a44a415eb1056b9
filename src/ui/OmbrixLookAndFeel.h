#pragma once

#include "ui/OmbrixColours.h"
#include "ui/OmbrixFontCache.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** Component properties the look and feel reads from juce::Component::getProperties(). */
namespace OmbrixProperties
{
/** bool: the button is a primary action, filled with the accent. */
inline const juce::Identifier primary{"ombrixPrimary"};
/** number: when >= 0 the button is drawn as a progress bar of 0..1. */
inline const juce::Identifier progress{"ombrixProgress"};
/** string: the text inside a progress-mode button. */
inline const juce::Identifier progressText{"ombrixProgressText"};
} // namespace OmbrixProperties

/** The maker's shared style: dark, square-cornered and monospaced. The palette is handed to JUCE's colour
    ids, and the widget overrides below paint buttons, switches, labels, editors, scroll bars, menus,
    tooltips, alert windows, combo boxes and the window's corner resizer. Message thread.
*/
class OmbrixLookAndFeel : public juce::LookAndFeel_V4
{
public:
    OmbrixLookAndFeel();
    ~OmbrixLookAndFeel() override;

    const OmbrixPalette& getPalette() const noexcept { return palette; }

    /** Stores a new accent and applies the whole colour-id table again. */
    void setAccent (juce::Colour accent);

    /** Replaces the palette and applies the colour-id table again. */
    void setPalette (const OmbrixPalette& newPalette);

    /** The palette of the default look and feel when it is an OmbrixLookAndFeel, else the defaults with the
        hub's accent. */
    static OmbrixPalette currentPalette();

    /** The progress a button's ombrixProgress property asks for, clamped to 0..1; negative when absent or
        negative (an ordinary button). */
    static double progressOf (const juce::Component& component);

    /** JetBrains Mono Regular 11 px with 0.06 spacing: buttons, switches. */
    static juce::Font buttonFont();

    //==============================================================================
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override;

    /** The embedded face a font is drawn with: the display face for its family, otherwise the JetBrains
        Mono face of its style (regular for any style without a face of its own); null only when no embedded
        face could be made. */
    static juce::Typeface::Ptr embeddedFaceFor (const juce::Font& font);

    /** The JetBrains Mono slot of a style name ("Bold", "ExtraBold", "Medium"; anything else regular). */
    static OmbrixFontCache::Slot slotForStyle (const juce::String& style);

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool highlighted, bool down) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool highlighted, bool down) override;

    void drawLabel (juce::Graphics&, juce::Label&) override;
    juce::Font getLabelFont (juce::Label&) override;

    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;

    void drawScrollbar (juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height, bool vertical,
                        int thumbStart, int thumbSize, bool over, bool down) override;

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator,
                            bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                            const juce::String& text, const juce::String& shortcutKeyText,
                            const juce::Drawable* icon, const juce::Colour* textColour) override;
    juce::Font getPopupMenuFont() override;
    int getPopupMenuBorderSize() override;

    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;
    juce::Rectangle<int> getTooltipBounds (const juce::String& text, juce::Point<int> position,
                                           juce::Rectangle<int> parentArea) override;

    void drawAlertBox (juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea,
                       juce::TextLayout&) override;

    void drawComboBox (juce::Graphics&, int width, int height, bool down, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;

    void drawCornerResizer (juce::Graphics&, int w, int h, bool over, bool dragging) override;

protected:
    /** The editor's fill; the hub draws it flat. */
    virtual void fillEditor (juce::Graphics&, juce::Rectangle<float> area, juce::TextEditor&);

private:
    void applyColours();

    OmbrixPalette palette;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OmbrixLookAndFeel)
};
