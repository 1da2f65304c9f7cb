/*
 * Turns tandrel-render's command-line arguments into RenderSettings and writes its help text. A
 * single table of RenderOption entries, built once, drives both. parseRenderArguments uses each
 * entry's names, value name and range to find an option, read its value and range-check it; the
 * entry's apply function then writes into the settings through a shared ParseState.
 * getRenderHelpText prints the same entries in table order under section headings. Once every
 * argument is read, parsing checks combinations across options and, for a render, checks the
 * output files. findPresetIndex and findSoundIndex turn a one-based number or a name into a
 * zero-based index, or -1.
 */
#include "render/RenderCommandLine.h"

#include "engine/sound/BundledSampleLibrary.h"
#include "engine/sound/CustomSampleFile.h"
#include "engine/plugin/FactoryPresets.h"
#include "engine/settings/SettingRanges.h"
#include "model/SoundRole.h"
#include "render/SameFile.h"

#include <algorithm>
#include <functional>
#include <map>

namespace tandrel::render
{
namespace
{
    // The upper bound for --bars and for the bar of a --tempo-change or --meter-change.
    constexpr int maxBars = 10000;
    constexpr int largestNoteValue = 64;

    /** The whole text as a number, or nothing ("12abc" and "" are not numbers). */
    std::optional<double> parseNumber (const juce::String& text)
    {
        const auto trimmed = text.trim();

        // The character filter keeps strtod from accepting words such as "inf" and "nan" or
        // hexadecimal text.
        if (trimmed.isEmpty() || ! trimmed.containsOnly ("+-.0123456789eE"))
            return {};

        const auto* start = trimmed.toRawUTF8();
        char* end = nullptr;
        const auto value = std::strtod (start, &end);

        // end must reach the terminator, so "1.5.2" is refused at its second dot. "1e999"
        // overflows to infinity and is refused too.
        if (end == start || *end != '\0' || ! std::isfinite (value))
            return {};

        return value;
    }

    std::optional<int> parseInteger (const juce::String& text)
    {
        const auto value = parseNumber (text);

        // "2.5" is refused and "3e2" is accepted as 300. The 1e9 bound keeps the int cast in
        // range.
        if (! value || *value != std::floor (*value) || std::abs (*value) > 1.0e9)
            return {};

        return (int) *value;
    }

    juce::String formatNumber (double value)
    {
        // Whole values print without a fraction, so 20.0 is shown as "20" in messages.
        return value == std::floor (value) ? juce::String ((juce::int64) value) : juce::String (value);
    }

    /** The values a numeric option accepts. */
    struct NumberRange
    {
        double minimum = 0.0, maximum = 0.0;
        bool wholeNumbers = false;
        /** What the option takes, as in "takes a tempo from 20 to 400 BPM". */
        const char* noun = "";
        const char* unit = "";
        /** Replaces "from MIN to MAX UNIT" where only some values in the range are allowed. */
        const char* allowedValues = nullptr;

        juce::String describe() const
        {
            if (allowedValues != nullptr)
                return allowedValues;

            // realRange (20, 400, "a tempo", "BPM") gives "20 to 400 BPM"; a range with no unit
            // has no trailing space.
            return formatNumber (minimum) + " to " + formatNumber (maximum) + (*unit != 0 ? juce::String (" ") + unit : juce::String());
        }

        juce::String describeWithNoun() const
        {
            // Gives "a tempo from 20 to 400 BPM". With allowedValues the noun is dropped, since
            // that text stands whole.
            return allowedValues != nullptr ? describe() : juce::String (noun) + " from " + describe();
        }
    };

    // Carries the settings reference and records what was given, for the checks made after every
    // argument is read.
    struct ParseState
    {
        RenderSettings& settings;
        bool presetGiven = false;
        bool timingGiven = false;    // --tempo, --signature or a change on the command line
        bool tempoGiven = false;     // --tempo or --tempo-change
        // Held here, not set on the trainer at once, because --trainer-start-over may come before
        // --trainer.
        bool trainerStartsOver = false;
        bool stop = false;           // --help and the lists ignore the rest
    };

    using ApplyOption = std::function<juce::Result (ParseState&, const juce::String& value, double number)>;

    /** One command-line option: its names, its --help entry and what it does. */
    struct RenderOption
    {
        // Help prints a heading each time the section changes, so entries of one section must
        // stand next to each other.
        const char* section;
        const char* shortName;      // "" when there is none
        const char* longName;
        const char* valueName;      // "" for a flag
        const char* help;           // "{range}" stands for the accepted values
        std::optional<NumberRange> range;
        // Receives the raw value and, when range is set, the checked number; otherwise the number
        // is 0.
        ApplyOption apply;
        bool repeatable = false;    // given more than once, each adds; any other option is given once
    };

    juce::Result ok() { return juce::Result::ok(); }

    juce::Result rangeError (const juce::String& option, const juce::String& value, const NumberRange& range)
    {
        // For example: --tempo takes a tempo from 20 to 400 BPM, not "500".
        return juce::Result::fail (option + " takes " + range.describeWithNoun() + ", not \"" + value + "\".");
    }

    std::optional<SubdivisionSound> parseSound (const juce::String& token)
    {
        // Matching is case-insensitive; a sound is accepted as "-", as a saved word, or as a role
        // name.
        const auto name = token.trim().toLowerCase();

        // The words of a saved pattern (orange, green, blue, off), the roles' own names, and - for off.
        if (name == "-")
            return SubdivisionSound::off;

        if (const auto saved = soundFromSavedWord (name.toStdString()))
            return saved;

        for (const auto role : allRoles)
            if (name == getRoleName (role))
                return soundForRole (role);

        // An unknown word gives nothing, and parsePattern names it in its message.
        return {};
    }

