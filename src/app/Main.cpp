#include "app/HubLiteApplication.h"
#include "app/InstanceHandOver.h"

JUCE_CREATE_APPLICATION_DEFINE (HubLiteApplication)

// The hand-over to a running hub happens before JUCE starts, so that a later launch forwards its link
// instead of opening a second window.
int main (int argc, char* argv[])
{
    if (!InstanceHandOver::claimOrForward (InstanceHandOver::commandLineFrom (argc, argv)))
        return 0;

    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    const auto result = juce::JUCEApplicationBase::main (argc, (const char**) argv);
    InstanceHandOver::release();
    return result;
}
