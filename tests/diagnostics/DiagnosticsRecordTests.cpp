/*
 * Checks the single JSON line a DiagnosticsRecorder writes when it is flushed. It covers key order
 * and value types, identity fields and the values before any block. It also covers how blocks
 * passed through recordDiagnosticBlock fill the per-block fields and the running totals, and how
 * out-of-range enums, non-finite numbers and preparation calls show up. Each test builds a
 * TemporaryLogFolder before the recorder, so the recorder writes into that folder; the test then
 * flushes a "heartbeat" record and parses it back. Blocks come from BlockFacts, whose rendering()
 * preset is the baseline that tests change one field at a time.
 */
#include "DiagnosticsTestSupport.h"


using namespace tandrel;
using namespace tandrel::test;

namespace
{
    /** True when the text has the shape: "9" stands for one digit, "9*" for one or more digits,
        "+" for a plus sign, anything else for itself. */
    bool matchesShape (const juce::String& text, const juce::String& shape)
    {
        // t walks the text and p walks the shape, in step, so the first position that does not
        // match ends the match.
        auto t = text.getCharPointer();
        auto p = shape.getCharPointer();

        while (! p.isEmpty())
        {
            const auto wanted = p.getAndAdvance();

            // A '9' needs one digit here; at the end of the text *t is the terminating zero, which
            // is not a digit, so a text that is too short fails.
            if (wanted == '9')
            {
                if (! juce::CharacterFunctions::isDigit (*t))
                    return false;

                ++t;

                // p already points past the '9', so a following '*' is consumed and the rest of
                // the digit run is skipped; for "2024-" against "9*-", the '2' matches, "024" is
                // skipped and '-' is compared literally.
                if (*p == '*')
                {
                    ++p;
                    while (juce::CharacterFunctions::isDigit (*t))
                        ++t;
                }
            }
            else if (t.getAndAdvance() != wanted)
            {
                return false;
            }
        }

        // Text left over means the shape matched only a prefix, so "123x" against "9*" is rejected
        // here.
        return t.isEmpty();
    }

    // The kinds of JSON value the layout table can require; hasType maps each one to the juce::var
    // checks a parsed value must pass.
    enum class JsonType { string, boolean, integer, number, object };

    // One row of the layout: a key name and the type its value must parse as.
    struct KeyAndType
    {
        const char* key;
        JsonType type;
    };

    // The record's keys in the order support tools rely on.
    const KeyAndType recordLayout[] {
        { "timestamp", JsonType::string },
        { "event", JsonType::string },
        { "instance_id", JsonType::string },
        { "build_version", JsonType::string },
        { "always_process", JsonType::boolean },
        { "host", JsonType::string },
        { "host_path", JsonType::string },
        { "os", JsonType::string },
        { "callback_count", JsonType::integer },
        { "last_callback_uptime_ms", JsonType::integer },
        { "last_callback_age_ms", JsonType::integer },
        { "callback_gap_active", JsonType::boolean },
        { "gate", JsonType::string },
        { "reset_reason", JsonType::string },
        { "has_playhead", JsonType::boolean },
        { "has_position", JsonType::boolean },
        { "is_playing", JsonType::boolean },
        { "host_reported_tempo", JsonType::boolean },
        { "has_effective_tempo", JsonType::boolean },
        { "tempo_bpm", JsonType::number },
        { "host_reported_ppq", JsonType::boolean },
        { "has_effective_ppq", JsonType::boolean },
        { "ppq_extrapolated", JsonType::boolean },
        { "ppq_position", JsonType::number },
        { "has_time_in_samples", JsonType::boolean },
        { "time_in_samples", JsonType::integer },
        { "block_size", JsonType::integer },
        { "sample_rate", JsonType::number },
        { "prepared_maximum_block_size", JsonType::integer },
        { "triggers_scheduled", JsonType::integer },
        { "voices_started", JsonType::integer },
        { "zero_gain_voices", JsonType::integer },
        { "missing_samples", JsonType::integer },
        { "unavailable_voices", JsonType::integer },
        { "active_voices", JsonType::integer },
        { "rendered_sample_writes", JsonType::integer },
        { "accent_sample_choice", JsonType::integer },
        { "normal_sample_choice", JsonType::integer },
        { "ghost_sample_choice", JsonType::integer },
        { "accent_sample_available", JsonType::boolean },
        { "normal_sample_available", JsonType::boolean },
        { "ghost_sample_available", JsonType::boolean },
        { "accent_volume_percent", JsonType::integer },
        { "normal_volume_percent", JsonType::integer },
        { "ghost_volume_percent", JsonType::integer },
        { "master_volume_percent", JsonType::integer },
        { "accent_muted", JsonType::boolean },
        { "normal_muted", JsonType::boolean },
        { "ghost_muted", JsonType::boolean },
        { "total_triggers_scheduled", JsonType::integer },
        { "total_voices_started", JsonType::integer },
        { "total_zero_gain_voices", JsonType::integer },
        { "total_missing_samples", JsonType::integer },
        { "total_unavailable_voices", JsonType::integer },
        { "total_rendered_sample_writes", JsonType::integer },
        { "total_host_tempo_missing_blocks", JsonType::integer },
        { "total_host_ppq_missing_blocks", JsonType::integer },
        { "total_ppq_extrapolated_blocks", JsonType::integer },
        { "gate_counts", JsonType::object },
        { "reset_counts", JsonType::object },
        { "prepare_count", JsonType::integer },
        { "release_resources_count", JsonType::integer },
        { "state_restore_count", JsonType::integer },
        { "editor_opened_count", JsonType::integer },
        { "editor_closed_count", JsonType::integer },
        { "parameter_change_count", JsonType::integer },
        { "parameter_gesture_count", JsonType::integer },
        { "last_parameter_index", JsonType::integer },
        { "last_parameter_change_uptime_ms", JsonType::integer },
        { "last_gesture_was_starting", JsonType::boolean },
    };