    juce::Result parsePattern (const juce::String& text, BeatPattern& pattern)
    {
        juce::StringArray beats;
        // A bar line counts as a space: "orange,blue|green" is two beats.
        beats.addTokens (text.replaceCharacter ('|', ' '), " \t", "");
        beats.removeEmptyStrings();

        if (beats.isEmpty() || beats.size() > maxPatternBeats)
            return juce::Result::fail ("--pattern takes 1 to " + juce::String (maxPatternBeats) + " beats separated by spaces or |, such as \"orange,blue green,blue\", not \"" + text + "\".");

        // The pattern is cleared only after the beat count passes. A later slot error leaves the
        // beats read so far in it.
        pattern.clear();

        for (const auto& beatText : beats)
        {
            juce::StringArray slots;
            slots.addTokens (beatText, ",", "");

            if (slots.size() < 1 || slots.size() > maxSlotsPerBeat)
                return juce::Result::fail ("Each beat of --pattern has 1 to 4 slots, but \"" + beatText + "\" has " + juce::String (slots.size()) + ".");

            std::vector<SubdivisionSound> beat;

            for (const auto& slot : slots)
            {
                const auto sound = parseSound (slot);

                if (! sound)
                    return juce::Result::fail ("\"" + slot + "\" in --pattern is not a sound: use orange (accent), green (normal), blue (ghost) or off.");

                beat.push_back (*sound);
            }

            pattern.push_back (std::move (beat));
        }

        return ok();
    }

    // 8 & 7 is 0, so 8 passes; 6 & 5 is 4, so 6 fails.
    bool isPowerOfTwo (int value) { return value > 0 && (value & (value - 1)) == 0; }

    /** "N/D" with D a power of two up to largestNoteValue and N from 1 to maxBeats. */
    std::optional<Meter> parseMeter (const juce::String& text, int maxBeats)
    {
        if (! text.contains ("/"))
            return {};

        const auto numerator = parseInteger (text.upToFirstOccurrenceOf ("/", false, false));
        // For "7/8/2" the denominator text is "8/2", which parseNumber refuses because of its '/'.
        const auto denominator = parseInteger (text.fromFirstOccurrenceOf ("/", false, false));

        // 3/6 fails as 6 is no power of two, and 4/128 fails above largestNoteValue.
        if (! numerator || ! denominator || *numerator < 1 || *numerator > maxBeats
            || ! isPowerOfTwo (*denominator) || *denominator > largestNoteValue)
            return {};

        return Meter { *numerator, *denominator };
    }

    /** "BAR:VALUE" with a bar from 1 on. */
    std::optional<int> parseBarOf (const juce::String& text)
    {
        const auto bar = parseInteger (text.upToFirstOccurrenceOf (":", false, false));

        // upToFirstOccurrenceOf returns the whole text when there is no colon, so "9" alone would
        // read as bar 9 without this check.
        if (! text.contains (":") || ! bar || *bar < 1 || *bar > maxBars)
            return {};

        return bar;
    }

    /** "START:TARGET:STEP:BARS", each number in the trainer's own range. */
    juce::Result parseTrainer (const juce::String& value, RenderSettings& settings)
    {
        juce::StringArray fields;
        fields.addTokens (value, ":", "");
        std::vector<std::optional<double>> numbers;

        for (const auto& field : fields)
            numbers.push_back (parseNumber (field));

        // "80:100:4" has three fields and is refused, and so is any field that is not a number.
        if (fields.size() != 4 || std::any_of (numbers.begin(), numbers.end(), [] (const auto& number) { return ! number; }))
            return juce::Result::fail ("--trainer takes START:TARGET:STEP:BARS, such as 80:100:4:2 (from 80 to 100 BPM by 4 every 2 bars), not \""
                                       + value + "\".");

        struct Field { const char* noun; double minimum, maximum; bool wholeNumber; };
        // One entry per field, in the order START, TARGET, STEP, BARS.
        const Field ranges[] { { "a start tempo", TempoTrainer::minimumBpm, TempoTrainer::maximumBpm, false },
                               { "a target tempo", TempoTrainer::minimumBpm, TempoTrainer::maximumBpm, false },
                               { "a step", TempoTrainer::minimumStepBpm, TempoTrainer::maximumStepBpm, false },
                               { "a number of bars per step", TempoTrainer::minimumBarsPerStep, TempoTrainer::maximumBarsPerStep, true } };

        for (size_t i = 0; i < 4; ++i)
        {
            const auto number = *numbers[i];
            const auto& range = ranges[i];
            // 4.5 gives 45, which passes; 4.25 gives 42.5, which fails. The tolerance absorbs
            // binary error, such as 0.1 * 10.
            const auto hasOneDecimal = std::abs (number * 10.0 - std::round (number * 10.0)) < 1.0e-6;
            const auto fits = number >= range.minimum && number <= range.maximum
                           && (range.wholeNumber ? number == std::floor (number) : hasOneDecimal);

            if (! fits)
                return juce::Result::fail ("--trainer takes " + juce::String (range.noun) + " from " + formatNumber (range.minimum) + " to "
                                           + formatNumber (range.maximum) + (range.wholeNumber ? juce::String() : juce::String (" BPM, with at most one decimal"))
                                           + ", not \"" + fields[(int) i].trim() + "\" in \"" + value + "\".");
        }

        TempoTrainer trainer;
        trainer.startBpm = roundTrainerTempo (*numbers[0]);
        trainer.targetBpm = roundTrainerTempo (*numbers[1]);
        trainer.stepBpm = roundTrainerTempo (*numbers[2]);
        trainer.barsPerStep = (int) *numbers[3];

        // Checks that combine the fields are left to the trainer; its message follows the quoted
        // value.
        if (const auto problem = trainer.findProblem())
            return juce::Result::fail ("--trainer \"" + value + "\": " + juce::String (*problem));

        settings.trainer = trainer;
        return ok();
    }

    template <typename Value>
    ApplyOption store (Value RenderSettings::*member)
    {
        // Casts the range-checked number to the member's type. Whole ranges make an int cast
        // exact: --count-in 2 stores 2.
        return [member] (ParseState& state, const juce::String&, double number)
        {
            state.settings.*member = (Value) number;
            return ok();
        };
    }

    template <typename Value>
    ApplyOption storeOptional (std::optional<Value> RenderSettings::*member)
    {
        // Filling the optional also marks the option as given, which the later --bars/--seconds
        // check relies on.
        return [member] (ParseState& state, const juce::String&, double number)
        {
            state.settings.*member = (Value) number;
            return ok();
        };
    }

    ApplyOption setAction (RenderSettings::Action action, bool stopsParsing)
    {
        // stopsParsing ends the loop, so everything after --help or a list is ignored, unknown
        // options included. --print-map keeps parsing.
        return [action, stopsParsing] (ParseState& state, const juce::String&, double)
        {
            state.settings.action = action;
            state.stop = stopsParsing;
            return ok();
        };
    }

    NumberRange wholeRange (double minimum, double maximum, const char* noun, const char* unit = "")
    {
        return { minimum, maximum, true, noun, unit, nullptr };
    }

