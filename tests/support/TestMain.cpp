#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// Starts JUCE's message loop once so that tests of asynchronous code can pump posted callbacks
// and timers with MessageManager::runDispatchLoopUntil.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    return RUN_ALL_TESTS();
}
