/*
 * Exercises the sound selector panel: one sample menu per sound role, plus a mode switch that
 * swaps those menus and the pitch knobs for a feel panel. Menus are read back through PopupMenu
 * iterators. Choices are made as the framework makes them, running the item's callback and then
 * setting the box's id, so the tests check both the processor's settings and the notifications
 * that follow. A listener on the processor counts host updates that flag only non-parameter state.
 * The fixture swaps the file dialog and the warning box for recorders, so imports can be
 * completed, cancelled or failed by hand. Layout and file-pattern helpers are checked directly
 * with worked sizes.
 */
#include "engine/sound/BundledSampleLibrary.h"
#include "engine/sound/CustomSampleFile.h"
#include "ui/style/AppStyle.h"
#include "ui/sounds/SampleImport.h"
#include "ui/sounds/SelectorPanelLayout.h"
#include "ui/style/EditorLookAndFeel.h"
#include "ui/sounds/SelectorModeToggle.h"
#include "ui/sounds/SoundSelectorPanel.h"
#include "ui/UiTestSupport.h"

#include <gtest/gtest.h>

using namespace tandrel::uitest;

namespace
{
    using SoundRole = ClickTrackProcessor::SoundRole;
    using SamplePointer = ClickTrackProcessor::SamplePointer;
    using LoadedSample = ClickTrackProcessor::LoadedSample;

    /** A sound menu's tooltip names the sound on its first line; the second tells of Alt. */
    juce::String firstLineOf (const juce::String& tooltip) { return tooltip.upToFirstOccurrenceOf ("\n", false, false); }

    constexpr SoundRole accent = SoundRole::accent;
    constexpr SoundRole normal = SoundRole::normal;
    constexpr SoundRole ghost = SoundRole::ghost;
    // Used by tests that expect an Alt choice to reach every role.
    constexpr std::array<SoundRole, 3> allRoles { accent, normal, ghost };

    // Turns a role into the index that the settings calls take, from the enum's integer value.
    size_t at (SoundRole role) { return (size_t) static_cast<int> (role); }

    /** A custom sample as the processor would make one of a file. */
    SamplePointer makeSample (const juce::String& baseName, int frames = 64)
    {
        // One channel at 48 kHz with its first frame set to 0.95, so the buffer is not silent.
        // With zero frames the setSample call is skipped and the buffer stays empty.
        auto sample = std::make_shared<LoadedSample>();
        sample->buffer.setSize (1, frames);
        sample->buffer.clear();
        if (frames > 0)
            sample->buffer.setSample (0, 0, 0.95f);
        sample->sampleRate = 48000.0;
        sample->fileName = baseName + ".wav";
        // The display name is upper-cased as the menu lists it, so "Kick 03" shows as "CUSTOM -
        // KICK 03" while the tooltip uses the file name.
        sample->id = "custom:" + sample->fileName;
        sample->displayName = "CUSTOM - " + baseName.toUpperCase();
        return sample;
    }

    /** What the host is told: counts of display updates that flag non-parameter state. */
    class HostDisplayUpdates : private juce::AudioProcessorListener
    {
    public:
        // Registers on construction and removes itself on destruction, so it must not outlive the
        // processor; the fixture declares it after the processor so it is destroyed first.
        explicit HostDisplayUpdates (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
        ~HostDisplayUpdates() override { processor.removeListener (this); }

        int stateChanges = 0;
        int otherUpdates = 0;

    private:
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
        {
            // Only updates that flag non-parameter state and none of the other three kinds count
            // as stateChanges; anything else lands in otherUpdates, which tests expect to stay
            // zero.
            if (details.nonParameterStateChanged && ! details.parameterInfoChanged && ! details.programChanged
                && ! details.latencyChanged)
                ++stateChanges;
            else
                ++otherUpdates;
        }

        juce::AudioProcessor& processor;
    };

    /** One entry of a menu as a person would read it. */
    struct MenuEntry
    {
        juce::String text;
        int id = 0;
        bool separator = false;
        std::vector<MenuEntry> subMenu;
    };

    std::vector<MenuEntry> readMenu (const juce::PopupMenu& menu)
    {
        std::vector<MenuEntry> entries;

        // The iterator walks only the top level here; submenus are read by recursion and come back
        // nested in subMenu.
        for (juce::PopupMenu::MenuItemIterator iterator (menu); iterator.next();)
        {
            const auto& item = iterator.getItem();
            MenuEntry entry { item.text, item.itemID, item.isSeparator, {} };

            if (item.subMenu != nullptr)
                entry.subMenu = readMenu (*item.subMenu);

            entries.push_back (entry);
        }

        return entries;
    }

    juce::PopupMenu::Item* findItem (tandrel::ui::SampleComboBox& combo, int id)
    {
        // The second argument makes the walk recursive, so drum items inside the submenu are found
        // too. The pointer refers to the box's current menu, so tests look it up again after any
        // refresh.
        for (juce::PopupMenu::MenuItemIterator iterator (*combo.getRootMenu(), true); iterator.next();)
            if (iterator.getItem().itemID == id)
                return &iterator.getItem();

        return nullptr;
    }

    /** Lets posted messages run. */
    void dispatchPendingMessages()
    {
        // Runs the message loop for up to 30 ms, so callbacks posted by a choice run before the
        // test checks its results.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
    }

