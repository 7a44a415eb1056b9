#include "app/HubLiteApplication.h"

#include "app/HubLiteWindow.h"
#include "app/HubShellComponent.h"
#include "app/InstanceHandOver.h"
#include "app/TrayIcon.h"
#include "core/AppRules.h"
#include "core/HubConfig.h"
#include "core/LogRedaction.h"
#include "core/LoggerHandOff.h"
#include "core/StampedFileLogger.h"
#include "downloads/SceneCache.h"
#include "platform/FreeMemory.h"
#include "platform/LinkScheme.h"
#include "platform/Platform.h"
#include "service/BackgroundWork.h"
#include "ui/HubLookAndFeel.h"
#include "ui/OmbrixFontCache.h"

namespace
{
constexpr const char* buildTag = " (W-HUB-BUILD1) - ";

void log (const juce::String& line)
{
    juce::Logger::writeToLog (line);
}

juce::String configLine (const juce::String& name, const juce::String& value, const juce::String& key)
{
    return hub::redactForLog ("[Config] " + name + "=" + value + " (" + HubConfig::settingSource (key) + ")");
}
} // namespace

HubLiteApplication::HubLiteApplication() = default;

HubLiteApplication::~HubLiteApplication()
{
    tearDown();
}

const juce::String HubLiteApplication::getApplicationName()
{
    return applicationName;
}

const juce::String HubLiteApplication::getApplicationVersion()
{
    return applicationVersion;
}

// One hub per user is kept by InstanceHandOver, before JUCE starts. JUCE's own check is left off: on
// Linux it forwards nothing (MessageManager::broadcastMessage is empty) and its lock file lives in the home
// folder, so a hub with its own runtime folder (the demo, a test) would quit silently while another runs.
bool HubLiteApplication::moreThanOneInstanceAllowed()
{
    return true;
}

void HubLiteApplication::initialise (const juce::String& commandLine)
{
    hub::platform::limitAllocatorPools(); // before the workers start

    // Installed through the hand-off, so that worker threads still logging at shutdown never reach a
    // deleted logger.
    hub::LoggerHandOff::instance().attach (std::make_unique<StampedFileLogger> (HubConfig::logFile()));
    loggerAttached = true;

    log ("[Boot] Ombrix Hub lite " + getApplicationVersion() + buildTag +
         juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName());
    logConfiguration();

    // Kept right at every start (the program may have moved since it was installed), so that a link the
    // browser is sent back with after sign-in reaches this program.
    if (! hub::platform::registerLinkScheme (
            juce::File::getSpecialLocation (juce::File::currentExecutableFile)))
        log ("[Boot] the ombrixhub link scheme could not be registered");

    // The embedded faces are made on a worker while the toolkit connects to the display, so that the shell's
    // first layout finds them ready.
    fontsReady = std::async (std::launch::async, &OmbrixFontCache::prepareEmbeddedFaces);

    // Desktop settings are read by helper processes; this one runs while the toolkit starts its own.
    if (auto settings = hub::platform::services().settings)
        settings->prepare();

    lookAndFeel = std::make_unique<HubLookAndFeel>();
    juce::LookAndFeel::setDefaultLookAndFeel (lookAndFeel.get());

    mainWindow = std::make_unique<HubLiteWindow>();
    log ("[Boot] window up");

    if (const auto reason = InstanceHandOver::unavailableReason(); reason.isNotEmpty())
        log ("[Instance] single instance unavailable: " + reason + " - this hub runs without it");

    createTrayIcon();

    juce::WeakReference<HubLiteApplication> weakThis (this);
    InstanceHandOver::setReceiver (
        [weakThis] (const juce::String& line)
        {
            if (auto* app = weakThis.get())
                app->anotherInstanceStarted (line);
        });

    const auto argument = AppRules::trimLaunchArgument (commandLine);

    if (argument.isNotEmpty())
    {
        log ("[Instance] launched with an argument -> " + hub::redactQuery (argument));

        // Handled once the window and the shell are fully up.
        juce::MessageManager::callAsync (
            [weakThis, argument]
            {
                if (auto* app = weakThis.get())
                    app->deliverLaunchArgument (argument);
            });
    }
}

