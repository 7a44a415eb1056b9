/*
 * Checks `dockLayout` at five widths from the smallest window up. Each of the twelve controls must
 * be non-empty, lie inside the dock and overlap no other control. The waveform and time must keep
 * minimum widths, and the loop control must end at the right page margin.
 */
#include "samples/SamplesPageRules.h"

#include <gtest/gtest.h>

namespace hub::samples::pagerules
{
namespace
{
TEST (DockLayout, EveryControlFitsSideBySideFromTheSmallestWindowUp)
{
    for (const auto width : {820, 1100, 1280, 1920, 3000})
    {
        SCOPED_TRACE (width);
        const auto l = dockLayout (width, dockHeight);
        const std::vector<std::pair<const char*, juce::Rectangle<int>>> parts{
            {"title", l.title},       {"restart", l.restart}, {"play", l.playPause},     {"stop", l.stop},
            {"waveform", l.waveform}, {"time", l.time},       {"sync", l.sync},          {"bpm", l.bpm},
            {"tap", l.tap},           {"key", l.key},         {"one-shots", l.oneShots}, {"loop", l.loop}};

        for (size_t i = 0; i < parts.size(); ++i)
        {
            SCOPED_TRACE (parts[i].first);
            EXPECT_FALSE (parts[i].second.isEmpty());
            EXPECT_TRUE (juce::Rectangle<int> (0, 0, width, dockHeight).contains (parts[i].second));

            // Starting `j` past `i` checks each pair once: 66 comparisons for 12 parts.
            for (size_t j = i + 1; j < parts.size(); ++j)
                EXPECT_FALSE (parts[i].second.intersects (parts[j].second)) << parts[j].first;
        }

        // The bar drops to 60 below 1200, so 820 and 1100 need only 60, and 1280 and wider need
        // 200.
        EXPECT_GE (l.waveform.getWidth(), width < 1200 ? 60 : 200) << "the waveform keeps room to seek in";
        EXPECT_GE (l.time.getWidth(), 90);
        EXPECT_EQ (l.loop.getRight(), width - pageMargin);
    }
}
} // namespace
} // namespace hub::samples::pagerules
