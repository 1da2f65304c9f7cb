#include "render/ClickTrackRenderer.h"

#include "engine/plugin/ClickTrackProcessor.h"
#include "model/CountInPattern.h"
#include "render/ClickTrackPlayHead.h"

#include <algorithm>
#include <cmath>

namespace tandrel::render
{
namespace
{
    constexpr juce::int64 maxStateFileBytes = 64 * 1024 * 1024;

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

    /** A host hands the plug-in the bytes it stored; people may also keep the XML inside. */
    juce::Result loadStateFile (ClickTrackProcessor& processor, const juce::File& file)
    {
        if (file.getSize() > maxStateFileBytes)
            return juce::Result::fail ("The state file \"" + file.getFullPathName() + "\" is too large to be a Tandrel state.");

        juce::MemoryBlock data;

        if (! file.loadFileAsData (data))
            return juce::Result::fail ("The state file \"" + file.getFullPathName() + "\" cannot be read.");

        std::unique_ptr<juce::XmlElement> xml;
        const auto looksLikeXml = data.getSize() > 0 && data.toString().trimStart().startsWithChar ('<');

        if (looksLikeXml)
            xml = juce::parseXML (data.toString());
        else
            xml = juce::AudioProcessor::getXmlFromBinary (data.getData(), (int) data.getSize());

        if (xml == nullptr || ! xml->hasTagName ("TANDREL_STATE"))
            return juce::Result::fail ("The file \"" + file.getFullPathName() + "\" is not a saved Tandrel state.");

        if (looksLikeXml)
        {
            juce::MemoryBlock wrapped;
            juce::AudioProcessor::copyXmlToBinary (*xml, wrapped);
            processor.setStateInformation (wrapped.getData(), (int) wrapped.getSize());
        }
        else
        {
            processor.setStateInformation (data.getData(), (int) data.getSize());
        }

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

            if (settings.volumes[role])
                setParameter (processor.getSettings().getVolumeParameter (role), *settings.volumes[role]);
        }

        if (settings.masterVolumeDb)
            setParameter (processor.getSettings().getMasterGainParameter(), *settings.masterVolumeDb);

        if (settings.hiCutHz)
            setParameter (processor.getSettings().getHiCutParameter(), *settings.hiCutHz);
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
    countInEndSample = clock.getBarStartSample (settings.countInBars);
    mainEndSample = settings.seconds ? countInEndSample + (int64_t) std::llround (*settings.seconds * settings.sampleRate)
                                     : clock.getBarStartSample (settings.countInBars + getRenderedSongBars (song, settings));
    totalSamples = mainEndSample + (int64_t) std::llround (settings.tailSeconds * settings.sampleRate);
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

juce::Result ClickTrackRenderer::render (const BlockSink& sink, const ProgressCallback& progress) const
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
    playHead.setPosition (0);
    buffer.clear();
    processor.processBlock (buffer, midi);
    playHead.setPlaying (true);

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

    const auto mainPattern = processor.getEditablePattern();
    const auto countInEnd = countInEndSample;
    const auto tailStart = mainEndSample;
    const auto total = totalSamples;

    // Count-in bars click the beats only: the first accented, the others normal.
    if (settings.countInBars > 0)
        processor.setEditablePattern (createCountInPattern (song.firstMeter.numerator));

    // Blocks are cut at every change of the tempo map and at the tail, as a host cuts its
    // blocks at tempo-map changes: each block sees one tempo, one meter and one pattern.
    const auto nextBoundaryAfter = [&] (int64_t sample)
    {
        auto next = std::min (total, sample + settings.blockSize);

        for (auto boundary : { clock.getNextBlockBoundary (sample).value_or (total), tailStart })
            if (boundary > sample && boundary < next)
                next = boundary;

        return next;
    };

    for (int64_t sample = 0; sample < total;)
    {
        if (sample == countInEnd && settings.countInBars > 0)
            processor.setEditablePattern (mainPattern);

        if (sample == tailStart)
            for (auto* mute : processor.getSettings().getMuteParameters())   // let the last clicks ring, start no new ones
                setParameter (mute, 1.0f);

        const auto next = nextBoundaryAfter (sample);
        const auto length = (int) (next - sample);

        buffer.setSize (settings.numChannels, length, false, false, true);
        buffer.clear();
        playHead.setPosition (sample);
        processor.processBlock (buffer, midi);

        if (sink && ! sink (buffer))
            return juce::Result::fail ("The rendered audio could not be written.");

        sample = next;

        if (progress)
            progress ((double) sample / (double) total);
    }

    processor.releaseResources();
    processor.setPlayHead (nullptr);
    return juce::Result::ok();
}

juce::Result ClickTrackRenderer::renderToFile (const ProgressCallback& progress, const std::atomic<bool>* cancelled) const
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
    std::unique_ptr<juce::AudioFormatWriter> writer;

    {
        auto stream = temporary.getFile().createOutputStream();

        if (stream == nullptr)
            return juce::Result::fail ("\"" + target.getParentDirectory().getFullPathName() + "\" cannot be written to.");

        writer.reset (format->createWriterFor (stream.get(), settings.sampleRate, (unsigned int) settings.numChannels,
                                               settings.bitDepth, {}, 0));

        if (writer == nullptr)
            return juce::Result::fail (format->getFormatName() + " cannot store " + juce::String (settings.bitDepth)
                                       + "-bit audio at " + juce::String (settings.sampleRate) + " Hz.");

        stream.release();   // the writer owns it now
    }

    bool wasCancelled = false, heldNonFiniteSample = false;
    const auto result = render ([&] (const juce::AudioBuffer<float>& block)
                                {
                                    wasCancelled = cancelled != nullptr && cancelled->load();
                                    heldNonFiniteSample = ! isFinite (block);
                                    return ! wasCancelled && ! heldNonFiniteSample
                                        && writer->writeFromAudioSampleBuffer (block, 0, block.getNumSamples());
                                },
                                progress);

    // Destroying the writer finishes the file (the FLAC writer has no flush of its own).
    writer.reset();

    if (wasCancelled)
        return juce::Result::fail ("Interrupted; nothing was written.");

    if (heldNonFiniteSample)
        return juce::Result::fail ("The rendered audio held a sample that is not a number or infinite; nothing was written.");

    if (result.failed())
        return result;

    if (! temporary.overwriteTargetFileWithTemporary())
        return juce::Result::fail ("\"" + target.getFullPathName() + "\" could not be written.");

    return juce::Result::ok();
}

} // namespace tandrel::render
