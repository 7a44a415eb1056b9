/*
 * Builds each JetBrains Mono slot and the display face from data embedded in the program, once per
 * process, and hands out fonts made from them. Each slot has an attempted flag and a cached
 * pointer, both guarded by the singleton's lock, so a face that fails to open stays null and is
 * never rebuilt. typeface() falls back from any slot to the regular one, and the font helpers fall
 * back further to JUCE's default sans-serif. The display face has its own flag and pointer and
 * logs its outcome once. capRatio() measures the display font once and keeps the result for the
 * process.
 */
#include "ui/OmbrixFontCache.h"

#include "HubBinaryData.h"

namespace
{
// The display face is embedded only when the setup script could fetch it; the build works without it.
constexpr const char* displayResourceName = "UnboundedSemiBold_ttf";

constexpr const char* displayFailedLine = "[Face] display face Unbounded-SemiBold FAILED to open - the "
                                          "display word falls back to JetBrains Mono Bold";

// Maps a slot to the name of its embedded resource; regular and any value not listed take the
// regular face's data.
const char* resourceFor (OmbrixFontCache::Slot slot)
{
    switch (slot)
    {
        case OmbrixFontCache::Slot::bold:
            return "JetBrainsMonoBold_ttf";
        case OmbrixFontCache::Slot::extraBold:
            return "JetBrainsMonoExtraBold_ttf";
        case OmbrixFontCache::Slot::medium:
            return "JetBrainsMonoMedium_ttf";
        case OmbrixFontCache::Slot::regular:
            break;
    }

    return "JetBrainsMonoRegular_ttf";
}

// Returns null when the resource is absent, has no bytes, or does not give a usable face; sizeOut
// still gets the size the lookup reported, so a failure can be logged with it.
juce::Typeface::Ptr typefaceFromResource (const char* name, int* sizeOut = nullptr)
{
    int size = 0;
    const auto* data = HubBinaryData::getNamedResource (name, size);

    if (sizeOut != nullptr)
        *sizeOut = size;

    if (data == nullptr || size <= 0)
        return nullptr;

    auto face = juce::Typeface::createSystemTypefaceFor (data, (size_t) size);

    // A typeface whose data FreeType could not read has no family name.
    return face != nullptr && face->getName().isNotEmpty() ? face : nullptr;
}
} // namespace

JUCE_IMPLEMENT_SINGLETON (OmbrixFontCache)

OmbrixFontCache::~OmbrixFontCache()
{
    clearSingletonInstance();
}

// Only the exact numbers 3 and 4 pick a heavier slot: weight 0, 1 or 700 all give regular, and the
// medium slot is never chosen here, only through medium().
OmbrixFontCache::Slot OmbrixFontCache::slotForWeight (int weight) noexcept
{
    if (weight == boldWeight)
        return Slot::bold;

    if (weight == extraBoldWeight)
        return Slot::extraBold;

    return Slot::regular;
}

// The flag is set before the build, so a resource that fails is not tried again and its null
// result is cached. Holding the lock across the build keeps two threads from creating the same
// face twice.
juce::Typeface::Ptr OmbrixFontCache::create (Slot slot)
{
    const auto index = (size_t) slot;
    const juce::ScopedLock guard (lock);

    if (! attempted[index])
    {
        attempted[index] = true;
        faces[index] = typefaceFromResource (resourceFor (slot));
    }

    return faces[index];
}

juce::Typeface::Ptr OmbrixFontCache::typeface (Slot slot)
{
    if (auto face = create (slot))
        return face;

    // A missing slot face gives the regular one instead; a null result means the regular face
    // failed too.
    return slot == Slot::regular ? nullptr : create (Slot::regular);
}

juce::Font OmbrixFontCache::font (int weight, float height, float kerningFactor)
{
    auto face = typeface (slotForWeight (weight));
    // With no embedded face at all, JUCE's default sans-serif is used; the height and spacing are
    // applied in both cases.
    auto result = face != nullptr
                      ? juce::Font (face)
                      : juce::Font (juce::Font::getDefaultSansSerifFontName(), height, juce::Font::plain);
    return result.withHeight (height).withExtraKerningFactor (kerningFactor);
}

juce::Font OmbrixFontCache::medium (float height, float kerningFactor)
{
    auto face = typeface (Slot::medium);
    // Without the medium or regular face this is JUCE's default font at the given height.
    auto result = face != nullptr ? juce::Font (face) : juce::Font (height);
    return result.withHeight (height).withExtraKerningFactor (kerningFactor);
}

juce::Font OmbrixFontCache::monoWithSpacing (float height, float spacingPixels)
{
    // Turns pixels into a fraction of the height: 0.72 px at 12 px gives 0.06. A zero or negative
    // height gives no extra spacing rather than a division by zero. Weight 0 selects regular.
    return font (0, height, height > 0.0f ? spacingPixels / height : 0.0f);
}

//==============================================================================
void OmbrixFontCache::prepareEmbeddedFaces()
{
    // The first call creates the singleton, so this also makes the cache and its lock exist before
    // other threads ask for fonts.
    auto* cache = getInstance();
    cache->typeface (Slot::regular);
    cache->typeface (Slot::bold);
    displayTypeface();
}

juce::Typeface::Ptr OmbrixFontCache::displayTypeface()
{
    auto* cache = getInstance();
    // The display flag shares the slot faces' lock, so one thread creates and logs the face while
    // another waiting here then sees the cached result.
    const juce::ScopedLock guard (cache->lock);

    // Kept by the cache rather than in a static so that it is released with the other faces at shutdown.
    if (! cache->displayAttempted)
    {
        cache->displayAttempted = true;
        int size = 0;
        cache->display = typefaceFromResource (displayResourceName, &size);

        if (cache->display != nullptr)
            juce::Logger::writeToLog ("[Face] display face " + cache->display->getName() + " / " +
                                      cache->display->getStyle() + " ready (" + juce::String (size) +
                                      " bytes)");
        else
            juce::Logger::writeToLog (displayFailedLine);
    }

    return cache->display;
}

juce::Font OmbrixFontCache::displayFont (float size)
{
    if (auto face = displayTypeface())
        return juce::Font (face).withHeight (size).withExtraKerningFactor (displayTracking);

    // The fallback goes through the bold slot, so it ends at regular or the default sans-serif,
    // and it carries no tracking.
    return getInstance()->font (boldWeight, size);
}

float OmbrixFontCache::capRatio()
{
    // The lambda runs once, on the first call; later calls return the stored value even if the
    // faces were built after it.
    static const float ratio = []
    {
        const auto font = displayFont (100.0f);
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (font, "H", 0.0f, 0.0f);
        const auto box = glyphs.getBoundingBox (0, -1, true);

        // An empty box means the glyph drew nothing, and the result is 0 rather than a ratio of an
        // empty measure.
        if (box.isEmpty() || font.getHeight() <= 0.0f)
            return 0.0f;

        // The line is placed on the baseline at y = 0, so the box's top is negative: the cap height.
        return (box.getY() + font.getAscent()) / font.getHeight();
    }();

    return ratio;
}