    // integer accepts both int and int64 because the JSON parser keeps whole numbers that fit as
    // int and larger ones, such as 7000000000, as int64; number also accepts integers, so a whole
    // value written without a fraction still passes.
    bool hasType (const juce::var& value, JsonType type)
    {
        switch (type)
        {
            case JsonType::string:  return value.isString();
            case JsonType::boolean: return value.isBool();
            case JsonType::integer: return value.isInt() || value.isInt64();
            case JsonType::number:  return value.isDouble() || value.isInt() || value.isInt64();
            // A parsed JSON object is held as a DynamicObject, so its presence is the test for an
            // object.
            case JsonType::object:  return value.getDynamicObject() != nullptr;
        }

        // Reached only for a JsonType value outside the five named members.
        return false;
    }

    // Returns property names in the order the DynamicObject holds them, which for a parsed line is
    // the order they were written; a value that is not an object yields an empty list.
    juce::StringArray keysOf (const juce::var& object)
    {
        juce::StringArray keys;

        if (auto* dynamicObject = object.getDynamicObject())
            for (const auto& property : dynamicObject->getProperties())
                keys.add (property.name.toString());

        return keys;
    }

    /** Writes one record and returns it parsed back from the file. */
    juce::var flushAndReadBack (DiagnosticsRecorder& recorder, const TemporaryLogFolder& folder)
    {
        // Flushing with "heartbeat" writes one complete record at once, without the timer.
        recorder.flushSnapshot ("heartbeat");
        const auto records = folder.readRecords();
        // The last record is the one just written; an empty file gives a void var, so the tests'
        // lookups fail as expectations instead of indexing an empty array.
        return records.isEmpty() ? juce::var() : records.getLast();
    }
} // namespace