    NumberRange realRange (double minimum, double maximum, const char* noun, const char* unit)
    {
        return { minimum, maximum, false, noun, unit, nullptr };
    }

    // Shared by the --tempo entry and by the --tempo-change check.
    const NumberRange tempoRange = realRange (20.0, 400.0, "a tempo", "BPM");

    std::vector<RenderOption> createOptionTable()
    {
        // Static because the table keeps raw pointers from toRawUTF8; the strings must live as
        // long as the static table does.
        static const auto presetHelp = "factory preset by name or number 1 to " + juce::String (numFactoryPresets)
                                     + " (default 1, \"" + juce::String (juce::CharPointer_UTF8 (factoryPresets[0].name)) + "\"); --list-presets shows them";
        static const auto signatureHelp = "time signature: 1 to " + juce::String (maxPatternBeats)
                                        + " beats of 1, 2, 4, 8 or 16 (default 4/4; in 6/8 a beat is an eighth note)";

        std::vector<RenderOption> table {
            { "Timing", "-t", "--tempo", "BPM", "tempo, {range} (default 120)", tempoRange,
              [] (ParseState& state, const juce::String&, double number)
              {
                  state.settings.bpm = number;
                  // tempoGiven lets --trainer refuse an explicit tempo; timingGiven lets
                  // --tempo-map refuse it.
                  state.timingGiven = state.tempoGiven = true;
                  return ok();
              } },
            { "Timing", "", "--tempo-change", "BAR:BPM",
              "a new tempo from the downbeat of bar BAR on (bar 1 is the first bar after the count-in), "
              "such as 9:140; may be given more than once", {},
              [] (ParseState& state, const juce::String& value, double)
              {
                  const auto bar = parseBarOf (value);
                  // "9:140" gives bar 9 and tempo 140. The tempo may have a fraction, unlike the
                  // bar.
                  const auto bpm = parseNumber (value.fromFirstOccurrenceOf (":", false, false));

                  if (! bar || ! bpm || *bpm < tempoRange.minimum || *bpm > tempoRange.maximum)
                      return juce::Result::fail ("--tempo-change takes BAR:BPM, a bar from 1 on and a tempo from 20 to 400, such as 9:140, not \""
                                                 + value + "\".");

                  state.settings.tempoChanges.push_back ({ *bar, *bpm });
                  state.timingGiven = state.tempoGiven = true;
                  return ok();
              }, true },
            { "Timing", "-s", "--signature", "N/D", signatureHelp.toRawUTF8(), {},
              [] (ParseState& state, const juce::String& value, double)
              {
                  const auto meter = parseMeter (value, maxPatternBeats);

                  // parseMeter already limits beats to maxPatternBeats and D to 64; isSupported
                  // must also accept the meter.
                  if (! meter || ! meter->isSupported())
                      return juce::Result::fail ("--signature takes beats per bar (1 to " + juce::String (maxPatternBeats) + ") and a note value (1, 2, 4, 8 or 16), such as 3/4 or 6/8, not \""
                                                 + value + "\".");

                  state.settings.numerator = meter->numerator;
                  state.settings.denominator = meter->denominator;
                  state.timingGiven = true;
                  return ok();
              } },
            { "Timing", "", "--meter-change", "BAR:N/D",
              "a new meter from the downbeat of bar BAR on, N beats of 1/D notes (D a power of two up to 64), "
              "such as 13:7/8; may be given more than once", {},
              [] (ParseState& state, const juce::String& value, double)
              {
                  const auto bar = parseBarOf (value);
                  // A meter change may have up to maxBarBeats beats, more than --signature allows.
                  const auto meter = parseMeter (value.fromFirstOccurrenceOf (":", false, false), maxBarBeats);

                  if (! bar || ! meter)
                      return juce::Result::fail ("--meter-change takes BAR:N/D, a bar from 1 on, 1 to " + juce::String (maxBarBeats) + " beats and a note value that is a power of two up to 64, "
                                                 "such as 13:7/8, not \"" + value + "\".");

                  state.settings.meterChanges.push_back ({ *bar, *meter });
                  state.timingGiven = true;
                  return ok();
              }, true },
            { "Timing", "", "--tempo-map", "SONG.mid",
              "follow the tempo and meter changes of a Standard MIDI File (type 0 or 1, any track); the song starts "
              "with its first tempo and meter (120 BPM and 4/4 if it has none) and runs to the end of the bar that holds "
              "its last event (--bars and --seconds override). Tempo changes may fall anywhere; a meter change inside a bar "
              "starts a new bar there, as the file puts it, and the bar before is cut short (Ardour would move it to the "
              "nearest bar line)", {},
              [] (ParseState& state, const juce::String& value, double)
              {
                  // A relative path is resolved against the working directory at parse time.
                  const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (value);

                  if (! file.existsAsFile())
                      return juce::Result::fail ("The tempo map \"" + value + "\" does not exist.");

                  state.settings.tempoMapFile = file;
                  return ok();
              } },
            { "Timing", "", "--trainer", "START:TARGET:STEP:BARS",
              "a practice tempo trainer in place of --tempo: bar 1 and the count-in at START BPM, then a STEP of BPM nearer "
              "TARGET every BARS bars, at the bar line, holding TARGET once there; START and TARGET 20 to 400, STEP 0.1 to 100 BPM "
              "(at most one decimal each), BARS 1 to 64, such as 80:100:4:2 (80 to 100 BPM by 4 every 2 bars). Without --bars "
              "or --seconds the track ends when TARGET has played its BARS bars, one whole climb", {},
              [] (ParseState& state, const juce::String& value, double) { return parseTrainer (value, state.settings); } },
            { "Timing", "", "--trainer-start-over", "", "the --trainer goes back to START after TARGET's BARS bars and climbs again, "
              "instead of holding TARGET", {},
              [] (ParseState& state, const juce::String&, double) { state.trainerStartsOver = true; return ok(); } },
            { "Timing", "", "--silent-bars", "PLAYED:SILENT",
              "keep the time alone: PLAYED bars of clicks, then SILENT bars without any (counted all the same), over and over "
              "from bar 1 (the count-in always plays), 1 to 16 bars each, such as 2:1. A click that rings into a silent bar "
              "rings out; with a pocket, a click sounds or not with the bar it belongs to", {},
              [] (ParseState& state, const juce::String& value, double)
              {
                  const auto played = parseInteger (value.upToFirstOccurrenceOf (":", false, false));
                  const auto silent = parseInteger (value.fromFirstOccurrenceOf (":", false, false));
                  const SilentBars bars { played.value_or (0), silent.value_or (0) };

                  // "2:1" is two played bars and one silent. value_or only fills bars so that it
                  // can be built; a missing half is refused here.
                  if (! value.contains (":") || ! played || ! silent || ! bars.isValid())
                      return juce::Result::fail ("--silent-bars takes PLAYED:SILENT, " + juce::String (SilentBars::minimumBars) + " to "
                                                 + juce::String (SilentBars::maximumBars) + " bars each, such as 2:1, not \"" + value + "\".");

                  state.settings.silentBars = bars;
                  return ok();
              } },
            { "Timing", "", "--tempo-scale", "PERCENT",
              "every tempo of the song times PERCENT, to practise it slower or faster, {range} (default 100); "
              "a --trainer's tempi too, the start, every step and the target alike",
              realRange (25.0, 400.0, "a tempo scale", "percent"), store (&RenderSettings::tempoScalePercent) },
            { "Timing", "", "--print-map", "", "print the tempo map as a table (bar, time, tempo, meter) and exit; needs no OUTPUT", {},
              setAction (RenderSettings::Action::printMap, false) },
            { "Timing", "-b", "--bars", "N", "length in bars after the count-in, {range} (default 8, or the whole song of a --tempo-map)",
              wholeRange (1, maxBars, "a number of bars"), storeOptional (&RenderSettings::bars) },
            { "Timing", "", "--seconds", "S", "length in seconds instead of bars, {range}",
              realRange (0.001, RenderSettings::maxPlainLengthSeconds, "a length", "seconds"), storeOptional (&RenderSettings::seconds) },
            { "Timing", "", "--count-in", "N", "bars of plain beat clicks before bar 1, at the first tempo and meter, {range} (default 0)",
              wholeRange (0, 16, "a number of bars"), store (&RenderSettings::countInBars) },
            { "Timing", "", "--tail", "S", "silence after the last bar for ringing clicks, {range} (default 0.5)",
              realRange (0.0, 10.0, "a length", "seconds"), store (&RenderSettings::tailSeconds) },

            { "Sound", "-p", "--preset", "NAME|N", presetHelp.toRawUTF8(), {},
              [] (ParseState& state, const juce::String& value, double)
              {
                  // The index is stored before it is checked; a -1 comes with a failure, which
                  // ends parsing.
                  state.settings.presetIndex = findPresetIndex (value);
                  state.presetGiven = true;

                  if (state.settings.presetIndex < 0)
                      return juce::Result::fail ("There is no factory preset \"" + value + "\": give a number from 1 to " + juce::String (numFactoryPresets)
                                                 + " or a name from --list-presets.");

                  return ok();
              } },
            { "Sound", "", "--state", "FILE", "a state saved by the plug-in: the binary state a host stores, the file the Standalone's \"Save Tandrel "
              "Settings...\" writes, or its TANDREL_STATE XML", {},
              [] (ParseState& state, const juce::String& value, double)
              {
                  state.settings.stateFile = juce::File::getCurrentWorkingDirectory().getChildFile (value);

                  if (! state.settings.stateFile->existsAsFile())
                      return juce::Result::fail ("The state file \"" + value + "\" does not exist.");

                  return ok();
              } },
            { "Sound", "", "--pattern", "\"BEATS\"",
              "the click pattern: one word per beat of the bar, separated by spaces, each word the beat's 1 to 4 slots "
              "(equal divisions of the beat) separated by commas: orange (accent), green (normal), blue (ghost) or off. "
              "\"orange,blue green,blue green,blue green,blue\" is a 4/4 bar of beats with a ghost on each \"and\"", {},
              [] (ParseState& state, const juce::String& value, double)
              {
                  BeatPattern pattern;
                  const auto result = parsePattern (value, pattern);
                  // The pattern is stored even when parsing failed, and the failure is returned
                  // with it.
                  state.settings.pattern = pattern;
                  return result;
              } },
            { "Sound", "", "--swing", "PERCENT", "swing: the off-beat slot of beats of two or four slots is played later, "
              "by this share of the slot spacing, {range}", wholeRange (0, maxTimingOffset, "a swing", "percent"),
              storeOptional (&RenderSettings::swingAmount) },
            { "Sound", "", "--pocket", "MS", "pocket: every click earlier (negative) or later than the beat, {range}; "
              "a negative pocket starts the file that long before the first bar, so that its downbeat is in it",
              wholeRange (minGlobalTimingOffsetMs, maxGlobalTimingOffsetMs, "an offset", "ms"), storeOptional (&RenderSettings::pocketOffsetMs) },
            { "Sound", "", "--double-time", "", "twice as many clicks per bar", {},
              [] (ParseState& state, const juce::String&, double) { state.settings.doubleTime = true; return ok(); } },
            { "Sound", "", "--master", "DB", "master volume, {range}", realRange (tandrel::ranges::minimumMasterDb, tandrel::ranges::maximumMasterDb, "a level", "dB"),
              storeOptional (&RenderSettings::masterVolumeDb) },
            { "Sound", "", "--hi-cut", "HZ", "hi-cut filter, {range}", realRange (tandrel::ranges::minimumHiCutHz, tandrel::ranges::maximumHiCutHz, "a frequency", "Hz"),
              storeOptional (&RenderSettings::hiCutHz) },

            { "File", "-r", "--sample-rate", "HZ", "{range} (default 48000)",
              NumberRange { 8000, 384000, false, "a sample rate", "Hz", "8000 to 384000 Hz, in whole hertz" },
              [] (ParseState& state, const juce::String& value, double number)
              {
                  // WAV and FLAC headers hold the rate in whole hertz: a fraction would be written as another rate.
                  if (number != std::floor (number))
                      return juce::Result::fail ("--sample-rate takes whole hertz (WAV and FLAC files cannot hold a fraction), not \"" + value + "\".");

                  // applyOption has already checked the range; this entry only adds the
                  // whole-hertz rule with its own message.
                  state.settings.sampleRate = number;
                  return ok();
              } },
            { "File", "", "--bit-depth", "B", "{range}; default 24",
              NumberRange { 16, 32, true, "", "", "16, 24 or 32 (32 is floating point, WAV only)" },
              [] (ParseState& state, const juce::String& value, double number)
              {
                  // The range lets through any whole number from 16 to 32; only three of them are
                  // depths.
                  if (number != 16 && number != 24 && number != 32)
                      return juce::Result::fail ("--bit-depth takes 16, 24 or 32 (32 is floating point, WAV only), not \"" + value + "\".");

                  state.settings.bitDepth = (int) number;
                  return ok();
              } },
            { "File", "", "--channels", "C", "{range}; default 2", NumberRange { 1, 2, true, "", "", "1 (mono) or 2 (stereo)" },
              store (&RenderSettings::numChannels) },
            { "File", "", "--block-size", "N", "samples per processing block, {range} (default 512)",
              wholeRange (16, 8192, "a block length", "samples"), store (&RenderSettings::blockSize) },
            { "File", "", "--midi-out", "FILE.mid",
              "also write the clicks as MIDI notes, for a sampler or a DAW's drum instrument: General MIDI percussion on "
              "channel 10 (accent 76 Hi Wood Block, normal 77 Low Wood Block, ghost 37 Side Stick), velocity from each "
              "click's level, with the song's tempo and meter events; OUTPUT may then be left out", {},
              [] (ParseState& state, const juce::String& value, double)
              {
                  const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (value);

                  // Both .mid and .midi pass, in any letter case.
                  if (! file.hasFileExtension ("mid;midi"))
                      return juce::Result::fail ("--midi-out takes a file ending in .mid, not \"" + value + "\".");

                  state.settings.midiOutputFile = file;
                  return ok();
              } },
            { "File", "", "--list-clicks", "",
              "print every click as CSV on standard output: bar, beat, sound, velocity, seconds and sample of the file, "
              "and the tempo where it belongs (its bar's under a --trainer); OUTPUT may then be left out", {},
              [] (ParseState& state, const juce::String&, double) { state.settings.listClicks = true; return ok(); } },
            { "File", "-f", "--force", "", "replace OUTPUT if it exists (otherwise it is never overwritten)", {},
              [] (ParseState& state, const juce::String&, double) { state.settings.overwrite = true; return ok(); } },
            { "File", "", "--allow-long", "", "render a track longer than 4 hours after its count-in, or a WAV file over 4 GB "
              "(it is then an RF64 file, which many programs cannot open); without it such a render is refused", {},
              [] (ParseState& state, const juce::String&, double) { state.settings.allowLong = true; return ok(); } },
            { "File", "-q", "--quiet", "", "no progress bar and no summary", {},
              [] (ParseState& state, const juce::String&, double) { state.settings.quiet = true; return ok(); } },

            { "", "-h", "--help", "", "this text", {}, setAction (RenderSettings::Action::showHelp, true) },
            { "", "", "--version", "", "the version of tandrel-render", {}, setAction (RenderSettings::Action::showVersion, true) },
            { "", "", "--list-presets", "", "the factory presets", {}, setAction (RenderSettings::Action::listPresets, true) },
            { "", "", "--list-sounds", "", "the built-in sounds", {}, setAction (RenderSettings::Action::listSounds, true) },
        };

        // The per-sound options, inserted before --master.
        auto position = std::find_if (table.begin(), table.end(), [] (const auto& option) { return juce::String (option.longName) == "--master"; });

        // Each of the three roles gets its sound, sample and volume options, in that order, all
        // just before --master.
        for (size_t role = 0; role < 3; ++role)
        {
            // Static for the same reason as presetHelp: the table keeps their raw pointers.
            static const juce::String soundNames[] { "--accent-sound", "--normal-sound", "--ghost-sound" };
            static const juce::String volumeNames[] { "--accent-volume", "--normal-volume", "--ghost-volume" };
            static const juce::String soundHelp[] { "built-in sound of the accents (orange), by id, name or number 1 to " + juce::String (bundledSampleCount)
                                                        + "; --list-sounds shows them",
                                                    "built-in sound of the normal clicks (green)", "built-in sound of the ghost clicks (blue)" };
            static const juce::String sampleNames[] { "--accent-sample", "--normal-sample", "--ghost-sample" };
            static const juce::String sampleHelp[] { "your own sound for the accents: an audio file (WAV, AIFF, FLAC, Ogg Vorbis), mono or stereo, "
                                                     "five seconds at most, not silent, played at its peak level as the editor imports it",
                                                     "your own sound for the normal clicks", "your own sound for the ghost clicks" };
            static const char* const roleNames[] { "accent", "normal", "ghost" };
            static const juce::String volumeHelp[] { "volume of the accents, {range}", "volume of the normal clicks, {range}",
                                                     "volume of the ghost clicks, {range}" };

            // insert returns the new entry; adding 1 moves position back onto --master. The next
            // insert then lands after this one, keeping accent, normal and ghost in order.
            position = table.insert (position, RenderOption {
                "Sound", "", soundNames[role].toRawUTF8(), "ID|N", soundHelp[role].toRawUTF8(), {},
                [role] (ParseState& state, const juce::String& value, double)
                {
                    const auto index = findSoundIndex (value);
                    // Stored even when it is -1, since the failure returned with it ends parsing.
                    state.settings.sounds[role] = index;

                    if (index < 0)
                        return juce::Result::fail ("There is no built-in sound \"" + value + "\": give a number from 1 to " + juce::String (bundledSampleCount)
                                                   + ", or an id or name from --list-sounds.");

                    return ok();
                } }) + 1;

            position = table.insert (position, RenderOption {
                "Sound", "", sampleNames[role].toRawUTF8(), "FILE", sampleHelp[role].toRawUTF8(), {},
                [role] (ParseState& state, const juce::String& value, double)
                {
                    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (value);
                    const auto roleName = juce::String (roleNames[role]);

                    if (! file.existsAsFile())
                        return juce::Result::fail ("The " + roleName + " sample \"" + value + "\" does not exist.");

                    juce::AudioFormatManager formats;
                    formats.registerBasicFormats();
                    SamplePointer sample;

                    // The sample is loaded now, so a file that cannot be used fails at parse time,
                    // before anything is rendered.
                    if (const auto loaded = loadCustomSampleFile (formats, file, sample); loaded.failed())
                        return juce::Result::fail ("\"" + value + "\" cannot be the " + roleName + " sample: " + loaded.getErrorMessage());

                    state.settings.sampleFiles[role] = file;
                    // The loaded sample is kept with its path, so the render reuses this load.
                    state.settings.customSamples[role] = std::move (sample);
                    return ok();
                } }) + 1;

            position = table.insert (position, RenderOption {
                "Sound", "", volumeNames[role].toRawUTF8(), "P", volumeHelp[role].toRawUTF8(), realRange (0.0, 100.0, "a volume", "percent"),
                [role] (ParseState& state, const juce::String&, double number)
                {
                    // Range-checked from 0 to 100 percent by applyOption, then stored as a float.
                    state.settings.volumes[role] = (float) number;
                    return ok();
                } }) + 1;
        }

        return table;
    }

