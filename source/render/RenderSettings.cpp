/*
 * Turns the command-line arguments of the click-track renderer into a `RenderSettings`, or into a
 * `juce::Result` whose message names the bad argument. `parseRenderArguments` walks the arguments
 * once, in order. It hands each option's text to small parsers that share a strict number reader,
 * and each of those either writes into the settings or fails. Checks that involve more than one
 * option run only after the whole list has been read. As a result, the order of options on the
 * command line never matters, for example `--pattern` before `--signature`. Preset and sound
 * lookups accept either a 1-based number or a name or id.
 */
#include "render/RenderSettings.h"

#include "engine/BundledSampleLibrary.h"
#include "engine/FactoryPresets.h"

namespace tandrel::render
{
namespace
{
    constexpr double minBpm = 20.0, maxBpm = 400.0;
    constexpr int maxBars = 10000;
    constexpr double maxSeconds = 4.0 * 3600.0;
    constexpr int maxCountInBars = 16;
    const char* const roleNames[] { "accent", "normal", "ghost" };

    /** The whole text as a number, or nothing ("12abc" and "" are not numbers). */
    std::optional<double> parseNumber (const juce::String& text)
    {
        // `containsOnly` rules out words such as "inf" or "nan" and hex such as "0x10" before
        // `strtod` sees the text.
        const auto trimmed = text.trim();

        if (trimmed.isEmpty() || ! trimmed.containsOnly ("+-.0123456789eE"))
            return {};

        const auto* start = trimmed.toRawUTF8();
        char* end = nullptr;
        const auto value = std::strtod (start, &end);

        // The whole trimmed text must be consumed. For example, `strtod` stops at the second dot
        // of "1.2.3", so it is rejected. "e5" consumes nothing. "1e999" overflows to infinity and
        // fails `isfinite`.
        if (end == start || *end != '\0' || ! std::isfinite (value))
            return {};

        return value;
    }

    std::optional<int> parseInteger (const juce::String& text)
    {
        const auto value = parseNumber (text);

        // Only whole values are accepted, so "3.0" and "1e3" pass as 3 and 1000 while "8.5" fails.
        // The 1e9 bound keeps the cast to int within range.
        if (! value || *value != std::floor (*value) || std::abs (*value) > 1.0e9)
            return {};

        return (int) *value;
    }

    juce::Result rangeError (const juce::String& option, const juce::String& value, const juce::String& range)
    {
        // For example, `--count-in 17` fails as: --count-in takes a number of bars from 0 to 16,
        // not "17".
        return juce::Result::fail (option + " takes " + range + ", not \"" + value + "\".");
    }

    template <typename Number>
    juce::Result readNumber (const juce::String& option, const juce::String& value, Number minimum, Number maximum,
                             const juce::String& range, Number& result)
    {
        std::optional<double> parsed;

        // Integral targets go through `parseInteger`, so a fractional bar count is a range error
        // rather than being truncated. The bounds are compared as doubles before the cast, so the
        // cast never sees an out-of-range value.
        if constexpr (std::is_integral_v<Number>)
        {
            if (auto integer = parseInteger (value))
                parsed = *integer;
        }
        else
        {
            parsed = parseNumber (value);
        }

        if (! parsed || *parsed < (double) minimum || *parsed > (double) maximum)
            return rangeError (option, value, range);

        result = (Number) *parsed;
        return juce::Result::ok();
    }

    std::optional<SubdivisionSound> parseSound (const juce::String& token)
    {
        const auto name = token.trim().toLowerCase();

        // Each sound accepts its colour or its role name in any case. "-" is a second spelling of
        // off.
        if (name == "off" || name == "-")        return SubdivisionSound::off;
        if (name == "orange" || name == "accent") return SubdivisionSound::orange;
        if (name == "green" || name == "normal")  return SubdivisionSound::green;
        if (name == "blue" || name == "ghost")    return SubdivisionSound::blue;
        return {};
    }