    /** A folder of audio files written for one test and removed after it. */
    struct ScratchFolder
    {
        // A fresh Uuid in the name gives each fixture its own folder; the destructor deletes it
        // with everything written in it.
        juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                .getChildFile ("tandrel-selector-" + juce::Uuid().toString());

        ScratchFolder() { folder.createDirectory(); }
        ~ScratchFolder() { folder.deleteRecursively(); }

        juce::File writeWav (const juce::String& name, float peak, int frames = 4800, int channels = 1)
        {
            auto file = folder.getChildFile (name);
            juce::AudioBuffer<float> buffer (channels, frames);
            buffer.clear();

            for (int ch = 0; ch < channels; ++ch)
                for (int i = 0; i < frames; ++i)
                    buffer.setSample (ch, i, peak * std::sin (0.05f * (float) i));

            auto stream = file.createOutputStream();
            juce::WavAudioFormat wav;
            // 48 kHz, 16-bit WAV. On success the writer takes over the stream, hence the release;
            // on failure the unique_ptr still deletes the stream and the file stays empty.
            std::unique_ptr<juce::AudioFormatWriter> writer (
                wav.createWriterFor (stream.get(), 48000.0, (unsigned int) channels, 16, {}, 0));

            if (writer != nullptr)
            {
                stream.release();
                writer->writeFromAudioSampleBuffer (buffer, 0, frames);
            }

            return file;
        }

        juce::File writeText (const juce::String& name, const juce::String& text)
        {
            auto file = folder.getChildFile (name);
            // Gives files with audio names or other names but text contents, for the import
            // failures.
            file.replaceWithText (text);
            return file;
        }
    };

    /** Decodes a file into a sample without the processor's checks: the import succeeds. */
    juce::Result acceptAnything (std::unique_ptr<juce::AudioFormatReader> reader, const juce::String& fileName,
                                 SamplePointer& result)
    {
        auto sample = std::make_shared<LoadedSample>();
        // Reads the whole file into a buffer sized from the reader, with no checks on length or
        // level.
        sample->buffer.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&sample->buffer, 0, (int) reader->lengthInSamples, 0, true, true);
        sample->sampleRate = reader->sampleRate;
        sample->fileName = fileName;
        sample->displayName = "CUSTOM - " + juce::File (fileName).getFileNameWithoutExtension().toUpperCase();
        result = sample;
        return juce::Result::ok();
    }

    struct SelectorPanelTest : public ::testing::Test
    {
        tandrel::ui::EditorLookAndFeel lookAndFeel;
        ClickTrackProcessor processor;
        // Declared after the processor, so it registers with a live processor and unregisters
        // before that processor is destroyed.
        HostDisplayUpdates host { processor };
        // Held by pointer so a test can destroy the panel partway and check that late callbacks do
        // nothing.
        std::unique_ptr<tandrel::ui::SoundSelectorPanel> panel;
        int changes = 0;

        struct DialogRequest
        {
            juce::String title;
            juce::File initialDirectory;
            juce::String filePattern;
            tandrel::ui::SoundSelectorPanel::ImportCompletion completion;
        };

        // Each dialog request is stored instead of shown; tests later call its completion to play
        // out the person's answer.
        std::vector<DialogRequest> dialogs;
        // Title and message of each warning the panel asks to show, in order.
        std::vector<std::pair<juce::String, juce::String>> warnings;

        SelectorPanelTest()
        {
            // The typeface is set before the panel is built, so its boxes start with it.
            lookAndFeel.setDefaultSansSerifTypeface (AppStyle::typeface());
            panel = std::make_unique<tandrel::ui::SoundSelectorPanel> (processor, lookAndFeel);
            panel->setSize (293, 210);
            panel->onChange = [this] { ++changes; };
            panel->chooseFileToImport = [this] (const juce::String& title, const juce::File& directory,
                                               const juce::String& pattern, tandrel::ui::SoundSelectorPanel::ImportCompletion completion)
            {
                dialogs.push_back ({ title, directory, pattern, std::move (completion) });
            };
            panel->showWarning = [this] (const juce::String& title, const juce::String& message)
            {
                warnings.emplace_back (title, message);
            };
        }

        tandrel::ui::SampleComboBox& combo (SoundRole role) { return panel->getSampleSelector (role); }
        int choice (SoundRole role) const { return processor.getSettings().getSampleChoice (at (role)); }
        bool usesCustom (SoundRole role) const { return processor.isUsingCustomSample (role); }

        /** A choice from the open menu, as the framework reports it: the item's callback runs,
            then the box takes the id and, when the id changed, calls onChange. */
        void chooseFromMenu (SoundRole role, int id, bool altDown = false)
        {
            auto& box = combo (role);
            // Sets up the menu's items for this opening and records whether Alt is held;
            // findItem's result depends on this call.
            box.preparePopup (altDown);

            auto* item = findItem (box, id);
            ASSERT_NE (item, nullptr) << id;
            ASSERT_NE (item->customCallback, nullptr);
            // The callback must report that it handled the item, or the choice would not reach the
            // panel.
            ASSERT_TRUE (item->customCallback->menuItemTriggered());

            // Sent synchronously: the box calls onChange before this returns, but only when the id
            // differs from the current one, as when the framework reports a choice.
            box.setSelectedId (id, juce::sendNotificationSync);
            // Lets any work the callback posted run before the test checks its results.
            dispatchPendingMessages();
        }

