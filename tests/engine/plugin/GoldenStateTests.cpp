/*
 * Loads a saved-state fixture in which every setting is away from its default. One test checks
 * each restored setting, the program, both custom samples and the pattern. The other checks that
 * saving right after the restore gives back exactly the fixture's bytes. The accent and ghost
 * roles must end up holding the very same custom sample object.
 */
#include "engine/plugin/ClickTrackProcessor.h"
#include "engine/plugin/BeatText.h"
#include "engine/StateTestSupport.h"

#include <gtest/gtest.h>

// A project saved before the engine was split into its parts: every setting away from its
// default, a reworked pattern, and two custom samples, one of them shared by the accent and
// ghost roles. Whatever the engine's inner shape, it must load to the same settings and save
// back byte for byte.

using namespace tandrel::testing;
using Role = ClickTrackProcessor::SoundRole;

namespace
{
    // Reads the fixture as raw bytes, so it is restored exactly as a host would hand it back.
    juce::MemoryBlock readGoldenState()
    {
        juce::MemoryBlock block;
        juce::File (TANDREL_TEST_FIXTURES_DIR).getChildFile ("state/golden-every-setting.state").loadFileAsData (block);
        return block;
    }
} // namespace

TEST (GoldenState, aProjectSavedBeforeTheSplitLoadsEverySetting)
{
    const auto golden = readGoldenState();
    // Stops before any comparison if the fixture is missing or short, which would leave the block
    // empty or truncated.
    ASSERT_GT (golden.getSize(), (size_t) 1000);

    ClickTrackProcessor processor;
    restoreState (processor, golden);
    const auto& settings = processor.getSettings();

    // Each array is indexed by role: 0 accent, 1 normal, 2 ghost.
    const int choices[] { 12, 3, 21 };
    const bool usesCustom[] { true, true, false };
    const float volumes[] { 55.5f, 12.0f, 0.0f };
    const float pitches[] { -3.5f, 0.25f, 11.0f };
    const bool muted[] { true, false, true };

    for (size_t role = 0; role < ClickTrackProcessor::numRoles; ++role)
    {
        SCOPED_TRACE (role);
        EXPECT_EQ (settings.getSampleChoice (role), choices[role]);
        EXPECT_EQ (settings.getUseCustomSample (role), usesCustom[role]);
        // Volume is compared within 0.01, allowing for the normalised round trip.
        EXPECT_NEAR (settings.getVolumeParameter (role)->get(), volumes[role], 0.01f);
        EXPECT_EQ (settings.getPitchSemitones (role), pitches[role]);
        EXPECT_EQ (settings.getMuteParameter (role)->get(), muted[role]);
    }

    EXPECT_EQ (settings.getSwingAmount(), 33);
    EXPECT_EQ (settings.getPocketOffsetMs(), -42);
    EXPECT_TRUE (settings.getDoubleTimeEnabled());
    EXPECT_NEAR (settings.getMasterGainParameter()->get(), -17.3f, 0.01f);
    EXPECT_NEAR (settings.getHiCutParameter()->get(), 1234.0f, 1.0f);
    EXPECT_EQ (processor.getCurrentProgram(), 9);

    const auto accent = processor.getCustomSample (Role::accent);
    ASSERT_NE (accent, nullptr);
    // The same pointer, not merely an equal copy, is shared by accent and ghost.
    EXPECT_EQ (accent, processor.getCustomSample (Role::ghost));
    EXPECT_EQ (accent->fileName, "Shared Rim.wav");
    EXPECT_EQ (accent->buffer.getNumChannels(), 2);
    EXPECT_EQ (accent->buffer.getNumSamples(), 4800);
    ASSERT_NE (processor.getCustomSample (Role::normal), nullptr);
    EXPECT_EQ (processor.getCustomSample (Role::normal)->fileName, "Low Tom.wav");
    EXPECT_TRUE (processor.isUsingCustomSample (Role::accent));
    // Ghost holds a custom sample yet has its custom flag off, so it plays a bundled one.
    EXPECT_FALSE (processor.isUsingCustomSample (Role::ghost));

    const auto pattern = processor.getStoredEditablePattern();
    const std::vector<const char*> expected { "orange,blue", "orange,blue", "green,blue,blue,blue", "green" };
    ASSERT_EQ (pattern.size(), expected.size());

    for (size_t beat = 0; beat < pattern.size(); ++beat)
        EXPECT_EQ (tandrel::serializeBeatPattern (pattern[beat]), juce::String (expected[beat])) << "beat " << beat;
}

TEST (GoldenState, aProjectSavedBeforeTheSplitSavesBackByteForByte)
{
    const auto golden = readGoldenState();
    ClickTrackProcessor processor;
    restoreState (processor, golden);

    // Compares every byte of the fresh save with the fixture.
    EXPECT_EQ (saveState (processor), golden);
}
