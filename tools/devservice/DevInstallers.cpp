#include "DevData.h"

#include <string>

namespace devservice
{
namespace
{
/** The installer, with @NAME@, @VERSION@ and @PAYLOAD@ filled in. A POSIX shell script that needs only
    coreutils: it installs for the user running it, never asks for root, and touches nothing outside the
    user's VST3 folder and the Ombrix folder of the user's data folder. */
constexpr const char* installerTemplate = R"SH(#!/bin/sh
# @NAME@ @VERSION@ - installer for Linux.
#
# Installs the VST3 plugin for the user who runs it, without root: the bundle goes to ~/.vst3, and the
# plugin registers itself for uninstalling in the Ombrix uninstall folder of the user's data folder
# ($XDG_DATA_HOME/ombrix/uninstall, normally ~/.local/share/ombrix/uninstall), with an uninstaller that
# removes both. Running it again replaces an installed version (an update).
set -eu
umask 022

NAME='@NAME@'
VERSION='@VERSION@'

[ -n "${HOME:-}" ] || { echo "installer: HOME is not set" >&2; exit 1; }
case "$HOME" in /*) ;; *) echo "installer: HOME is not an absolute path" >&2; exit 1 ;; esac

DATA_DIR="${XDG_DATA_HOME:-}"
case "$DATA_DIR" in /*) ;; *) DATA_DIR="$HOME/.local/share" ;; esac

VST3_DIR="$HOME/.vst3"
UNINSTALL_DIR="$DATA_DIR/ombrix/uninstall"
PROGRAM_DIR="$DATA_DIR/ombrix/programs/$NAME"
BUNDLE="$VST3_DIR/$NAME.vst3"
ENTRY="$UNINSTALL_DIR/$NAME.json"
STAGE="$VST3_DIR/.$NAME.vst3.installing.$$"

# Text as the inside of a JSON string: backslashes and quotes escaped.
json_text() { printf '%s' "$1" | sed -e 's/\\/\\\\/g' -e 's/"/\\"/g'; }

trap 'rm -rf -- "$STAGE" "$ENTRY.tmp.$$"' EXIT

mkdir -p -- "$VST3_DIR" "$UNINSTALL_DIR" "$PROGRAM_DIR"
rm -rf -- "$STAGE"
mkdir -p -- "$STAGE/Contents/Resources" "$STAGE/Contents/x86_64-linux"

cat > "$STAGE/Contents/Resources/moduleinfo.json" <<MODULEINFO
{
  "Name": "$NAME",
  "Version": "$VERSION",
  "Factory Info": { "Vendor": "Ombrix", "URL": "https://ombrix.test" }
}
MODULEINFO

base64 -d > "$STAGE/Contents/x86_64-linux/$NAME.so" <<'PAYLOAD'
@PAYLOAD@
PAYLOAD

# The new bundle takes the old one's place in one step once it is complete.
if [ -e "$BUNDLE" ]; then rm -rf -- "$BUNDLE"; fi
mv -- "$STAGE" "$BUNDLE"

# The uninstaller finds what to remove in files beside it, so no path is ever spliced into a script.
cat > "$PROGRAM_DIR/uninstall" <<'UNINSTALL'
#!/bin/sh
# Removes an Ombrix plugin installed for this user: its VST3 bundle, its uninstall entry and this program.
set -eu
HERE=$(CDPATH= cd -- "$(dirname -- "$0")" && pwd)
IFS= read -r BUNDLE < "$HERE/bundle-path" || true
IFS= read -r ENTRY < "$HERE/uninstall-entry" || true
case "$BUNDLE" in /*.vst3) rm -rf -- "$BUNDLE" ;; esac
case "$ENTRY" in /*.json) rm -f -- "$ENTRY" ;; esac
rm -rf -- "$HERE"
[ "${1:-}" = "--quiet" ] || echo "uninstalled: $BUNDLE"
UNINSTALL
chmod 755 "$PROGRAM_DIR/uninstall"
printf '%s\n' "$BUNDLE" > "$PROGRAM_DIR/bundle-path"
printf '%s\n' "$ENTRY" > "$PROGRAM_DIR/uninstall-entry"

UNINSTALLER=$(json_text "$PROGRAM_DIR/uninstall")
cat > "$ENTRY.tmp.$$" <<REGISTRATION
{
  "DisplayName": "$(json_text "$NAME")",
  "Publisher": "Ombrix",
  "DisplayVersion": "$(json_text "$VERSION")",
  "InstallLocation": "$(json_text "$BUNDLE")",
  "UninstallString": "\"$UNINSTALLER\"",
  "QuietUninstallString": "\"$UNINSTALLER\" --quiet"
}
REGISTRATION
mv -- "$ENTRY.tmp.$$" "$ENTRY"

echo "installed: $BUNDLE ($VERSION)"
)SH";

/** The published plugins and the versions their installers carry: the catalog's latest versions. */
struct PluginRelease
{
    const char* id;
    const char* version;
};

constexpr PluginRelease releases[] = {
    {"tamber", "1.0.4"}, {"drosk", "2.3.1"},  {"koppa", "1.8.0"},    {"varnel", "1.2.0"},
    {"brel", "1.0.2"},   {"halden", "0.9.0"}, {"lunet-free", "3.0"},
};
} // namespace

juce::String pluginReleaseVersion (const juce::String& productId)
{
    for (const auto& release : releases)
        if (productId.equalsIgnoreCase (release.id))
            return release.version;

    return "1.0.0";
}

juce::String pluginBundleName (const juce::String& productId)
{
    return "Ombrix " + productId.toUpperCase();
}

namespace
{
/** The hub's own installer, with @VERSION@ filled in. The local service has no hub build to ship, so it
    only records that it ran (what a person or a test can check) in the user's Ombrix data folder. */
constexpr const char* hubInstallerTemplate = R"SH(#!/bin/sh
# Ombrix Hub @VERSION@ - installer for Linux (the local service's stand-in: it installs nothing).
set -eu

[ -n "${HOME:-}" ] || { echo "installer: HOME is not set" >&2; exit 1; }
DATA_DIR="${XDG_DATA_HOME:-}"
case "$DATA_DIR" in /*) ;; *) DATA_DIR="$HOME/.local/share" ;; esac

mkdir -p -- "$DATA_DIR/ombrix"
printf 'Ombrix Hub @VERSION@ installer ran: %s\n' "$0" >> "$DATA_DIR/ombrix/hub-installer-runs.txt"
echo "Ombrix Hub @VERSION@: the local service's installer has nothing to install."
exit 0
)SH";
} // namespace

juce::String linuxHubInstallerScript (const juce::String& version)
{
    jassert (! version.containsAnyOf ("'%\\\n"));
    return juce::String (hubInstallerTemplate).replace ("@VERSION@", version);
}

juce::String linuxInstallerScript (const juce::String& bundleName, const juce::String& version,
                                   const juce::MemoryBlock& payload)
{
    // Wrapped at 76 characters, as base64 -d reads it.
    // Cut as plain bytes: indexing a long juce::String walks it from the start each time.
    const auto encoded = juce::Base64::toBase64 (payload.getData(), payload.getSize()).toStdString();
    std::string lines;
    lines.reserve (encoded.size() + encoded.size() / 76 + 1);

    for (size_t i = 0; i < encoded.size(); i += 76)
        lines.append (encoded, i, 76).push_back ('\n');

    const juce::String wrapped (lines);

    jassert (! bundleName.containsAnyOf ("'\\\n") && ! version.containsAnyOf ("'\\\n"));
    return juce::String (installerTemplate)
        .replace ("@NAME@", bundleName)
        .replace ("@VERSION@", version)
        .replace ("@PAYLOAD@\n", wrapped);
}
} // namespace devservice
