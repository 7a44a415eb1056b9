#pragma once

#include <juce_graphics/juce_graphics.h>

/** The typefaces embedded in the program, created on first use and kept for the life of the process.

    The singleton is created under a lock, so a first use from any thread is safe; fonts are drawn on the
    message thread. A typeface that cannot be made from its embedded data falls back: display face ->
    JetBrains Mono Bold -> JetBrains Mono Regular -> JUCE's default sans-serif.
*/
class OmbrixFontCache final : private juce::DeletedAtShutdown
{
public:
    /** The four JetBrains Mono slots. */
    enum class Slot
    {
        regular,
        bold,
        extraBold,
        medium
    };

    /** Weight numbers as the look and feel asks for them: 3 is bold, 4 extra bold, anything else regular. */
    static constexpr int boldWeight = 3;
    static constexpr int extraBoldWeight = 4;

    /** The display face's letter spacing, as a fraction of its size. */
    static constexpr float displayTracking = -0.03f;

    JUCE_DECLARE_SINGLETON (OmbrixFontCache, false)

    ~OmbrixFontCache() override;

    /** The typeface of a slot; null only when neither it nor the regular face could be created. */
    juce::Typeface::Ptr typeface (Slot slot);

    /** The slot a weight number selects. */
    static Slot slotForWeight (int weight) noexcept;

    /** A JetBrains Mono font of the given weight at a pixel height, with extra letter spacing given as a
        fraction of the height (juce::Font::withExtraKerningFactor). */
    juce::Font font (int weight, float height, float kerningFactor = 0.0f);
    juce::Font medium (float height, float kerningFactor = 0.0f);

    /** Regular at a pixel height with letter spacing given in pixels. */
    juce::Font monoWithSpacing (float height, float spacingPixels);

    //==============================================================================
    /** The display face (Unbounded SemiBold), created on first use from the embedded data and logged with
        "[Face] ..."; null when the data is absent or does not open (then never retried). */
    static juce::Typeface::Ptr displayTypeface();

    /** True when the display face opened. */
    static bool hasDisplayFace() { return displayTypeface() != nullptr; }

    /** Makes the regular, bold and display faces, as their first use would; for a worker at start-up. */
    static void prepareEmbeddedFaces();

    /** The display font at size s: Unbounded SemiBold with -3 % tracking, or its fallbacks (JetBrains Mono
        Bold, then Regular) without extra spacing. */
    static juce::Font displayFont (float size);

    /** (top of a capital "H" below the font's top) / font height for the display font, measured once at
        size 100; 0 when the glyph has no outline. */
    static float capRatio();

    /** The pixel height a display word takes in a layout: 96/110 of its size. */
    static float displayLineHeight (float size) noexcept { return size * 96.0f / 110.0f; }

private:
    OmbrixFontCache() = default;

    juce::Typeface::Ptr create (Slot slot);

    juce::CriticalSection lock;
    juce::Typeface::Ptr faces[4];
    bool attempted[4] = {};
    juce::Typeface::Ptr display;
    bool displayAttempted = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OmbrixFontCache)
};
