#pragma once

#include "platform/Platform.h"

#include <map>
#include <mutex>
#include <vector>

namespace hub::test
{
/** Reversible stand-in for DPAPI: a blob is a marker, this fake's key generation and the bytes XOR-ed with
    a key byte. unprotect fails on blobs another instance made, on damaged blobs and after changeKey()
    (as DPAPI fails after the user's key changed). failNext* make the next call fail. Any thread. */
class FakeDataProtection final : public platform::DataProtection
{
public:
    FakeDataProtection();

    std::optional<juce::MemoryBlock> protect (const juce::MemoryBlock& plain) override;
    std::optional<juce::MemoryBlock> unprotect (const juce::MemoryBlock& blob) override;

    /** Blobs made before this no longer unprotect. */
    void changeKey();

    void setProtectFails (bool shouldFail);
    void setUnprotectFails (bool shouldFail);

    int protectCalls() const;
    int unprotectCalls() const;

private:
    mutable std::mutex lock;
    juce::uint32 instanceId;
    juce::uint32 generation = 1;
    bool protectFails = false;
    bool unprotectFails = false;
    int protects = 0;
    int unprotects = 0;
};

/** Records every request; each returns `result` (true by default). Any thread. */
class FakeDesktopLauncher final : public platform::DesktopLauncher
{
public:
    struct Call
    {
        juce::String operation; ///< "openUrl", "openFile", "openFolder", "revealFile", "startProgram",
                                ///< "startInstaller"
        juce::String target;    ///< the address or the full path
        juce::StringArray arguments;
    };

    bool openUrl (const juce::String& address) override;
    bool openFile (const juce::File& file) override;
    bool openFolder (const juce::File& folder) override;
    bool revealFile (const juce::File& file) override;
    bool startProgram (const juce::File& program, const juce::StringArray& arguments) override;
    bool startInstaller (const juce::File& installer) override;

    /** Recorded as "startProgram"; answers as the user declining the rights prompt when told to. */
    UninstallerStart startUninstaller (const juce::File& program,
                                       const juce::StringArray& arguments) override;

    void setResult (bool shouldSucceed);
    void setUninstallerDeclined (bool declined);
    std::vector<Call> calls() const;
    void clear();

private:
    bool record (Call call);

    mutable std::mutex lock;
    std::vector<Call> recorded;
    bool result = true;
    bool uninstallerDeclined = false;
};

/** A registry held in maps; key paths and value names compare without regard to case, as on Windows.
    Any thread. */
class FakeRegistryReader final : public platform::RegistryReader
{
public:
    void setString (const juce::String& keyPath, const juce::String& valueName, const juce::String& value);
    void addSubkey (const juce::String& keyPath, const juce::String& subkeyName);
    void clear();

    juce::String readString (const juce::String& keyPath, const juce::String& valueName) override;
    juce::StringArray subkeyNames (const juce::String& keyPath) override;

private:
    static juce::String keyOf (const juce::String& keyPath);

    mutable std::mutex lock;
    std::map<juce::String, std::map<juce::String, juce::String>> values;
    std::map<juce::String, juce::StringArray> subkeys;
};

/** System settings with fixed answers; the version row is read as the Linux build reads it unless a test
    names another system. */
class FakeSystemSettings final : public platform::SystemSettings
{
public:
    bool reducedMotion = false;
    double refreshRateHz = 60.0;
    juce::String rowSystem{"linux"};

    bool prefersReducedMotion() override { return reducedMotion; }
    double displayRefreshRateHz() override { return refreshRateHz; }
    juce::String versionRowSystem() const override { return rowSystem; }
};

/** A full set of fakes, kept reachable by their own types for a test's set-up and checks. */
struct FakePlatform
{
    std::shared_ptr<FakeDataProtection> dataProtection = std::make_shared<FakeDataProtection>();
    std::shared_ptr<FakeDesktopLauncher> launcher = std::make_shared<FakeDesktopLauncher>();
    std::shared_ptr<FakeRegistryReader> registry = std::make_shared<FakeRegistryReader>();
    std::shared_ptr<FakeSystemSettings> settings = std::make_shared<FakeSystemSettings>();

    platform::Services services() const { return {dataProtection, launcher, registry, settings}; }
};

/** Puts a fresh set of fakes in place of the platform services for its lifetime. */
struct ScopedFakePlatform
{
    FakePlatform fakes;
    platform::ScopedServices scope{fakes.services()};
};
} // namespace hub::test