    const std::vector<RenderOption>& getOptionTable()
    {
        // Built on the first call and shared by parsing, suggestions and help.
        static const auto table = createOptionTable();
        return table;
    }

    const RenderOption* findOption (const juce::String& name)
    {
        for (const auto& option : getOptionTable())
            if (name == option.longName || (*option.shortName != 0 && name == option.shortName))
                return &option;

        return nullptr;
    }

    /** The fewest single-character insertions, deletions and substitutions that turn a into b. */
    int editDistance (const juce::String& a, const juce::String& b)
    {
        // Levenshtein distance over two rows of length b+1. The first row, 0 to b.length(), is the
        // cost of building b's prefixes from an empty string.
        std::vector<int> previous ((size_t) b.length() + 1), current (previous.size());

        for (size_t j = 0; j < previous.size(); ++j)
            previous[j] = (int) j;

        for (int i = 1; i <= a.length(); ++i)
        {
            current[0] = i;

            // The three costs are deleting a's character, inserting b's character, and
            // substituting (free when the characters match).
            for (int j = 1; j <= b.length(); ++j)
                current[(size_t) j] = std::min ({ previous[(size_t) j] + 1, current[(size_t) j - 1] + 1,
                                                  previous[(size_t) j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1) });

            // After the swap, previous holds row i for the next pass.
            std::swap (previous, current);
        }

        // "--temp" against "--tempo" gives 1.
        return previous.back();
    }

