#pragma once

#include "core/HubNavigation.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The base of every page of the signed-in hub. Message thread. */
class HubPageComponent : public juce::Component
{
public:
    std::function<void()> onSignOutRequested;
    std::function<void (hub::Page)> onNavigate;

protected:
    void navigate (hub::Page page)
    {
        if (onNavigate != nullptr)
            onNavigate (page);
    }
};