        void giveCustomSample (SoundRole role, SamplePointer sample, bool use = true)
        {
            processor.setCustomSample (role, std::move (sample));
            processor.getSettings().setUseCustomSample (at (role), use);
            // Refreshing all menus makes the new sample show up as an item in each box.
            panel->refreshAllSampleSelectors();
        }

        void completeDialogWith (const juce::File& file)
        {
            ASSERT_FALSE (dialogs.empty());
            // Answers the latest dialog with a single local file.
            dialogs.back().completion ({ juce::URL (file) });
        }
    };
}

//==============================================================================
TEST_F (SelectorPanelTest, aRoleWithoutACustomSampleListsTwelveSoundsTheDrumsAndImport)
{
    const auto entries = readMenu (*combo (ghost).getRootMenu());
    const auto labels = tandrel::getBundledSampleChoiceLabels();

    // Sixteen entries: twelve sounds, a separator, the DRUMS submenu, a separator and the import
    // item.
    ASSERT_EQ (entries.size(), 16u);

    for (int i = 0; i < 12; ++i)
    {
        // Ids are the choice index plus one, so choice 0 is id 1; the menu shows each label
        // upper-cased.
        EXPECT_EQ (entries[(size_t) i].id, i + 1);
        EXPECT_EQ (entries[(size_t) i].text, labels[i].toUpperCase());
    }

    EXPECT_TRUE (entries[12].separator);
    EXPECT_EQ (entries[13].text, "DRUMS");
    ASSERT_EQ (entries[13].subMenu.size(), 10u);
    EXPECT_EQ (entries[13].subMenu.front().text, "ACC KICK");
    // Drum ids carry on from the twelve, running 13 to 22.
    EXPECT_EQ (entries[13].subMenu.front().id, 13);
    EXPECT_EQ (entries[13].subMenu.back().text, "E-S&H");
    EXPECT_EQ (entries[13].subMenu.back().id, 22);
    EXPECT_TRUE (entries[14].separator);
    EXPECT_EQ (entries[15].text, "IMPORT CUSTOM SAMPLE...");
    EXPECT_EQ (entries[15].id, 1002);

    // The box shows the role's sound and names it in its tooltip.
    EXPECT_EQ (combo (ghost).getSelectedId(), choice (ghost) + 1);
    // The tooltip's first line uses the label as it is, not upper-cased.
    EXPECT_EQ (firstLineOf (combo (ghost).getTooltip()), labels[choice (ghost)]);
}

TEST_F (SelectorPanelTest, aCustomSampleAddsItsItemReplaceAndRemove)
{
    giveCustomSample (normal, makeSample ("Kick 03"));

    const auto entries = readMenu (*combo (normal).getRootMenu());
    // Nineteen entries: after DRUMS and a separator come the custom item (1001), a separator,
    // replace, and remove (1003).
    ASSERT_EQ (entries.size(), 19u);
    EXPECT_EQ (entries[13].text, "DRUMS");
    EXPECT_TRUE (entries[14].separator);
    EXPECT_EQ (entries[15].text, "CUSTOM - KICK 03");
    EXPECT_EQ (entries[15].id, 1001);
    EXPECT_TRUE (entries[16].separator);
    EXPECT_EQ (entries[17].text, "REPLACE CUSTOM SAMPLE...");
    EXPECT_EQ (entries[18].text, "REMOVE CUSTOM SAMPLE");
    EXPECT_EQ (entries[18].id, 1003);

    EXPECT_EQ (combo (normal).getSelectedId(), 1001);
    // The tooltip names the sample's file, not its display name.
    EXPECT_EQ (firstLineOf (combo (normal).getTooltip()), "Kick 03.wav");

    // Loaded but not in use: the item stays, the box and its tooltip show the built-in sound.
    processor.getSettings().setUseCustomSample (at (normal), false);
    panel->refreshSampleSelector (combo (normal), normal);
    EXPECT_EQ (readMenu (*combo (normal).getRootMenu()).size(), 19u);
    EXPECT_EQ (combo (normal).getSelectedId(), choice (normal) + 1);
    EXPECT_EQ (firstLineOf (combo (normal).getTooltip()), tandrel::getBundledSampleChoiceLabels()[choice (normal)]);

    // A sample without audio counts as none.
    giveCustomSample (ghost, makeSample ("Empty", 0));
    // A zero-frame sample leaves the menu at its sixteen built-in entries.
    EXPECT_EQ (readMenu (*combo (ghost).getRootMenu()).size(), 16u);
    EXPECT_EQ (combo (ghost).getSelectedId(), choice (ghost) + 1);
}

TEST_F (SelectorPanelTest, theRefreshRebuildsTheMenuOnlyWhenTheCustomSampleChanges)
{
    // preparePopup marks every item; a rebuilt menu has fresh, unmarked items.
    auto& box = combo (accent);
    box.preparePopup (false);

    // Refreshes with an unchanged sample leave the marked items in place, which shows the menu was
    // not rebuilt.
    for (int i = 0; i < 5; ++i)
        panel->refreshAllSampleSelectors();

    ASSERT_NE (findItem (box, 3), nullptr);
    EXPECT_NE (findItem (box, 3)->customCallback, nullptr);

    // A choice made elsewhere (a preset, the host) moves the selection without a rebuild.
    processor.getSettings().setSampleChoice (at (accent), 8);
    panel->refreshSampleSelector (box, accent);
    // Choice 8 selects id 9 without a rebuild.
    EXPECT_EQ (box.getSelectedId(), 9);
    EXPECT_NE (findItem (box, 3)->customCallback, nullptr);

    processor.setCustomSample (accent, makeSample ("Rim"));
    panel->refreshSampleSelector (box, accent);
    // Giving the role a sample rebuilds the menu: item 3 is a new, unmarked object and the custom
    // item appears.
    EXPECT_EQ (findItem (box, 3)->customCallback, nullptr);
    EXPECT_NE (findItem (box, 1001), nullptr);

    // A stray stored choice is read clamped.
    processor.getSettings().setSampleChoice (at (accent), 40);
    panel->refreshSampleSelector (box, accent);
    // Choice 40 is read as the last drum, index 21, which is id 22.
    EXPECT_EQ (box.getSelectedId(), 22);
}

