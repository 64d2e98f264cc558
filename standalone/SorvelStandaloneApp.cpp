// The Standalone application: the framework's Standalone window around the
// plug-in, started by a command line of its own. --help and --version print
// and exit before any window or audio device opens.
#include <cstdio>
#include <memory>

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include "StandaloneCommandLine.h"
#include "StandaloneTransport.h"
#include "TransportBar.h"

namespace
{
// The framework's Standalone window with a small transport in its title
// bar, right of the Options button: the plug-in's play head while the
// window lives.
class SorvelStandaloneWindow final : public juce::StandaloneFilterWindow
{
public:
    SorvelStandaloneWindow (const juce::String& title, juce::Colour background,
                            std::unique_ptr<juce::StandalonePluginHolder> holder)
        : juce::StandaloneFilterWindow (title, background, std::move (holder)), bar (transport)
    {
        if (auto* plugin = getPluginHolder())
        {
            if (plugin->processor != nullptr)
                plugin->processor->setPlayHead (&transport);

            // After the plug-in's player, so that a block moves the song on
            // once the plug-in has read where it starts.
            plugin->deviceManager.addAudioCallback (&transport);
        }

        juce::Component::addAndMakeVisible (bar);
        resized();
    }

    ~SorvelStandaloneWindow() override
    {
        if (auto* plugin = getPluginHolder())
        {
            plugin->deviceManager.removeAudioCallback (&transport);

            if (plugin->processor != nullptr)
            {
                const juce::ScopedLock lock (plugin->processor->getCallbackLock());
                plugin->processor->setPlayHead (nullptr);
            }
        }
    }

    void resized() override
    {
        juce::StandaloneFilterWindow::resized();
        const int titleHeight = getTitleBarHeight();
        bar.setBounds (76, 4, TransportBar::preferredWidth, juce::jmax (0, titleHeight - 6));
    }

private:
    StandaloneTransport transport;
    TransportBar bar;
};

class SorvelStandaloneApp final : public juce::JUCEApplication
{
public:
    SorvelStandaloneApp()
    {
        // Where the devices and the sound of the last session are kept:
        // ~/.config/Sorvel.settings on Linux, as the framework's own
        // Standalone application kept them.
        juce::PropertiesFile::Options options;
        options.applicationName = JucePlugin_Name;
        options.filenameSuffix = ".settings";
        options.osxLibrarySubFolder = "Application Support";
       #if JUCE_LINUX || JUCE_BSD
        options.folderName = "~/.config";
       #endif
        settingsFile = options.getDefaultFile();
        settings.setStorageParameters (options);
    }

    const juce::String getApplicationName() override { return JucePlugin_Name; }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String&) override
    {
        const auto commandLine = StandaloneCommandLine::read (getCommandLineParameterArray());

        switch (commandLine.action)
        {
            case StandaloneCommandLine::Action::printHelp:
                std::fputs (StandaloneCommandLine::usageText (settingsFile).toRawUTF8(), stdout);
                exitAtOnce (0);
                return;

            case StandaloneCommandLine::Action::printVersion:
                std::printf ("%s %s\n", JucePlugin_Name, JucePlugin_VersionString);
                exitAtOnce (0);
                return;

            case StandaloneCommandLine::Action::usageError:
                std::fprintf (stderr, "sorvel: %s\nTry 'sorvel --help'.\n", commandLine.error.toRawUTF8());
                exitAtOnce (StandaloneCommandLine::usageStatus);
                return;

            case StandaloneCommandLine::Action::openWindow:
                break;
        }

        auto holder = std::make_unique<juce::StandalonePluginHolder> (settings.getUserSettings(), false);

        // Without a display there is no window to open: the plug-in plays
        // on in the background.
        if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        {
            windowlessHolder = std::move (holder);
            return;
        }

        const auto background = juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
        window = std::make_unique<SorvelStandaloneWindow> (getApplicationName(), background, std::move (holder));
        window->setVisible (true);
    }

    void shutdown() override
    {
        windowlessHolder = nullptr;
        window = nullptr;
        settings.saveIfNeeded();
    }

    void systemRequestedQuit() override
    {
        if (windowlessHolder != nullptr)
            windowlessHolder->savePluginState();

        if (window != nullptr)
            window->getPluginHolder()->savePluginState();

        // A dialog that is still open is dismissed first; quitting waits for
        // it to go.
        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
            juce::Timer::callAfterDelay (100, [] {
                if (auto* app = juce::JUCEApplicationBase::getInstance())
                    app->systemRequestedQuit();
            });
        else
            quit();
    }

private:
    // Ends the application before its message loop runs: nothing has been
    // opened yet.
    void exitAtOnce (int status)
    {
        std::fflush (stdout);
        setApplicationReturnValue (status);
        quit();
    }

    juce::ApplicationProperties settings;
    juce::File settingsFile;
    std::unique_ptr<juce::StandalonePluginHolder> windowlessHolder;
    std::unique_ptr<juce::StandaloneFilterWindow> window;
};
} // namespace

START_JUCE_APPLICATION (SorvelStandaloneApp)
