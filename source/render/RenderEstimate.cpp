/*
 * Works out a render's length and audio file size from the renderer's sample counts before
 * anything is rendered, and turns them into a refusal message or readable text. `estimateRender`
 * fills a `RenderEstimate`, and `checkRenderIsNotTooLong` reads it together with the settings. The
 * refusal message uses `formatDuration` and `formatFileSize`, which are also free to be used on
 * their own.
 */
#include "render/RenderEstimate.h"

#include <cmath>

namespace tandrel::render
{
namespace
{
    // JUCE's WAV header (format, a chunk kept for RF64's sizes, data header) is well under this.
    constexpr int64_t wavHeaderBytes = 100;
    // A plain WAV file counts its audio in 32 bits; past that JUCE writes RF64.
    constexpr int64_t largestPlainWavDataBytes = (int64_t) 1 << 32;
} // namespace

RenderEstimate estimateRender (const RenderSettings& settings, const ClickTrackRenderer& renderer)
{
    RenderEstimate estimate;
    // Both lengths are sample counts divided by the rate. For example, 2,880,000 samples at 48000
    // Hz give 60 s.
    estimate.seconds = (double) renderer.getTotalLengthInSamples() / settings.sampleRate;
    estimate.musicSeconds = (double) renderer.getMusicLengthInSamples() / settings.sampleRate;

    // Without an audio file, `fileBytes` stays 0 and `isRf64` stays false, so only the music
    // length can cause a refusal, and the message leaves out the size.
    if (settings.outputFile == juce::File())
        return estimate;

    // Uncompressed audio bytes. For example, 60 s at 48000 Hz, stereo, 24 bit gives 2,880,000 × 2
    // × 3 = 17,280,000 bytes. At 32 bit it counts 4 bytes per sample.
    const auto dataBytes = renderer.getTotalLengthInSamples() * settings.numChannels * (settings.bitDepth / 8);
    const auto isFlac = settings.outputFile.hasFileExtension ("flac");
    // For FLAC, the uncompressed size serves as the ceiling, with no header added. For WAV, a
    // fixed margin covers the header.
    estimate.fileBytes = dataBytes + (isFlac ? 0 : wavHeaderBytes);
    estimate.sizeIsUpperBound = isFlac;
    // With 24-bit stereo at 48 kHz (288,000 bytes per second), the 2^32 limit is reached after
    // about 14,913 s, a little over 4 h 8 min.
    estimate.isRf64 = ! isFlac && dataBytes >= largestPlainWavDataBytes;
    return estimate;
}

juce::Result checkRenderIsNotTooLong (const RenderEstimate& estimate, const RenderSettings& settings)
{
    // `--allow-long` skips both the length check and the RF64 check.
    if (settings.allowLong)
        return juce::Result::ok();

    juce::StringArray reasons;

    if (estimate.musicSeconds > RenderSettings::maxPlainLengthSeconds)
        reasons.add ("more than 4 hours after its count-in");

    if (estimate.isRf64)
        reasons.add ("a WAV file over 4 GB, which only the RF64 form holds and many programs cannot open");

    if (reasons.isEmpty())
        return juce::Result::ok();

    // The size clause appears only when a file is written. FLAC sizes are prefixed with "up to"
    // because compression only shrinks them.
    auto size = estimate.fileBytes > 0 ? " and take " + juce::String (estimate.sizeIsUpperBound ? "up to " : "") + formatFileSize (estimate.fileBytes)
                                       : juce::String();

    // Every reason found is joined with "; " into one sentence, so a track that is both too long
    // and RF64 names both.
    return juce::Result::fail ("The click track would last " + formatDuration (estimate.seconds) + size + ": "
                               + reasons.joinIntoString ("; ") + ". Add --allow-long to render it anyway.");
}

juce::String formatDuration (double seconds)
{
    if (seconds < 60.0)
        return juce::String (seconds, 2) + " s";

    if (seconds < 3600.0)
    {
        // Whole minutes, with the remaining seconds at one decimal. For example, 192 s gives "3
        // min 12.0 s".
        const auto minutes = (int) std::floor (seconds / 60.0);
        return juce::String (minutes) + " min " + juce::String (seconds - minutes * 60.0, 1) + " s";
    }

    // In the hours form the seconds are dropped. For example, 1,920,000 s is 32,000 minutes, which
    // prints as "533 h 20 min". The 64-bit count keeps very long values from overflowing an int.
    const auto totalMinutes = (int64_t) std::floor (seconds / 60.0);
    return juce::String (totalMinutes / 60) + " h " + juce::String (totalMinutes % 60) + " min";
}

juce::String formatFileSize (int64_t bytes)
{
    if (bytes < 1000)
        return juce::String (bytes) + " bytes";

    static const char* const units[] { "kB", "MB", "GB", "TB" };
    auto value = (double) bytes / 1000.0;
    size_t unit = 0;

    // The value divides by 1000 until it drops below 1000 or the unit reaches TB. For example,
    // 553,000,000,000 bytes steps from kB through MB to GB and prints as "553 GB". 5×10^15 bytes
    // stops at "5000 TB".
    while (value >= 1000.0 && unit + 1 < std::size (units))
    {
        value /= 1000.0;
        ++unit;
    }

    // Values of 100 or more print as whole numbers and smaller ones with one decimal. For example,
    // 4,800,000 bytes gives "4.8 MB".
    return (value >= 100.0 ? juce::String (juce::roundToInt (value)) : juce::String (value, 1)) + " " + units[unit];
}

} // namespace tandrel::render
