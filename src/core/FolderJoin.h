#pragma once

#include <juce_core/juce_core.h>

/** Joining a folder and a name that came from outside the hub: the service, an archive, an address or the
    command line.

    juce::File::getChildFile is not safe for such names: on Linux it reads a leading "~" as the home folder
    (or "~x" as a path of its own), and it follows "..". Every name from outside becomes a path only through
    fileInside, which never interprets the name and checks that the result stays inside its folder.
*/
namespace hub
{
/** True when the name can only ever mean a file directly inside a folder: not empty, not "." or "..",
    without separators of any system, without control characters, not starting with a blank and at most 255
    characters. A leading "~" is allowed: fileInside keeps it as part of the name. Pure. */
bool isPlainFileName (const juce::String& name);

/** The file folder/name, where name is one plain name or a relative path of plain names separated by '/'.

    Each segment is taken literally (a leading "~" is a character of the name, never the home folder).
    Returns an empty juce::File when the name is refused: empty, absolute, with an empty, "." or ".."
    segment, with a segment that is not a plain name, or when the result would not lie inside folder (which
    must be an absolute path). Pure; any thread.
*/
juce::File fileInside (const juce::File& folder, const juce::String& name);

/** A path typed on the command line: absolute when it starts at a root of this system, otherwise relative
    to workingFolder, with ".." allowed (the person chose it). A leading "~" reached us because the shell
    left it alone (quoted, or no such user), so it is a character of a relative name, never the home folder.
    Pure; any thread. */
juce::File fileFromCommandLine (const juce::File& workingFolder, const juce::String& typed);
} // namespace hub