TEST_F (SelectorPanelTest, choosingABuiltInSoundSetsTheRoleAndTellsTheHost)
{
    const auto accentBefore = choice (accent);
    const auto ghostBefore = choice (ghost);
    giveCustomSample (normal, makeSample ("Kick"));

    // Id 4 is choice 3. It turns the custom sample off but keeps it loaded, and only the chosen
    // role moves.
    chooseFromMenu (normal, 4);

    EXPECT_EQ (choice (normal), 3);
    EXPECT_FALSE (usesCustom (normal));
    EXPECT_NE (processor.getCustomSample (normal), nullptr);   // kept for later
    EXPECT_EQ (choice (accent), accentBefore);
    EXPECT_EQ (choice (ghost), ghostBefore);
    // Exactly one update of non-parameter state and none of any other kind.
    EXPECT_EQ (host.stateChanges, 1);
    EXPECT_EQ (host.otherUpdates, 0);
    EXPECT_EQ (changes, 1);
    EXPECT_EQ (combo (normal).getSelectedId(), 4);

    // The same sound again without Alt: the framework reports nothing and nothing happens.
    chooseFromMenu (normal, 4);
    EXPECT_EQ (host.stateChanges, 1);
    EXPECT_EQ (changes, 1);
}

TEST_F (SelectorPanelTest, withAltAChoiceGoesToAllRolesEvenWhenItIsAlreadySelected)
{
    // Choice 19 selects id 20 on the accent box, so choosing 20 there changes nothing without Alt.
    processor.getSettings().setSampleChoice (at (accent), 19);
    panel->refreshAllSampleSelectors();

    // Already selected on the accent box: only the Alt path reaches the handler.
    chooseFromMenu (accent, 20, true);

    for (auto role : allRoles)
        EXPECT_EQ (choice (role), 19);

    // The accent role did not change; the other two did, and the host hears of each.
    EXPECT_EQ (host.stateChanges, 2);
    EXPECT_EQ (changes, 1);
    // The Alt flag is cleared once it has been used.
    EXPECT_FALSE (combo (accent).applyToAllRoles);

    // A different item, with Alt held only while the box was pressed. (The box is disabled
    // for the press so that no real menu opens here.)
    auto& box = combo (ghost);
    box.setEnabled (false);
    // An Alt press sets applyToAllRoles, so the next id, 2, gives every role choice 1.
    box.mouseDown (mouseAt (box, { 10.0f, 10.0f }, leftAlt));
    box.setEnabled (true);
    ASSERT_TRUE (box.applyToAllRoles);
    box.setSelectedId (2, juce::sendNotificationSync);

    for (auto role : allRoles)
        EXPECT_EQ (choice (role), 1);
    EXPECT_EQ (changes, 2);

    // A press without Alt forgets an earlier one.
    box.setEnabled (false);
    box.mouseDown (mouseAt (box, { 10.0f, 10.0f }, left));
    box.setEnabled (true);
    EXPECT_FALSE (box.applyToAllRoles);
}

TEST_F (SelectorPanelTest, aPostedAltChoiceIsDroppedWhenTheBoxMovedOnOrIsGone)
{
    const auto selected = combo (normal).getSelectedId();
    const auto before = choice (accent);

    // The selection moves on before the posted message runs: it is dropped.
    combo (normal).preparePopup (true);
    ASSERT_TRUE (findItem (combo (normal), selected)->customCallback->menuItemTriggered());
    // The box moves to another id without notifying, so the posted Alt choice finds a different
    // selection and does nothing.
    combo (normal).setSelectedId (selected == 1 ? 2 : 1, juce::dontSendNotification);
    dispatchPendingMessages();
    EXPECT_EQ (changes, 0);
    EXPECT_EQ (choice (accent), before);

    // The editor closes before the posted message runs.
    panel->refreshAllSampleSelectors();
    combo (normal).preparePopup (true);
    ASSERT_TRUE (findItem (combo (normal), selected)->customCallback->menuItemTriggered());
    // The panel is destroyed before the posted message runs; no setting changes and the host hears
    // nothing.
    panel.reset();
    dispatchPendingMessages();
    EXPECT_EQ (choice (accent), before);
    EXPECT_EQ (host.stateChanges, 0);
}