//==============================================================================
TEST (DiagnosticsRecord, everyKeyAppearsInOrderWithItsTypeOnOneLine)
{
    TemporaryLogFolder folder;
    ManualClock clock;
    auto processor = createBareProcessor();
    DiagnosticsRecorder recorder (processor->getObservedSettings(), clock);

    // One rendering block is recorded first so the block fields hold real values.
    BlockFacts::rendering().recordInto (recorder, clock.counterMs);
    recorder.flushSnapshot ("heartbeat");

    const auto text = folder.getLogFile().loadFileAsString();
    // The file must begin with the record's opening brace, so any prefix, a byte-order mark
    // included, fails here.
    ASSERT_TRUE (text.startsWithChar ('{')) << "no byte-order mark, nothing before the record";
    ASSERT_TRUE (text.endsWithChar ('\n'));
    // The only newline must be the last character, so the whole record sits on one line.
    EXPECT_EQ (text.indexOfChar ('\n'), text.length() - 1) << "one record is one line";

    const auto record = folder.readRecords().getFirst();
    const auto keys = keysOf (record);
    // Stops the test when the count differs, which keeps recordLayout[i] in range in the loop
    // below; the joined list shows which keys are extra or missing.
    ASSERT_EQ (keys.size(), (int) std::size (recordLayout)) << keys.joinIntoString (",");

    for (int i = 0; i < keys.size(); ++i)
    {
        SCOPED_TRACE (recordLayout[i].key);
        EXPECT_EQ (keys[i], recordLayout[i].key);
        // The value is looked up by the expected key, so a type failure is reported against the
        // layout row, not against whatever key sits at that position.
        EXPECT_TRUE (hasType (record[recordLayout[i].key], recordLayout[i].type)) << record[recordLayout[i].key].toString();
    }

    // The nested count objects have fixed key sets too; joining them into one string checks names
    // and order together.
    EXPECT_EQ (keysOf (record["gate_counts"]).joinIntoString (","),
               "not_prepared,stopped,no_playhead,no_position,missing_tempo,missing_ppq,rendering");
    EXPECT_EQ (keysOf (record["reset_counts"]).joinIntoString (","),
               "none,prepare,playback_start,callback_gap,backward_discontinuity,forward_discontinuity");
}

TEST (DiagnosticsRecord, identityFieldsDescribeTheInstanceAndPlatform)
{
    TemporaryLogFolder folder;
    ManualClock clock;
    auto processor = createBareProcessor();
    // Two recorders are built one after the other so their instance numbers can be compared.
    DiagnosticsRecorder first (processor->getObservedSettings(), clock);
    DiagnosticsRecorder second (processor->getObservedSettings(), clock);

    const auto record = flushAndReadBack (first, folder);

    // The construction time in lower-case hex, then a process-wide number.
    const auto firstId = first.getInstanceId();
    const auto secondId = second.getInstanceId();
    // Only '9' is a wildcard in matchesShape, so the hex part before the dash is compared
    // character for character, and one or more digits must follow the dash.
    ASSERT_TRUE (matchesShape (firstId, "18f3a2b4c1d-9*")) << firstId;
    ASSERT_TRUE (matchesShape (secondId, "18f3a2b4c1d-9*")) << secondId;
    // The second recorder's number is exactly one more than the first's, e.g. "...-4" then
    // "...-5".
    EXPECT_EQ (secondId.fromFirstOccurrenceOf ("-", false, false).getLargeIntValue(),
               firstId.fromFirstOccurrenceOf ("-", false, false).getLargeIntValue() + 1);

    EXPECT_EQ (record["instance_id"].toString(), first.getInstanceId());
    EXPECT_EQ (record["build_version"].toString(), "1.0.2");
    EXPECT_TRUE ((bool) record["always_process"]);
    // host and host_path must equal what JUCE reports for the running executable, which in a test
    // run is the test program itself.
    EXPECT_EQ (record["host"].toString(), juce::String (juce::PluginHostType().getHostDescription()));
    EXPECT_EQ (record["host_path"].toString(),
               juce::File::getSpecialLocation (juce::File::hostApplicationPath).getFullPathName());
    // Only a prefix is checked, so the recorder may add more detail after the operating-system
    // name.
    EXPECT_TRUE (record["os"].toString().startsWith (juce::SystemStats::getOperatingSystemName()));
   #if JUCE_LINUX
    // The text up to and including the first dot, with "0" appended, must read "Linux <digits>.0";
    // "Linux 6.5.0" becomes "Linux 6.0". With no dot the whole string is kept, the appended "0"
    // adds no dot, and the match fails.
    EXPECT_TRUE (matchesShape (record["os"].toString().upToFirstOccurrenceOf (".", true, false) + "0", "Linux 9*.9"))
        << record["os"].toString();
   #endif

    const auto timestamp = record["timestamp"].toString();
    // The timestamp has millisecond precision and ends either in Z or in a signed hours:minutes
    // offset.
    EXPECT_TRUE (matchesShape (timestamp, "9999-99-99T99:99:99.999Z") || matchesShape (timestamp, "9999-99-99T99:99:99.999+99:99")
                 || matchesShape (timestamp, "9999-99-99T99:99:99.999-99:99"))
        << timestamp;
    // Parsing the timestamp back must give exactly the ManualClock wall time, so whichever offset
    // is written, the instant it names stays the same.
    EXPECT_EQ (juce::Time::fromISO8601 (timestamp).toMilliseconds(), clock.wallMs.load());
}