void HubLiteApplication::createTrayIcon()
{
    trayIcon = TrayIcon::createForDesktop();

    juce::WeakReference<HubLiteApplication> weakThis (this);
    trayIcon->onOpen = [weakThis]
    {
        if (auto* app = weakThis.get())
            app->reopenWindow ("tray");
    };
    trayIcon->onQuit = [weakThis]
    {
        log ("[Tray] QUIT -> real exit");

        if (auto* app = weakThis.get())
            app->systemRequestedQuit();
    };

    // While there is an icon the close button only hides the window; without one it quits. A tray that
    // took the icon's request may still not show it (never took it in, keeps it unmapped, gives it no
    // room): hiding the window then would leave nothing on screen to bring it back, so close quits.
    trayIcon->onAddedChanged = [weakThis] (bool added)
    {
        auto* app = weakThis.get();

        if (app == nullptr || app->mainWindow == nullptr)
            return;

        if (added)
            app->mainWindow->setCloseHandler (
                [weakThis]
                {
                    auto* owner = weakThis.get();

                    if (owner == nullptr || owner->trayIcon == nullptr)
                        return;

                    if (owner->trayIcon->isIconShown())
                    {
                        owner->trayIcon->handleClose (*owner->mainWindow);
                        return;
                    }

                    log ("[Tray] close -> icon not shown by the tray, quitting");
                    owner->systemRequestedQuit();
                });
        else
            app->mainWindow->setCloseHandler (nullptr);
    };

    trayIcon->onAddedChanged (trayIcon->isAdded());
}

void HubLiteApplication::logConfiguration()
{
    log (configLine ("apiBaseURL", HubConfig::apiBaseUrl(), HubConfig::apiBaseUrlKey));
    log (configLine ("productsManifestURL", HubConfig::productsManifestUrl(),
                     HubConfig::productsManifestUrlKey));
    log (configLine ("googleStartURL", HubConfig::googleStartUrl(), HubConfig::googleStartUrlKey));

    const auto configFile = HubConfig::configFile();
    log ("[Config] configFile=" + configFile.getFullPathName() +
         (configFile.existsAsFile() ? " (present)" : " (absent)"));
    log ("[Config] supportRoot=" + HubConfig::supportFolder().getFullPathName());
    log ("[Config] sessionStore=" + HubConfig::sessionFile().getFullPathName());
}

void HubLiteApplication::shutdown()
{
    // First of all: a launch from now on must become the next hub, not hand its link to this one.
    InstanceHandOver::release();
    tearDown();
}

// Reverse order of start-up; the logger goes last so that everything before it can still log.
void HubLiteApplication::tearDown()
{
    InstanceHandOver::setReceiver (nullptr);
    trayIcon = nullptr;
    mainWindow = nullptr;
    endBackgroundWork();

    if (fontsReady.valid())
        fontsReady.wait();

    if (lookAndFeel != nullptr)
    {
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        lookAndFeel = nullptr;
    }

    if (loggerAttached)
    {
        hub::LoggerHandOff::instance().detach();
        loggerAttached = false;
    }
}

// Workers of service calls may still run (a catalog refresh at quit): stop their transfers and give them a
// moment to end, so none of them outlives the toolkit it posts to.
void HubLiteApplication::endBackgroundWork()
{
    constexpr int waitLimitMs = 3000;
    hub::BackgroundWork::beginShutdown();
    hub::SceneCache::instance().shutdown();

    if (! hub::BackgroundWork::waitUntilIdle (waitLimitMs))
        log ("[Shutdown] " + juce::String (hub::BackgroundWork::running()) +
             " background task(s) still running");
}

void HubLiteApplication::anotherInstanceStarted (const juce::String& commandLine)
{
    const auto argument = AppRules::trimLaunchArgument (commandLine);
    log ("[Instance] second instance -> " + AppRules::launchArgumentForLog (argument));

    if (argument.isEmpty())
        reopenWindow ("relaunch");
    else
        deliverLaunchArgument (argument);
}

void HubLiteApplication::deliverLaunchArgument (const juce::String& argument)
{
    if (mainWindow == nullptr)
        return;

    if (auto* shell = mainWindow->getShell(); shell != nullptr && shell->handleDeepLink (argument))
        mainWindow->bringToFront();
}

void HubLiteApplication::systemRequestedQuit()
{
    InstanceHandOver::release();
    quit();
}

void HubLiteApplication::memoryWarningReceived() {}

bool HubLiteApplication::backButtonPressed()
{
    return false;
}

void HubLiteApplication::reopenWindow (const juce::String& reason)
{
    if (mainWindow == nullptr)
        return;

    log ("[Tray] open (" + reason + ") -> window back");
    mainWindow->bringToFront();
}
