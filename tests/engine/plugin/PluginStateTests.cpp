/*
 * Tests how ClickTrackProcessor saves and restores its state: a binary block that wraps one XML
 * document holding settings, a PATTERN of beats and an optional CUSTOM_SAMPLES element. Support
 * helpers build and parse blocks (makeStateBlock, saveState, restoreState, parseStateBlock,
 * loadFixture). ObservedProcessor counts accepted restores, so a rejected block is checked by
 * comparing the saves taken before and after it. The tests cover, in order: format details,
 * fixtures of older schemas, tolerant number reading, refusal of foreign or hostile blocks, round
 * trips of every setting and custom sample, and a fuzz loop over mutated blocks.
 */
#include "engine/plugin/ClickTrackProcessor.h"
#include "engine/sound/BundledSampleLibrary.h"
#include "engine/InMemoryAudio.h"
#include "engine/StateTestSupport.h"

#include <gtest/gtest.h>

#include <random>

using namespace tandrel::testing;
using Processor = ClickTrackProcessor;
using Role = Processor::SoundRole;
using S = tandrel::SubdivisionSound;

namespace
{
    // Every value a restore should bring back, read through public getters so two processors can
    // be compared field by field. Array index 0, 1 and 2 are accent, normal and ghost, matching
    // the attribute order in the save format.
    struct Snapshot
    {
        std::array<int, 3> choices;
        std::array<bool, 3> useCustom;
        std::array<float, 3> volumes, pitches;
        std::array<bool, 3> mutes;
        int swing, pocket;
        bool doubleTime;
        float master, hiCut;
        int program;
        // The stored pattern rather than the fitted one, so beats beyond the current signature are
        // compared too.
        tandrel::BeatPattern stored;
    };

    // Reads every setting through the processor's getters at the moment of the call, one role
    // index at a time.
    Snapshot snapshot (Processor& p)
    {
        Snapshot s {};
        for (size_t r = 0; r < 3; ++r)
        {
            s.choices[r] = p.getSettings().getSampleChoice (r);
            s.useCustom[r] = p.getSettings().getUseCustomSample (r);
            s.volumes[r] = p.getSettings().getVolumeParameter (r)->get();
            s.pitches[r] = p.getSettings().getPitchSemitones (r);
            s.mutes[r] = p.getSettings().getMuteParameter (r)->get();
        }
        s.swing = p.getSettings().getSwingAmount();
        s.pocket = p.getSettings().getPocketOffsetMs();
        s.doubleTime = p.getSettings().getDoubleTimeEnabled();
        s.master = p.getSettings().getMasterGainParameter()->get();
        s.hiCut = p.getSettings().getHiCutParameter()->get();
        s.program = p.getCurrentProgram();
        s.stored = p.getStoredEditablePattern();
        return s;
    }

    // Uses googletest's internal standard-error capture. Only what the action prints between start
    // and read is returned.
    juce::String captureStderrOf (const std::function<void()>& action)
    {
        ::testing::internal::CaptureStderr();
        action();
        return ::testing::internal::GetCapturedStderr();
    }

    /** A document holding one asset (with the given base-64 text) that the accent role uses. */
    juce::String documentWithAsset (const juce::String& assetText)
    {
        // Schema 3 with the accent source set to custom, so a good asset would be both loaded and
        // played. Only the asset body changes from case to case.
        return "<TANDREL_STATE schemaVersion=\"3\" accentSampleSource=\"custom\"><CUSTOM_SAMPLES>"
               "<ASSET id=\"asset-0\" fileName=\"Kick.wav\" encoding=\"flac-base64\">" + assetText + "</ASSET>"
               "<ROLE id=\"accent\" asset=\"asset-0\"/></CUSTOM_SAMPLES></TANDREL_STATE>";
    }

    /** Every setting away from its default, with three custom samples, one held by two roles. */
    void makeEverythingNonDefault (Processor& p)
    {
        // Program 9 is stored as a label, and the round trip expects it back alongside the
        // settings changed below.
        p.setCurrentProgram (9);

        // The odd fraction 55.5 and the bottom value 0 check that fractional and edge volumes both
        // survive a save.
        const float volumes[] { 55.5f, 12.0f, 0.0f };
        for (size_t r = 0; r < 3; ++r)
            p.getSettings().getVolumeParameter (r)->setValueNotifyingHost (p.getSettings().getVolumeParameter (r)->convertTo0to1 (volumes[r]));

        p.getSettings().getMasterGainParameter()->setValueNotifyingHost (p.getSettings().getMasterGainParameter()->convertTo0to1 (-17.3f));
        p.getSettings().getHiCutParameter()->setValueNotifyingHost (p.getSettings().getHiCutParameter()->convertTo0to1 (1234.0f));
        // Only accent and ghost are muted, so a restore that swapped roles would show.
        p.getSettings().getMuteParameter (0)->setValueNotifyingHost (1.0f);
        p.getSettings().getMuteParameter (2)->setValueNotifyingHost (1.0f);

        p.getSettings().setPitchSemitones (0, -3.5f);
        p.getSettings().setPitchSemitones (1, 0.25f);
        p.getSettings().setPitchSemitones (2, 11.0f);
        p.getSettings().setSwingAmount (33);
        p.getSettings().setPocketOffsetMs (-42);
        p.getSettings().setDoubleTimeEnabled (true);
        p.getSettings().setSampleChoice (0, 12);
        p.getSettings().setSampleChoice (1, 3);
        p.getSettings().setSampleChoice (2, 21);

        // No signature has been seen, so these edits act on four beats. Beat 1 has its first slot
        // cycled, beat 2 gains two slots, and beat 3 loses one.
        p.cyclePatternSlotSound (1, 0);
        p.addPatternSlotToBeat (2);
        p.addPatternSlotToBeat (2);
        p.removePatternSlotFromBeat (3);

        // One sample object is given to both accent and ghost, so the save must write a single
        // asset that both roles point at.
        const auto shared = makeCustomSample ("Shared Rim.wav", 4800, 48000.0, 2);
        p.setCustomSample (Role::accent, shared);
        p.setCustomSample (Role::ghost, shared);
        p.setCustomSample (Role::normal, makeCustomSample ("Low Tom.wav", 3000, 44100.0, 1));
        // Only accent and normal play their custom sample. Ghost holds the shared one but plays
        // its bundled choice, which is why the round trip expects { true, true, false }.
        p.getSettings().setUseCustomSample (0, true);
        p.getSettings().setUseCustomSample (1, true);
    }
} // namespace