    juce::Result parsePattern (const juce::String& text, BeatPattern& pattern)
    {
        juce::StringArray beats;
        // "|" counts as a beat separator just like a space. "orange|blue" and "orange  blue" both
        // give two beats, and `removeEmptyStrings` drops the gaps left by repeated separators.
        beats.addTokens (text.replaceCharacter ('|', ' '), " \t", "");
        beats.removeEmptyStrings();

        if (beats.isEmpty() || beats.size() > 6)
            return juce::Result::fail ("--pattern takes 1 to 6 beats separated by spaces or |, such as \"orange,blue green,blue\", not \"" + text + "\".");

        // The pattern is cleared here rather than by the caller. On a failure it may hold the
        // beats parsed so far, but the caller returns the failure at once.
        pattern.clear();

        for (const auto& beatText : beats)
        {
            juce::StringArray slots;
            slots.addTokens (beatText, ",", "");

            // Within a beat, commas separate slots. For example, "orange,blue" is one beat of two
            // slots.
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

        return juce::Result::ok();
    }

    juce::Result parseSignature (const juce::String& text, RenderSettings& settings)
    {
        const auto numerator = parseInteger (text.upToFirstOccurrenceOf ("/", false, false));
        const auto denominator = parseInteger (text.fromFirstOccurrenceOf ("/", false, false));

        // Both halves must be whole numbers and the "/" must be present. "3/4" and "6/8" pass.
        // "3", "7/8" and "3/3" fail with the same message.
        if (! text.contains ("/") || ! numerator || ! denominator || *numerator < 1 || *numerator > 6
            || (*denominator != 2 && *denominator != 4 && *denominator != 8 && *denominator != 16))
            return juce::Result::fail ("--signature takes beats per bar (1 to 6) and a note value (2, 4, 8 or 16), such as 3/4 or 6/8, not \""
                                       + text + "\".");

        settings.numerator = *numerator;
        settings.denominator = *denominator;
        return juce::Result::ok();
    }

    juce::Result parseTempoChange (const juce::String& text, RenderSettings& settings)
    {
        const auto bar = parseInteger (text.upToFirstOccurrenceOf (":", false, false));
        const auto bpm = parseNumber (text.fromFirstOccurrenceOf (":", false, false));

        // The bar starts at 2 because bar 1 plays at `--tempo`. For example, "9:140" switches to
        // 140 BPM at the downbeat of bar 9. A later `--tempo-change` replaces an earlier one.
        if (! text.contains (":") || ! bar || ! bpm || *bar < 2 || *bar > maxBars || *bpm < minBpm || *bpm > maxBpm)
            return juce::Result::fail ("--tempo-change takes BAR:BPM, a bar from 2 on and a tempo from 20 to 400, such as 9:140, not \""
                                       + text + "\".");

        settings.tempoChange = TempoChange { *bar, *bpm };
        return juce::Result::ok();
    }

    int roleIndexOfOption (const juce::String& option, const juce::String& suffix)
    {
        // The role index follows the order of `roleNames`: 0 accent, 1 normal, 2 ghost. This is
        // the order in which the settings' per-role arrays are indexed.
        for (int role = 0; role < 3; ++role)
            if (option == "--" + juce::String (roleNames[role]) + suffix)
                return role;

        // -1 means the option is not a per-role option, which lets the caller fall through to
        // "Unknown option".
        return -1;
    }
} // namespace

int findPresetIndex (const juce::String& numberOrName)
{
    // A number is always read as a 1-based position. An out-of-range number returns -1 without
    // trying the names, so "13" never matches a preset by name.
    if (const auto number = parseInteger (numberOrName))
        return *number >= 1 && *number <= numFactoryPresets ? *number - 1 : -1;

    for (int i = 0; i < numFactoryPresets; ++i)
        if (numberOrName.trim().equalsIgnoreCase (juce::String (juce::CharPointer_UTF8 (factoryPresets[(size_t) i].name))))
            return i;

    return -1;
}

int findSoundIndex (const juce::String& numberOrId)
{
    // As with presets, a number is a 1-based position. Anything else is looked up as an id, and
    // the caller treats a negative result as no such sound.
    if (const auto number = parseInteger (numberOrId))
        return *number >= 1 && *number <= bundledSampleCount ? *number - 1 : -1;

    return findBundledSampleDefinitionIndexById (numberOrId.trim());
}

juce::Result parseRenderArguments (const juce::StringArray& arguments, RenderSettings& settings)
{
    bool presetGiven = false;
    bool barsGiven = false;

    // `i` can also advance inside the loop when an option takes the following argument as its
    // value.
    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];

