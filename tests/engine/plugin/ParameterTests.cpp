/*
 * Checks the processor's eight host parameters: ids, names, version hints, defaults and their
 * order. It also covers the master and volume gain curves, and how each parameter's value turns
 * into text and back. A round-trip test ties these together: any text a parameter shows must read
 * back to the value it showed and show the same text again. The last test checks the state-restore
 * notice, which re-announces parameter values once after a restore, but only if something was
 * announced before.
 */
#include "engine/plugin/ClickTrackProcessor.h"
#include "engine/settings/ProcessorParameters.h"
#include "engine/settings/GainCurves.h"

#include <gtest/gtest.h>

namespace p = tandrel::parameters;

namespace
{
    // The text masterToText shows for the bottom of the master range, held as UTF-8 bytes.
    const juce::String minusInfinity = juce::CharPointer_UTF8 ("\xe2\x88\x92\xe2\x88\x9e dB");
}

TEST (ProcessorParameters, aFreshProcessorHasTheEightParametersInHostOrder)
{
    ClickTrackProcessor processor;

    struct Expected { const char* id; const char* name; float defaultValue; };
    const Expected table[] {
        { "accentVolume", "Accent Volume", 100.0f }, { "normalVolume", "Normal Volume", 70.0f },
        { "ghostVolume", "Ghost Volume", 30.0f },    { "masterVolume", "Master Volume", 0.0f },
        { "hiCut", "Hi Cut", 20000.0f },             { "accentMute", "Accent Mute", 0.0f },
        { "normalMute", "Normal Mute", 0.0f },       { "ghostMute", "Ghost Mute", 0.0f },
    };

    const auto& parameters = processor.getParameters();
    // Asserted so the loop's eight indices stay in range.
    ASSERT_EQ (parameters.size(), 8);

    for (int i = 0; i < 8; ++i)
    {
        SCOPED_TRACE (table[i].id);
        auto* withId = dynamic_cast<juce::RangedAudioParameter*> (parameters[i]);
        ASSERT_NE (withId, nullptr);
        EXPECT_EQ (withId->getParameterID(), table[i].id);
        EXPECT_EQ (withId->getVersionHint(), 1);
        EXPECT_EQ (withId->getName (100), table[i].name);
        // Defaults are compared in real units after converting from the normalised default.
        EXPECT_NEAR (withId->convertFrom0to1 (withId->getDefaultValue()), table[i].defaultValue, 0.001f);
    }
}

TEST (ProcessorParameters, masterCurveMapsControlPositionsToDecibels)
{
    struct Case { double position; double db; };
    // Half travel is 0 dB, full travel +6 dB, and zero travel -100 dB. Positions below 0 or above
    // 1 are held at those ends.
    const Case table[] { { 0.5, 0.0 }, { 1.0, 6.0 }, { 0.25, -32.0 }, { 0.125, -50.0 }, { 0.0, -100.0 },
                         { 0.375, -14.0 }, { 0.75, 3.0 }, { -1.0, -100.0 }, { 2.0, 6.0 } };

    for (const auto& c : table)
    {
        SCOPED_TRACE (c.position);
        EXPECT_NEAR (tandrel::gain::masterPositionToDb (c.position), c.db, 1.0e-9);
    }

    const auto range = p::getMasterGainRange();
    // The host range uses the same curve: -14 dB sits at 0.375, matching the table above.
    EXPECT_NEAR (range.convertTo0to1 (-14.0f), 0.375f, 1.0e-6f);
    EXPECT_NEAR (range.convertTo0to1 (-70.0f), 0.03125f, 1.0e-6f);
    EXPECT_NEAR (range.convertTo0to1 (6.0f), 1.0f, 1.0e-6f);
    EXPECT_NEAR (range.convertTo0to1 (-500.0f), 0.0f, 1.0e-6f);
    // The range snaps to 0.1 dB steps and caps at +6 dB.
    EXPECT_FLOAT_EQ (range.snapToLegalValue (-12.345f), -12.3f);
    EXPECT_FLOAT_EQ (range.snapToLegalValue (-0.05f), -0.1f);
    EXPECT_FLOAT_EQ (range.snapToLegalValue (9.0f), 6.0f);
}

