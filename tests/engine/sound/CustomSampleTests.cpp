/*
 * Tests the custom-sample path of the click-track processor. createCustomSampleFromReader takes a
 * reader, a file name and optional already-encoded bytes. It either fills a SamplePointer or
 * returns an error message and leaves the pointer null. A table of in-memory files and fake
 * readers checks each rejection message, and that accepted samples come out at a 0.95 peak with
 * only finite values. Other tests cover display names, kept or freshly encoded FLAC data and its
 * size limit, when a role plays its custom sample, and when a sample dropped from every role is
 * freed by collectRetiredSamples.
 */
#include "engine/plugin/ClickTrackProcessor.h"
#include "engine/InMemoryAudio.h"

#include <gtest/gtest.h>

using namespace tandrel::testing;
using Processor = ClickTrackProcessor;
using Role = Processor::SoundRole;

namespace
{
    /** A reader whose header is whatever the test says and whose read fails: a file that
        opens but cannot be decoded. */
    class UnreadableReader : public juce::AudioFormatReader
    {
    public:
        // The header fields are set directly, so a zero or NaN rate can reach the processor
        // without any file to parse.
        UnreadableReader (double rate, juce::int64 frames, unsigned int channels)
            : AudioFormatReader (nullptr, "Broken")
        {
            sampleRate = rate;
            lengthInSamples = frames;
            numChannels = channels;
            bitsPerSample = 24;
        }

        // Every read reports failure, so a case built on this reader gets past the header checks
        // and is refused at the decoding step.
        bool readSamples (int* const*, int, int, juce::int64, int) override { return false; }
    };

    /** A WAV header that claims a data chunk of almost 4 GiB of 8-bit stereo at a rate of one
        gigahertz: 2.1 seconds by its own account, about 17 GB of float buffer if believed. */
    juce::MemoryBlock makeForgedWavHeader()
    {
        juce::MemoryOutputStream out;
        out.write ("RIFF", 4);
        // The RIFF size counts what follows it: 4 bytes of "WAVE", 24 of fmt chunk, 8 of data
        // chunk header and the 16 payload bytes, 36 + 16 = 52.
        out.writeInt (36 + 16);
        out.write ("WAVEfmt ", 8);
        out.writeInt (16);
        out.writeShort (1);             // PCM
        out.writeShort (2);             // channels
        out.writeInt (1000000000);      // sample rate
        // The byte rate is consistent with the rest: 1e9 frames per second times the block align
        // of 2 bytes gives 2e9.
        out.writeInt (2000000000);      // byte rate
        out.writeShort (2);             // block align
        out.writeShort (8);             // bits
        out.write ("data", 4);
        // 0xfffffff0 bytes at 2 bytes a frame claim 2147483640 frames. That is just under INT_MAX,
        // and about 2.15 s at 1 GHz, so the five-second limit alone would not refuse it.
        out.writeInt ((int) 0xfffffff0u);
        // Only 16 bytes of audio actually follow the header, far fewer than the data chunk claims.
        out.writeRepeatedByte (0x90, 16);
        return out.getMemoryBlock();
    }

    // The largest absolute sample over every channel; a buffer with no channels or no frames gives
    // 0.
    float peakOf (const juce::AudioBuffer<float>& buffer)
    {
        float peak = 0.0f;
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            peak = std::max (peak, buffer.getMagnitude (channel, 0, buffer.getNumSamples()));
        return peak;
    }
} // namespace

