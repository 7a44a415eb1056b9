#include "samples/components/SampleWaveform.h"

#include "samples/PeaksStore.h"

#include <gtest/gtest.h>

#include <cmath>

namespace hub::samples
{
namespace
{
constexpr juce::uint32 backgroundArgb = 0xff17181b;

/** A decaying burst, the shape of a drum hit: loud at the start, quiet at the end. */
std::vector<float> drumHit (int count)
{
    std::vector<float> peaks;

    for (int i = 0; i < count; ++i)
        peaks.push_back ((float) std::exp (-4.0 * i / count) *
                         (0.6f + 0.4f * (float) ((i * 7919) % 13) / 13.0f));

    return peaks;
}

juce::Image render (SampleWaveform& waveform)
{
    juce::Image image (juce::Image::ARGB, waveform.getWidth(), waveform.getHeight(), true);
    juce::Graphics g (image);
    g.fillAll (juce::Colour (backgroundArgb));
    waveform.paintEntireComponent (g, true);
    return image;
}

void save (const juce::Image& image, const juce::String& name)
{
    const auto folder = juce::File (HUB_SCREENSHOT_DIR);
    folder.createDirectory();
    const auto file = folder.getChildFile ("waveform-" + name + ".png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk());
    juce::PNGImageFormat().writeImageToStream (image, out);
}

/** How many pixels of a column have the colour. */
int countInColumn (const juce::Image& image, int x, juce::Colour colour)
{
    int count = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        count += image.getPixelAt (x, y) == colour ? 1 : 0;

    return count;
}

/** How many pixels of columns [from, to) have the colour. */
int countInColumns (const juce::Image& image, int from, int to, juce::Colour colour)
{
    int count = 0;

    for (int x = from; x < to; ++x)
        count += countInColumn (image, x, colour);

    return count;
}
} // namespace

TEST (SampleWaveform, playedBarsAreDrawnUpToTheProgressAndTheRestDimmed)
{
    SampleWaveform waveform;
    waveform.setBounds (0, 0, 600, 60);
    const WaveformColours colours;

    // Peaks as a 16-bit pack publishes them, cleaned as the store does.
    std::vector<float> peaks;

    for (auto value : drumHit (400))
        peaks.push_back (value * 32767.0f);

    waveform.setWaveform (cleanPeaks (peaks), 0.4);
    const auto image = render (waveform);
    save (image, "playing");

    // Left of the position only played bars, right of it only unplayed ones.
    EXPECT_GT (countInColumns (image, 0, 230, colours.played), 500);
    EXPECT_EQ (countInColumns (image, 0, 230, colours.unplayed), 0);
    EXPECT_GT (countInColumns (image, 250, 600, colours.unplayed), 100);
    EXPECT_EQ (countInColumns (image, 250, 600, colours.played), 0);

    // The position line spans the height at 40 %.
    EXPECT_EQ (countInColumn (image, 240, colours.position), 60);

    // The loud start is taller than the quiet end, and bars are mirrored around the middle.
    EXPECT_GT (countInColumns (image, 0, 30, colours.played),
               3 * countInColumns (image, 570, 600, colours.unplayed));
    EXPECT_EQ (countInColumns (image, 0, 3, colours.played) % 2, 0);
}

TEST (SampleWaveform, withoutProgressOrPeaksItDrawsWhatItHas)
{
    SampleWaveform waveform;
    waveform.setBounds (0, 0, 300, 40);
    const WaveformColours colours;

    waveform.setWaveform (drumHit (1000), -1.0);
    auto image = render (waveform);
    save (image, "not-current");
    EXPECT_EQ (countInColumns (image, 0, 300, colours.played), 0);
    EXPECT_EQ (countInColumns (image, 0, 300, colours.position), 0);
    EXPECT_GT (countInColumns (image, 0, 300, colours.unplayed), 300);

    // No peaks yet: a thin middle line, nothing else.
    waveform.setWaveform ({}, -1.0);
    image = render (waveform);
    save (image, "no-peaks");
    EXPECT_EQ (countInColumns (image, 0, 300, colours.unplayed), 0);
    EXPECT_NE (image.getPixelAt (150, 20), juce::Colour (backgroundArgb));
    EXPECT_EQ (image.getPixelAt (150, 5), juce::Colour (backgroundArgb));

    // Fewer peaks than bars still fill the width.
    waveform.setWaveform ({1.0f, 0.5f}, 1.0);
    image = render (waveform);
    EXPECT_GT (countInColumns (image, 0, 30, colours.played), 0);
    EXPECT_GT (countInColumns (image, 250, 299, colours.played), 0);
}

TEST (SampleWaveform, aClickOrDragReportsTheFractionUnderTheMouse)
{
    SampleWaveform waveform;
    waveform.setBounds (0, 0, 400, 40);
    std::vector<double> fractions;
    waveform.onSeek = [&] (double f) { fractions.push_back (f); };

    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto eventAt = [&] (float x)
    {
        return juce::MouseEvent (source, {x, 20.0f}, {}, juce::MouseInputSource::defaultPressure, 0.0f, 0.0f,
                                 0.0f, 0.0f, &waveform, &waveform, juce::Time::getCurrentTime(), {x, 20.0f},
                                 juce::Time::getCurrentTime(), 1, false);
    };

    waveform.mouseDown (eventAt (200.0f));
    waveform.mouseDrag (eventAt (300.0f));
    waveform.mouseDrag (eventAt (-50.0f));
    waveform.mouseDrag (eventAt (900.0f));
    EXPECT_EQ (fractions, (std::vector<double>{0.5, 0.75, 0.0, 1.0}));
}
} // namespace hub::samples
