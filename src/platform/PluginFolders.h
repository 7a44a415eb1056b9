#pragma once

#include <juce_core/juce_core.h>

namespace hub::platform
{
/** The folders where VST3 plugins are installed, in the order the hub looks through them: the common
    (system-wide) folders first, then the user's own. On Linux these are the locations the VST3 SDK defines
    for the platform: /usr/lib/vst3, /usr/local/lib/vst3, then ~/.vst3. On Windows: the VST3 folder under
    %CommonProgramFiles% (else Program Files\Common Files), then %LOCALAPPDATA%\Programs\Common\VST3.
    Folders are listed whether or not they exist. Any thread.
*/
juce::Array<juce::File> vst3Folders();
} // namespace hub::platform
