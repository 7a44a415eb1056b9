#include "app/HubLiteApplication.h"
#include "app/InstanceHandOver.h"

JUCE_CREATE_APPLICATION_DEFINE (HubLiteApplication)

// The hand-over to a running hub happens before JUCE starts, so that a later launch forwards its link
// instead of opening a second window.
int main (int argc, char* argv[])
{
    const auto decision = InstanceHandOver::claimOrForward (InstanceHandOver::commandLineFrom (argc, argv));

    if (! decision.has_value())
        return 1; // a running hub neither took the line nor let this launch take its place

    if (*decision == InstanceHandOver::Decision::forwarded)
        return 0;

    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    const auto result = juce::JUCEApplicationBase::main (argc, (const char**) argv);
    InstanceHandOver::release();
    return result;
}