TEST (DiagnosticsRecord, beforeTheFirstBlockTheRecordShowsTheInitialPicture)
{
    TemporaryLogFolder folder;
    ManualClock clock;
    auto processor = createBareProcessor();
    DiagnosticsRecorder recorder (processor->getObservedSettings(), clock);

    // Nothing has been recorded or prepared before this flush.
    const auto record = flushAndReadBack (recorder, folder);

    EXPECT_EQ ((int) record["callback_count"], 0);
    EXPECT_EQ ((int) record["last_callback_uptime_ms"], 0);
    EXPECT_EQ ((int) record["last_callback_age_ms"], 0);
    EXPECT_FALSE ((bool) record["callback_gap_active"]);
    // Without a preparation the gate is not_prepared and no reset has happened.
    EXPECT_EQ (record["gate"].toString(), "not_prepared");
    EXPECT_EQ (record["reset_reason"].toString(), "none");

    // With the bare processor's starting parameter values, each volume reads 100 percent.
    for (const auto* key : { "accent_volume_percent", "normal_volume_percent", "ghost_volume_percent", "master_volume_percent" })
        EXPECT_EQ ((int) record[key], 100) << key;

    // -1 marks that no parameter has changed yet; the change uptime stays 0 for the same reason.
    EXPECT_EQ ((int) record["last_parameter_index"], -1);
    EXPECT_EQ ((int) record["last_parameter_change_uptime_ms"], 0);
    // The rate stays 0 until countPreparation supplies one.
    EXPECT_EQ ((double) record["sample_rate"], 0.0);
}

