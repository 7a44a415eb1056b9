#include "app/HubLiteApplication.h"
#include "app/InstanceHandOver.h"
#include "platform/Console.h"
#include "platform/SystemFonts.h"

JUCE_CREATE_APPLICATION_DEFINE (HubLiteApplication)

// The hand-over to a running hub happens before JUCE starts, so that a later launch forwards its link
// instead of opening a second window. JUCE's entry point is main() on Linux and WinMain() on Windows, which
// is handed no arguments; the platform layer reads them from the system then.
JUCE_MAIN_FUNCTION
{
    // Before any thread runs, as it changes the environment for a moment.
    hub::platform::startFontListWithoutSystemFonts();

    const auto arguments = hub::platform::consoleArguments (JUCE_MAIN_FUNCTION_ARGS);
    const auto decision = InstanceHandOver::claimOrForward (InstanceHandOver::commandLineFrom (arguments));

    if (! decision.has_value())
        return 1; // a running hub neither took the line nor let this launch take its place

    if (*decision == InstanceHandOver::Decision::forwarded)
        return 0;

    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    const auto result = juce::JUCEApplicationBase::main (JUCE_MAIN_FUNCTION_ARGS);
    InstanceHandOver::release();
    return result;
}