//==============================================================================
TEST (StateFormat, aSaveIsTheBinaryWrapperAroundOneSingleLineDocument)
{
    Processor processor;
    const auto block = saveState (processor);
    // Eight header bytes plus a terminating zero make nine bytes of framing, so any document makes
    // the block longer than nine.
    ASSERT_GT (block.getSize(), (size_t) 9);

    const auto* bytes = static_cast<const uint8_t*> (block.getData());
    // The layout is a four-byte magic, a little-endian length that counts only the text, the text
    // itself, and a final zero byte.
    EXPECT_EQ (juce::String::fromUTF8 ((const char*) bytes, 4), "VC2!");
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (uint32_t) block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    // The text starts at byte 8 and runs to just before the trailing zero.
    const auto text = juce::String::fromUTF8 ((const char*) bytes + 8, (int) block.getSize() - 9);
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    // The whole document is written without any line break.
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));
}

TEST (StateFormat, attributesAndChildrenComeInTheFormatsOrder)
{
    Processor processor;
    // Normal is set before accent, yet the assets come out in role order, accent first, as the
    // layout check below expects.
    processor.setCustomSample (Role::normal, makeCustomSample ("One.wav"));
    processor.setCustomSample (Role::accent, makeCustomSample ("Two.wav"));

    const auto root = parseStateBlock (saveState (processor));
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getTagName(), "TANDREL_STATE");

    // Role attributes come in groups of accent, normal and ghost, then the global settings, with
    // the program index last. The whole ordered list is compared, so adding or moving any
    // attribute fails the test.
    const juce::StringArray expectedAttributes {
        "schemaVersion",
        "accentSampleChoice", "normalSampleChoice", "ghostSampleChoice",
        "accentSampleId", "normalSampleId", "ghostSampleId",
        "accentSampleSource", "normalSampleSource", "ghostSampleSource",
        "accentVolumePercent", "normalVolumePercent", "ghostVolumePercent",
        "accentPitchSemitones", "normalPitchSemitones", "ghostPitchSemitones",
        "accentMuted", "normalMuted", "ghostMuted",
        "swingAmount", "pocketOffsetMs", "doubleTimeEnabled",
        "masterGainDb", "hiCutFrequencyHz", "currentProgramIndex" };

    juce::StringArray attributes;
    for (int i = 0; i < root->getNumAttributes(); ++i)
        attributes.add (root->getAttributeName (i));

    EXPECT_EQ (attributes, expectedAttributes);
    EXPECT_EQ (root->getStringAttribute ("schemaVersion"), "3");

    juce::StringArray children;
    for (auto* child : root->getChildIterator())
        children.add (child->getTagName());
    EXPECT_EQ (children, juce::StringArray ({ "PATTERN", "CUSTOM_SAMPLES" }));

    const auto* pattern = root->getChildByName ("PATTERN");
    ASSERT_EQ (pattern->getNumChildElements(), 4);
    // Each beat is written with its index and its slots as colour words: accent as orange, ghost
    // as blue and normal as green, going by the initial pattern.
    EXPECT_EQ (pattern->getChildElement (0)->getStringAttribute ("index"), "0");
    EXPECT_EQ (pattern->getChildElement (0)->getStringAttribute ("slots"), "orange,blue");
    EXPECT_EQ (pattern->getChildElement (3)->getStringAttribute ("index"), "3");
    EXPECT_EQ (pattern->getChildElement (3)->getStringAttribute ("slots"), "green,blue");

    // Assets in role order, then the roles that point at them.
    const auto* samples = root->getChildByName ("CUSTOM_SAMPLES");
    juce::StringArray layout;
    for (auto* child : samples->getChildIterator())
        layout.add (child->getTagName() + " " + child->getStringAttribute ("id") + " "
                    + child->getStringAttribute ("fileName") + child->getStringAttribute ("asset"));

    EXPECT_EQ (layout, juce::StringArray ({ "ASSET asset-0 Two.wav", "ASSET asset-1 One.wav",
                                            "ROLE accent asset-0", "ROLE normal asset-1" }));
    // Assets are stored as base-64 FLAC, as the encoding attribute names.
    EXPECT_EQ (samples->getChildElement (0)->getStringAttribute ("encoding"), "flac-base64");
}

TEST (StateFormat, aFreshInstanceWritesPresetZeroAndNoCustomSamples)
{
    Processor processor;
    const auto root = parseStateBlock (saveState (processor));
    ASSERT_NE (root, nullptr);

    struct Case { const char* attribute; const char* value; };
    // Each role's bundled default is written both as a number and as an id. The three roles have
    // different defaults.
    const Case table[] {
        { "accentSampleChoice", "5" }, { "normalSampleChoice", "7" }, { "ghostSampleChoice", "2" },
        { "accentSampleId", "claves" }, { "normalSampleId", "woodblock" }, { "ghostSampleId", "blip" },
        { "accentSampleSource", "bundled" }, { "ghostSampleSource", "bundled" },
        { "accentMuted", "0" }, { "swingAmount", "0" }, { "pocketOffsetMs", "0" }, { "doubleTimeEnabled", "0" },
        { "currentProgramIndex", "0" },
    };

    for (const auto& c : table)
    {
        SCOPED_TRACE (c.attribute);
        EXPECT_EQ (root->getStringAttribute (c.attribute), c.value);
    }

    // Doubles as the XML writer prints them; percentages pass through a single-precision /100*100.
    struct Number { const char* attribute; double value; };
    const Number numbers[] {
        { "accentVolumePercent", 100.0 }, { "normalVolumePercent", 70.0 }, { "ghostVolumePercent", 30.0 },
        { "accentPitchSemitones", 0.0 }, { "masterGainDb", 0.0 }, { "hiCutFrequencyHz", 20000.0 },
    };

    for (const auto& n : numbers)
    {
        SCOPED_TRACE (n.attribute);
        EXPECT_NEAR (root->getDoubleAttribute (n.attribute, -1.0), n.value, 1.0e-5);
    }

    // When no role holds a sample, the save omits the element entirely instead of writing an empty
    // one.
    EXPECT_EQ (root->getChildByName ("CUSTOM_SAMPLES"), nullptr);
}