TEST (ProcessorParameters, volumeCurveInterpolatesBetweenItsKnots)
{
    struct Case { double fraction; double db; };
    // Fractions past 1, like 1.5, give the same +3 dB as 1.0.
    const Case table[] { { 1.0, 3.0 }, { 0.7, -4.6 }, { 0.5, -10.466666666 }, { 0.3, -19.533333333 },
                         { 0.1, -36.0 }, { 0.05, -68.0 }, { 1.5, 3.0 } };

    for (const auto& c : table)
    {
        SCOPED_TRACE (c.fraction);
        EXPECT_NEAR (tandrel::gain::volumeFractionToDb (c.fraction), c.db, 1.0e-6);
    }
}

TEST (ProcessorParameters, valueTextsFollowEachParametersUnit)
{
    struct Case { juce::String (*format) (float); float value; juce::String text; };
    // Volume rounds to whole percent (69.5 shows 70). Master shows a plus sign only once the value
    // rounds to at least +0.1, so 0.04 shows 0.0. Hi-cut stays in Hz below 1000 Hz, so 999.6 shows
    // "1000 Hz", while 9960 Hz shows "10 kHz".
    const Case table[] {
        { p::volumeToText, 70.0f, "70 %" },        { p::volumeToText, 69.5f, "70 %" },
        { p::masterToText, -100.0f, minusInfinity }, { p::masterToText, -99.95f, minusInfinity },
        { p::masterToText, 0.04f, "0.0 dB" },      { p::masterToText, 0.1f, "+0.1 dB" },
        { p::masterToText, -6.0f, "-6.0 dB" },     { p::masterToText, 3.0f, "+3.0 dB" },
        { p::masterToText, -12.5f, "-12.5 dB" },
        { p::hiCutToText, 999.6f, "1000 Hz" },     { p::hiCutToText, 1000.0f, "1 kHz" },
        { p::hiCutToText, 1500.0f, "1.5 kHz" },    { p::hiCutToText, 12345.0f, "12.345 kHz" },
        { p::hiCutToText, 20000.0f, "20 kHz" },    { p::hiCutToText, 300.0f, "300 Hz" },
        { p::hiCutToText, 9960.0f, "10 kHz" },
    };

    for (const auto& c : table)
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (c.format (c.value), c.text);
    }

    EXPECT_EQ (p::muteToText (true), "Muted");
    EXPECT_EQ (p::muteToText (false), "Unmuted");
}

TEST (ProcessorParameters, typedTextsParseToValues)
{
    EXPECT_FLOAT_EQ (p::textToVolume ("55 %"), 55.0f);
    EXPECT_FLOAT_EQ (p::textToMaster ("-12.5 dB"), -12.5f);
    EXPECT_FLOAT_EQ (p::textToMaster (minusInfinity), -100.0f);
    // Case and surrounding spaces are ignored for the bottom text.
    EXPECT_FLOAT_EQ (p::textToMaster ("  -INF "), -100.0f);
    EXPECT_FLOAT_EQ (p::textToMaster ("+3 dB"), 3.0f);

    // The host shows kilohertz, so a typed "k" or "kHz" means them.
    struct HiCutCase { const char* text; float hertz; };
    const HiCutCase hiCuts[] { { "1.5 kHz", 1500.0f }, { "1.5k", 1500.0f }, { "1500", 1500.0f }, { "1500 Hz", 1500.0f },
                               { " 2 KHZ ", 2000.0f }, { "12.345 kHz", 12345.0f }, { "800 Hz", 800.0f } };

    for (const auto& c : hiCuts)
    {
        SCOPED_TRACE (c.text);
        EXPECT_FLOAT_EQ (p::textToHiCut (c.text), c.hertz);
    }

    struct MuteCase { const char* text; bool muted; };
    // Only some words mean muted: "yes" and "true" do not.
    const MuteCase mutes[] { { "ON", true }, { "Mute", true }, { "muted", true }, { "1", true },
                             { "yes", false }, { "true", false }, { "0", false }, { "", false } };

    for (const auto& c : mutes)
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (p::textToMute (c.text), c.muted);
    }
}

