/*
 * Draws a waveform as peak bars split into played and unplayed by a progress fraction, and wraps
 * that drawing in a component that stores peaks, progress and colours and turns clicks and drags
 * into seek fractions. The component's paint calls the same free function the table uses for its
 * cells, so both look alike.
 */
#include "samples/components/SampleWaveform.h"

namespace hub::samples
{
namespace
{
constexpr float barPitch = 3.0f; ///< one bar and its gap, in pixels
constexpr float barWidth = 2.0f;
constexpr float smallestBar = 1.0f;
} // namespace

void paintWaveform (juce::Graphics& g, juce::Rectangle<float> area, const std::vector<float>& peaks,
                    double progress, const WaveformColours& colours)
{
    if (area.isEmpty())
        return;

    const auto middle = area.getCentreY();
    // Progress is clamped to 0..1 before becoming an x; e.g. 0.25 over a 200 px area starting at x
    // 10 gives 60.
    const auto playedUpTo = progress >= 0.0
                                ? area.getX() + area.getWidth() * (float) juce::jlimit (0.0, 1.0, progress)
                                : area.getX();

    if (peaks.empty())
    {
        g.setColour (colours.unplayed.withMultipliedAlpha (0.5f));
        g.fillRect (area.getX(), middle - 0.5f, area.getWidth(), 1.0f);
    }
    else
    {
        // Each bar shows the loudest peak of the stretch of values it covers, so no transient is lost
        // however many values there are per pixel.
        const auto bars = juce::jmax (1, (int) (area.getWidth() / barPitch));
        // There is one bar per 3 px, at least one; each covers perBar values, e.g. 1000 peaks over
        // 100 bars gives 10 values each.
        const auto perBar = (double) peaks.size() / bars;
        juce::RectangleList<float> played, unplayed;

        for (int bar = 0; bar < bars; ++bar)
        {
            const auto first = (size_t) (bar * perBar);
            // last is at least first + 1, so with fewer peaks than bars each bar still reads a
            // value; the size check in the loop keeps it inside the vector.
            const auto last = juce::jmax (first + 1, (size_t) ((bar + 1) * perBar));
            float loudest = 0.0f;

            for (auto i = first; i < last && i < peaks.size(); ++i)
                loudest = juce::jmax (loudest, peaks[i]);

            // Bars are at least 1 px tall, so silence still shows a line.
            const auto height =
                juce::jmax (smallestBar, juce::jlimit (0.0f, 1.0f, loudest) * area.getHeight());
            // Bars are spread over the full width by index rather than by pitch, so leftover
            // pixels are shared out between the gaps.
            const auto x = area.getX() + (float) bar * area.getWidth() / (float) bars;
            // A bar counts as played when its centre lies before the played edge.
            const juce::Rectangle<float> rect (x, middle - height * 0.5f, barWidth, height);
            (x + barWidth * 0.5f < playedUpTo ? played : unplayed).addWithoutMerging (rect);
        }

        // Each colour's bars are filled with one call.
        g.setColour (colours.unplayed);
        g.fillRectList (unplayed);
        g.setColour (colours.played);
        g.fillRectList (played);
    }

    if (progress >= 0.0)
    {
        g.setColour (colours.position);
        // The position line is clamped to stay inside the area when progress reaches 1.
        g.fillRect (juce::jmin (playedUpTo, area.getRight() - 1.0f), area.getY(), 1.0f, area.getHeight());
    }
}

//==============================================================================
void SampleWaveform::setWaveform (std::vector<float> newPeaks, double newProgress)
{
    // Identical peaks and progress skip the repaint, so repeated identical updates cost nothing.
    if (newPeaks == peaks && newProgress == progress)
        return;

    peaks = std::move (newPeaks);
    progress = newProgress;
    repaint();
}

void SampleWaveform::setColours (const WaveformColours& newColours)
{
    colours = newColours;
    repaint();
}

void SampleWaveform::paint (juce::Graphics& g)
{
    paintWaveform (g, getLocalBounds().toFloat(), peaks, progress, colours);
}

void SampleWaveform::mouseDown (const juce::MouseEvent& e)
{
    seekTo (e.position.x);
}

void SampleWaveform::mouseDrag (const juce::MouseEvent& e)
{
    seekTo (e.position.x);
}

void SampleWaveform::seekTo (float x)
{
    // With no callback or zero width nothing is reported; the fraction is clamped, so drags past
    // either edge report 0 or 1.
    if (onSeek != nullptr && getWidth() > 0)
        onSeek (juce::jlimit (0.0, 1.0, (double) x / getWidth()));
}
} // namespace hub::samples