TEST_F (SelectorPanelTest, altChoosingTheCustomItemSharesOneSampleObjectWithAllRoles)
{
    const auto accentSample = makeSample ("Rim");
    // Both samples are loaded but not in use, so choosing 1001 must first turn the custom sample
    // on.
    giveCustomSample (accent, accentSample, false);
    giveCustomSample (normal, makeSample ("Other"), false);

    chooseFromMenu (accent, 1001, true);

    for (auto role : allRoles)
    {
        // Every role holds the accent role's own pointer, not a copy of its sample.
        EXPECT_EQ (processor.getCustomSample (role), accentSample);
        EXPECT_TRUE (usesCustom (role));
        EXPECT_EQ (combo (role).getSelectedId(), 1001);
    }

    EXPECT_EQ (host.stateChanges, 1);
    EXPECT_EQ (changes, 1);

    // The normal role's own sample was replaced and, held by nothing else, freed.
    EXPECT_EQ (processor.getNumRetiredSamples(), 0u);
}

TEST_F (SelectorPanelTest, choosingTheCustomItemOfARoleUsesItsOwnSample)
{
    giveCustomSample (ghost, makeSample ("Tick"), false);

    chooseFromMenu (ghost, 1001);
    EXPECT_TRUE (usesCustom (ghost));
    EXPECT_FALSE (usesCustom (accent));
    // Without Alt the accent role gets no sample.
    EXPECT_EQ (processor.getCustomSample (accent), nullptr);
    EXPECT_EQ (host.stateChanges, 1);
}

TEST_F (SelectorPanelTest, aCustomItemWhoseSampleHasGoneChangesNothingAndTheBoxFallsBack)
{
    giveCustomSample (accent, makeSample ("Rim"), false);
    processor.setCustomSample (accent, nullptr);   // removed elsewhere, menu not yet refreshed

    // The item's callback finds no sample: the use flag stays off, the host is not told, the box
    // falls back to the built-in id and the rebuilt menu drops 1001.
    chooseFromMenu (accent, 1001);

    EXPECT_FALSE (usesCustom (accent));
    EXPECT_FALSE (processor.getSettings().getUseCustomSample (at (accent)));
    EXPECT_EQ (host.stateChanges, 0);
    EXPECT_EQ (combo (accent).getSelectedId(), choice (accent) + 1);
    EXPECT_EQ (findItem (combo (accent), 1001), nullptr);
}

TEST_F (SelectorPanelTest, removeClearsTheRoleOrWithAltEveryRole)
{
    const auto shared = makeSample ("Shared");
    // Accent and ghost share one object, so removing from one role must leave the other holding
    // it.
    giveCustomSample (accent, shared);
    giveCustomSample (normal, makeSample ("Different"));
    giveCustomSample (ghost, shared);

    chooseFromMenu (normal, 1003);
    EXPECT_EQ (processor.getCustomSample (normal), nullptr);
    EXPECT_FALSE (processor.getSettings().getUseCustomSample (at (normal)));
    EXPECT_EQ (processor.getCustomSample (accent), shared);
    EXPECT_EQ (host.stateChanges, 1);
    // After removal the box shows the built-in sound and the remove item is gone.
    EXPECT_EQ (combo (normal).getSelectedId(), choice (normal) + 1);
    EXPECT_EQ (findItem (combo (normal), 1003), nullptr);

    giveCustomSample (normal, makeSample ("Again"));
    // With Alt, remove on ghost clears all three roles, and each menu again ends with import.
    chooseFromMenu (ghost, 1003, true);

    for (auto role : allRoles)
    {
        EXPECT_EQ (processor.getCustomSample (role), nullptr);
        EXPECT_FALSE (processor.getSettings().getUseCustomSample (at (role)));
        EXPECT_EQ (readMenu (*combo (role).getRootMenu()).back().text, "IMPORT CUSTOM SAMPLE...");
    }

    // One update per remove action, however many roles it cleared.
    EXPECT_EQ (host.stateChanges, 2);
    EXPECT_EQ (changes, 2);
}

//==============================================================================
TEST_F (SelectorPanelTest, theImportItemOpensTheDialogAndTheBoxKeepsShowingTheCurrentSound)
{
    const auto before = combo (ghost).getSelectedId();
    // Import opens the dialog through chooseFileToImport; until the dialog answers, the box keeps
    // its old selection and nothing is reported.
    chooseFromMenu (ghost, 1002);

    ASSERT_EQ (dialogs.size(), 1u);
    EXPECT_EQ (dialogs[0].title, "Import a Tandrel sample");
    // A folder that exists, so that the dialog never offers its name as the file: the music
    // folder, or the home folder on an account without one.
    const auto music = juce::File::getSpecialLocation (juce::File::userMusicDirectory);
    EXPECT_EQ (dialogs[0].initialDirectory, music.isDirectory() ? music : juce::File::getSpecialLocation (juce::File::userHomeDirectory));
    EXPECT_TRUE (dialogs[0].initialDirectory.isDirectory());
    // The pattern is built from the extensions of the processor's format manager.
    EXPECT_EQ (dialogs[0].filePattern,
               tandrel::ui::makeImportFilePattern (tandrel::ui::collectFormatExtensions (processor.getFormatManager())));
    EXPECT_TRUE (dialogs[0].filePattern.contains ("*.wav"));
    EXPECT_TRUE (dialogs[0].filePattern.contains ("*.flac"));

    EXPECT_EQ (combo (ghost).getSelectedId(), before);
    EXPECT_EQ (changes, 0);
    EXPECT_EQ (host.stateChanges, 0);
}