TEST (DiagnosticsRecord, aBlockIsRecordedFieldByField)
{
    TemporaryLogFolder folder;
    ManualClock clock;
    auto processor = createBareProcessor();
    DiagnosticsRecorder recorder (processor->getObservedSettings(), clock);

    // Volume 0 is set to 42.4, which the record must show rounded to 42.
    processor->getSettings().getVolumeParameter (0)->setValueNotifyingHost (processor->getSettings().getVolumeParameter (0)->convertTo0to1 (42.4f));
    processor->getSettings().getVolumeParameter (2)->setValueNotifyingHost (processor->getSettings().getVolumeParameter (2)->convertTo0to1 (0.0f));
    // -6 on the master parameter is expected as 50 percent, the same mapping that
    // masterVolumePercent is tested with below.
    processor->getSettings().getMasterGainParameter()->setValueNotifyingHost (processor->getSettings().getMasterGainParameter()->convertTo0to1 (-6.0f));
    processor->getSettings().getMuteParameter (1)->setValueNotifyingHost (1.0f);
    // These sample choices are out of range: 40 is expected back as 21 and -3 as 0, so they are
    // limited before they reach the record.
    processor->getSettings().setSampleChoice (0, 40);
    processor->getSettings().setSampleChoice (1, -3);
    processor->getSettings().setSampleChoice (2, 9);

    auto facts = BlockFacts::rendering();
    // The host leaves out ppq in this block and the position is extrapolated, so each of the two
    // matching totals should count one block.
    facts.capture.hostReportedPpq = false;
    facts.capture.ppqExtrapolated = true;
    facts.transport.bpm = 97.5;
    facts.transport.ppqPosition = 17.25;
    // 5000000000, and 7000000000 below, exceed 32 bits, so the record must keep them as 64-bit
    // integers.
    facts.transport.timeInSamples = 5000000000LL;
    facts.reason = DiagnosticsRecorder::ResetReason::backwardDiscontinuity;
    facts.numSamples = 256;
    // The stats fields map, in order, to triggers_scheduled, voices_started, zero_gain_voices,
    // missing_samples, unavailable_voices, active_voices and rendered_sample_writes, as the
    // expectations below show.
    facts.stats = { 3, 2, 1, 4, 5, 6, 7000000000LL };
    facts.recordInto (recorder, 123456);
    // The age is the counter at flush time minus the block's counter: 123456 + 700 - 123456 = 700.
    clock.counterMs = 123456 + 700;

    const auto record = flushAndReadBack (recorder, folder);

    EXPECT_EQ ((int) record["callback_count"], 1);
    EXPECT_EQ ((int) record["last_callback_uptime_ms"], 123456);
    EXPECT_EQ ((int) record["last_callback_age_ms"], 700);
    EXPECT_FALSE ((bool) record["callback_gap_active"]);
    EXPECT_EQ (record["gate"].toString(), "rendering");
    EXPECT_EQ (record["reset_reason"].toString(), "backward_discontinuity");
    EXPECT_TRUE ((bool) record["has_playhead"]);
    EXPECT_TRUE ((bool) record["has_position"]);
    EXPECT_TRUE ((bool) record["is_playing"]);
    EXPECT_TRUE ((bool) record["host_reported_tempo"]);
    EXPECT_TRUE ((bool) record["has_effective_tempo"]);
    EXPECT_EQ ((double) record["tempo_bpm"], 97.5);
    EXPECT_FALSE ((bool) record["host_reported_ppq"]);
    EXPECT_TRUE ((bool) record["has_effective_ppq"]);
    EXPECT_TRUE ((bool) record["ppq_extrapolated"]);
    EXPECT_EQ ((double) record["ppq_position"], 17.25);
    EXPECT_TRUE ((bool) record["has_time_in_samples"]);
    EXPECT_EQ ((juce::int64) record["time_in_samples"], 5000000000LL);
    EXPECT_EQ ((int) record["block_size"], 256);
    EXPECT_EQ ((int) record["triggers_scheduled"], 3);
    EXPECT_EQ ((int) record["voices_started"], 2);
    EXPECT_EQ ((int) record["zero_gain_voices"], 1);
    EXPECT_EQ ((int) record["missing_samples"], 4);
    EXPECT_EQ ((int) record["unavailable_voices"], 5);
    EXPECT_EQ ((int) record["active_voices"], 6);
    EXPECT_EQ ((juce::int64) record["rendered_sample_writes"], 7000000000LL);
    EXPECT_EQ ((int) record["accent_sample_choice"], 21);
    EXPECT_EQ ((int) record["normal_sample_choice"], 0);
    EXPECT_EQ ((int) record["ghost_sample_choice"], 9);
    EXPECT_TRUE ((bool) record["accent_sample_available"]);
    EXPECT_TRUE ((bool) record["normal_sample_available"]);
    EXPECT_TRUE ((bool) record["ghost_sample_available"]);
    EXPECT_EQ ((int) record["accent_volume_percent"], 42);
    // The normal volume was left alone, so it is compared with the parameter's own value instead
    // of a literal.
    EXPECT_EQ ((int) record["normal_volume_percent"], juce::roundToInt (processor->getSettings().getVolumeParameter (1)->get()));
    EXPECT_EQ ((int) record["ghost_volume_percent"], 0);
    EXPECT_EQ ((int) record["master_volume_percent"], 50);
    EXPECT_FALSE ((bool) record["accent_muted"]);
    EXPECT_TRUE ((bool) record["normal_muted"]);
    EXPECT_FALSE ((bool) record["ghost_muted"]);
    EXPECT_EQ ((juce::int64) record["total_rendered_sample_writes"], 7000000000LL);
    // rendering() has the host reporting tempo, so this total stays 0 while both ppq totals count
    // the block.
    EXPECT_EQ ((int) record["total_host_tempo_missing_blocks"], 0);
    EXPECT_EQ ((int) record["total_host_ppq_missing_blocks"], 1);
    EXPECT_EQ ((int) record["total_ppq_extrapolated_blocks"], 1);
    EXPECT_EQ ((int) record["gate_counts"]["rendering"], 1);
    EXPECT_EQ ((int) record["reset_counts"]["backward_discontinuity"], 1);
}

