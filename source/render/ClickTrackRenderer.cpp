#include "render/ClickTrackRenderer.h"

#include "engine/plugin/ClickTrackProcessor.h"
#include "engine/plugin/FactoryPresets.h"
#include "model/BarNumbering.h"
#include "model/CountInPattern.h"
#include "render/ClickTrackPlayHead.h"
#include "render/FileWriteStream.h"
#include "render/StateFile.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tandrel::render
{
namespace
{
    // A click the processor puts on the sample its exact time falls in may come out a sample
    // either side of the pocket shift worked out here; switching patterns or muting this many
    // samples early keeps such a click with its own bar. No click lies closer to a bar line.
    constexpr int64_t pocketSwitchMarginSamples = 2;

    /** A file must never carry NaN or infinity: players and editors choke on them. */
    bool isFinite (const juce::AudioBuffer<float>& block)
    {
        for (int channel = 0; channel < block.getNumChannels(); ++channel)
        {
            const auto* samples = block.getReadPointer (channel);

            if (! std::all_of (samples, samples + block.getNumSamples(), [] (float x) { return std::isfinite (x); }))
                return false;
        }

        return true;
    }

    std::pair<SongMap, juce::Result> readSong (const RenderSettings& settings)
    {
        SongMap song;
        const auto result = createSongMap (settings, song);
        return { song, result };
    }

    juce::Result loadStateFile (ClickTrackProcessor& processor, const juce::File& file)
    {
        juce::MemoryBlock state;

        if (auto result = readStateFile (file, state); result.failed())
            return result;

        processor.setStateInformation (state.getData(), (int) state.getSize());
        return juce::Result::ok();
    }

    void setParameter (juce::RangedAudioParameter* parameter, float plainValue)
    {
        if (parameter != nullptr)
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
    }

    void applyOverrides (ClickTrackProcessor& processor, const RenderSettings& settings)
    {
        if (settings.pattern)
            processor.setEditablePattern (*settings.pattern);

        if (settings.swingAmount)
            processor.getSettings().setSwingAmount (clampSwingAmount (*settings.swingAmount));

        if (settings.pocketOffsetMs)
            processor.getSettings().setPocketOffsetMs (clampGlobalTimingOffsetMs (*settings.pocketOffsetMs));

        if (settings.doubleTime)
            processor.getSettings().setDoubleTimeEnabled (*settings.doubleTime);

        for (size_t role = 0; role < 3; ++role)
        {
            if (settings.sounds[role])
            {
                processor.getSettings().setSampleChoice (role, *settings.sounds[role]);
                processor.getSettings().setUseCustomSample (role, false);
            }

            // A user's file plays in place of the built-in sound, as after an import in the editor.
            if (settings.customSamples[role] != nullptr)
            {
                processor.setCustomSample ((SoundRole) role, settings.customSamples[role]);
                processor.getSettings().setUseCustomSample (role, true);
            }

            if (settings.volumes[role])
                setParameter (processor.getSettings().getVolumeParameter (role), *settings.volumes[role]);
        }

        if (settings.masterVolumeDb)
            setParameter (processor.getSettings().getMasterGainParameter(), *settings.masterVolumeDb);

        if (settings.hiCutHz)
            setParameter (processor.getSettings().getHiCutParameter(), *settings.hiCutHz);
    }

    /** The saved state or the factory preset, then the command line's overrides. */
    juce::Result configure (ClickTrackProcessor& processor, const RenderSettings& settings)
    {
        if (settings.stateFile)
        {
            if (auto result = loadStateFile (processor, *settings.stateFile); result.failed())
                return result;
        }
        else
        {
            processor.setCurrentProgram (settings.presetIndex);
        }

        applyOverrides (processor, settings);
        return juce::Result::ok();
    }

    /** Hands a writer the stream without handing it the stream's life. */
    class StreamWithoutOwnership : public juce::OutputStream
    {
    public:
        explicit StreamWithoutOwnership (juce::OutputStream& streamToUse) : stream (streamToUse) {}

        void flush() override                                { stream.flush(); }
        bool setPosition (juce::int64 position) override     { return stream.setPosition (position); }
        juce::int64 getPosition() override                   { return stream.getPosition(); }
        bool write (const void* data, size_t bytes) override { return stream.write (data, bytes); }

    private:
        juce::OutputStream& stream;
    };

    float getPlainValue (const juce::RangedAudioParameter* parameter)
    {
        return parameter != nullptr ? parameter->convertFrom0to1 (parameter->getValue()) : 0.0f;
    }
} // namespace

ClickTrackRenderer::ClickTrackRenderer (const RenderSettings& settingsToUse)
    : ClickTrackRenderer (settingsToUse, readSong (settingsToUse))
{
}

ClickTrackRenderer::ClickTrackRenderer (const RenderSettings& settingsToUse, const SongMap& songToPlay)
    : ClickTrackRenderer (settingsToUse, { songToPlay, juce::Result::ok() })
{
}

ClickTrackRenderer::ClickTrackRenderer (const RenderSettings& settingsToUse, const std::pair<SongMap, juce::Result>& songAndResult)
    : settings (settingsToUse), song (songAndResult.first), songResult (songAndResult.second), clock (createClock (settings, song))
{
    pocketOffsetMs = getPocketOffsetMs();
    leadInSamples = pocketOffsetMs < 0 ? (int64_t) std::ceil (-pocketOffsetMs * settings.sampleRate / 1000.0) : 0;
    countInEndSample = clock.getBarStartSample (settings.countInBars);
    mainEndSample = settings.seconds ? countInEndSample + (int64_t) std::llround (*settings.seconds * settings.sampleRate)
                                     : clock.getBarStartSample (settings.countInBars + getRenderedSongBars (song, settings));
    totalSamples = mainEndSample + (int64_t) std::llround (settings.tailSeconds * settings.sampleRate);
}

int ClickTrackRenderer::getPocketOffsetMs() const
{
    if (settings.pocketOffsetMs)
        return clampGlobalTimingOffsetMs (*settings.pocketOffsetMs);

    if (! settings.stateFile)
        return settings.presetIndex >= 0 && settings.presetIndex < numFactoryPresets
                 ? clampGlobalTimingOffsetMs (factoryPresets[(size_t) settings.presetIndex].pocketOffsetMs) : 0;

    // The saved state's own pocket, read the way the render will read it.
    ClickTrackProcessor processor;
    return configure (processor, settings).wasOk() ? clampGlobalTimingOffsetMs (processor.getSettings().getPocketOffsetMs()) : 0;
}

TempoMap ClickTrackRenderer::createClock (const RenderSettings& settings, const SongMap& song)
{
    // The count-in plays whole bars of the song's first tempo and meter before bar 1.
    const auto countInPpq = settings.countInBars * song.firstMeter.getQuarterNotesPerBar();
    std::vector<TempoMapPoint> points;

    for (auto point : song.changes)
    {
        point.ppq += countInPpq;
        points.push_back (point);
    }

    // Blocks start exactly on the end of the count-in, where the pattern changes, and on the end
    // of the last bar, where the clicks stop: a block that reached across would play the
    // downbeat there with the wrong pattern, or one click too many.
    if (settings.countInBars > 0)
        points.push_back ({ countInPpq, {}, {} });

    if (! settings.seconds)
    {
        const auto songClock = song.createClock (settings.sampleRate);
        points.push_back ({ countInPpq + songClock.getBarStartPpq (getRenderedSongBars (song, settings)), {}, {} });
    }

    return TempoMap (settings.sampleRate, song.firstBpm, song.firstMeter, std::move (points));
}

std::vector<std::pair<int64_t, int64_t>> ClickTrackRenderer::findSilentStretches (int64_t pocketShift) const
{
    std::vector<std::pair<int64_t, int64_t>> stretches;

    if (! settings.silentBars)
        return stretches;

    // Only the bars that start before the end of the track; the tail's mute takes over from there.
    const auto& silentBars = *settings.silentBars;
    const auto cycle = silentBars.playedBars + silentBars.silentBars;
    const auto renderedBars = clock.getFirstBarIndexFrom (getEndPpq()) - settings.countInBars;

    for (int64_t first = silentBars.playedBars; first < renderedBars; first += cycle)
    {
        const auto firstPlayedAfter = first + silentBars.silentBars;
        const auto start = clock.getBarStartSample (settings.countInBars + first) + pocketShift;
        const auto end = firstPlayedAfter < renderedBars ? clock.getBarStartSample (settings.countInBars + firstPlayedAfter) + pocketShift
                                                         : std::numeric_limits<int64_t>::max();
        stretches.push_back ({ start, end });
    }

    return stretches;
}

juce::Result ClickTrackRenderer::render (const BlockSink& sink, const ProgressCallback& progress, const ClickSink& clicks,
                                         LevelReport* levels) const
{
    if (songResult.failed())
        return songResult;

    ClickTrackProcessor processor;

    if (settings.numChannels == 1)
    {
        auto layout = processor.getBusesLayout();
        layout.getChannelSet (true, 0) = juce::AudioChannelSet::mono();
        layout.getChannelSet (false, 0) = juce::AudioChannelSet::mono();

        if (! processor.setBusesLayout (layout))
            return juce::Result::fail ("The processor refused a mono layout.");
    }

    ClickTrackPlayHead playHead (clock);
    processor.setPlayHead (&playHead);
    processor.setNonRealtime (true);
    processor.setRateAndBufferSizeDetails (settings.sampleRate, settings.blockSize);
    processor.prepareToPlay (settings.sampleRate, settings.blockSize);

    juce::AudioBuffer<float> buffer (settings.numChannels, settings.blockSize);
    juce::MidiBuffer midi;

    // One stopped block first, as a host does before it rolls: the processor learns the time
    // signature, so the pattern and presets below are fitted to the right number of beats.
    playHead.setPlaying (false);
    playHead.setPosition (-leadInSamples);
    buffer.clear();
    processor.processBlock (buffer, midi);
    playHead.setPlaying (true);

    if (auto result = configure (processor, settings); result.failed())
        return result;

    if (levels != nullptr)
        *levels = LevelReport { 0.0f, 0, getPlainValue (processor.getSettings().getMasterGainParameter()) };

    const auto mainPattern = processor.getEditablePattern();
    const auto total = totalSamples;

    // The pocket moves every click, so the count-in's pattern gives way, and the clicks stop,
    // where the pocket moves the bar line: a negative pocket plays the first downbeat of bar 1
    // before the count-in ends, and would play the downbeat after the last bar.
    const auto pocketShift = pocketOffsetMs == 0 ? 0
                                                 : (int64_t) std::floor (pocketOffsetMs * settings.sampleRate / 1000.0) - pocketSwitchMarginSamples;
    const auto countInEnd = settings.countInBars > 0 ? countInEndSample + pocketShift : -leadInSamples;
    const auto tailStart = mainEndSample + pocketShift;

    // Silent bars start no click from where the pocket moves their first bar line to where it moves
    // the next played bar's, the way the tail does: every click sounds or not with its own bar,
    // and one that rings into a silent bar rings out. The mutes the state or preset set come back
    // after each silent stretch.
    const auto silentStretches = findSilentStretches (pocketShift);
    auto nextStretch = silentStretches.begin();
    const auto muteParameters = processor.getSettings().getMuteParameters();
    std::vector<float> playedMuteValues;

    for (auto* mute : muteParameters)
        playedMuteValues.push_back (mute != nullptr ? static_cast<const juce::AudioProcessorParameter*> (mute)->getValue() : 0.0f);

    const auto setMutes = [&] (bool silent)
    {
        for (size_t i = 0; i < muteParameters.size(); ++i)
            if (auto* mute = muteParameters[i]; mute != nullptr)
                mute->setValueNotifyingHost (silent ? 1.0f : playedMuteValues[i]);
    };

    const auto nextSilenceSwitchAfter = [&] (int64_t sample) -> int64_t
    {
        for (auto stretch = nextStretch; stretch != silentStretches.end(); ++stretch)
            for (auto boundary : { stretch->first, stretch->second })
                if (boundary > sample)
                    return boundary;

        return total;
    };

    // Count-in bars click the beats only: the first accented, the others normal.
    if (settings.countInBars > 0)
        processor.setEditablePattern (createCountInPattern (song.firstMeter.numerator));

    // Blocks are cut at every change of the tempo map, where the pattern changes and at the tail,
    // as a host cuts its blocks at tempo-map changes: each block sees one tempo, one meter and
    // one pattern.
    const auto nextBoundaryAfter = [&] (int64_t sample)
    {
        auto next = std::min (total, sample + settings.blockSize);

        for (auto boundary : { clock.getNextBlockBoundary (sample).value_or (total), countInEnd, tailStart, nextSilenceSwitchAfter (sample),
                               (int64_t) 0 })
            if (boundary > sample && boundary < next)
                next = boundary;

        return next;
    };

    const auto reportClicks = [&] (int64_t blockStart)
    {
        const auto& events = processor.getLastBlockEvents();

        for (int i = 0; i < processor.getNumLastBlockEvents(); ++i)
        {
            const auto& event = events[(size_t) i];
            const auto gain = processor.getTriggerGainForSound (event.sound);

            if (! event.audible || event.sound == SubdivisionSound::off || gain <= 0.0f)
                continue;

            RenderedClick click;
            const auto sample = blockStart + event.sampleOffset;
            const auto& segment = clock.getSegmentAtSample (sample);
            click.sample = sample + leadInSamples;
            click.ppq = clock.getPpqAtSample (sample);

            // The bar and beat it belongs to: its place before the pocket moved it, a sample's
            // worth later so that rounding down to its sample keeps it on its beat.
            const auto samplesPerQuarter = getSamplesPerQuarter (settings.sampleRate, segment.bpm);
            const auto placed = click.ppq - pocketOffsetMs / 1000.0 * settings.sampleRate / samplesPerQuarter + 1.0 / samplesPerQuarter;
            const auto barIndex = clock.getBarIndexAtPpq (placed);
            const auto& barSegment = clock.getSegmentAtPpq (placed);
            click.bar = barNumberAfterCountIn (barIndex, settings.countInBars);
            click.beat = 1.0 + std::max (0.0, placed - clock.getBarStartPpq (barIndex) - 1.0 / samplesPerQuarter)
                                 / barSegment.meter.getQuarterNotesPerBeat();
            click.bpm = barSegment.bpm;
            click.sound = event.sound;
            click.gain = gain;
            clicks (click);
        }
    };

    for (int64_t sample = -leadInSamples; sample < total;)
    {
        if (sample == countInEnd && settings.countInBars > 0)
            processor.setEditablePattern (mainPattern);

        if (nextStretch != silentStretches.end() && sample == nextStretch->first)
            setMutes (true);

        if (nextStretch != silentStretches.end() && sample == nextStretch->second)
        {
            setMutes (false);
            ++nextStretch;
        }

        if (sample == tailStart)
            setMutes (true);   // let the last clicks ring, start no new ones

        const auto next = nextBoundaryAfter (sample);
        const auto length = (int) (next - sample);

        buffer.setSize (settings.numChannels, length, false, false, true);
        buffer.clear();
        playHead.setPosition (sample);
        processor.processBlock (buffer, midi);

        if (clicks)
            reportClicks (sample);

        if (levels != nullptr)
            for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
                levels->add (buffer.getReadPointer (channel), buffer.getNumSamples());

        if (sink && ! sink (buffer))
            return juce::Result::fail ("The rendered audio could not be written.");

        sample = next;

        if (progress)
            progress ((double) (sample + leadInSamples) / (double) (total + leadInSamples));
    }

    processor.releaseResources();
    processor.setPlayHead (nullptr);
    return juce::Result::ok();
}

juce::Result ClickTrackRenderer::renderToFile (const ProgressCallback& progress, const std::atomic<bool>* cancelled,
                                               const ClickSink& clicks, LevelReport* levels) const
{
    const auto& target = settings.outputFile;

    if (target.exists() && ! settings.overwrite)
        return juce::Result::fail ("\"" + target.getFullPathName() + "\" already exists; add --force to replace it.");

    std::unique_ptr<juce::AudioFormat> format;

    if (target.hasFileExtension ("flac"))
        format = std::make_unique<juce::FlacAudioFormat>();
    else
        format = std::make_unique<juce::WavAudioFormat>();

    // Written next to the target and moved over it at the end, so a failed or interrupted
    // render never leaves half a file or destroys the old one.
    juce::TemporaryFile temporary (target);
    // Ours rather than the writer's, so that a write that failed (a full disk, a file-size
    // limit) can be asked why once the writer has finished with the file.
    FileWriteStream fileStream (temporary.getFile());
    std::unique_ptr<juce::AudioFormatWriter> writer;

    if (! fileStream.openedOk())
        return juce::Result::fail ("\"" + target.getParentDirectory().getFullPathName() + "\" cannot be written to.");

    const auto writeFailure = [&target] (const juce::Result& cause)
    {
        return juce::Result::fail ("\"" + target.getFullPathName() + "\" could not be written: "
                                   + cause.getErrorMessage().trimCharactersAtEnd (".") + "; nothing was written.");
    };

    {
        auto stream = std::make_unique<StreamWithoutOwnership> (fileStream);
        writer.reset (format->createWriterFor (stream.get(), settings.sampleRate, (unsigned int) settings.numChannels,
                                               settings.bitDepth, {}, 0));

        if (writer == nullptr)
            return juce::Result::fail (format->getFormatName() + " cannot store " + juce::String (settings.bitDepth)
                                       + "-bit audio at " + juce::String (settings.sampleRate) + " Hz.");

        stream.release();   // the writer owns it now
    }

    const auto isCancelled = [cancelled] { return cancelled != nullptr && cancelled->load(); };
    bool wasCancelled = false, heldNonFiniteSample = false;
    const auto result = render ([&] (const juce::AudioBuffer<float>& block)
                                {
                                    wasCancelled = isCancelled();
                                    heldNonFiniteSample = ! isFinite (block);
                                    return ! wasCancelled && ! heldNonFiniteSample
                                        && writer->writeFromAudioSampleBuffer (block, 0, block.getNumSamples());
                                },
                                progress, clicks, levels);

    // Destroying the writer finishes the file (the FLAC writer has no flush of its own).
    writer.reset();

    if (wasCancelled || isCancelled())
        return juce::Result::fail ("Interrupted; nothing was written.");

    if (heldNonFiniteSample)
        return juce::Result::fail ("The rendered audio held a sample that is not a number or infinite; nothing was written.");

    if (! fileStream.finish())
        return writeFailure (fileStream.getStatus());

    if (result.failed())
        return result;

    if (! temporary.overwriteTargetFileWithTemporary())
        return juce::Result::fail ("\"" + target.getFullPathName() + "\" could not be written.");

    return juce::Result::ok();
}

} // namespace tandrel::render