    /** The option a mistyped name most likely meant ("--temp", "-tempo", "--tempomap"), or nothing
        when none is close: at most one typing slip in three characters, and never more than three. */
    const RenderOption* findNearestOption (const juce::String& name)
    {
        const RenderOption* nearest = nullptr;
        // "--temp" has 6 characters: 6 / 3 = 2, plus 1 for the strict comparison, so distances up
        // to 2 are accepted. A two-character name allows 1.
        auto nearestDistance = std::min (3, std::max (1, name.length() / 3)) + 1;

        for (const auto& option : getOptionTable())
        {
            // The name is lowercased and compared with long names only. With the strict < a tie
            // keeps the earlier option in the table.
            if (const auto distance = editDistance (name.toLowerCase(), option.longName); distance < nearestDistance)
            {
                nearest = &option;
                nearestDistance = distance;
            }
        }

        return nearest;
    }

    juce::Result applyOption (const RenderOption& option, const juce::String& name, const juce::String& value, ParseState& state)
    {
        // Stays 0 for options without a range; their apply functions read the text instead.
        double number = 0.0;

        if (option.range)
        {
            const auto& range = *option.range;
            auto parsed = parseNumber (value);

            // Whole-number ranges also need an integer, so "--bars 2.5" gets the range message.
            if (range.wholeNumbers && ! parseInteger (value))
                parsed.reset();

            // "--tempo 500" is refused with the whole accepted range in the message.
            if (! parsed || *parsed < range.minimum || *parsed > range.maximum)
                return rangeError (name, value, range);

            number = *parsed;
        }

        return option.apply (state, value, number);
    }

