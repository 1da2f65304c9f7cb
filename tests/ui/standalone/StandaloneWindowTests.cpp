#include "ui/EditorTestSupport.h"
#include "ui/standalone/StandaloneWindow.h"

#include <gtest/gtest.h>


// The Standalone as a user meets it: a click track that plays out and never listens.

using namespace tandrel::uitest;

namespace
{
    /** The Standalone's settings file, in the build tree. */
    struct StandaloneSettings
    {
        StandaloneSettings()
        {
            folder.deleteRecursively();
            folder.createDirectory();
        }

        ~StandaloneSettings() { folder.deleteRecursively(); }

        // A folder of each test's own: ctest runs tests side by side, and the transport strip's
        // tests keep their settings files in "test-standalone-settings".
        juce::File folder = juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                                .getParentDirectory()
                                .getChildFile ("test-standalone-window-" + juce::String (testing::UnitTest::GetInstance()->current_test_info()->name()));
        juce::PropertiesFile settings { folder.getChildFile ("Tandrel.settings"), juce::PropertiesFile::Options() };
    };

}

// The window itself needs a display (the framework places it on the primary screen); what it
// is made of is tested here, and the window is looked at under Xvfb.

TEST (StandaloneWindow, opensNoInputSoThereIsNoFeedbackLoopToWarnAbout)
{
    StandaloneSettings files;
    juce::StandalonePluginHolder holder (&files.settings, false, {}, nullptr,
                                         tandrel::ui::StandaloneWindow::channelConfiguration());

    EXPECT_EQ (holder.getNumInputChannels(), 0);
    EXPECT_EQ (holder.getNumOutputChannels(), 2);
    // The framework shows its "Audio input is muted" banner exactly when this holds.
    EXPECT_FALSE (holder.getProcessorHasPotentialFeedbackLoop());

    const auto setup = holder.deviceManager.getAudioDeviceSetup();
    EXPECT_TRUE (setup.inputDeviceName.isEmpty());
    EXPECT_EQ (setup.inputChannels.countNumberOfSetBits(), 0);
    EXPECT_EQ (holder.processor->wrapperType, juce::AudioProcessor::wrapperType_Standalone);
}

TEST (StandaloneWindow, itsMenuNamesTandrel)
{
    const auto menu = tandrel::ui::StandaloneWindow::createOptionsMenu();
    auto items = 0;

    for (juce::PopupMenu::MenuItemIterator item (menu); item.next();)
    {
        if (item.getItem().isSeparator)
            continue;

        ++items;
        EXPECT_TRUE (item.getItem().text.contains ("Tandrel")) << item.getItem().text;
    }

    EXPECT_EQ (items, 5);
}

TEST (StandaloneWindow, itsAudioSettingsOfferJackBesideAlsa)
{
    // JACK is loaded when the settings list their devices; PipeWire serves JACK clients as well.
    juce::AudioDeviceManager devices;
    juce::StringArray names;

    for (auto* type : devices.getAvailableDeviceTypes())
        names.add (type->getTypeName());

    EXPECT_TRUE (names.contains ("ALSA")) << names.joinIntoString (", ");
    EXPECT_TRUE (names.contains ("JACK")) << names.joinIntoString (", ");
}