TEST (CustomSamples, eachFileGivesItsExactResult)
{
    const auto constantHalf = [] (int, int) { return 0.5f; };
    const auto silence = [] (int, int) { return 0.0f; };
    // Every frame but the 100th is the ordinary click; that one frame is +infinity.
    const auto withInfinity = [] (int, int frame) { return frame == 100 ? std::numeric_limits<float>::infinity() : clickValue (0, frame); };
    // Frame 0 and every seventh frame after it is NaN.
    const auto withNaN = [] (int, int frame) { return frame % 7 == 0 ? std::numeric_limits<float>::quiet_NaN() : clickValue (0, frame); };
    // Even frames are NaN and odd frames are -infinity, so the file has no finite sample at all.
    const auto onlyNonFinite = [] (int, int frame) { return frame % 2 == 0 ? std::numeric_limits<float>::quiet_NaN()
                                                                             : -std::numeric_limits<float>::infinity(); };

    struct Case
    {
        const char* name;
        // Fills the given block with the file bytes when it builds one and returns a reader over
        // them; fake-reader cases leave the block untouched.
        std::function<std::unique_ptr<juce::AudioFormatReader> (juce::MemoryBlock&)> open;
        const char* fileName;
        // channels and frames are checked only for accepted cases and are 0 otherwise.
        const char* error; // nullptr: accepted
        int channels;
        int frames;
    };

    // 240000 frames at 48 kHz is exactly 5 s and is accepted, while 240048 is 5.001 s and is
    // refused, so the limit is inclusive. The six-channel file is also 6 s long, yet expects the
    // channel message, so the channel check comes before the length check. The forged header is
    // only about 2.15 s long, so the unusable-audio message must come from another check.
    const Case table[] {
        { "exactly 5.000 s", [&] (auto& f) { f = makeWavFile (2, 48000.0, 240000, clickValue); return readWavFile (f); },
          "Five.wav", nullptr, 2, 240000 },
        { "5.001 s", [&] (auto& f) { f = makeWavFile (2, 48000.0, 240048, clickValue); return readWavFile (f); },
          "Long.wav", "Custom samples must be five seconds or shorter.", 0, 0 },
        { "6 channels, and too long as well", [&] (auto& f) { f = makeWavFile (6, 8000.0, 48000, clickValue); return readWavFile (f); },
          "Surround.wav", "Custom samples must be mono or stereo.", 0, 0 },
        { "all zeros", [&] (auto& f) { f = makeWavFile (2, 48000.0, 4800, silence); return readWavFile (f); },
          "Silence.wav", "The selected sample is silent.", 0, 0 },
        { "peak 0.5, mono", [&] (auto& f) { f = makeWavFile (1, 44100.0, 4410, constantHalf); return readWavFile (f); },
          "Half.wav", nullptr, 1, 4410 },
        { "opens but cannot be read", [] (auto&) { return std::make_unique<UnreadableReader> (48000.0, 4800, 2); },
          "Broken.wav", "Tandrel could not decode the selected audio.", 0, 0 },
        { "no frames", [&] (auto& f) { f = makeWavFile (2, 48000.0, 0, silence); return readWavFile (f); },
          "Empty.wav", "The selected file does not contain usable audio.", 0, 0 },
        { "a sample rate of 0", [] (auto&) { return std::make_unique<UnreadableReader> (0.0, 4800, 2); },
          "Zero.wav", "The selected file does not contain usable audio.", 0, 0 },
        { "a NaN sample rate", [] (auto&) { return std::make_unique<UnreadableReader> (std::nan (""), 4800, 2); },
          "NaN.wav", "The selected file does not contain usable audio.", 0, 0 },
        { "a header claiming 17 GB at 1 GHz", [] (auto& f) { f = makeForgedWavHeader(); return readWavFile (f); },
          "Forged.wav", "The selected file does not contain usable audio.", 0, 0 },
        { "a long name", [&] (auto& f) { f = makeWavFile (2, 48000.0, 2400, clickValue); return readWavFile (f); },
          "A very long file name here.wav", nullptr, 2, 2400 },
        { "float, an infinite frame among ordinary ones", [&] (auto& f) { f = makeWavFile (2, 48000.0, 4800, withInfinity, 32); return readWavFile (f); },
          "Infinite.wav", nullptr, 2, 4800 },
        { "float, NaN frames among ordinary ones", [&] (auto& f) { f = makeWavFile (1, 48000.0, 4800, withNaN, 32); return readWavFile (f); },
          "NotANumber.wav", nullptr, 1, 4800 },
        { "float, nothing but NaN and infinity", [&] (auto& f) { f = makeWavFile (1, 48000.0, 4800, onlyNonFinite, 32); return readWavFile (f); },
          "Garbage.wav", "The selected sample is silent.", 0, 0 },
    };

    for (const auto& c : table)
    {
        SCOPED_TRACE (c.name);
        // The block is declared before the reader, so the bytes the reader was built from stay in
        // scope for the whole iteration.
        juce::MemoryBlock file;
        auto reader = c.open (file);
        ASSERT_NE (reader, nullptr);

        Processor::SamplePointer sample;
        // Ownership of the reader passes to the processor; the trailing nullptr means no source
        // bytes are offered, so the processor must encode its own.
        const auto result = Processor::createCustomSampleFromReader (std::move (reader), c.fileName, nullptr, sample);

        if (c.error != nullptr)
        {
            EXPECT_EQ (result.getErrorMessage(), c.error);
            // A refused file must leave the out-parameter null, not half-filled.
            EXPECT_EQ (sample, nullptr);
            continue;
        }

        ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
        ASSERT_NE (sample, nullptr);
        EXPECT_EQ (sample->buffer.getNumChannels(), c.channels);
        EXPECT_EQ (sample->buffer.getNumSamples(), c.frames);
        // Every accepted case is scaled to a 0.95 peak whatever its source level, including the
        // files that held infinities or NaNs.
        EXPECT_NEAR (peakOf (sample->buffer), 0.95f, 1.0e-6f);

        // ASSERT here stops at the first non-finite value, so one bad frame reports once instead
        // of thousands of times.
        for (int channel = 0; channel < sample->buffer.getNumChannels(); ++channel)
            for (int frame = 0; frame < sample->buffer.getNumSamples(); ++frame)
                ASSERT_TRUE (std::isfinite (sample->buffer.getSample (channel, frame))) << channel << ", " << frame;

        EXPECT_EQ (sample->fileName, c.fileName);
        // The id is built from the file name alone, so two files with the same name get the same
        // id.
        EXPECT_EQ (sample->id, juce::String ("custom:") + c.fileName);
        EXPECT_FALSE (sample->encodedData.isEmpty());
        // With no source bytes given, the freshly encoded data must be non-empty and still fit the
        // session storage limit.
        EXPECT_LE (sample->encodedData.getSize(), Processor::maxEncodedSampleBytes);
    }
}