    /** A file the render may create: not a folder, not an existing file unless --force, in a
        folder that exists and can be written to. */
    juce::Result checkFileCanBeCreated (const juce::File& file, bool overwrite)
    {
        if (file.isDirectory())
            return juce::Result::fail ("\"" + file.getFullPathName() + "\" is a folder, not a file.");

        if (file.exists() && ! overwrite)
            return juce::Result::fail ("\"" + file.getFullPathName() + "\" already exists; add --force to replace it.");

        const auto folder = file.getParentDirectory();

        if (! folder.isDirectory())
            return juce::Result::fail ("The folder \"" + folder.getFullPathName() + "\" does not exist.");

        // Tried rather than asked: permissions do not tell everything (a read-only file system, or root).
        const auto probe = folder.getNonexistentChildFile (".tandrel-render-probe", ".tmp", false);

        if (! probe.create())
            return juce::Result::fail ("The folder \"" + folder.getFullPathName() + "\" cannot be written to.");

        probe.deleteFile();

        return ok();
    }

    /** No output may be an input, or the other output: an input is never overwritten, whatever
        --force says, and two outputs in one file would leave only the last. */
    juce::Result checkOutputsAreNotInputs (const RenderSettings& settings)
    {
        struct NamedFile { juce::String role; juce::File file; };
        std::vector<NamedFile> inputs, outputs;

        if (settings.tempoMapFile)  inputs.push_back ({ "the --tempo-map file", *settings.tempoMapFile });
        if (settings.stateFile)     inputs.push_back ({ "the --state file", *settings.stateFile });

        static const char* const sampleOptions[] { "--accent-sample", "--normal-sample", "--ghost-sample" };

        for (size_t role = 0; role < settings.sampleFiles.size(); ++role)
            if (settings.sampleFiles[role])
                inputs.push_back ({ juce::String ("the ") + sampleOptions[role] + " file", *settings.sampleFiles[role] });

        if (settings.outputFile != juce::File()) outputs.push_back ({ "the audio output", settings.outputFile });
        if (settings.midiOutputFile)             outputs.push_back ({ "the --midi-out file", *settings.midiOutputFile });

        // Each output is compared with every input, then with each later output, so each pair is
        // checked once.
        for (size_t i = 0; i < outputs.size(); ++i)
        {
            for (const auto& input : inputs)
                if (isSameFile (outputs[i].file, input.file))
                    return juce::Result::fail ("\"" + outputs[i].file.getFullPathName() + "\" is both " + input.role + " and " + outputs[i].role
                                               + "; write to another file (an input is never overwritten, even with --force).");

            for (size_t j = i + 1; j < outputs.size(); ++j)
                if (isSameFile (outputs[i].file, outputs[j].file))
                    return juce::Result::fail ("\"" + outputs[i].file.getFullPathName() + "\" is both " + outputs[i].role + " and " + outputs[j].role
                                               + "; give each its own file.");
        }

        return ok();
    }

