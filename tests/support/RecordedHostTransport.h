#pragma once

#include "support/FakeHost.h"

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace tandrel::testing
{

/** One process() call of a recorded host: its length and what the play head reported for it. */
struct RecordedCycle
{
    int numSamples = 0;
    HostPosition position;
};

/**
    The ProcessContext a host sent to a VST3 plug-in, one process() call per line (recorded by
    tests/ardour/recorder, see tests/fixtures/hosts/README.md), turned into what JUCE's VST3 wrapper
    hands the processor: projectTimeSamples as the sample position, projectTimeMusic as the
    quarter-note position, barPositionMusic as the last bar start, each only when its flag is set.
*/
inline std::vector<RecordedCycle> readRecordedVst3Cycles (const std::string& fixtureName)
{
    // The flags of Steinberg::Vst::ProcessContext::StatesAndFlags.
    constexpr unsigned playing = 1u << 1, recording = 1u << 3, projectTimeMusicValid = 1u << 9,
                       tempoValid = 1u << 10, barPositionValid = 1u << 11, timeSigValid = 1u << 13;

    std::vector<RecordedCycle> cycles;
    std::ifstream file (std::string (TANDREL_TEST_FIXTURES_DIR) + "/hosts/" + fixtureName);
    std::string line;

    while (std::getline (file, line))
    {
        if (line.empty() || line[0] == '#')
            continue;

        std::istringstream fields (line);
        int numSamples = 0, numerator = 4, denominator = 4;
        std::string state;
        double sampleRate = 0.0, projectTimeMusic = 0.0, barPositionMusic = 0.0, tempo = 0.0;
        int64_t projectTimeSamples = 0, continuousTimeSamples = 0;
        fields >> numSamples >> state >> sampleRate >> projectTimeSamples >> continuousTimeSamples
               >> projectTimeMusic >> barPositionMusic >> tempo >> numerator >> denominator;

        if (fields.fail())
            continue;

        const auto flags = (unsigned) std::stoul (state, nullptr, 16);
        RecordedCycle cycle;
        cycle.numSamples = numSamples;
        auto& p = cycle.position;
        p.isPlaying = (flags & playing) != 0;
        p.isRecording = (flags & recording) != 0;
        p.timeInSamples = std::max<int64_t> (0, projectTimeSamples);
        p.bpm = (flags & tempoValid) != 0 ? std::optional<double> (tempo) : std::nullopt;
        p.ppq = (flags & projectTimeMusicValid) != 0 ? std::optional<double> (projectTimeMusic) : std::nullopt;
        p.lastBarStartPpq = (flags & barPositionValid) != 0 ? std::optional<double> (barPositionMusic) : std::nullopt;
        p.timeSignature = (flags & timeSigValid) != 0 ? std::optional<std::pair<int, int>> ({ numerator, denominator })
                                                      : std::nullopt;
        cycles.push_back (cycle);
    }

    return cycles;
}

} // namespace tandrel::testing
