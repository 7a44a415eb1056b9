#pragma once
#include <juce_gui_basics/juce_gui_basics.h>
class HubLiteApplication final : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "Ombrix Hub"; }
    const juce::String getApplicationVersion() override { return "0.13.9.14"; }
    void initialise (const juce::String&) override {}
    void shutdown() override {}
};
