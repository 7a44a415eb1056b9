#pragma once

#include <juce_core/juce_core.h>

/** The hub's diagnostic log, hub-lite.log: every line is stamped "[+<ms>ms] " with the time since the
    process was created and ends in CR LF. At start the file is cut to its newest 512 KiB at a line
    boundary and a banner is appended. Installed as JUCE's current logger; any thread may log.
*/
class StampedFileLogger final : public juce::FileLogger
{
public:
    static constexpr const char* welcomeMessage = "OMBRIX HUB lite (W-HUB-PAR2 EK)";
    static constexpr juce::int64 maxInitialFileSize = 524288;

    explicit StampedFileLogger (const juce::File& file);

    void logMessage (const juce::String& message) override;

    /** "[+<elapsed>ms] " + message: the line as written, without its line end. */
    static juce::String stampLine (const juce::String& message, juce::int64 nowMillis,
                                   juce::int64 startMillis);

    /** Milliseconds since the Unix epoch at which this process was created (the current time when unknown),
        fixed on first use. */
    static juce::int64 processStartMillis();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StampedFileLogger)
};
