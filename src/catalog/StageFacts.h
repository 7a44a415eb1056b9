#pragma once

#include "catalog/HubModel.h"
#include "catalog/StageRules.h"

namespace hub
{
/** What the product stage (LIBRARY and STORE) reads of the hub model: the entries, the subscription, the
    catalog's state and the notices, gathered in one place so that the stage's rules run against a real
    model without a display. The inputs refer to the model's entries and ask the model for card statuses:
    use them before the model changes again. uninstallMode may be empty (no UNINSTALL is offered).
    Message thread (the model's). */
StageInputs stageInputsOf (const HubModel& model,
                           std::function<UninstallMode (const juce::String&)> uninstallMode);
} // namespace hub