TEST (ProcessorParameters, hiCutRangeIsSkewedTowardsTheLowEnd)
{
    const auto range = p::getHiCutRange();
    EXPECT_FLOAT_EQ (range.start, 300.0f);
    EXPECT_FLOAT_EQ (range.end, 20000.0f);
    // Fourth-power skew: half travel is 300 + 19700 · 0.0625 = 1531.25 Hz, far below the midpoint
    // in Hz.
    EXPECT_NEAR (range.convertFrom0to1 (0.5f), 300.0f + 19700.0f * std::pow (0.5f, 4.0f), 0.01f);
}

TEST (ProcessorParameters, everyParametersDisplayedTextReadsBackToTheSameValue)
{
    ClickTrackProcessor processor;
    const auto& parameters = processor.getParameters();

    // Values as the texts show them: what a host displays, typed back, is the value it showed.
    struct Case { int parameter; float value; };
    // Parameter indices follow host order: 0–2 volumes, 3 master, 4 hi-cut, 5–7 mutes.
    const Case table[] {
        { 0, 0.0f }, { 0, 55.0f }, { 0, 100.0f }, { 1, 70.0f }, { 2, 30.0f },
        { 3, -100.0f }, { 3, -12.5f }, { 3, 0.0f }, { 3, 3.0f }, { 3, 6.0f },
        { 4, 300.0f }, { 4, 999.0f }, { 4, 1500.0f }, { 4, 12345.0f }, { 4, 20000.0f },
        { 5, 0.0f }, { 5, 1.0f }, { 6, 1.0f }, { 7, 0.0f },
    };

    for (const auto& c : table)
    {
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (parameters[c.parameter]);
        ASSERT_NE (parameter, nullptr);
        // The text a host shows at maximum length 100 for this value.
        const auto shown = parameter->getText (parameter->convertTo0to1 (c.value), 100);
        SCOPED_TRACE (parameter->getName (100) + ": " + shown);

        const auto readBack = parameter->getValueForText (shown);
        // The tolerance grows with the value, e.g. 12345 Hz allows 12345 · 1e-5 + 1e-3 ≈ 0.124 Hz.
        EXPECT_NEAR (parameter->convertFrom0to1 (readBack), c.value, std::abs (c.value) * 1.0e-5f + 1.0e-3f);
        // The value read back must show the very same text again.
        EXPECT_EQ (parameter->getText (readBack, 100), shown);
    }
}

//==============================================================================
TEST (StateRestoreNotice, aRestoreAfterAProgramChangeAnnouncesTheRestoredValuesOnce)
{
    // The VST3 entry finds the notice by its id and calls it once the host's setState has
    // returned; only an announcement made before (a program change) makes it announce again.
    ClickTrackProcessor processor;
    void* found = nullptr;
    // A query with the notice's id returns 0 and the interface pointer.
    ASSERT_EQ (processor.queryIAudioProcessor (tandrel::StateRestoreNotice::interfaceId, &found), 0);
    ASSERT_NE (found, nullptr);
    auto& notice = *static_cast<tandrel::StateRestoreNotice*> (found);

    const char otherId[16] {};
    void* other = &processor;
    // Any other id returns -1, and the out pointer, set beforehand, is cleared.
    EXPECT_EQ (processor.queryIAudioProcessor (otherId, &other), -1);
    EXPECT_EQ (other, nullptr);

    struct Counter : juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged (int, float value) override { ++announcements; lastValue = value; }
        void parameterGestureChanged (int, bool) override {}
        int announcements = 0;
        float lastValue = -1.0f;
    } counter;

    // Index 5 is the accent mute.
    auto* accentMute = processor.getParameters()[5];
    accentMute->addListener (&counter);

    // With no announcement made before, finishing a restore sends nothing.
    notice.stateRestoreFinished();
    EXPECT_EQ (counter.announcements, 0) << "nothing was announced before";

    // A program change announces values, which arms the next restore notice.
    processor.setCurrentProgram (3);
    const auto afterProgram = counter.announcements;
    EXPECT_GE (afterProgram, 1);

    accentMute->setValue (0.3f);   // as a restore sets it, without telling anyone
    notice.stateRestoreFinished();
    // One more announcement, carrying the value set silently above.
    EXPECT_EQ (counter.announcements, afterProgram + 1);
    EXPECT_EQ (counter.lastValue, 0.3f);

    // A second call announces nothing, since the earlier one was used up.
    notice.stateRestoreFinished();
    EXPECT_EQ (counter.announcements, afterProgram + 1) << "announced once only";

    accentMute->removeListener (&counter);
}