TEST (CustomSamples, theForgedHeaderIsBelievedByTheWavReader)
{
    // What makes the rate limit necessary: the reader takes the header at its word.
    const auto file = makeForgedWavHeader();
    auto reader = readWavFile (file);
    ASSERT_NE (reader, nullptr);
    // The reader reports the header's values unchecked: a 1e9 rate and the 2147483640 frames
    // derived from the data size.
    EXPECT_EQ (reader->sampleRate, 1.0e9);
    EXPECT_GT (reader->lengthInSamples, (juce::int64) 2000000000);
    EXPECT_LT (reader->lengthInSamples, (juce::int64) std::numeric_limits<int>::max());
}

TEST (CustomSamples, aPeakOfHalfIsScaledByOnePointNine)
{
    // The four frames are 0.5, 0.25, 0.25, 0.25. The peak is 0.5, so the gain is 0.95 / 0.5 = 1.9,
    // and 0.25 becomes 0.475.
    const auto file = makeWavFile (1, 48000.0, 4, [] (int, int frame) { return frame == 0 ? 0.5f : 0.25f; });
    Processor::SamplePointer sample;
    ASSERT_TRUE (Processor::createCustomSampleFromReader (readWavFile (file), "Half.wav", nullptr, sample).wasOk());

    EXPECT_FLOAT_EQ (sample->buffer.getSample (0, 0), 0.95f);
    EXPECT_FLOAT_EQ (sample->buffer.getSample (0, 1), 0.475f);
    // The file's own rate is stored as it is; the stored sample is not resampled.
    EXPECT_EQ (sample->sampleRate, 48000.0);
}

TEST (CustomSamples, displayNamesAreShortenedAndUpperCase)
{
    struct Case { const char* fileName; const char* displayName; };
    // The expected names show the rules: "CUSTOM - " prefix, folder and extension removed, spaces
    // trimmed, upper case, and a blank stem becomes UNTITLED. A stem of 18 characters is kept
    // whole, while 19 or more are cut to 15 plus "...".
    const Case table[] {
        { "Kick 03.wav", "CUSTOM - KICK 03" },
        { "   .wav", "CUSTOM - UNTITLED" },
        { ".wav", "CUSTOM - .WAV" },
        { "A very long file name here.wav", "CUSTOM - A VERY LONG FIL..." },
        { "eighteen chars, ok.aif", "CUSTOM - EIGHTEEN CHARS, OK" },
        { "nineteen characters.flac", "CUSTOM - NINETEEN CHARAC..." },
        { "Samples/Snare.v2.wav", "CUSTOM - SNARE.V2" },
        { "no extension", "CUSTOM - NO EXTENSION" },
        { "  padded  .ogg", "CUSTOM - PADDED" },
        { "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e"
          "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e"
          "\xe6\x97\xa5.wav",
          "CUSTOM - \xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e"
          "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e..." },
    };

    // One small file serves every case; each iteration builds a fresh reader over it.
    const auto file = makeWavFile (1, 48000.0, 64, clickValue);

    for (const auto& c : table)
    {
        // The names are built from their UTF-8 bytes, so multi-byte characters reach the processor
        // as characters rather than as single bytes.
        const auto fileName = juce::String (juce::CharPointer_UTF8 (c.fileName));
        SCOPED_TRACE (fileName);
        Processor::SamplePointer sample;
        ASSERT_TRUE (Processor::createCustomSampleFromReader (readWavFile (file), fileName, nullptr, sample).wasOk());
        EXPECT_EQ (sample->displayName, juce::String (juce::CharPointer_UTF8 (c.displayName)));
        // The stored file name is the name as given, folder part included; only the display name
        // is shortened.
        EXPECT_EQ (sample->fileName, fileName);
    }
}