TEST (DiagnosticsRecord, totalsAddUpBlocksAndIgnoreNegativeCounts)
{
    TemporaryLogFolder folder;
    ManualClock clock;
    auto processor = createBareProcessor();
    DiagnosticsRecorder recorder (processor->getObservedSettings(), clock);

    auto first = BlockFacts::rendering();
    first.stats = { 3, 2, 1, 1, 0, 2, 1000 };
    first.reason = DiagnosticsRecorder::ResetReason::playbackStart;

    auto second = BlockFacts::rendering();
    // Negative entries are skipped, not subtracted: triggers stay 3 rather than 3 - 4; voices
    // reach 2 + 5 = 7; missing samples reach 1 + 2 = 3; writes stay 1000 rather than 950.
    second.stats = { -4, 5, -1, 2, 1, 0, -50 };
    // Only this block lacks a host tempo, so total_host_tempo_missing_blocks ends at 1.
    second.capture.hostReportedTempo = false;

    auto third = BlockFacts::stopped();

    for (const auto* facts : { &first, &second, &third })
        facts->recordInto (recorder, clock.counterMs);

    const auto record = flushAndReadBack (recorder, folder);

    // Every block counts as a callback whatever its gate.
    EXPECT_EQ ((int) record["callback_count"], 3);
    EXPECT_EQ ((int) record["total_triggers_scheduled"], 3);
    EXPECT_EQ ((int) record["total_voices_started"], 7);
    EXPECT_EQ ((int) record["total_zero_gain_voices"], 1);
    EXPECT_EQ ((int) record["total_missing_samples"], 3);
    EXPECT_EQ ((int) record["total_unavailable_voices"], 1);
    EXPECT_EQ ((int) record["total_rendered_sample_writes"], 1000);
    EXPECT_EQ ((int) record["total_host_tempo_missing_blocks"], 1);
    EXPECT_EQ ((int) record["gate_counts"]["rendering"], 2);
    EXPECT_EQ ((int) record["gate_counts"]["stopped"], 1);
    EXPECT_EQ ((int) record["reset_counts"]["playback_start"], 1);
    // The second and third blocks keep the default reset reason none, giving 2.
    EXPECT_EQ ((int) record["reset_counts"]["none"], 2);
    // The last block's own values are kept as they came.
    EXPECT_EQ (record["gate"].toString(), "stopped");
    EXPECT_EQ ((int) record["triggers_scheduled"], 0);
}

TEST (DiagnosticsRecord, gateAndResetValuesOutsideTheirListsAreWrittenAsUnknown)
{
    TemporaryLogFolder folder;
    ManualClock clock;
    auto processor = createBareProcessor();
    DiagnosticsRecorder recorder (processor->getObservedSettings(), clock);

    auto facts = BlockFacts::rendering();
    // 9 and -1 lie outside the named values of the two enums.
    facts.gate = static_cast<DiagnosticsRecorder::PlaybackGate> (9);
    facts.reason = static_cast<DiagnosticsRecorder::ResetReason> (-1);
    facts.recordInto (recorder, clock.counterMs);

    const auto record = flushAndReadBack (recorder, folder);
    EXPECT_EQ (record["gate"].toString(), "unknown");
    EXPECT_EQ (record["reset_reason"].toString(), "unknown");
    // The block still counts as a callback even though its gate and reason are unknown.
    EXPECT_EQ ((int) record["callback_count"], 1);

    // An unknown gate falls into no named bucket, so every gate count stays 0.
    for (const auto& count : record["gate_counts"].getDynamicObject()->getProperties())
        EXPECT_EQ ((int) count.value, 0) << count.name.toString();
}

TEST (DiagnosticsRecord, aPositionThatIsNotANumberStillGivesAValidLine)
{
    TemporaryLogFolder folder;
    ManualClock clock;
    auto processor = createBareProcessor();
    DiagnosticsRecorder recorder (processor->getObservedSettings(), clock);

    auto facts = BlockFacts::rendering();
    // NaN and infinity have no JSON number form, yet the line must still parse as an object.
    facts.transport.ppqPosition = std::numeric_limits<double>::quiet_NaN();
    facts.transport.bpm = std::numeric_limits<double>::infinity();
    facts.recordInto (recorder, clock.counterMs);

    const auto record = flushAndReadBack (recorder, folder);
    ASSERT_TRUE (record.isObject());
    // The position reads back as void: it was written as null or left out, not as a bare NaN.
    EXPECT_TRUE (record["ppq_position"].isVoid());
    EXPECT_EQ ((int) record["callback_count"], 1);
}