//==============================================================================
TEST (StateGolden, schemaThreeRestoresEveryValueWithClamps)
{
    // The fixture holds out-of-range and conflicting values. Each expectation below is the clamped
    // or resolved result.
    ObservedProcessor observed;
    auto& p = observed.processor;
    restoreState (p, makeStateBlock (loadFixture ("schema3.xml")));

    // A successful restore counts exactly once.
    EXPECT_EQ (observed.observer->stateRestores, 1);
    EXPECT_EQ (p.getSettings().getSampleChoice (0), 6);   // id "cowbell" wins over choice 0
    EXPECT_EQ (p.getSettings().getSampleChoice (1), 20);  // "e-kick-hat"
    EXPECT_EQ (p.getSettings().getSampleChoice (2), 2);   // unknown id, no number: the ghost default
    EXPECT_FALSE (p.getSettings().getUseCustomSample (1)); // "custom" without a sample plays bundled

    EXPECT_FLOAT_EQ (p.getSettings().getVolumeParameter (0)->get(), 88.5f);
    EXPECT_FLOAT_EQ (p.getSettings().getVolumeParameter (1)->get(), 100.0f);
    EXPECT_FLOAT_EQ (p.getSettings().getVolumeParameter (2)->get(), 0.0f);
    EXPECT_FLOAT_EQ (p.getSettings().getPitchSemitones (0), -2.5f);
    EXPECT_FLOAT_EQ (p.getSettings().getPitchSemitones (1), 12.0f);
    EXPECT_FLOAT_EQ (p.getSettings().getPitchSemitones (2), 7.0f);
    EXPECT_TRUE (p.getSettings().getMuteParameter (0)->get());
    EXPECT_FALSE (p.getSettings().getMuteParameter (1)->get());
    EXPECT_TRUE (p.getSettings().getMuteParameter (2)->get());
    EXPECT_EQ (p.getSettings().getSwingAmount(), 27);
    EXPECT_EQ (p.getSettings().getPocketOffsetMs(), -100);
    EXPECT_TRUE (p.getSettings().getDoubleTimeEnabled());
    EXPECT_NEAR (p.getSettings().getMasterGainParameter()->get(), -12.5f, 1.0e-4f);
    EXPECT_FLOAT_EQ (p.getSettings().getHiCutParameter()->get(), 300.0f);
    EXPECT_EQ (p.getCurrentProgram(), 11);

    // Beats in document order (the index attribute is not read); tokens trimmed, compared
    // with case, cut to four.
    const auto expected = beats ({ { S::accent, S::off, S::ghost }, { S::off }, { S::normal, S::accent, S::off, S::off },
                                   { S::ghost }, { S::normal, S::normal } });
    EXPECT_EQ (p.getStoredEditablePattern(), expected);
    // No signature has been seen, so the fitted read cuts the five stored beats to four.
    EXPECT_EQ (p.getEditablePattern(), tandrel::resizePattern (expected, tandrel::TimeSignature::fourBeats));
}

TEST (StateGolden, schemaTwoMigratesItsChoicesAndDefaultsTheRest)
{
    Processor p;
    // These values are set before the restore but are absent from the fixture. They return to
    // defaults rather than being kept, unlike the pattern, which stays.
    p.getSettings().getMuteParameter (1)->setValueNotifyingHost (1.0f);
    p.getSettings().getMasterGainParameter()->setValueNotifyingHost (p.getSettings().getMasterGainParameter()->convertTo0to1 (-30.0f));
    const auto patternBefore = p.getStoredEditablePattern();

    restoreState (p, makeStateBlock (loadFixture ("schema2.xml")));

    EXPECT_EQ (p.getSettings().getSampleChoice (0), 9);  // 20: small-shaker
    EXPECT_EQ (p.getSettings().getSampleChoice (1), 11); // 33: tambo-strike
    EXPECT_EQ (p.getSettings().getSampleChoice (2), 8);  // 15: shaker-1-full
    EXPECT_FLOAT_EQ (p.getSettings().getVolumeParameter (0)->get(), 100.0f);
    EXPECT_FLOAT_EQ (p.getSettings().getVolumeParameter (1)->get(), 70.0f);
    EXPECT_FLOAT_EQ (p.getSettings().getVolumeParameter (2)->get(), 30.0f);
    EXPECT_FALSE (p.getSettings().getMuteParameter (1)->get());
    EXPECT_FLOAT_EQ (p.getSettings().getMasterGainParameter()->get(), 0.0f); // no master at all: 100 percent
    EXPECT_FLOAT_EQ (p.getSettings().getHiCutParameter()->get(), 20000.0f);
    EXPECT_EQ (p.getSettings().getSwingAmount(), 12);
    EXPECT_EQ (p.getCurrentProgram(), 4);
    EXPECT_EQ (p.getStoredEditablePattern(), patternBefore); // no PATTERN: the pattern stays
}

TEST (StateGolden, withoutASchemaChoicesMigrateAndTagsMatchInAnyCase)
{
    Processor p;
    restoreState (p, makeStateBlock (loadFixture ("no-schema.xml")));

    EXPECT_EQ (p.getSettings().getSampleChoice (0), 9); // 20: small-shaker
    EXPECT_EQ (p.getSettings().getSampleChoice (1), 6); // id "cowbell" wins over 0
    EXPECT_EQ (p.getSettings().getSampleChoice (2), 2); // 45: the ghost default
    EXPECT_EQ (p.getSettings().getPocketOffsetMs(), 12);
    EXPECT_FLOAT_EQ (p.getSettings().getMasterGainParameter()->get(), 0.0f);
    // Three beats are stored exactly as read. A pattern shorter than four is not padded in
    // storage.
    EXPECT_EQ (p.getStoredEditablePattern(), beats ({ { S::accent }, { S::normal, S::normal, S::normal }, { S::ghost, S::ghost } }));
}

TEST (StateGolden, theLegacyMasterPercentBecomesDecibels)
{
    Processor p;
    restoreState (p, makeStateBlock (loadFixture ("legacy-master.xml")));
    EXPECT_NEAR (p.getSettings().getMasterGainParameter()->get(), -6.02f, 0.05f);

    struct Case { const char* attributes; float decibels; };
    // A percentage becomes decibels as a gain ratio: 50 gives about -6.02, and 400 gives about
    // +12, which is capped at the +6 top. Zero, negative and tiny percentages land on the -100
    // floor. When masterGainDb is also present, it wins.
    const Case table[] {
        { "masterVolumePercent=\"0\"", -100.0f },
        { "masterVolumePercent=\"400\"", 6.0f },
        { "masterVolumePercent=\"-20\"", -100.0f },
        { "masterVolumePercent=\"0.0001\"", -100.0f },
        { "masterVolumePercent=\"100\"", 0.0f },
        { "masterVolumePercent=\"50\" masterGainDb=\"-3\"", -3.0f },
        { "masterGainDb=\"40\"", 6.0f },
        { "masterGainDb=\"-1e308\"", -100.0f },
    };

    for (const auto& c : table)
    {
        SCOPED_TRACE (c.attributes);
        // One processor is reused for every case, since values absent from a document go back to
        // their defaults, as the schema-two test shows.
        restoreState (p, makeStateBlock (juce::String ("<TANDREL_STATE ") + c.attributes + "/>"));
        EXPECT_NEAR (p.getSettings().getMasterGainParameter()->get(), c.decibels, 0.05f);
    }
}

