#include "ui/standalone/StandaloneWindow.h"

#if JucePlugin_Build_Standalone

//==============================================================================
/** The Standalone application: one Tandrel window, its settings (audio device, window place and
    size, transport, plug-in state) kept in Tandrel.settings in the user's configuration folder. */
class StandaloneApp : public juce::JUCEApplication
{
public:
    StandaloneApp()
    {
        juce::PropertiesFile::Options options;
        options.applicationName = getApplicationName();
        options.filenameSuffix = ".settings";
        options.osxLibrarySubFolder = "Application Support";
       #if JUCE_LINUX || JUCE_BSD
        // $XDG_CONFIG_HOME when set, else ~/.config, where the file has always been.
        options.folderName = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getFullPathName();
       #endif
        properties.setStorageParameters (options);
    }

    const juce::String getApplicationName() override           { return JucePlugin_Name; }
    const juce::String getApplicationVersion() override        { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override                 { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String&) override
    {
        window = std::make_unique<tandrel::ui::StandaloneWindow> (getApplicationName(), properties.getUserSettings());
        window->setVisible (true);
    }

    void shutdown() override
    {
        window = nullptr;
        properties.saveIfNeeded();
    }

    void systemRequestedQuit() override
    {
        if (window != nullptr)
            window->pluginHolder->savePluginState();

        // A dialog still open (a file chooser, the audio settings) is closed first.
        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
        {
            juce::Timer::callAfterDelay (100, []
            {
                if (auto* app = juce::JUCEApplicationBase::getInstance())
                    app->systemRequestedQuit();
            });
        }
        else
        {
            quit();
        }
    }

private:
    juce::ApplicationProperties properties;
    std::unique_ptr<tandrel::ui::StandaloneWindow> window;
};

// Only the Standalone's own entry point asks for this; the plug-in formats never link it.
JUCE_CREATE_APPLICATION_DEFINE (StandaloneApp)

#endif
