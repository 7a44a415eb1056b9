/*
 * Gathers what the product stage needs from the hub model into one StageInputs value. Entries are
 * held by pointer, and card statuses come through a lambda that captures the model by reference.
 * The inputs are therefore valid only while the model lives and before it changes. Loading counts
 * as true while a refresh runs or before the account has been asked.
 */
#include "catalog/StageFacts.h"

namespace hub
{
StageInputs stageInputsOf (const HubModel& model,
                           std::function<UninstallMode (const juce::String&)> uninstallMode)
{
    StageInputs inputs;
    inputs.entries = &model.entries();
    inputs.subscription = model.subscription();
    inputs.subscriptionText = model.subscriptionStatus().text;
    inputs.loading = model.isRefreshing() || ! model.hasAskedAccount();
    inputs.status = [&model] (const ProductEntry& entry) { return model.cardStatus (entry); };
    inputs.uninstallMode = std::move (uninstallMode);
    inputs.catalogFailed = model.catalogFailed();
    inputs.catalogMessage = model.catalogMessage();
    inputs.uninstallNotice = model.uninstallNotice();
    inputs.notice = model.notice();
    inputs.cacheNotice = model.cacheNotice();
    inputs.uninstallNoticeProduct = model.uninstallNoticeProductId();
    inputs.noticeProduct = model.noticeProductId();
    return inputs;
}
} // namespace hub