TEST (StateGolden, sharedCustomSamplesComeBackAsOneObjectAndSaveTheSameWay)
{
    Processor p;
    const auto document = loadFixture ("shared-custom-samples.xml");
    restoreState (p, makeStateBlock (document));

    const auto accent = p.getCustomSample (Role::accent);
    const auto normal = p.getCustomSample (Role::normal);
    ASSERT_NE (accent, nullptr);
    ASSERT_NE (normal, nullptr);
    // Pointer equality: ghost and accent hold one shared object, not two decoded copies.
    EXPECT_EQ (p.getCustomSample (Role::ghost), accent);
    EXPECT_NE (normal, accent);

    EXPECT_EQ (accent->fileName, "Rim Shot.wav");
    EXPECT_EQ (accent->displayName, "CUSTOM - RIM SHOT");
    EXPECT_EQ (accent->id, "custom:Rim Shot.wav");
    EXPECT_EQ (accent->buffer.getNumChannels(), 1);
    EXPECT_EQ (accent->buffer.getNumSamples(), 64);
    EXPECT_EQ (accent->sampleRate, 8000.0);
    EXPECT_EQ (normal->buffer.getNumChannels(), 2);
    EXPECT_EQ (normal->buffer.getNumSamples(), 32);
    EXPECT_EQ (normal->sampleRate, 16000.0);

    EXPECT_TRUE (p.isUsingCustomSample (Role::accent));
    EXPECT_FALSE (p.isUsingCustomSample (Role::normal)); // held, playing its bundled choice
    EXPECT_TRUE (p.isUsingCustomSample (Role::ghost));
    // Normal holds a custom sample but plays bundled sample 7.
    EXPECT_EQ (p.getLoadedSampleForSound (S::normal), p.getBundledSamples()[7]);

    // Saved again: one asset for the shared sample, the very bytes that were read.
    const auto original = juce::parseXML (document);
    const auto saved = parseStateBlock (saveState (p));
    const auto* before = original->getChildByName ("CUSTOM_SAMPLES");
    const auto* after = saved->getChildByName ("CUSTOM_SAMPLES");
    ASSERT_NE (after, nullptr);
    ASSERT_EQ (after->getNumChildElements(), before->getNumChildElements());

    for (int i = 0; i < before->getNumChildElements(); ++i)
    {
        SCOPED_TRACE (i);
        // Passing false to isEquivalentTo makes attribute order count, so the assets, roles and
        // their ids must match the input exactly.
        EXPECT_TRUE (after->getChildElement (i)->isEquivalentTo (before->getChildElement (i), false));
    }
}

//==============================================================================
TEST (StateChoices, olderSchemasMigrateEveryStoredNumber)
{
    // stored number -> index it means in schema 1/2 documents; schema 3 takes it as it stands.
    const std::map<int, int> migrated {
        { -1, 5 }, { 0, 0 }, { 7, 7 }, { 8, 10 }, { 13, 10 }, { 14, 8 }, { 15, 8 }, { 16, 8 }, { 17, 9 }, { 20, 9 },
        { 25, 9 }, { 26, 8 }, { 27, 9 }, { 28, 8 }, { 29, 9 }, { 30, 8 }, { 31, 8 }, { 32, 10 }, { 33, 11 }, { 34, 5 }, { 99, 5 } };

    // One processor serves every case, because each document sets only the accent choice.
    Processor p;

    for (const auto& [stored, expected] : migrated)
    {
        // No schema, schema 1 and schema 2 migrate the old number. Schema 3 and any higher version
        // take it as a current index and only clamp it.
        const std::pair<const char*, bool> schemas[] { { "", false }, { " schemaVersion=\"1\"", false }, { " schemaVersion=\"2\"", false },
                                                       { " schemaVersion=\"3\"", true }, { " schemaVersion=\"17\"", true } };

        for (const auto& [schema, isCurrent] : schemas)
        {
            SCOPED_TRACE (juce::String (stored) + schema);
            restoreState (p, makeStateBlock ("<TANDREL_STATE" + juce::String (schema) + " accentSampleChoice=\"" + juce::String (stored) + "\"/>"));
            // For example, stored 33 reads as 11 in an old document, but as the clamped 33 under
            // schema 3.
            EXPECT_EQ (p.getSettings().getSampleChoice (0), isCurrent ? tandrel::clampBundledChoice (stored) : expected);
        }
    }
}

TEST (StateChoices, idsWinAndUnknownOnesFallBackToTheRoleDefault)
{
    struct Case { const char* attributes; int accent, normal, ghost; };
    // An id beats a number, and an unknown id with no number gives the role default. Schema 3
    // keeps 20, while no schema migrates it to 9. Ids compare with case, so "Claves" is unknown:
    // choice -9 clamps to 0, 400 clamps to 21, and so does a number too big for an int. The
    // version " 4x" still counts as current, and " +3 " reads as 3.
    const Case table[] {
        { "schemaVersion=\"3\" normalSampleId=\"cowbell\" normalSampleChoice=\"0\"", 5, 6, 2 },
        { "schemaVersion=\"3\" ghostSampleId=\"nope\"", 5, 7, 2 },
        { "accentSampleChoice=\"20\"", 9, 7, 2 },
        { "schemaVersion=\"3\" accentSampleChoice=\"20\"", 20, 7, 2 },
        { "schemaVersion=\"3\" accentSampleId=\"Claves\" accentSampleChoice=\"-9\" ghostSampleChoice=\"400\"", 0, 7, 21 },
        { "schemaVersion=\"3\" accentSampleChoice=\"99999999999999999999\"", 21, 7, 2 },
        { "schemaVersion=\" 4x\" accentSampleChoice=\" +3 \"", 3, 7, 2 },
    };

    Processor p;

    for (const auto& c : table)
    {
        SCOPED_TRACE (c.attributes);
        restoreState (p, makeStateBlock (juce::String ("<TANDREL_STATE ") + c.attributes + "/>"));
        EXPECT_EQ (p.getSettings().getSampleChoice (0), c.accent);
        EXPECT_EQ (p.getSettings().getSampleChoice (1), c.normal);
        EXPECT_EQ (p.getSettings().getSampleChoice (2), c.ghost);
    }
}

