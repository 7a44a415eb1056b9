#include "downloads/Installers.h"
#include "platform/PlatformTexts.h"

#include <gtest/gtest.h>

using namespace hub;

TEST (Installers, InstallerFileNameTable)
{
    struct Case
    {
        const char* address;
        const char* id;
        bool plugin;
        const char* expected;
    };

    const Case cases[] = {
        {"https://cdn.ombrix.test/win/drosk-setup.exe", "drosk", true, "drosk-setup.exe"},
        {"https://cdn.ombrix.test/win/BREL%20Setup%201.0.2.exe?sig=a/b.c&x=1", "brel", true,
         "BREL Setup 1.0.2.exe"},
        {"  https://cdn.ombrix.test/win/halden-setup.run  ", "halden", true, "halden-setup.run"},
        {"https://cdn.ombrix.test/win/", "drosk", true, "drosk{ext}"},
        {"https://cdn.ombrix.test/packs/", "drum-forge", false, "drum-forge.zip"},
        {"https://cdn.ombrix.test/download?file=kit.zip", "drum-forge", false, "drum-forge.zip"},
        {"https://cdn.ombrix.test/win/setup", "koppa", true, "koppa{ext}"},
        // Names that would leave the Downloads folder, or mean it, never come through.
        {"https://cdn.ombrix.test/win/..", "drosk", true, "drosk{ext}"},
        {"https://cdn.ombrix.test/win/%2E%2E", "drosk", true, "drosk{ext}"},
        {"https://cdn.ombrix.test/win/..%2F..%2F.bashrc", "drosk", true, ".....bashrc"},
        {"https://cdn.ombrix.test/win/%2E%2E%5Cevil.exe", "drosk", true, "..evil.exe"},
        {"https://cdn.ombrix.test/win/x%00y.exe", "drosk", true, "drosk{ext}"},
        {"https://cdn.ombrix.test/win/-rf.exe", "drosk", true, "-rf.exe"},
        {"https://cdn.ombrix.test/win/", "../../etc", true, "installer{ext}"},
        {"https://cdn.ombrix.test/win/", "..", true, "installer{ext}"},
    };

    for (const auto& c : cases)
    {
        // "{ext}": the extension the hub gives an installer it names itself, which differs by platform.
        const auto expected =
            juce::String (c.expected).replace ("{ext}", platform::platformTexts().installerExtension);
        const auto name = installerFileName (c.address, c.id, c.plugin);
        EXPECT_EQ (name, expected) << c.address;

        // Whatever the address, the name stays directly inside the folder.
        const juce::File folder ("/tmp/downloads");
        EXPECT_EQ (folder.getChildFile (name).getParentDirectory(), folder) << c.address;
    }
}

TEST (Installers, BadgeTable)
{
    struct Case
    {
        const char* address;
        bool plugin;
        const char* expected;
    };

    const Case cases[] = {
        {"", true, "-"},
        {"#", false, "-"},
        {"ftp://x/y.zip", false, "-"},
        {"https://x/y.run", true, platform::platformTexts().installerBadge},
        {"https://x/pack.zip?v=2", false, "ZIP"},
        {"https://x/pack.tar.gz", false, "GZ"},
        {"https://x/pack.installer", false, "FILE"},
        {"https://x/pack.", false, "FILE"},
    };

    for (const auto& c : cases)
        EXPECT_EQ (installerBadgeFor (c.address, c.plugin), juce::String (c.expected)) << c.address;
}

TEST (Installers, UninstallCommandSplitTable)
{
    struct Case
    {
        const char* command;
        const char* program;
        const char* parameters;
        juce::StringArray words;
    };

    const Case cases[] = {
        {"\"/opt/Ombrix Apps/DROSK/uninstall\" --quiet /S",
         "/opt/Ombrix Apps/DROSK/uninstall",
         "--quiet /S",
         {"--quiet", "/S"}},
        {"  \"/opt/x/uninstall\"  ", "/opt/x/uninstall", "", {}},
        {"/opt/x/uninstall --quiet", "/opt/x/uninstall", "--quiet", {"--quiet"}},
        {"/opt/x/uninstall", "/opt/x/uninstall", "", {}},
        {"/opt/x/uninstall   \"a b\"  c", "/opt/x/uninstall", "\"a b\"  c", {"a b", "c"}},
        {"\"/opt/unclosed quote --x", "/opt/unclosed quote --x", "", {}},
        {"", "", "", {}},
        {"\"/opt/x/u\" $(rm -rf ~); `x` ; | &",
         "/opt/x/u",
         "$(rm -rf ~); `x` ; | &",
         {"$(rm", "-rf", "~);", "`x`", ";", "|", "&"}},
    };

    for (const auto& c : cases)
    {
        const auto split = splitUninstallCommand (c.command);
        EXPECT_EQ (split.program, juce::String (c.program)) << c.command;
        EXPECT_EQ (split.parameters, juce::String (c.parameters)) << c.command;
        EXPECT_EQ (parameterWords (split.parameters), c.words) << c.command;
    }
}