    juce::Result checkOutputFile (const RenderSettings& settings)
    {
        // The MIDI file is checked first, and is checked even when no audio output is given.
        if (settings.midiOutputFile)
            if (auto result = checkFileCanBeCreated (*settings.midiOutputFile, settings.overwrite); result.failed())
                return result;

        // The audio output may be left out when --midi-out or --list-clicks gives the run a
        // purpose.
        if (settings.outputFile == juce::File() && (settings.midiOutputFile || settings.listClicks))
            return ok();

        if (settings.outputFile == juce::File())
            return juce::Result::fail ("No output file: give a path ending in .wav or .flac; see --help.");

        // The extension is lowercased, so "CLICK.WAV" passes.
        const auto extension = settings.outputFile.getFileExtension().toLowerCase();

        if (extension != ".wav" && extension != ".flac")
            return juce::Result::fail ("The output file must end in .wav or .flac, not \"" + settings.outputFile.getFileName() + "\".");

        if (extension == ".flac" && settings.bitDepth == 32)
            return juce::Result::fail ("FLAC files are 16 or 24 bit; use a .wav file for 32-bit floating point.");

        return checkFileCanBeCreated (settings.outputFile, settings.overwrite);
    }

    /** Words of a help entry broken into lines that start at a column. */
    juce::String wrap (const juce::String& text, int column, int width)
    {
        juce::StringArray words;
        // The quote character keeps a quoted phrase in the help as one word, so it is never split
        // across lines.
        words.addTokens (text, " ", "\"");
        juce::String result, line;

        for (const auto& word : words)
        {
            // A line breaks before the word that would pass width. A word longer than width still
            // goes whole on its own line.
            if (line.isNotEmpty() && column + line.length() + 1 + word.length() > width)
            {
                // Continuation lines are indented to column so they align under the first.
                result << line << "\n" << juce::String::repeatedString (" ", column);
                line.clear();
            }

            line << (line.isEmpty() ? "" : " ") << word;
        }

        return result + line;
    }
} // namespace

int findPresetIndex (const juce::String& numberOrName)
{
    // Numbers are one-based: "1" gives 0. "0" or a number past the count gives -1 without trying
    // the names.
    if (const auto number = parseInteger (numberOrName))
        return *number >= 1 && *number <= numFactoryPresets ? *number - 1 : -1;

    for (int i = 0; i < numFactoryPresets; ++i)
        if (numberOrName.trim().equalsIgnoreCase (juce::String (juce::CharPointer_UTF8 (factoryPresets[(size_t) i].name))))
            return i;

    return -1;
}

int findSoundIndex (const juce::String& numberOrId)
{
    // Same one-based numbering as presets: a number out of range gives -1, and ids and labels are
    // not tried.
    if (const auto number = parseInteger (numberOrId))
        return *number >= 1 && *number <= bundledSampleCount ? *number - 1 : -1;

    // The id ("cowbell") or the name the editor shows ("Cowbell"), in any letter case.
    const auto name = numberOrId.trim();

    for (int i = 0; i < bundledSampleCount; ++i)
    {
        const auto& definition = bundledSampleDefinitions[(size_t) i];

        if (name.equalsIgnoreCase (juce::String (juce::CharPointer_UTF8 (definition.id)))
            || name.equalsIgnoreCase (juce::String (juce::CharPointer_UTF8 (definition.label))))
            return i;
    }

    return -1;
}

juce::Result parseRenderArguments (const juce::StringArray& arguments, RenderSettings& settings)
{
    ParseState state { settings };
    // Records non-repeatable options by long name, so a second use can quote both values.
    std::map<juce::String, juce::String> given;   // each option given, by its long name, and its value

    for (int i = 0; i < arguments.size() && ! state.stop; ++i)
    {
        const auto& argument = arguments[i];

        // A word without a leading dash, or a lone "-", is the output path.
        if (! argument.startsWith ("-") || argument == "-")
        {
            if (settings.outputFile != juce::File())
                return juce::Result::fail ("Only one output file can be given, but there are two: \""
                                           + settings.outputFile.getFileName() + "\" and \"" + argument + "\".");

            // A relative path is resolved from the working directory; absolute and "~" paths are
            // passed on as given.
            if (! juce::File::isAbsolutePath (argument) && ! argument.startsWith ("~"))
                settings.outputFile = juce::File::getCurrentWorkingDirectory().getChildFile (argument);
            else
                settings.outputFile = juce::File (argument);

            continue;
        }

        // "--option value" or "--option=value".
        const auto name = argument.upToFirstOccurrenceOf ("=", false, false);
        const auto* option = findOption (name);

        if (option == nullptr)
        {
            if (const auto* nearest = findNearestOption (name))
                return juce::Result::fail ("Unknown option \"" + name + "\"; did you mean " + nearest->longName + "? See --help.");

            return juce::Result::fail ("Unknown option \"" + name + "\"; see --help.");
        }


        juce::String value;

        // A flag refuses any "=value", such as "--force=no".
        if (*option->valueName == 0 && argument.contains ("="))
            return juce::Result::fail (name + " takes no value, so \"" + argument + "\" is refused; leave the option out to turn it off.");

        if (*option->valueName != 0)
        {
            // "--tempo=" gives an empty value, which the option then refuses. The next argument is
            // taken even when it starts with "-", so "--pocket -20" works.
            if (argument.contains ("="))
                value = argument.fromFirstOccurrenceOf ("=", false, false);
            else if (i + 1 < arguments.size())
                value = arguments[++i];
            else
                return juce::Result::fail (name + " needs a value; see --help.");
        }

        // The last of two values silently winning hides a mistake in a long command: refuse it.
        if (! option->repeatable)
        {
            const juce::String longName (option->longName);

            // "--tempo 96 --tempo 100" fails, naming both values.
            if (const auto earlier = given.find (longName); earlier != given.end())
                return juce::Result::fail (longName + " is given twice" + (*option->valueName != 0 ? " (\"" + earlier->second + "\" and \"" + value + "\")" : juce::String())
                                           + "; give it once.");

            // Recorded before apply runs, so a failed value still counts as given.
            given[longName] = value;
        }

        if (auto result = applyOption (*option, name, value, state); result.failed())
            return result;
    }

    // Help, version and the lists skip every check below.
    if (state.stop)
        return ok();

    if (settings.action == RenderSettings::Action::printMap && (settings.midiOutputFile || settings.listClicks))
        return juce::Result::fail ("--print-map only prints the map; render without it for --midi-out or --list-clicks.");

    // Only a render checks its files; --print-map writes nothing.
    if (settings.action == RenderSettings::Action::render)
    {
        if (auto result = checkOutputsAreNotInputs (settings); result.failed())
            return result;

        if (auto result = checkOutputFile (settings); result.failed())
            return result;
    }

    static const char* const soundOptions[][2] { { "--accent-sound", "--accent-sample" }, { "--normal-sound", "--normal-sample" },
                                                 { "--ghost-sound", "--ghost-sample" } };

    // Both a built-in sound and a sample for one role are refused.
    for (size_t role = 0; role < settings.sounds.size(); ++role)
        if (settings.sounds[role] && settings.sampleFiles[role])
            return juce::Result::fail (juce::String ("Give either ") + soundOptions[role][0] + " or " + soundOptions[role][1] + ", not both.");

    if (state.presetGiven && settings.stateFile)
        return juce::Result::fail ("Give either --preset or --state, not both: a saved state already holds its sounds and pattern.");

    if (settings.bars && settings.seconds)
        return juce::Result::fail ("Give either --bars or --seconds, not both.");

    if (state.trainerStartsOver && ! settings.trainer)
        return juce::Result::fail ("--trainer-start-over needs a --trainer to start over.");

    if (settings.trainer)
    {
        // Set here rather than in the option's apply, since the two trainer options may come in
        // either order.
        if (state.trainerStartsOver)
            settings.trainer->ending = TrainerEnding::startOver;

        // The trainer sets every bar's tempo, so any other tempo source conflicts with it.
        if (state.tempoGiven || settings.tempoMapFile)
            return juce::Result::fail ("--trainer sets the tempo of every bar, so it takes no --tempo, --tempo-change or --tempo-map.");
    }

    // A tempo map refuses even --signature, since the map holds the song's meter.
    if (settings.tempoMapFile && state.timingGiven)
        return juce::Result::fail ("A --tempo-map holds the song's tempo and meter, so it takes no --tempo, --signature, --tempo-change or --meter-change.");

    return ok();
}

juce::String getRenderHelpText()
{
    // Option names fill the first 27 columns; help text wraps at 100.
    constexpr int helpColumn = 27, width = 100;
    juce::String text = "Usage: tandrel-render [options] OUTPUT.wav|OUTPUT.flac\n"
                        "       tandrel-render --tempo-map SONG.mid --print-map\n\n"
                        "Renders a Tandrel click track to an audio file through the plug-in's own processor, the way\n"
                        "a host plays it: the clicks land on the same samples as in a DAW.\n";
    // The empty section, for help and the lists, gets only a blank line before it.
    const juce::String headings[][2] { { "Timing", "Timing" }, { "Sound", "Sound (a factory preset or a saved state first, then the overrides)" },
                                       { "File", "File" }, { "", "" } };
    // "-" is no section's name, so the first option always prints a heading.
    juce::String section = "-";

    for (const auto& option : getOptionTable())
    {
        if (section != option.section)
        {
            section = option.section;

            for (const auto& heading : headings)
                if (heading[0] == section)
                    text << "\n" << (heading[1].isEmpty() ? juce::String() : heading[1] + "\n");
        }

        // Gives "  -t, --tempo BPM". Without a short name, four spaces keep the long names
        // aligned.
        auto names = "  " + juce::String (*option.shortName != 0 ? juce::String (option.shortName) + ", " : "    ") + option.longName;

        if (*option.valueName != 0)
            names << " " << option.valueName;

        auto help = juce::String (option.help);

        // "{range}" is replaced with the accepted values, or they are appended in parentheses when
        // the help has no placeholder.
        if (option.range)
            help = help.contains ("{range}") ? help.replace ("{range}", option.range->describe()) : help + " (" + option.range->describe() + ")";

        // The + 2 keeps at least two spaces before the help. Longer names put the help on the next
        // line at helpColumn.
        if (names.length() + 2 > helpColumn)
            text << names << "\n" << juce::String::repeatedString (" ", helpColumn);
        else
            text << names.paddedRight (' ', helpColumn);

        text << wrap (help, helpColumn, width) << "\n";
    }

    text << "\nThe file type follows OUTPUT's extension. A progress bar is drawn when standard error is a\n"
            "terminal. A meter of 1 to " << maxPatternBeats << " beats plays the pattern beat for beat (beats the pattern\n"
            "lacks play as default beats, beat 1 the accent); a bar of " << maxPatternBeats + 1 << " to " << maxBarBeats << " beats keeps its bar\n"
            "lines and accent, and its beats past the " << maxPatternBeats << "th play one normal click each. A tempo map's\n"
            "meter of more than " << maxBarBeats << " beats counts as none: it is named on standard error with its bars,\n"
            "played as bars of four beats. A track that goes above full scale is named there too, with\n"
            "its peak and the --master that would fit.\n";
    text << R"(
Each option is given once, but for --tempo-change and --meter-change. An output is never an
input (the tempo map, the state, a sample) nor the other output, even with --force. A track of
more than 4 hours after its count-in, or a WAV file over 4 GB (it would be RF64, which many
programs cannot open), is refused unless --allow-long is given; the length and size are worked
out before anything is rendered.

Exit status
  0        the files were written (a reader of --list-clicks that stops early changes nothing)
  1        the render failed while it ran: a file could not be written as it went (the file
           and the cause are named, the partial file is removed)
  2        nothing was rendered because of what was given: an unknown, mistyped or repeated
           option or a bad value, a tempo map, state or sample file that is missing,
           unreadable, damaged or not what the option wants, an output that exists (without
           --force), that is an input, or whose folder is missing or cannot be written to, a
           track too long without --allow-long
  128+N    stopped by signal N (130 Ctrl-C, 129 the terminal closed, 143 kill); the partial
           file is removed

Examples
  tandrel-render --tempo 96 --signature 3/4 --bars 16 --count-in 1 --preset "Wood & Glass" click.wav
  tandrel-render --tempo 120 --tempo-change 9:140 --meter-change 17:6/8 --bars 24 click.wav
  tandrel-render --tempo-map song.mid --print-map
  tandrel-render --tempo-map song.mid --count-in 2 song-click.wav
  tandrel-render --trainer 80:100:4:2 --count-in 1 trainer.wav
  tandrel-render --tempo 90 --silent-bars 2:1 --bars 12 silent-bars.wav
)";
    return text;
}

} // namespace tandrel::render