TEST_F (SelectorPanelTest, aSuccessfulImportGivesTheRoleItsSampleAndTellsTheHost)
{
    ScratchFolder scratch;
    const auto file = scratch.writeWav ("Kick 03.wav", 0.5f);
    // Bypasses the processor's checks, so the test sine imports.
    panel->createCustomSample = acceptAnything;

    chooseFromMenu (normal, 1002);
    completeDialogWith (file);

    const auto sample = processor.getCustomSample (normal);
    ASSERT_NE (sample, nullptr);
    EXPECT_EQ (sample->fileName, "Kick 03.wav");
    // 4800 frames, the default length of writeWav.
    EXPECT_EQ (sample->buffer.getNumSamples(), 4800);
    EXPECT_TRUE (usesCustom (normal));
    EXPECT_EQ (processor.getCustomSample (accent), nullptr);

    EXPECT_TRUE (warnings.empty());
    EXPECT_EQ (changes, 1);
    EXPECT_EQ (host.stateChanges, 1);
    EXPECT_EQ (combo (normal).getSelectedId(), 1001);
    EXPECT_EQ (firstLineOf (combo (normal).getTooltip()), "Kick 03.wav");
    // With a sample in place the menu now offers remove.
    EXPECT_NE (findItem (combo (normal), 1003), nullptr);

    // Replacing retires the old sample, which stays listed while anything (here the test) holds it.
    chooseFromMenu (normal, 1002);
    completeDialogWith (scratch.writeWav ("Snare.wav", 0.4f));
    EXPECT_EQ (processor.getCustomSample (normal)->fileName, "Snare.wav");
    // One retired sample, because the test still holds the first one in `sample`.
    EXPECT_EQ (processor.getNumRetiredSamples(), 1u);
}

TEST_F (SelectorPanelTest, anImportWithAltGivesAllRolesTheOneSample)
{
    ScratchFolder scratch;
    panel->createCustomSample = acceptAnything;

    chooseFromMenu (accent, 1002, true);
    completeDialogWith (scratch.writeWav ("Shaker.wav", 0.3f));

    const auto sample = processor.getCustomSample (accent);
    ASSERT_NE (sample, nullptr);

    for (auto role : allRoles)
    {
        EXPECT_EQ (processor.getCustomSample (role), sample);
        EXPECT_TRUE (usesCustom (role));
    }

    // A single update although three roles changed.
    EXPECT_EQ (host.stateChanges, 1);
}

TEST_F (SelectorPanelTest, everyImportFailureIsShownAndChangesNothing)
{
    ScratchFolder scratch;
    const auto existing = makeSample ("Keep");
    giveCustomSample (ghost, existing, false);

    struct Case { juce::String name; juce::File file; juce::String message; };
    // Both a missing file and a folder read as gone; a text file named .wav and a file with no
    // reader fail as an unreadable format.
    const Case table[] {
        { "missing file", scratch.folder.getChildFile ("gone.wav"), "The selected audio file no longer exists." },
        { "a folder", scratch.folder, "The selected audio file no longer exists." },
        { "text named .wav", scratch.writeText ("noise.wav", "this is not audio"), "Tandrel could not read that audio format." },
        { "no format for it", scratch.writeText ("notes.txt", "hello"), "Tandrel could not read that audio format." },
    };

    int shown = 0;

    for (const auto& c : table)
    {
        SCOPED_TRACE (c.name);
        chooseFromMenu (ghost, 1002);
        completeDialogWith (c.file);

        // Exactly one warning per failed import.
        ASSERT_EQ (warnings.size(), (size_t) ++shown);
        EXPECT_EQ (warnings.back().first, "Custom sample could not be loaded");
        EXPECT_EQ (warnings.back().second, c.message);
    }

    // The processor's own rejection, in its own words.
    panel->createCustomSample = [] (std::unique_ptr<juce::AudioFormatReader>, const juce::String&, SamplePointer&)
    {
        return juce::Result::fail ("The selected sample is silent.");
    };
    chooseFromMenu (ghost, 1002, true);
    completeDialogWith (scratch.writeWav ("quiet.wav", 0.0f));
    ASSERT_EQ (warnings.size(), (size_t) ++shown);
    EXPECT_EQ (warnings.back().second, "The selected sample is silent.");

    // Ghost keeps its earlier sample, still not in use, and the failed Alt import gave accent
    // nothing.
    EXPECT_EQ (processor.getCustomSample (ghost), existing);
    EXPECT_EQ (processor.getCustomSample (accent), nullptr);
    EXPECT_FALSE (usesCustom (ghost));
    EXPECT_EQ (changes, 0);
    EXPECT_EQ (host.stateChanges, 0);
    EXPECT_EQ (combo (ghost).getSelectedId(), choice (ghost) + 1);
}

TEST_F (SelectorPanelTest, byDefaultTheProcessorDecidesAndItsMessageIsShown)
{
    ScratchFolder scratch;
    const auto file = scratch.writeWav ("silence.wav", 0.0f);

    SamplePointer unused;
    // Asks the processor's own check directly what it says about a silent file; the panel's
    // default path must show the same message.
    const auto expected = ClickTrackProcessor::createCustomSampleFromReader (
        tandrel::createReaderForFile (processor.getFormatManager(), file), file.getFileName(), nullptr, unused);
    ASSERT_TRUE (expected.failed());

    chooseFromMenu (accent, 1002);
    completeDialogWith (file);

    ASSERT_EQ (warnings.size(), 1u);
    EXPECT_EQ (warnings[0].second, expected.getErrorMessage());
    EXPECT_EQ (processor.getCustomSample (accent), nullptr);
    EXPECT_EQ (changes, 0);
}

