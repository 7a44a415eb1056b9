/*
 * Turns a downloader error text into the short reason the user sees. It scans the rule table in
 * order, matching substrings without regard to case. A text that no rule matches is logged through
 * redactForLog and gets a generic reason.
 */
#include "downloads/DownloadFailureLabel.h"

#include "core/LogRedaction.h"

namespace hub
{
namespace
{
// An error text containing `contains` gets `label`, and an empty label shows no reason.
struct LabelRule
{
    const char* contains;
    const char* label;
};

// First match wins; the last two rows name the refusals of the installer download's own limits.
const LabelRule failureLabels[] = {
    {"cancelled", ""},
    {"couldn't reach", "OMBRIX SERVICES COULD NOT BE REACHED"},
    {"interrupted", "OMBRIX SERVICES COULD NOT BE REACHED"},
    {"disk write", "COULD NOT WRITE TO YOUR DOWNLOADS FOLDER"},
    {"couldn't write", "COULD NOT WRITE TO YOUR DOWNLOADS FOLDER"},
    {"incomplete", "THE DOWNLOAD DID NOT FINISH"},
    {"no usable installer address", "NO USABLE INSTALLER ADDRESS"},
    {"too large", "THE FILE IS LARGER THAN ANY INSTALLER"},
};
} // namespace

juce::String failureLabel (const juce::String& error)
{
    if (error.isEmpty())
        return {};

    // Order decides ties: a text holding both "cancelled" and "interrupted" gets the empty label,
    // because "cancelled" comes first.
    for (const auto& rule : failureLabels)
        if (error.containsIgnoreCase (rule.contains))
            return rule.label;

    juce::Logger::writeToLog (
        redactForLog ("[Update] unrecognised download error '" + error + "' -> generic reason shown"));
    return "TRY AGAIN IN A MOMENT";
}
} // namespace hub
