/*
 * Checks the twelve factory programs against a table written out by hand. The checks cover the
 * names the host sees and every value a program applies. They also cover what a fresh instance
 * starts on and what out-of-range indices do. Other tests check which settings a program leaves
 * alone, and how a program change treats a role playing its custom sample. A listener counts the
 * non-parameter change notices the host would receive. Beat patterns are compared as the text
 * serializeBeatPattern writes for each beat.
 */
#include "engine/plugin/ClickTrackProcessor.h"
#include "engine/plugin/BeatText.h"
#include "engine/sound/BundledSampleLibrary.h"
#include "engine/InMemoryAudio.h"
#include "engine/StateTestSupport.h"

#include <gtest/gtest.h>

using namespace tandrel::testing;
using Processor = ClickTrackProcessor;
using Role = Processor::SoundRole;

namespace
{
    // One program's row, with three entries per role ordered accent, normal, ghost. Volumes are in
    // percent and pitches in semitones, with swing amount and pocket offset in ms. The four
    // entries in beats are one slot list per beat.
    struct ExpectedPreset
    {
        const char* name;
        std::array<const char*, 3> sampleIds;
        std::array<float, 3> volumes;
        std::array<float, 3> pitches;
        int swing;
        int pocket;
        std::array<const char*, 4> beats;
    };

    // The program list as a musician sees it, written out independently of the engine's table.
    const ExpectedPreset expectedPresets[] {
        { "Tandrel Default", { "claves", "woodblock", "blip" }, { 100, 70, 30 }, { 0, 0, 0 }, 0, 0,
          { "orange,blue", "green,blue", "green,blue", "green,blue" } },
        { "Cowbell Fun Swing", { "cowbell", "woodblock", "tambo-shake" }, { 100, 76, 36 }, { 0, 0, 0 }, 34, 8,
          { "orange,blue", "green,blue,off", "green,blue", "green,off,blue" } },
        { "Neon Shuffle", { "cowbell", "beep", "blip" }, { 100, 72, 42 }, { 0, 0, 0 }, 32, 6,
          { "orange,blue", "green,off,blue", "green,blue", "green,off,blue" } },
        { "Tight Funk Tick", { "claves", "woodblock", "small-shaker" }, { 100, 78, 26 }, { 0, 0, 0 }, 18, -4,
          { "orange,off,blue", "green,blue", "green,off,blue", "green,blue" } },
        { "Late-Night Hip Hop", { "bottle", "klop", "shaker-1-full" }, { 100, 74, 34 }, { 0, -1, 0 }, 38, 14,
          { "orange,off,blue", "green,off", "green,blue", "green,off,blue" } },
        { "Disco Bell Bounce", { "cowbell", "tambo-strike", "shaker-1-full" }, { 100, 76, 34 }, { 0, 0, 0 }, 28, 5,
          { "orange,green,blue", "green,blue", "green,green,blue", "green,blue" } },
        { "Micro House Pulse", { "click", "blip", "small-shaker" }, { 100, 64, 22 }, { 0, 0, 0 }, 10, -2,
          { "orange,blue", "green,off", "green,blue", "green,off" } },
        { "Wood & Glass", { "bottle", "woodblock", "blip" }, { 100, 72, 28 }, { 0, 0, 0 }, 22, 0,
          { "orange,blue", "green,blue", "green,off,blue", "green,blue" } },
        { "Broken Beat Sparks", { "beep", "cowbell", "small-shaker" }, { 100, 74, 32 }, { 0, 0, 0 }, 36, -8,
          { "orange,off,green,blue", "green,blue,off,blue", "green,off,blue", "green,blue,off,blue" } },
        { "Marching Tambo", { "claves", "tambo-strike", "tambo-shake" }, { 100, 80, 30 }, { 0, 0, 0 }, 4, 0,
          { "orange,blue", "green,blue", "green,blue", "green,blue" } },
        { "Tandrel Percussion", { "cowbell", "tambo-strike", "shaker-1-full" }, { 100, 74, 38 }, { 0, 0, 0 }, 26, 10,
          { "orange,blue", "green,off,blue", "green,blue", "green,off,blue" } },
        { "Blue Ghost Parade", { "claves", "woodblock", "blip" }, { 100, 70, 46 }, { 0, 0, 2 }, 30, 3,
          { "orange,blue,blue", "green,blue,off,blue", "green,blue,blue", "green,off,blue,blue" } },
    };