TEST (CustomSamples, sourceDataIsKeptByteForByteInsteadOfEncodingAgain)
{
    const auto file = makeWavFile (2, 48000.0, 480, clickValue);
    Processor::SamplePointer sample;
    // Passing the file itself as source bytes makes the processor store those bytes rather than
    // encode the buffer.
    ASSERT_TRUE (Processor::createCustomSampleFromReader (readWavFile (file), "Kept.wav", &file, sample).wasOk());
    EXPECT_EQ (sample->encodedData, file);
}

TEST (CustomSamples, savedDataLargerThanTheLimitIsRefused)
{
    const auto file = makeWavFile (1, 48000.0, 480, clickValue);
    // One byte over the limit, zero-filled. The audio itself decodes fine, so only the size of the
    // offered bytes can cause the refusal.
    juce::MemoryBlock oversized (Processor::maxEncodedSampleBytes + 1, true);
    Processor::SamplePointer sample;
    const auto result = Processor::createCustomSampleFromReader (readWavFile (file), "Big.flac", &oversized, sample);
    EXPECT_EQ (result.getErrorMessage(), "The compressed custom sample is too large for session storage.");
    EXPECT_EQ (sample, nullptr);
}

TEST (CustomSamples, encodesAs24BitFlacThatDecodesWithin24BitPrecision)
{
    // Every value comes back within a 24-bit step (the converter truncates); 16 bits would miss by up to 256 steps.
    Processor::LoadedSample sample;
    sample.sampleRate = 44100.0;
    sample.buffer = makeBuffer (2, 3000, [] (int channel, int frame)
    {
        // The modulo and offset keep each value within ±8000000. Divided by 2^23 = 8388608, the
        // values stay within about ±0.954 and sit on exact 24-bit steps.
        const auto step = (float) ((frame * 7919 + channel * 104729) % 16000001 - 8000000);
        return step / 8388608.0f;
    });

    juce::MemoryBlock encoded;
    ASSERT_TRUE (Processor::encodeCustomSampleForState (sample, encoded));
    ASSERT_GT (encoded.getSize(), (size_t) 4);
    // A FLAC stream begins with the four bytes "fLaC".
    EXPECT_EQ (juce::String::fromUTF8 ((const char*) encoded.getData(), 4), "fLaC");

    std::unique_ptr<juce::AudioFormatReader> reader (
        juce::FlacAudioFormat().createReaderFor (new juce::MemoryInputStream (encoded, false), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->bitsPerSample, 24u);
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->sampleRate, 44100.0);
    ASSERT_EQ (reader->lengthInSamples, 3000);

    constexpr float oneStep = 1.5f / 8388607.0f;
    juce::AudioBuffer<float> decoded (2, 3000);
    // The last two arguments ask for the file's left and right channels, filling both channels of
    // decoded.
    ASSERT_TRUE (reader->read (&decoded, 0, 3000, 0, true, true));

    for (int channel = 0; channel < 2; ++channel)
        for (int frame = 0; frame < 3000; ++frame)
            ASSERT_NEAR (decoded.getSample (channel, frame), sample.buffer.getSample (channel, frame), oneStep) << channel << ":" << frame;
}