        // Flags without a value.
        if (argument == "-h" || argument == "--help")         { settings.action = RenderSettings::Action::showHelp; return juce::Result::ok(); }
        // The list and help actions return at once. Any later arguments and the output-file checks
        // below are skipped.
        if (argument == "--list-presets")                     { settings.action = RenderSettings::Action::listPresets; return juce::Result::ok(); }
        if (argument == "--list-sounds")                      { settings.action = RenderSettings::Action::listSounds; return juce::Result::ok(); }
        if (argument == "-f" || argument == "--force")        { settings.overwrite = true; continue; }
        if (argument == "-q" || argument == "--quiet")        { settings.quiet = true; continue; }
        if (argument == "--double-time")                      { settings.doubleTime = true; continue; }

        // An argument that does not start with "-", or a lone "-", is the output path.
        if (! argument.startsWith ("-") || argument == "-")
        {
            if (settings.outputFile != juce::File())
                return juce::Result::fail ("Only one output file can be given, but there are two: \""
                                           + settings.outputFile.getFileName() + "\" and \"" + argument + "\".");

            // Relative paths are resolved against the working directory now. Absolute paths and
            // paths starting with "~" are passed to `juce::File` unchanged.
            if (! juce::File::isAbsolutePath (argument) && argument.startsWith ("~") == false)
                settings.outputFile = juce::File::getCurrentWorkingDirectory().getChildFile (argument);
            else
                settings.outputFile = juce::File (argument);

            continue;
        }

        // Options with a value: "--option value" or "--option=value".
        auto option = argument.upToFirstOccurrenceOf ("=", false, false);
        juce::String value;

        // Only the first "=" splits the option from its value. Otherwise the next argument is
        // taken as the value whatever it looks like, which is how `--pocket -20` gets a negative
        // value.
        if (argument.contains ("="))
            value = argument.fromFirstOccurrenceOf ("=", false, false);
        else if (i + 1 < arguments.size())
            value = arguments[++i];
        else
            return juce::Result::fail (option + " needs a value; see --help.");

        juce::Result result = juce::Result::ok();