TEST (StateRead, aProgramIndexIsALabelAndNotAPreset)
{
    Processor p;
    restoreState (p, makeStateBlock ("<TANDREL_STATE schemaVersion=\"3\" currentProgramIndex=\"7\" swingAmount=\"5\" "
                                     "accentSampleId=\"click\"/>"));
    EXPECT_EQ (p.getCurrentProgram(), 7);
    EXPECT_EQ (p.getSettings().getSwingAmount(), 5);        // "Wood & Glass" would give 22
    EXPECT_EQ (p.getSettings().getSampleChoice (0), 0);  // and a bottle

    // A negative program index reads as zero, even without a schema.
    restoreState (p, makeStateBlock ("<TANDREL_STATE currentProgramIndex=\"-4\"/>"));
    EXPECT_EQ (p.getCurrentProgram(), 0);
}

TEST (StateRead, malformedNumbersReadAsTheirTolerantValues)
{
    struct Case { const char* attributes; int swing; int pocket; float accentVolume; float ghostPitch; bool doubleTime; };
    // Text that is not a number reads as zero. Out-of-range numbers clamp: pocket to 100, volume
    // to 100 and pitch to -12. Swing takes the integer part of " 30.9". "yes" reads as true, while
    // "0" and "false" read as false.
    const Case table[] {
        { "swingAmount=\"abc\" pocketOffsetMs=\"\" accentVolumePercent=\"loud\" ghostPitchSemitones=\"x\" doubleTimeEnabled=\"yes\"",
          0, 0, 0.0f, 0.0f, true },
        { "swingAmount=\"-2147483648\" pocketOffsetMs=\"99999999999999999999999\" accentVolumePercent=\"1e400\" "
          "ghostPitchSemitones=\"-1e400\" doubleTimeEnabled=\"0\"",
          0, 100, 100.0f, -12.0f, false },
        // NaN would pass every clamp and reach the parameter: it reads as the default instead.
        { "swingAmount=\" 30.9\" pocketOffsetMs=\"-0\" accentVolumePercent=\"nan\" ghostPitchSemitones=\"1.5e0\" doubleTimeEnabled=\"false\"",
          30, 0, 100.0f, 1.5f, false },
        { "accentVolumePercent=\"NaN\" ghostPitchSemitones=\"nan\"", 0, 0, 100.0f, 0.0f, false },
    };

    Processor p;

    for (const auto& c : table)
    {
        SCOPED_TRACE (c.attributes);
        restoreState (p, makeStateBlock (juce::String ("<TANDREL_STATE ") + c.attributes + "/>"));
        EXPECT_EQ (p.getSettings().getSwingAmount(), c.swing);
        EXPECT_EQ (p.getSettings().getPocketOffsetMs(), c.pocket);
        EXPECT_FLOAT_EQ (p.getSettings().getVolumeParameter (0)->get(), c.accentVolume);
        EXPECT_FLOAT_EQ (p.getSettings().getPitchSemitones (2), c.ghostPitch);
        EXPECT_EQ (p.getSettings().getDoubleTimeEnabled(), c.doubleTime);
        // Whatever the text, the volume that reaches the parameter is finite.
        EXPECT_TRUE (std::isfinite (p.getSettings().getVolumeParameter (0)->get()));
    }
}

//==============================================================================
TEST (StateRead, blocksThatAreNotOursChangeNothing)
{
    ObservedProcessor observed;
    auto& p = observed.processor;
    makeEverythingNonDefault (p);
    const auto before = saveState (p);

    // Frames any text with any magic and length, and never checks the length field against the
    // text.
    auto withMagic = [] (uint32_t magic, uint32_t length, const char* text)
    {
        juce::MemoryOutputStream out;
        out.writeInt ((int) magic);
        out.writeInt ((int) length);
        out.write (text, strlen (text));
        out.writeByte (0);
        return out.getMemoryBlock();
    };

    // Each block fails a different check: too short, wrong magic, zero or oversized length, text
    // that is not XML, a different root tag, and an unclosed document.
    const std::pair<const char*, juce::MemoryBlock> table[] {
        { "eight bytes", juce::MemoryBlock (before.getData(), 8) },
        { "another magic", withMagic (0x21324357, 20, "<TANDREL_STATE/>") },
        { "zero length", withMagic (0x21324356, 0, "<TANDREL_STATE/>") },
        { "length above 2 GiB", withMagic (0x21324356, 0x80000001u, "<TANDREL_STATE/>") },
        { "not XML", withMagic (0x21324356, 20, "TANDREL_STATE swing=1") },
        { "another plug-in", makeStateBlock ("<OTHER_PLUGIN swingAmount=\"3\"><PATTERN/></OTHER_PLUGIN>") },
        { "unclosed", makeStateBlock ("<TANDREL_STATE swingAmount=\"3\"><PATTERN>") },
    };

    for (const auto& [name, block] : table)
    {
        SCOPED_TRACE (name);
        restoreState (p, block);
        // Comparing whole saves shows that nothing changed, not even one setting out of the many
        // non-default ones.
        EXPECT_EQ (saveState (p), before);
    }

    // Null data, a negative size and zero size are refused as well, and none of them counts as a
    // restore.
    p.setStateInformation (nullptr, 1000);
    p.setStateInformation (before.getData(), -5);
    p.setStateInformation (before.getData(), 0);
    EXPECT_EQ (saveState (p), before);
    EXPECT_EQ (observed.observer->stateRestores, 0);
}

TEST (StateRead, aDocumentNestedDeepEnoughToOverflowTheStackIsRefused)
{
    ObservedProcessor observed;
    auto& p = observed.processor;
    const auto before = saveState (p);

    // The parser recurses per level: this many levels overflow any thread's stack.
    constexpr int depth = 400000;
    juce::MemoryOutputStream xml;
    xml << "<TANDREL_STATE swingAmount=\"9\">";
    for (int i = 0; i < depth; ++i)
        xml << "<A>";
    xml << "</TANDREL_STATE>";

    restoreState (p, makeStateBlock (xml.toString()));
    EXPECT_EQ (saveState (p), before);
    EXPECT_EQ (observed.observer->stateRestores, 0);

    // Byte sequences that decode to '<' count as well.
    ASSERT_EQ (juce::String::fromUTF8 ("\xc0\xbc", 2), "<");
    juce::MemoryOutputStream raw;
    raw.writeInt (0x21324356);
    // The length field covers the 15-byte opening tag plus four bytes for each level.
    raw.writeInt (15 + depth * 4);
    raw.write ("<TANDREL_STATE>", 15);
    for (int i = 0; i < depth; ++i)
        raw.write ("\xc0\xbc" "A>", 4);
    raw.writeByte (0);
    restoreState (p, raw.getMemoryBlock());
    EXPECT_EQ (observed.observer->stateRestores, 0);

    // An ordinary document with every element a version writes is still read.
    restoreState (p, makeStateBlock (loadFixture ("shared-custom-samples.xml")));
    EXPECT_EQ (observed.observer->stateRestores, 1);
}