    /** Counts the "something other than a parameter changed" notices the host receives. */
    struct HostListener : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        // Only changes flagged nonParameterStateChanged are counted; parameter moves are ignored
        // here.
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
        {
            if (details.nonParameterStateChanged)
                ++stateChanges;
        }

        int stateChanges = 0;
    };

    // One text per stored beat, so patterns compare as readable strings.
    juce::StringArray storedBeatTexts (const Processor& p)
    {
        juce::StringArray texts;
        for (const auto& beat : p.getStoredEditablePattern())
            texts.add (tandrel::serializeBeatPattern (beat));
        return texts;
    }
} // namespace

TEST (FactoryPresets, theHostSeesTwelveNamedPrograms)
{
    Processor p;
    // Asserted before reading names, so the loop cannot index past the host's list.
    ASSERT_EQ (p.getNumPrograms(), 12);

    // Names are read as UTF-8 to match how the program name comes back.
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ (p.getProgramName (i), juce::String (juce::CharPointer_UTF8 (expectedPresets[i].name))) << i;

    // An index one past the end, or below zero, gives an empty name.
    EXPECT_EQ (p.getProgramName (12), "");
    EXPECT_EQ (p.getProgramName (-1), "");

    // Renaming is ignored: program 3 keeps its factory name.
    p.changeProgramName (3, "Renamed");
    EXPECT_EQ (p.getProgramName (3), "Tight Funk Tick");
}

TEST (FactoryPresets, everyProgramAppliesExactlyItsRow)
{
    Processor p;

    for (int program = 11; program >= 0; --program) // backwards, so no row starts from its own values
    {
        const auto& expected = expectedPresets[program];
        SCOPED_TRACE (expected.name);
        p.setCurrentProgram (program);
        EXPECT_EQ (p.getCurrentProgram(), program);

        for (size_t role = 0; role < 3; ++role)
        {
            // The table holds sample ids, so each is turned into its bundled-library index before
            // comparing.
            EXPECT_EQ (p.getSettings().getSampleChoice (role), tandrel::findBundledSampleDefinitionIndexById (expected.sampleIds[role]));
            EXPECT_FLOAT_EQ (p.getSettings().getVolumeParameter (role)->get(), expected.volumes[role]);
            EXPECT_FLOAT_EQ (p.getSettings().getPitchSemitones (role), expected.pitches[role]);
        }

        EXPECT_EQ (p.getSettings().getSwingAmount(), expected.swing);
        EXPECT_EQ (p.getSettings().getPocketOffsetMs(), expected.pocket);
        // The first four entries of the row's beats array, one per beat.
        EXPECT_EQ (storedBeatTexts (p), juce::StringArray (expected.beats.data(), 4));
    }
}

TEST (FactoryPresets, aNewInstanceIsTandrelDefault)
{
    Processor p;
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (storedBeatTexts (p), juce::StringArray ({ "orange,blue", "green,blue", "green,blue", "green,blue" }));
    // The pattern a new instance starts from equals the one it stores.
    EXPECT_EQ (p.createInitialEditablePattern(), p.getStoredEditablePattern());
    // Index 5 is the bundled sample of program 0's accent, claves.
    EXPECT_EQ (p.getSettings().getSampleChoice (0), 5);
    EXPECT_FLOAT_EQ (p.getSettings().getVolumeParameter (1)->get(), 70.0f);
}