        if (option == "-t" || option == "--tempo")
            result = readNumber (option, value, minBpm, maxBpm, "a tempo from 20 to 400 BPM", settings.bpm);
        else if (option == "--tempo-change")
            result = parseTempoChange (value, settings);
        else if (option == "-s" || option == "--signature")
            result = parseSignature (value, settings);
        else if (option == "-b" || option == "--bars")
        {
            result = readNumber (option, value, 1, maxBars, "a number of bars from 1 to 10000", settings.bars);
            barsGiven = true;
        }
        else if (option == "--seconds")
        {
            // These optional settings are read into a local because `readNumber` writes through a
            // plain reference. The value is stored even when it failed, but the failure is
            // returned before it is used.
            double seconds = 0.0;
            result = readNumber (option, value, 0.001, maxSeconds, "a length from 0.001 to 14400 seconds", seconds);
            settings.seconds = seconds;
        }
        else if (option == "--count-in")
            result = readNumber (option, value, 0, maxCountInBars, "a number of bars from 0 to 16", settings.countInBars);
        else if (option == "--tail")
            result = readNumber (option, value, 0.0, 10.0, "a length from 0 to 10 seconds", settings.tailSeconds);
        else if (option == "-p" || option == "--preset")
        {
            // The index is stored before it is checked. A failed lookup leaves -1 there, but the
            // function returns the failure.
            settings.presetIndex = findPresetIndex (value);
            presetGiven = true;

            if (settings.presetIndex < 0)
                result = juce::Result::fail ("There is no factory preset \"" + value + "\": give a number from 1 to 12 or a name from --list-presets.");
        }
        else if (option == "--state")
        {
            // The state file is resolved against the working directory and must already exist when
            // the arguments are read.
            settings.stateFile = juce::File::getCurrentWorkingDirectory().getChildFile (value);

            if (! settings.stateFile->existsAsFile())
                result = juce::Result::fail ("The state file \"" + value + "\" does not exist.");
        }
        else if (option == "--pattern")
        {
            BeatPattern pattern;
            result = parsePattern (value, pattern);
            // Giving a pattern makes it an override of the preset's or the state's pattern.
            // Without `--pattern`, the optional stays empty.
            settings.pattern = pattern;
        }
        else if (option == "--swing")
        {
            int swing = 0;
            result = readNumber (option, value, 0, maxTimingOffset, "a swing from 0 to 45 percent", swing);
            settings.swingAmount = swing;
        }
        else if (option == "--pocket")
        {
            int pocket = 0;
            result = readNumber (option, value, minGlobalTimingOffsetMs, maxGlobalTimingOffsetMs, "an offset from -100 to 100 ms", pocket);
            settings.pocketOffsetMs = pocket;
        }
        else if (option == "--master")
        {
            float master = 0.0f;
            result = readNumber (option, value, -100.0f, 6.0f, "a level from -100 to 6 dB", master);
            settings.masterVolumeDb = master;
        }
        else if (option == "--hi-cut")
        {
            float hiCut = 0.0f;
            result = readNumber (option, value, 300.0f, 20000.0f, "a frequency from 300 to 20000 Hz", hiCut);
            settings.hiCutHz = hiCut;
        }
        else if (const auto volumeRole = roleIndexOfOption (option, "-volume"); volumeRole >= 0)
        {
            float volume = 0.0f;
            result = readNumber (option, value, 0.0f, 100.0f, "a volume from 0 to 100 percent", volume);
            // The per-role arrays are indexed by the role that `roleIndexOfOption` returned, for
            // example 2 for `--ghost-volume`.
            settings.volumes[(size_t) volumeRole] = volume;
        }
        else if (const auto soundRole = roleIndexOfOption (option, "-sound"); soundRole >= 0)
        {
            const auto index = findSoundIndex (value);
            settings.sounds[(size_t) soundRole] = index;

            if (index < 0)
                result = juce::Result::fail ("There is no built-in sound \"" + value + "\": give a number from 1 to 22 or an id from --list-sounds.");
        }
        else if (option == "-r" || option == "--sample-rate")
            result = readNumber (option, value, 8000.0, 384000.0, "a sample rate from 8000 to 384000 Hz", settings.sampleRate);
        else if (option == "--bit-depth")
        {
            result = readNumber (option, value, 16, 32, "16, 24 or 32 (32 is floating point, WAV only)", settings.bitDepth);

            // The range check lets 17 to 31 through, so the three allowed depths are checked
            // separately. For example, "20" fails here with the same message.
            if (result.wasOk() && settings.bitDepth != 16 && settings.bitDepth != 24 && settings.bitDepth != 32)
                result = rangeError (option, value, "16, 24 or 32 (32 is floating point, WAV only)");
        }
        else if (option == "--channels")
            result = readNumber (option, value, 1, 2, "1 (mono) or 2 (stereo)", settings.numChannels);
        else if (option == "--block-size")
            result = readNumber (option, value, 16, 8192, "a block length from 16 to 8192 samples", settings.blockSize);
        else
            result = juce::Result::fail ("Unknown option \"" + option + "\"; see --help.");

        // The first failing option stops parsing, so only one error is reported per run.
        if (result.failed())
            return result;
    }

    // The checks from here on depend on several options and run in this order, so the first one
    // that fails is the one reported.
    if (settings.outputFile == juce::File())
        return juce::Result::fail ("No output file: give a path ending in .wav or .flac; see --help.");

    // The extension is lowercased, so "CLICK.WAV" is accepted the same way as "click.wav".
    const auto extension = settings.outputFile.getFileExtension().toLowerCase();

    if (extension != ".wav" && extension != ".flac")
        return juce::Result::fail ("The output file must end in .wav or .flac, not \"" + settings.outputFile.getFileName() + "\".");

    // A bit depth of 32 means floating point, which only the WAV path writes.
    if (extension == ".flac" && settings.bitDepth == 32)
        return juce::Result::fail ("FLAC files are 16 or 24 bit; use a .wav file for 32-bit floating point.");

    if (settings.outputFile.isDirectory())
        return juce::Result::fail ("\"" + settings.outputFile.getFullPathName() + "\" is a folder, not a file.");

    // Without `--force`, an existing file always stops the run before anything is rendered.
    if (settings.outputFile.exists() && ! settings.overwrite)
        return juce::Result::fail ("\"" + settings.outputFile.getFullPathName() + "\" already exists; add --force to replace it.");

    if (! settings.outputFile.getParentDirectory().isDirectory())
        return juce::Result::fail ("The folder \"" + settings.outputFile.getParentDirectory().getFullPathName() + "\" does not exist.");