TEST (StateRead, aDocumentWithoutCustomSamplesRemovesTheOnesLoaded)
{
    Processor p;
    std::weak_ptr<const Processor::LoadedSample> watched;
    {
        // The inner scope ends the test's own reference, leaving the processor as the only holder
        // of the sample.
        auto sample = makeCustomSample ("Gone.wav");
        watched = sample;
        p.setCustomSample (Role::normal, sample);
        p.getSettings().setUseCustomSample (1, true);
    }

    // The source is custom but there is no CUSTOM_SAMPLES element, so the held sample is dropped
    // and the role falls back to bundled.
    restoreState (p, makeStateBlock ("<TANDREL_STATE schemaVersion=\"3\" normalSampleSource=\"custom\"/>"));
    EXPECT_EQ (p.getCustomSample (Role::normal), nullptr);
    EXPECT_FALSE (p.getSettings().getUseCustomSample (1));
    EXPECT_TRUE (watched.expired()); // collected: nothing else held it
}

TEST (StateRead, customSampleFailuresCostOnlyThatSampleAndSayWhyOnStandardError)
{
    const auto prefix = juce::String ("Tandrel custom sample restore failed: ");

    // A silent buffer encoded with the processor's own encoder, so the restore fails at the
    // silence check rather than at decoding.
    Processor::LoadedSample silent;
    silent.sampleRate = 48000.0;
    silent.buffer.setSize (1, 480);
    silent.buffer.clear();
    juce::MemoryBlock silentFlac;
    ASSERT_TRUE (Processor::encodeCustomSampleForState (silent, silentFlac));

    // 48000 frames at 8000 Hz make six seconds, one second over the five-second limit.
    const auto sixSeconds = makeWavFile (1, 8000.0, 48000, clickValue, 16);

    struct Case { const char* name; juce::String assetText; juce::String line; };
    // The asset text uses the count-dot-base-64 form that juce::MemoryBlock::toBase64Encoding
    // writes. These counts are all reported as missing or too large: zero, negative, above
    // 8388608, more than the text holds, and fewer than it decodes to. A plus sign before the
    // count, or bytes no audio format reads, fail decoding instead. With no full stop nothing is
    // printed, but the sample is still dropped.
    const Case table[] {
        { "no full stop", "AAAAAAAA", "" },
        { "zero bytes", "0.", prefix + "The saved custom sample data is missing or too large.\n" },
        { "a negative count", "-1.AAAA", prefix + "The saved custom sample data is missing or too large.\n" },
        { "two thousand million bytes", "2000000000.AAAA", prefix + "The saved custom sample data is missing or too large.\n" },
        { "one byte over the limit", "8388609.AAAA", prefix + "The saved custom sample data is missing or too large.\n" },
        { "a count the text cannot hold", "12.AAAA", prefix + "The saved custom sample data is missing or too large.\n" },
        { "a count too small for the text", "1.AAAA", prefix + "The saved custom sample data is missing or too large.\n" },
        { "a plus sign before the count", "+3.AAAA", prefix + "The saved custom sample could not be decoded.\n" },
        { "bytes no format reads", "12.AAAAAAAAAAAAAAAA", prefix + "The saved custom sample could not be decoded.\n" },
        { "a silent sample", silentFlac.toBase64Encoding(), prefix + "The selected sample is silent.\n" },
        { "six seconds of WAV", sixSeconds.toBase64Encoding(), prefix + "Custom samples must be five seconds or shorter.\n" },
    };

    for (const auto& c : table)
    {
        SCOPED_TRACE (c.name);
        Processor p;
        // A sample held before the restore must be gone afterwards, whatever the failure was.
        p.setCustomSample (Role::accent, makeCustomSample ("Before.wav"));

        const auto output = captureStderrOf ([&] { restoreState (p, makeStateBlock (documentWithAsset (c.assetText))); });

        EXPECT_EQ (output, c.line);
        EXPECT_EQ (p.getCustomSample (Role::accent), nullptr);
        EXPECT_FALSE (p.isUsingCustomSample (Role::accent));
        // Bundled index 5 is the accent default, the same value a fresh save writes as
        // accentSampleChoice.
        EXPECT_EQ (p.getLoadedSampleForSound (S::accent), p.getBundledSamples()[5]);
    }
}

TEST (StateRead, rolesPointAtAssetsByIdAndTheLastOneForARoleWins)
{
    const auto first = makeCustomSample ("First.wav");
    const auto second = makeCustomSample ("Second.wav", 1200);

    // Asset a has no fileName. Normal is named twice, and its second ROLE wins. Ghost's first ROLE
    // names an asset that does not exist. Only normal and ghost have a custom source.
    const auto document = "<TANDREL_STATE schemaVersion=\"3\" normalSampleSource=\"custom\" ghostSampleSource=\"custom\">"
                          "<CUSTOM_SAMPLES>"
                          "<ASSET id=\"a\" encoding=\"flac-base64\">" + first->encodedData.toBase64Encoding() + "</ASSET>"
                          "<ASSET id=\"b\" fileName=\"Second.wav\">" + second->encodedData.toBase64Encoding() + "</ASSET>"
                          "<ROLE id=\"normal\" asset=\"a\"/>"
                          "<ROLE id=\"normal\" asset=\"b\"/>"
                          "<ROLE id=\"ghost\" asset=\"missing\"/>"
                          "<ROLE id=\"Ghost\" asset=\"a\"/>"
                          "</CUSTOM_SAMPLES></TANDREL_STATE>";

    Processor p;
    restoreState (p, makeStateBlock (document));

    ASSERT_NE (p.getCustomSample (Role::normal), nullptr);
    EXPECT_EQ (p.getCustomSample (Role::normal)->fileName, "Second.wav");
    EXPECT_EQ (p.getCustomSample (Role::ghost), nullptr);           // its asset does not exist
    ASSERT_NE (p.getCustomSample (Role::accent), nullptr);          // "Ghost" is not "ghost": accent
    // An asset without a fileName gets this name on restore.
    EXPECT_EQ (p.getCustomSample (Role::accent)->fileName, "Custom Sample.flac");
    EXPECT_FALSE (p.isUsingCustomSample (Role::accent));            // no accentSampleSource
    EXPECT_TRUE (p.isUsingCustomSample (Role::normal));
    EXPECT_FALSE (p.isUsingCustomSample (Role::ghost));
}