TEST_F (SelectorPanelTest, aCancelledDialogOrOneClosingAfterTheEditorChangesNothing)
{
    ScratchFolder scratch;
    panel->createCustomSample = acceptAnything;

    chooseFromMenu (accent, 1002);
    // An empty result is a cancel, and a URL that is not a local file is ignored without a
    // warning.
    dialogs.back().completion ({});
    dialogs.back().completion ({ juce::URL ("https://example.com/click.wav") });
    EXPECT_TRUE (warnings.empty());
    EXPECT_EQ (changes, 0);

    chooseFromMenu (accent, 1002);
    // The completion is kept and run after the panel is destroyed; the file never reaches the
    // processor.
    const auto late = dialogs.back().completion;
    panel.reset();
    late ({ juce::URL (scratch.writeWav ("late.wav", 0.5f)) });

    EXPECT_EQ (processor.getCustomSample (accent), nullptr);
    EXPECT_EQ (host.stateChanges, 0);
}

//==============================================================================
TEST_F (SelectorPanelTest, eachBoxIsSetUpInItsRolesColourAndNamedForAccessibility)
{
    struct Case { SoundRole role; const char* title; const char* description; juce::Colour colour; };
    const Case table[] {
        { accent, "Accent sound", "Choose the accent sample", AppStyle::Palette::soundAccentOrange },
        { normal, "Normal sound", "Choose the normal sample", AppStyle::Palette::soundAccentGreen },
        { ghost, "Ghost sound", "Choose the ghost sample", AppStyle::Palette::soundAccentBlue },
    };

    for (const auto& c : table)
    {
        auto& box = combo (c.role);
        EXPECT_EQ (box.getTitle(), c.title);
        EXPECT_EQ (box.getDescription(), c.description);
        // Outline and arrow take the role's colour; background and text are shared by all three
        // boxes.
        EXPECT_EQ (box.findColour (juce::ComboBox::outlineColourId), c.colour);
        EXPECT_EQ (box.findColour (juce::ComboBox::arrowColourId), c.colour);
        EXPECT_EQ (box.findColour (juce::ComboBox::backgroundColourId), AppStyle::Palette::controlBackground);
        EXPECT_EQ (box.findColour (juce::ComboBox::textColourId), AppStyle::Palette::textPrimary);
        // Each box uses the look and feel passed to the panel, not the default one.
        EXPECT_EQ (&box.getLookAndFeel(), &lookAndFeel);
    }
}

TEST_F (SelectorPanelTest, theModeSwitchSwapsTheSoundControlsForTheFeelPanel)
{
    auto& toggle = panel->getModeToggle();
    ASSERT_EQ (panel->getMode(), tandrel::ui::SoundSelectorPanel::Mode::sounds);
    EXPECT_TRUE (combo (accent).isVisible());
    EXPECT_FALSE (panel->getFeelPanel().isVisible());

    // The toggle is 258 wide (see the layout test), so x 128 lies left of 129, the half, and
    // selects feel.
    toggle.mouseUp (mouseAt (toggle, { 128.0f, 15.0f }));   // left half
    EXPECT_EQ (panel->getMode(), tandrel::ui::SoundSelectorPanel::Mode::feel);
    EXPECT_TRUE (panel->getFeelPanel().isVisible());
    // 8-pixel margins: 293 - 16 = 277 wide, and 210 - 50 - 8 = 152 high below the switch.
    EXPECT_EQ (panel->getFeelPanel().getBounds(), juce::Rectangle<int> (8, 50, 277, 152));

    for (auto role : allRoles)
    {
        EXPECT_FALSE (combo (role).isVisible());
        EXPECT_FALSE (panel->getPitchKnob (role).isVisible());
        // Hidden controls are given empty bounds as well as being made invisible.
        EXPECT_TRUE (combo (role).getBounds().isEmpty());
    }

    toggle.mouseUp (mouseAt (toggle, { 129.0f, 15.0f }));   // from half the width: sounds
    EXPECT_EQ (panel->getMode(), tandrel::ui::SoundSelectorPanel::Mode::sounds);
    EXPECT_FALSE (panel->getFeelPanel().isVisible());
    EXPECT_TRUE (panel->getFeelPanel().getBounds().isEmpty());
    EXPECT_EQ (combo (ghost).getBounds(), juce::Rectangle<int> (17, 161, 214, 34));

    // The feel panel and the pitch knobs report through the panel.
    panel->getFeelPanel().onChange();
    panel->getPitchKnob (normal).onChange();
    EXPECT_EQ (changes, 2);
}

TEST (SelectorPanelLayout, soundRowsAreCentredUnderTheSwitch)
{
    const auto layout = tandrel::ui::computeSelectorPanelLayout (293, 210, true);
    // The switch is 258 wide and centred: (293 - 258) / 2 = 17.5, rounded down to 17.
    EXPECT_EQ (layout.modeToggle, juce::Rectangle<int> (17, 0, 258, 30));

    // Rows are 52 apart, each 34 high.
    const int rowTops[] { 57, 109, 161 };

    for (size_t role = 0; role < 3; ++role)
    {
        EXPECT_EQ (layout.sampleMenus[role], juce::Rectangle<int> (17, rowTops[role], 214, 34));
        // Knobs start at 245 = 17 + 214 + 14 and end at 275, the switch's right edge.
        EXPECT_EQ (layout.pitchKnobs[role], juce::Rectangle<int> (245, rowTops[role], 30, 34));
    }

    EXPECT_TRUE (layout.feelPanel.isEmpty());
}