TEST (FactoryPresets, indicesOutsideTheListChangeNothing)
{
    Processor p;
    p.setCurrentProgram (4);
    // Swing is set by hand after program 4, so any later program change would overwrite this 1.
    p.getSettings().setSwingAmount (1);

    for (int index : { 12, -1, 1000 })
    {
        // Both the host's call and the direct preset call get each bad index.
        p.setCurrentProgram (index);
        p.applyFactoryPreset (index);
    }

    EXPECT_EQ (p.getCurrentProgram(), 4);
    EXPECT_EQ (p.getSettings().getSwingAmount(), 1);
}

TEST (FactoryPresets, aPresetUnmutesAndLeavesDoubleTimeMasterAndHiCutAlone)
{
    Processor p;
    // Every mute is switched on, so the program's unmuting is visible.
    for (auto* mute : p.getSettings().getMuteParameters())
        mute->setValueNotifyingHost (1.0f);

    p.getSettings().setDoubleTimeEnabled (true);
    // Master and hi-cut are moved away from their defaults through normalised values, so leaving
    // them alone can be told apart from resetting them.
    p.getSettings().getMasterGainParameter()->setValueNotifyingHost (p.getSettings().getMasterGainParameter()->convertTo0to1 (-9.0f));
    p.getSettings().getHiCutParameter()->setValueNotifyingHost (p.getSettings().getHiCutParameter()->convertTo0to1 (4000.0f));
    const auto master = p.getSettings().getMasterGainParameter()->get();
    const auto hiCut = p.getSettings().getHiCutParameter()->get();

    p.setCurrentProgram (4);

    for (auto* mute : p.getSettings().getMuteParameters())
        EXPECT_FALSE (mute->get());

    // Program 4 pitches the normal role down one semitone.
    EXPECT_FLOAT_EQ (p.getSettings().getPitchSemitones (1), -1.0f);
    EXPECT_TRUE (p.getSettings().getDoubleTimeEnabled());
    // Compared exactly, since untouched values must come back unchanged.
    EXPECT_EQ (p.getSettings().getMasterGainParameter()->get(), master);
    EXPECT_EQ (p.getSettings().getHiCutParameter()->get(), hiCut);
}

TEST (FactoryPresets, aRolePlayingItsCustomSampleSwitchesToBundledButKeepsTheSample)
{
    Processor p;
    HostListener host;
    p.addListener (&host);

    const auto custom = makeCustomSample ("Mine.wav");
    p.setCustomSample (Role::accent, custom);
    p.getSettings().setUseCustomSample (0, true);

    // Program 0 keeps accent on claves, so only the custom sample makes this a change.
    p.setCurrentProgram (0);
    EXPECT_EQ (host.stateChanges, 1);
    EXPECT_FALSE (p.getSettings().getUseCustomSample (0));
    // The custom sample stays attached to the role even though it no longer plays.
    EXPECT_EQ (p.getCustomSample (Role::accent), custom);
    // The accent now plays bundled index 5, claves.
    EXPECT_EQ (p.getLoadedSampleForSound (tandrel::SubdivisionSound::accent), p.getBundledSamples()[5]);

    // The same program again changes no sound: the host is not told.
    p.setCurrentProgram (0);
    EXPECT_EQ (host.stateChanges, 1);

    // Program 1 changes accent (claves to cowbell) and ghost (blip to tambo-shake).
    p.setCurrentProgram (1);
    // Program 1 changes two roles' samples, adding two notices to the earlier one: 1 + 2 = 3.
    EXPECT_EQ (host.stateChanges, 3);

    // Saved with the project even though no role plays it.
    const auto root = parseStateBlock (saveState (p));
    // The custom sample is still written into the saved state while no role plays it.
    EXPECT_NE (root->getChildByName ("CUSTOM_SAMPLES"), nullptr);

    // Removed before the listener, declared after the processor, is destroyed.
    p.removeListener (&host);
}
