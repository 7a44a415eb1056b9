// Draws the built-in scene pictures: wide, dark landscapes of soft light in each product's colour, made
// for this program. Usage: hub_scene_art <output folder>

#include <juce_graphics/juce_graphics.h>

#include <iostream>

namespace
{
// The colour is packed 32-bit ARGB, and the seed fixes the random sequence so each run draws the
// same picture.
struct Scene
{
    const char* id;
    juce::uint32 colour;
    juce::int64 seed;
};

constexpr Scene scenes[] = {{"varnel", 0xffc9a24a, 11},
                            {"koppa", 0xff2fa58c, 12},
                            {"lunet", 0xff7b8cff, 13},
                            {"drosk", 0xffd0574f, 14},
                            {"brel", 0xff9a6bd6, 15}};

juce::Image draw (const Scene& scene, int width, int height)
{
    // RGB with no alpha channel, cleared at creation; the layers below paint over it in order.
    juce::Image image (juce::Image::RGB, width, height, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    juce::Random random (scene.seed);
    const auto colour = juce::Colour (scene.colour);
    const auto w = (float) width, h = (float) height;

    // The background runs from near-black at the bottom-left to the colour at 30% brightness at
    // (0.8w, 0).
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff0d0e10), 0.0f, h,
                                             colour.withMultipliedBrightness (0.3f), w * 0.8f, 0.0f, false));
    g.fillAll();

    // A wide glow where the light comes from.
    const juce::Point<float> light (w * (0.55f + 0.3f * random.nextFloat()), h * 0.3f);
    // A radial gradient centred on the light, whose x falls between 0.55w and 0.85w, fading to
    // transparent at radius 0.55w.
    juce::ColourGradient glow (colour.withAlpha (0.75f), light.x, light.y, colour.withAlpha (0.0f),
                               light.x + w * 0.55f, light.y, true);
    g.setGradientFill (glow);
    g.fillAll();

    // Ridges: layered soft hills, darker toward the front.
    for (int layer = 0; layer < 4; ++layer)
    {
        juce::Path ridge;
        // Layer bases sit at 0.55h, 0.66h, 0.77h and 0.88h (225.5 to 360.8 pixels at h 410), and
        // each peak rises up to 0.12h above its base.
        const auto base = h * (0.55f + 0.11f * (float) layer);
        ridge.startNewSubPath (0.0f, h);
        ridge.lineTo (0.0f, base);

        for (int i = 1; i <= 8; ++i)
            ridge.lineTo (w * (float) i / 8.0f, base - h * 0.12f * random.nextFloat());

        ridge.lineTo (w, h);
        ridge.closeSubPath();
        // The brightness factor steps 0.35, 0.28, 0.21, 0.14, and each layer is then blended 0%,
        // 25%, 50% and 75% toward the background colour.
        const auto shade =
            colour.withMultipliedBrightness (0.35f - 0.07f * (float) layer).withMultipliedSaturation (0.8f);
        g.setColour (shade.interpolatedWith (juce::Colour (0xff0d0e10), 0.25f * (float) layer));
        g.fillPath (ridge.createPathWithRoundedCorners (w * 0.05f));
    }

    // Fine rings around the light: the hub's mark, echoed.
    for (int i = 1; i <= 6; ++i)
    {
        // The radius grows by 0.09h per ring and the alpha falls from 0.14 to 0.04, so outer rings
        // are fainter.
        const auto r = h * 0.09f * (float) i;
        g.setColour (colour.brighter (0.4f).withAlpha (0.16f - 0.02f * (float) i));
        g.drawEllipse (light.x - r, light.y - r, 2 * r, 2 * r, 1.5f);
    }

    g.setColour (colour.brighter (0.8f));
    g.fillEllipse (light.x - 4.0f, light.y - 4.0f, 8.0f, 8.0f);
    return image;
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc != 2)
    {
        std::cerr << "usage: hub_scene_art <output folder>\n";
        return 2;
    }

    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    folder.createDirectory();

    for (const auto& scene : scenes)
    {
        juce::MemoryOutputStream out;
        juce::JPEGImageFormat jpeg;
        jpeg.setQuality (0.78f);
        // Each scene is rendered at 960 by 410 and encoded at JPEG quality 0.78 into memory before
        // anything is written.
        jpeg.writeImageToStream (draw (scene, 960, 410), out);

        const auto file = folder.getChildFile (juce::String ("scene-") + scene.id + ".jpg");

        // The first failed write stops the run with status 1, leaving the files already written in
        // place.
        if (! file.replaceWithData (out.getData(), out.getDataSize()))
            return 1;

        std::cout << file.getFullPathName() << " " << out.getDataSize() << " bytes\n";
    }

    return 0;
}