TEST (SelectorPanelLayout, smallPanelsKeepTheSwitchThirtyHighAndCentredOnTheirStrip)
{
    struct Case { int width; int height; juce::Rectangle<int> toggle; juce::Rectangle<int> feel; };
    // At width 200 the switch narrows to 200 and sits at y -5 = (20 - 30) / 2; at 300 it centres
    // at 21. A feel panel with no room is clamped to zero height.
    const Case table[] {
        { 200, 20, { 0, -5, 200, 30 }, { 8, 28, 184, 0 } },
        { 300, 40, { 21, 0, 258, 30 }, { 8, 48, 284, 0 } },
        { 293, 100, { 17, 0, 258, 30 }, { 8, 50, 277, 42 } },
    };

    for (const auto& c : table)
    {
        SCOPED_TRACE (c.height);
        const auto feel = tandrel::ui::computeSelectorPanelLayout (c.width, c.height, false);
        EXPECT_EQ (feel.modeToggle, c.toggle);
        EXPECT_EQ (feel.feelPanel, c.feel);
    }

    // A short body squeezes the rows: the block is cut, rows run out from the bottom.
    const auto squeezed = tandrel::ui::computeSelectorPanelLayout (293, 100, true);
    EXPECT_EQ (squeezed.sampleMenus[0], juce::Rectangle<int> (17, 42, 214, 34));
    // At 100 high the second row is cut to 6 pixels (100 - 94), and the third has none left.
    EXPECT_EQ (squeezed.sampleMenus[1], juce::Rectangle<int> (17, 94, 214, 6));
    EXPECT_EQ (squeezed.sampleMenus[2].getHeight(), 0);
}

TEST (SampleImport, theDialogPatternListsEachExtensionOnce)
{
    struct Case { juce::StringArray extensions; juce::String pattern; };
    // Entries are trimmed, a dot is added where missing and blanks are skipped. Repeats are
    // dropped regardless of case, keeping the first spelling, and an empty list gives "*".
    const Case table[] {
        { { ".wav", ".aiff", ".aif" }, "*.wav;*.aiff;*.aif" },
        { { " .wav ", "flac", "", "  " }, "*.wav;*.flac" },
        { { ".WAV", ".wav", ".Flac", ".flac" }, "*.WAV;*.Flac" },
        { {}, "*" },
        { { " " }, "*" },
    };

    for (const auto& c : table)
        EXPECT_EQ (tandrel::ui::makeImportFilePattern (c.extensions), c.pattern) << c.pattern;
}

//==============================================================================
TEST_F (SelectorPanelTest, aSoundMenuIsAComboBoxAReaderCanReadAndSet)
{
    auto& box = panel->getSampleSelector (ghost);
    const auto handler = box.createAccessibilityHandler();
    auto* value = handler->getValueInterface();
    ASSERT_NE (value, nullptr);

    // Read as a combo box that can open its menu or be pressed.
    EXPECT_EQ (handler->getRole(), juce::AccessibilityRole::comboBox);
    EXPECT_EQ (handler->getTitle(), "Ghost sound");
    EXPECT_TRUE (handler->getActions().contains (juce::AccessibilityActionType::showMenu));
    EXPECT_TRUE (handler->getActions().contains (juce::AccessibilityActionType::press));
    EXPECT_EQ (value->getCurrentValueAsString(), box.getText());

    // Naming another sound chooses it, as a choice from the menu does, the drums included.
    const auto labels = tandrel::getBundledSampleChoiceLabels();
    // The last label is a drum; naming it in lower case still selects it, and the box reads it
    // back upper-cased.
    const auto drum = labels[labels.size() - 1];
    value->setValueAsString (drum.toLowerCase());
    EXPECT_EQ (processor.getSettings().getSampleChoice (at (ghost)), labels.size() - 1);
    EXPECT_EQ (value->getCurrentValueAsString(), drum.toUpperCase());
    EXPECT_EQ (host.stateChanges, 1);
    EXPECT_EQ (changes, 1);

    // A name of no sound changes nothing.
    value->setValueAsString ("kazoo");
    EXPECT_EQ (processor.getSettings().getSampleChoice (at (ghost)), labels.size() - 1);
    EXPECT_EQ (changes, 1);
}

TEST_F (SelectorPanelTest, theModeSwitchAndTheLanesAnswerToKeys)
{
    auto& toggle = panel->getModeToggle();
    // Return switches to feel, and later space switches back.
    EXPECT_TRUE (toggle.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_EQ (panel->getMode(), tandrel::ui::SelectorModeToggle::Mode::feel);
    EXPECT_TRUE (panel->getFeelPanel().isVisible());
    EXPECT_FALSE (panel->getPitchKnob (accent).isVisible());

    auto& pocket = panel->getFeelPanel().getLane (tandrel::ui::FeelLane::Kind::pocket);
    // Page Up on the pocket lane sets the offset to 10 ms, with one host update and one onChange.
    EXPECT_TRUE (pocket.keyPressed (juce::KeyPress (juce::KeyPress::pageUpKey)));
    EXPECT_EQ (processor.getSettings().getPocketOffsetMs(), 10);
    EXPECT_EQ (host.stateChanges, 1);
    EXPECT_EQ (changes, 1);

    EXPECT_TRUE (toggle.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
    EXPECT_EQ (panel->getMode(), tandrel::ui::SelectorModeToggle::Mode::sounds);
}