//==============================================================================
TEST (StateRoundTrip, everySettingPatternAndCustomSampleComesBackTheSame)
{
    Processor original;
    makeEverythingNonDefault (original);
    const auto saved = saveState (original);

    Processor restored;
    restoreState (restored, saved);
    // Saving the restored processor must give the very same bytes as the first save.
    EXPECT_EQ (saveState (restored), saved);

    const auto a = snapshot (original);
    const auto b = snapshot (restored);
    EXPECT_EQ (b.choices, a.choices);
    // Ghost holds the shared sample without playing it, so its flag comes back false.
    EXPECT_EQ (b.useCustom, (std::array<bool, 3> { true, true, false }));
    EXPECT_EQ (b.volumes, a.volumes);
    EXPECT_EQ (b.pitches, a.pitches);
    EXPECT_EQ (b.mutes, a.mutes);
    EXPECT_EQ (b.swing, 33);
    EXPECT_EQ (b.pocket, -42);
    EXPECT_TRUE (b.doubleTime);
    EXPECT_FLOAT_EQ (b.master, a.master);
    EXPECT_FLOAT_EQ (b.hiCut, a.hiCut);
    EXPECT_EQ (b.program, 9);
    EXPECT_EQ (b.stored, a.stored);

    // After the restore the two roles still share one object, as they did before the save.
    EXPECT_EQ (restored.getCustomSample (Role::accent), restored.getCustomSample (Role::ghost));

    // The 24-bit FLAC carried across unchanged, and every sample of the audio with it.
    for (auto role : { Role::accent, Role::normal })
    {
        const auto before = original.getCustomSample (role);
        const auto after = restored.getCustomSample (role);
        ASSERT_NE (after, nullptr);
        EXPECT_EQ (after->encodedData, before->encodedData);
        EXPECT_EQ (after->sampleRate, before->sampleRate);
        EXPECT_EQ (after->fileName, before->fileName);
        ASSERT_EQ (after->buffer.getNumChannels(), before->buffer.getNumChannels());
        ASSERT_EQ (after->buffer.getNumSamples(), before->buffer.getNumSamples());

        for (int channel = 0; channel < before->buffer.getNumChannels(); ++channel)
            for (int frame = 0; frame < before->buffer.getNumSamples(); ++frame)
                ASSERT_NEAR (after->buffer.getSample (channel, frame), before->buffer.getSample (channel, frame), 1.5f / 8388607.0f);
    }
}

TEST (StateRoundTrip, everyParametersNormalisedValueComesBackExactly)
{
    // A host sets values, saves, sets others, restores and compares what it reads. Switches
    // left between their steps are the hard part: 0.2 and 0.37 both read "Unmuted".
    struct Case { float saved, overwritten; };
    const Case table[] {
        { 0.06f, 0.9f },    // unmuted between steps, then muted
        { 0.37f, 0.2f },    // unmuted between steps, then another unmuted value
        { 0.0f, 0.3f },     // on the step, then unmuted between steps
        { 0.75f, 1.0f },    // muted between steps, then muted on the step
        { 1.0f, 0.5f },
    };

    for (const auto& c : table)
    {
        SCOPED_TRACE (juce::String (c.saved) + " then " + juce::String (c.overwritten));
        Processor processor;
        const auto parameters = processor.getParameters();
        std::vector<float> values;

        for (auto* parameter : parameters)
        {
            const auto isSwitch = parameter->isBoolean();
            // Switches get the case's value and every other parameter gets 0.3. The value read
            // back after setting is what gets recorded, because a parameter may change what it is
            // given.
            parameter->setValueNotifyingHost (isSwitch ? c.saved : 0.3f);
            values.push_back (parameter->getValue());
        }

        const auto saved = saveState (processor);

        // Overwrites every value, so the restore below has to bring each one back.
        for (auto* parameter : parameters)
            parameter->setValueNotifyingHost (parameter->isBoolean() ? c.overwritten : 0.8f);

        restoreState (processor, saved);

        for (int i = 0; i < parameters.size(); ++i)
            EXPECT_EQ (parameters[i]->getValue(), values[(size_t) i]) << parameters[i]->getName (64);

        // After the restore, the next save must match the first one byte for byte.
        EXPECT_EQ (saveState (processor), saved);

        // A new instance, as a project opened later, reads the same values.
        Processor reopened;
        restoreState (reopened, saved);

        for (int i = 0; i < parameters.size(); ++i)
            EXPECT_EQ (reopened.getParameters()[i]->getValue(), values[(size_t) i]) << parameters[i]->getName (64);
    }
}

TEST (StateRead, aKeptSwitchValueThatDisagreesWithItsStepLosesToTheStep)
{
    struct Case { const char* attributes; float expected; };
    // accentMuteValue keeps its exact normalised value only when it lies on the same side as
    // accentMuted. When it disagrees, falls outside 0 to 1, or is NaN, the step's own 0 or 1 is
    // used instead. 0.25 agrees with unmuted and 0.625 with muted.
    const Case table[] {
        { "accentMuted=\"0\" accentMuteValue=\"0.25\"", 0.25f },
        { "accentMuted=\"1\" accentMuteValue=\"0.625\"", 0.625f },
        { "accentMuted=\"0\" accentMuteValue=\"0.8\"", 0.0f },      // says muted, the step says not
        { "accentMuted=\"1\" accentMuteValue=\"0.1\"", 1.0f },
        { "accentMuted=\"1\" accentMuteValue=\"7\"", 1.0f },        // outside the range
        { "accentMuted=\"0\" accentMuteValue=\"-0.2\"", 0.0f },
        { "accentMuted=\"0\" accentMuteValue=\"nan\"", 0.0f },
        { "accentMuted=\"1\"", 1.0f },                               // every earlier save
    };

    for (const auto& c : table)
    {
        SCOPED_TRACE (c.attributes);
        Processor processor;
        // Starts at 0.4, so a kept value that was ignored would show as a different number.
        processor.getSettings().getMuteParameter (0)->setValueNotifyingHost (0.4f);
        restoreState (processor, makeStateBlock (juce::String ("<TANDREL_STATE schemaVersion=\"3\" ") + c.attributes + "/>"));
        const juce::AudioProcessorParameter& mute = *processor.getSettings().getMuteParameter (0);
        EXPECT_EQ (mute.getValue(), c.expected);
    }
}