    // Both flags are recorded during the loop, so the conflict is caught no matter which option
    // came first.
    if (presetGiven && settings.stateFile)
        return juce::Result::fail ("Give either --preset or --state, not both: a saved state already holds its sounds and pattern.");

    if (barsGiven && settings.seconds)
        return juce::Result::fail ("Give either --bars or --seconds, not both.");

    if (settings.tempoChange && settings.seconds)
        return juce::Result::fail ("--tempo-change counts bars, so it needs --bars instead of --seconds.");

    // A tempo change must fall on a bar that is actually played. For example, 9:140 with `--bars
    // 8` fails.
    if (settings.tempoChange && settings.tempoChange->bar > settings.bars)
        return juce::Result::fail ("The tempo change at bar " + juce::String (settings.tempoChange->bar)
                                   + " lies after the last bar (" + juce::String (settings.bars) + ").");

    // The pattern needs one beat per beat of the bar. For example, three beats under 4/4 fail.
    if (settings.pattern && (int) settings.pattern->size() != settings.numerator)
        return juce::Result::fail ("The pattern has " + juce::String ((int) settings.pattern->size()) + " beats, but a bar of "
                                   + juce::String (settings.numerator) + "/" + juce::String (settings.denominator)
                                   + " has " + juce::String (settings.numerator) + ".");

    return juce::Result::ok();
}

juce::String getRenderHelpText()
{
    // The ranges and defaults in this text repeat the limits checked above and the messages that
    // report them. When one of them changes, the others need the same change.
    return R"(Usage: tandrel-render [options] OUTPUT.wav|OUTPUT.flac

Renders a Tandrel click track to an audio file through the plug-in's own processor, the way
a host plays it: the clicks land on the same samples as in a DAW.

Timing
  -t, --tempo BPM          tempo, 20 to 400 (default 120)
      --tempo-change BAR:BPM
                           a new tempo from the start of bar BAR on (bar 1 is the first bar
                           after the count-in), such as 9:140
  -s, --signature N/D      time signature: 1 to 6 beats of 2, 4, 8 or 16 (default 4/4;
                           in 6/8 a beat is an eighth note)
  -b, --bars N             length in bars after the count-in (default 8)
      --seconds S          length in seconds instead of bars
      --count-in N         bars of plain beat clicks before bar 1 (default 0)
      --tail S             silence after the last bar for ringing clicks (default 0.5)

Sound (a factory preset or a saved state first, then the overrides)
  -p, --preset NAME|N      factory preset by name or number 1 to 12 (default 1, "Tandrel
                           Default"); --list-presets shows them
      --state FILE         a state saved by the plug-in (the binary state a host stores, or
                           its TANDREL_STATE XML)
      --pattern "BEATS"    one word per beat, slots separated by commas: orange (accent),
                           green (normal), blue (ghost) or off, such as
                           "orange,blue green,blue green,blue green,blue"
      --swing PERCENT      0 to 45
      --pocket MS          -100 to 100: every click earlier (negative) or later
      --double-time        twice as many clicks per bar
      --accent-sound ID|N, --normal-sound ID|N, --ghost-sound ID|N
                           built-in sound by id or number 1 to 22; --list-sounds shows them
      --accent-volume P, --normal-volume P, --ghost-volume P
                           volume per sound, 0 to 100 percent
      --master DB          master volume, -100 to 6 dB
      --hi-cut HZ          hi-cut filter, 300 to 20000 Hz

File
  -r, --sample-rate HZ     8000 to 384000 (default 48000)
      --bit-depth B        16, 24 or 32 (32-bit floating point, WAV only; default 24)
      --channels C         1 or 2 (default 2)
      --block-size N       samples per processing block, 16 to 8192 (default 512)
  -f, --force              replace OUTPUT if it exists (otherwise it is never overwritten)
  -q, --quiet              no progress bar and no summary

  -h, --help               this text
      --list-presets       the twelve factory presets
      --list-sounds        the 22 built-in sounds

The file type follows OUTPUT's extension. A progress bar is drawn when standard error is a
terminal. The exit status is 0 on success, 1 on a rendering or file error, 2 on a bad
argument, 130 when interrupted (nothing is written then).

Example
  tandrel-render --tempo 96 --signature 3/4 --bars 16 --count-in 1 --preset "Wood & Glass" click.wav
)";
}

} // namespace tandrel::render