TEST (DiagnosticsRecord, volumePercentsFollowTheParameterCurves)
{
    struct Case { float value; int percent; };

    // Volumes are clamped to 0..100 and rounded: 70.4 gives 70, 99.6 gives 100, 250 gives 100 and
    // -5 gives 0.
    const Case volumes[] { { 0.0f, 0 }, { 30.0f, 30 }, { 70.4f, 70 }, { 99.6f, 100 }, { 100.0f, 100 }, { 250.0f, 100 }, { -5.0f, 0 } };

    for (const auto& c : volumes)
        EXPECT_EQ (DiagnosticsRecorder::volumePercent (c.value), c.percent) << c.value;

    // These cases agree with 100 times the decibel value taken as a linear gain, rounded. -6 dB is
    // about 0.501, so 50; 6 dB is about 1.995, so 200; -40 dB is 0.01, so 1. 12 dB would give
    // about 398 but reads 200, and -99 dB or below reads 0.
    const Case masters[] { { -150.0f, 0 }, { -100.0f, 0 }, { -99.0f, 0 }, { -40.0f, 1 }, { -6.0f, 50 },
                           { 0.0f, 100 }, { 6.0f, 200 }, { 12.0f, 200 } };

    for (const auto& c : masters)
        EXPECT_EQ (DiagnosticsRecorder::masterVolumePercent (c.value), c.percent) << c.value;
}

TEST (DiagnosticsRecord, thePreparationSetsTheRateAndCountsAPrepareReset)
{
    TemporaryLogFolder folder;
    ManualClock clock;
    auto processor = createBareProcessor();
    DiagnosticsRecorder recorder (processor->getObservedSettings(), clock);

    // The second call passes a rate of 0, and the expected sample_rate is 44100, neither 0 nor the
    // earlier 48000; the block size just takes the latest value.
    recorder.countPreparation (48000.0, 256);
    recorder.countPreparation (0.0, 1024);

    const auto record = flushAndReadBack (recorder, folder);
    EXPECT_EQ ((double) record["sample_rate"], 44100.0);
    EXPECT_EQ ((int) record["prepared_maximum_block_size"], 1024);
    // Each preparation counts as a prepare and as a prepare reset, and neither counts as a
    // callback.
    EXPECT_EQ ((int) record["prepare_count"], 2);
    EXPECT_EQ (record["reset_reason"].toString(), "prepare");
    EXPECT_EQ ((int) record["reset_counts"]["prepare"], 2);
    EXPECT_EQ ((int) record["callback_count"], 0);
}

TEST (DiagnosticsRecord, theProcessorReportsItsLifecycleAndParameterEvents)
{
    TemporaryLogFolder folder;
    ManualClock clock;
    // Here the processor builds its own recorder, so the counts below arrive through the
    // processor's calls, not through direct recorder calls.
    auto processor = createRecordedProcessor (clock);
    auto& recorder = recorderOf (*processor);

    processor->prepareToPlay (96000.0, 128);
    // Releasing after preparing leaves the prepared rate and block size in the record, as the
    // expectations show.
    processor->releaseResources();

    // The parameter change is stamped with this counter value, 777000.
    clock.counterMs = 777000;
    auto* ghostMute = processor->getSettings().getMuteParameter (2);
    // Beginning and ending the gesture count as two gesture events around one value change.
    ghostMute->beginChangeGesture();
    ghostMute->setValueNotifyingHost (1.0f);
    ghostMute->endChangeGesture();

    // These calls go to the processor's observer, which is the recorder that
    // createRecordedProcessor installed.
    processor->getObserver()->countEditorOpened();
    processor->getObserver()->countEditorClosed();
    processor->getObserver()->countStateRestore();

    const auto record = flushAndReadBack (recorder, folder);
    EXPECT_EQ ((double) record["sample_rate"], 96000.0);
    EXPECT_EQ ((int) record["prepared_maximum_block_size"], 128);
    EXPECT_EQ ((int) record["prepare_count"], 1);
    EXPECT_EQ ((int) record["release_resources_count"], 1);
    EXPECT_EQ ((int) record["state_restore_count"], 1);
    EXPECT_EQ ((int) record["editor_opened_count"], 1);
    EXPECT_EQ ((int) record["editor_closed_count"], 1);
    EXPECT_EQ ((int) record["parameter_change_count"], 1);
    EXPECT_EQ ((int) record["parameter_gesture_count"], 2);
    EXPECT_EQ ((int) record["last_parameter_index"], ghostMute->getParameterIndex());
    EXPECT_EQ ((int) record["last_parameter_change_uptime_ms"], 777000);
    // The last gesture event was the end, so the flag reads false.
    EXPECT_FALSE ((bool) record["last_gesture_was_starting"]);
}
