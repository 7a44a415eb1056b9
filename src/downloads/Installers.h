#pragma once

#include <juce_core/juce_core.h>

namespace hub
{
/** The file name an installer or package is saved under in the Downloads folder: the address cut at the
    first "?", its last path part, URL escapes decoded, made a legal file name and trimmed. When that is
    empty, has no ".", or could name anything but a file directly inside the folder (".." and the like),
    the product id (made legal) followed by the platform's installer extension (".run" here) for plugins or
   ".zip" for other products. Pure. */
juce::String installerFileName (const juce::String& address, const juce::String& productId, bool plugin);

/** The short badge of a product's file: "-" without a usable address, the platform's badge ("WIN" on Windows,
   "LINUX" here) for plugins, else the address's extension (cut at "?") upper-cased when 1 to 4 characters
   long, else "FILE". Pure. */
juce::String installerBadgeFor (const juce::String& address, bool plugin);

/** A registered uninstall command taken apart into the program to start and its parameters. */
struct UninstallCommand
{
    juce::String program;
    juce::String parameters; ///< the rest of the command line, trimmed; empty when none
};

/** Splits a command as the system's shell would find its program: a command that starts with a double
    quote names the program up to the next quote, and the parameters are the rest after it; otherwise the
    program ends at the first space. Both are trimmed. Pure. */
UninstallCommand splitUninstallCommand (const juce::String& command);

/** The parameters as separate arguments: split at blanks, a double-quoted run kept together without its
    quotes. Nothing is expanded or interpreted. Pure. */
juce::StringArray parameterWords (const juce::String& parameters);
} // namespace hub
