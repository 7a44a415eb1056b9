#pragma once

namespace hub::platform
{
/** Starts the toolkit's list of the system's fonts empty, so that making the first typeface costs nothing.

    The hub draws only the faces built into it (its look and feel gives every font one of them). JUCE on
    Linux opens every font file of the desktop when its font list is made, and the list is made by the first
    typeface of any kind, an embedded one included: with the hundreds to thousands of font files a desktop
    has, that alone was most of the time to the first painted frame. Windows makes embedded faces without a
    list of the system's fonts, so there this does nothing.

    Call first thing in the process, before any other thread runs: on Linux the environment is changed for a
    moment (and put back, so that programs the hub starts get the environment it was given). */
void startFontListWithoutSystemFonts();
} // namespace hub::platform