TEST (CustomSamples, anEncoderThatCannotStartReportsFailure)
{
    Processor::LoadedSample sample;
    sample.sampleRate = 48000.0;
    sample.buffer.setSize (9, 16); // FLAC carries at most eight channels
    sample.buffer.clear();

    // The block starts with stale content so the test can show that a failed encode clears the
    // output rather than leaving old bytes behind.
    juce::MemoryBlock encoded ("stale", 5);
    EXPECT_FALSE (Processor::encodeCustomSampleForState (sample, encoded));
    EXPECT_TRUE (encoded.isEmpty());
}

//==============================================================================
TEST (CustomSamples, aRolePlaysItsCustomSampleOnlyWhenSetToAndUsable)
{
    Processor processor;
    const auto custom = makeCustomSample ("Kick.wav");

    // Flag on, nothing held: the bundled choice plays.
    processor.getSettings().setUseCustomSample (0, true);
    EXPECT_FALSE (processor.isUsingCustomSample (Role::accent));
    // With no custom sample held, accent plays the bundled sample picked by the accent role's
    // sample choice.
    EXPECT_EQ (processor.getLoadedSampleForSound (tandrel::SubdivisionSound::accent),
               processor.getBundledSamples()[(size_t) processor.getSettings().getSampleChoice (0)]);

    processor.setCustomSample (Role::accent, custom);
    EXPECT_TRUE (processor.isUsingCustomSample (Role::accent));
    EXPECT_EQ (processor.getLoadedSampleForSound (tandrel::SubdivisionSound::accent), custom);

    // Held but switched away from: bundled plays, the sample stays.
    processor.getSettings().setUseCustomSample (0, false);
    EXPECT_FALSE (processor.isUsingCustomSample (Role::accent));
    EXPECT_EQ (processor.getCustomSample (Role::accent), custom);
    // Turning the flag off does not drop the held sample; it only stops it being played.
    EXPECT_NE (processor.getLoadedSampleForSound (tandrel::SubdivisionSound::accent), custom);

    // Cleared with the flag still on.
    processor.getSettings().setUseCustomSample (0, true);
    processor.setCustomSample (Role::accent, nullptr);
    EXPECT_FALSE (processor.isUsingCustomSample (Role::accent));
    // Role values outside the enum's range answer false.
    EXPECT_FALSE (processor.isUsingCustomSample (static_cast<Role> (3)));
    EXPECT_FALSE (processor.isUsingCustomSample (static_cast<Role> (-1)));

    // An empty sample is held but never played.
    auto empty = std::make_shared<Processor::LoadedSample>();
    // A default LoadedSample has an empty buffer; it is held but does not count as usable.
    processor.setCustomSample (Role::accent, empty);
    EXPECT_FALSE (processor.isUsingCustomSample (Role::accent));
    EXPECT_NE (processor.getLoadedSampleForSound (tandrel::SubdivisionSound::accent), empty);
}

TEST (CustomSamples, aSharedSampleIsFreedOnlyOnceNoRoleHoldsIt)
{
    Processor processor;
    std::weak_ptr<const Processor::LoadedSample> watched;

    {
        // Once this scope ends, the three roles are the only owners of the sample.
        auto shared = makeCustomSample ("Shared.wav");
        watched = shared;

        for (auto role : { Role::accent, Role::normal, Role::ghost })
            processor.setCustomSample (role, shared);
    }

    // Replacing accent puts its old pointer on the retire list. Normal and ghost still own the
    // sample, so collecting does not free it.
    processor.setCustomSample (Role::accent, makeCustomSample ("Other.wav"));
    processor.collectRetiredSamples();
    EXPECT_EQ (processor.getNumRetiredSamples(), (size_t) 1);
    EXPECT_FALSE (watched.expired());

    processor.setCustomSample (Role::normal, nullptr);
    processor.collectRetiredSamples();
    EXPECT_FALSE (watched.expired());

    // A voice still holding it keeps it alive past the last role.
    auto heldByVoice = watched.lock();
    processor.setCustomSample (Role::ghost, nullptr);
    processor.collectRetiredSamples();
    // With all three roles cleared, the retire list still counts a single entry.
    EXPECT_EQ (processor.getNumRetiredSamples(), (size_t) 1);

    heldByVoice.reset(); // the audio thread lets go: only the retire list owns it now
    EXPECT_FALSE (watched.expired());
    // Only a collect run after the last outside owner has gone frees the sample and empties the
    // retire list.
    processor.collectRetiredSamples();
    EXPECT_TRUE (watched.expired());
    EXPECT_EQ (processor.getNumRetiredSamples(), (size_t) 0);
}
