#pragma once

#include "render/ClickTrackRenderer.h"
#include "render/RenderSettings.h"

#include <juce_core/juce_core.h>

namespace tandrel::render
{

/** How long a render will be and how large its audio file, known before a sample is rendered. */
struct RenderEstimate
{
    double seconds = 0.0;        // the whole file: lead-in, count-in, bars and tail
    double musicSeconds = 0.0;   // the bars (or --seconds) alone
    /** The audio file's bytes: a WAV file's to within its header, a FLAC file's at most (it
        compresses); 0 when no audio file is written. */
    int64_t fileBytes = 0;
    bool sizeIsUpperBound = false;
    /** A WAV file whose audio passes 4 GiB, which only the RF64 form can hold. */
    bool isRf64 = false;
};

RenderEstimate estimateRender (const RenderSettings& settings, const ClickTrackRenderer& renderer);

/** Refuses, in one sentence that gives the length and the size, a track longer than
    RenderSettings::maxPlainLengthSeconds or a WAV file that would be RF64, unless --allow-long
    asks for it. */
juce::Result checkRenderIsNotTooLong (const RenderEstimate& estimate, const RenderSettings& settings);

/** "42.50 s", "3 min 12.5 s", "533 h 20 min". */
juce::String formatDuration (double seconds);

/** "812 bytes", "4.8 MB", "553 GB", in powers of 1000 as file managers show them. */
juce::String formatFileSize (int64_t bytes);

} // namespace tandrel::render