TEST (StateRoundTrip, aLongMeterProjectKeepsItsBeatsThroughRestoreAndSaveUpToSixteen)
{
    // Beat b of the longest pattern: a different beat for every index, so a lost or moved beat shows.
    const std::vector<std::vector<S>> shapes { { S::accent, S::ghost }, { S::normal }, { S::normal, S::off, S::ghost },
                                               { S::ghost, S::ghost, S::ghost, S::ghost }, { S::off, S::normal } };
    // Beat 0 takes shape 0, and later beats cycle through shapes 1 to 4. For example, beat 5 gets
    // shapes[1 + 5 % 4], which is shapes[2].
    tandrel::BeatPattern sixteenBeats;
    for (size_t beat = 0; beat < (size_t) tandrel::maxPatternBeats; ++beat)
        sixteenBeats.push_back (beat == 0 ? shapes[0] : shapes[1 + beat % (shapes.size() - 1)]);
    // Beat 15 is set apart, so the sixteenth beat is unlike every other beat.
    sixteenBeats[15] = { S::normal, S::accent, S::normal };

    for (const auto beatCount : { 6, 7, 12, 16 })
    {
        SCOPED_TRACE (beatCount);
        const tandrel::BeatPattern expected (sixteenBeats.begin(), sixteenBeats.begin() + beatCount);

        // A seventeenth beat is never kept.
        const auto document = makePatternDocument (expected, beatCount == tandrel::maxPatternBeats
                                                                 ? "<BEAT index=\"16\" slots=\"orange\"/>" : "");

        // The host restores before any block has told us the time signature...
        Processor fresh;
        restoreState (fresh, makeStateBlock (document));
        EXPECT_EQ (fresh.getStoredEditablePattern(), expected);
        // Resizing to its own beat count changes nothing, which shows storage holds exactly the
        // beats that were read.
        EXPECT_EQ (tandrel::resizePattern (fresh.getStoredEditablePattern(), static_cast<tandrel::TimeSignature> (beatCount)), expected);

        // ...and may save again before playing: every beat must survive that too.
        Processor reloaded;
        // The second processor reads what the first saved without ever processing a block.
        restoreState (reloaded, saveState (fresh));
        EXPECT_EQ (reloaded.getStoredEditablePattern(), expected);
    }
}

TEST (StateRoundTrip, aLongPatternReadWhereTheMeterIsShorterIsFittedAndKeptWhole)
{
    // Sixteen beats saved in 16/16 and opened where the host is in 4/4: four beats play, all sixteen are kept.
    tandrel::BeatPattern sixteenBeats (16, { S::normal, S::ghost });
    sixteenBeats[0] = { S::accent, S::ghost };
    sixteenBeats[9] = { S::ghost, S::ghost, S::ghost };

    Processor p;
    restoreState (p, makeStateBlock (makePatternDocument (sixteenBeats)));
    EXPECT_EQ (p.getEditablePattern(), tandrel::BeatPattern (sixteenBeats.begin(), sixteenBeats.begin() + 4));
    EXPECT_EQ (p.getStoredEditablePattern(), sixteenBeats);
}

//==============================================================================
TEST (StateFuzz, mutatedAndTruncatedBlocksNeverCrashAndRejectedOnesChangeNothing)
{
    // The seeds are a fresh save, a save with every value changed, and two fixtures, so the
    // mutations hit samples, patterns and schema-three values.
    std::vector<juce::MemoryBlock> seeds;
    {
        Processor p;
        seeds.push_back (saveState (p));
        makeEverythingNonDefault (p);
        seeds.push_back (saveState (p));
        seeds.push_back (makeStateBlock (loadFixture ("shared-custom-samples.xml")));
        seeds.push_back (makeStateBlock (loadFixture ("schema3.xml")));
    }

    ObservedProcessor observed;
    auto& p = observed.processor;
    // A fixed seed makes every run see the same mutations.
    std::mt19937 random (20240611);

    // Broken assets each print a line; keep the test's output readable.
    ::testing::internal::CaptureStderr();
    int rejected = 0, accepted = 0;

    for (int iteration = 0; iteration < 1500; ++iteration)
    {
        // Seeds are taken in turn, so each gets an equal share of the iterations.
        auto block = seeds[(size_t) iteration % seeds.size()];
        auto* bytes = static_cast<uint8_t*> (block.getData());
        const auto size = block.getSize();

        // Cases 2 to 4 change bytes only from offset 8 up to before the last byte, which leaves
        // the header and the trailing zero alone. Case 0 and the length case may hit the header.
        switch (random() % 6)
        {
            case 0: // flip a few bytes anywhere, header included
                for (int i = 0, n = 1 + (int) (random() % 8); i < n; ++i)
                    bytes[random() % size] ^= (uint8_t) (1u << (random() % 8));
                break;
            case 1: // truncate
                block.setSize (random() % size);
                break;
            case 2: // set a byte to a character that matters to XML or to our numbers
            {
                const char special[] = "<>\"'=/.,-+0 9e&;\x80\xff";
                for (int i = 0, n = 1 + (int) (random() % 4); i < n; ++i)
                    bytes[8 + random() % (size - 9)] = (uint8_t) special[random() % (sizeof (special) - 1)];
                break;
            }
            case 3: // insert random bytes
            {
                const auto at = 8 + random() % (size - 9);
                juce::MemoryBlock junk (1 + random() % 32);
                for (size_t i = 0; i < junk.getSize(); ++i)
                    junk[i] = (char) random();
                block.insert (junk.getData(), junk.getSize(), at);
                break;
            }
            case 4: // remove a range
            {
                const auto at = 8 + random() % (size - 9);
                block.removeSection (at, 1 + random() % 64);
                break;
            }
            default: // a lying length field
            {
                const auto length = (uint32_t) random();
                std::memcpy (bytes + 4, &length, sizeof (length));
                break;
            }
        }

        const auto before = saveState (p);
        const auto restoresBefore = observed.observer->stateRestores;

        // Called directly, so the raw block reaches the processor however broken it is.
        p.setStateInformation (block.getData(), (int) block.getSize());

        // A restore that was not counted must leave the save unchanged. An accepted one may change
        // anything.
        if (observed.observer->stateRestores == restoresBefore)
        {
            ++rejected;
            ASSERT_EQ (saveState (p), before) << "iteration " << iteration;
        }
        else
        {
            ++accepted;
        }
    }

    ::testing::internal::GetCapturedStderr();

    // Both paths were exercised.
    EXPECT_GT (rejected, 0);
    // Both outcomes must occur across the 1500 mutations, or the loop would be testing only one
    // path.
    EXPECT_GT (accepted, 0);
}
