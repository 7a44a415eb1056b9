// The smallest JUCE window: the reference the hub's start-up is measured against.
#include <juce_gui_basics/juce_gui_basics.h>

// Opens one centred 1200 by 900 window with the native title bar, a dark background and all
// title-bar buttons, and does nothing else. The application object owns the window through a
// unique pointer, and shutdown resets that pointer so the window is destroyed along with the
// application.
class EmptyJuceWindowApplication final : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "Empty Juce Window"; }
    const juce::String getApplicationVersion() override { return "1.0.0"; }

    void initialise (const juce::String&) override
    {
        window = std::make_unique<juce::DocumentWindow> ("EMPTY JUCE WINDOW", juce::Colour (0xff17181b),
                                                         juce::DocumentWindow::allButtons);
        window->setUsingNativeTitleBar (true);
        window->centreWithSize (1200, 900);
        window->setVisible (true);
    }

    void shutdown() override { window = nullptr; }

private:
    std::unique_ptr<juce::DocumentWindow> window;
};

START_JUCE_APPLICATION (EmptyJuceWindowApplication)
