#include "lv2/HostTimePosition.h"
#include "RecordedPositionMessages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

// Ardour's time:Position messages exactly as the LV2 entry received them (recorded with
// TANDREL_LV2_POSITION_LOG, see tests/fixtures/hosts/README.md), replayed block by block. The
// truth is Ardour's own tempo map for each recording.

namespace
{
using tandrel::lv2::HostTimePosition;
using tandrel::lv2::TimePositionMessage;
using tandrel::testing::hostFixturePath;
using tandrel::testing::parseRecordedMessage;

constexpr double rate = 48000.0;
// Ardour rounds the position it reports to 1/1920 of a quarter note.
constexpr double tick = 1.0 / 1920.0;

struct ReplayResult
{
    int messages = 0;
    double worstReported = 0.0;       // the position right after a message, against the truth
    double worstExtrapolated = 0.0;   // where the transport had got to when the next message came
};

/** Replays a recording; checks the position at every block start of the rolling transport. */
ReplayResult replay (const char* name, const std::function<double (int64_t frame)>& truePpq, int64_t settleFrames)
{
    std::ifstream file (hostFixturePath (name));
    EXPECT_TRUE (file.is_open()) << hostFixturePath (name);

    HostTimePosition transport;
    ReplayResult result;
    std::string line;

    while (std::getline (file, line))
    {
        std::istringstream fields (line);
        std::string word;
        fields >> word;

        if (word == "position")
        {
            std::string at;
            int64_t offset = 0;
            fields >> at >> offset;
            const auto message = parseRecordedMessage (fields);

            // Where the transport had got to on its own, before this message corrects it.
            if (transport.isKnown() && transport.getPosition().speed != 0.0 && message.frame && *message.frame >= settleFrames)
                result.worstExtrapolated = std::max (result.worstExtrapolated,
                                                     std::abs (transport.getPosition().ppq - truePpq (transport.getPosition().frame)));

            transport.apply (message, (uint32_t) offset, rate);
            ++result.messages;

            if (transport.getPosition().speed != 0.0 && transport.getPosition().frame >= settleFrames)
                result.worstReported = std::max (result.worstReported,
                                                  std::abs (transport.getPosition().ppq - truePpq (transport.getPosition().frame)));
        }
        else if (word == "blocks")
        {
            int count = 0;
            std::string times;
            uint32_t length = 0;
            fields >> count >> times >> length;

            for (int i = 0; i < count; ++i)
                transport.advance (length, rate);

        }
    }

    return result;
}

TEST (ArdourTransportReplay, sixEightWithATempoInEighthsStaysOnArdoursGrid)
{
    // Ardour's tempo: 120 eighth notes per minute, so a quarter note lasts a second.
    const auto result = replay ("ardour-lv2-6-8-tempo-120-eighths.txt", [] (int64_t frame) { return (double) frame / rate; }, 0);

    EXPECT_GT (result.messages, 100);
    EXPECT_LE (result.worstReported, tick);
    // The first few cycles assume quarter notes; once two messages show the motion, the
    // position between messages stays within the host's own rounding.
    const auto settled = replay ("ardour-lv2-6-8-tempo-120-eighths.txt", [] (int64_t frame) { return (double) frame / rate; }, 12000);
    EXPECT_LE (settled.worstExtrapolated, 2.0 * tick);
}

TEST (ArdourTransportReplay, twoTwoReadsTheBeatThatStepsBack)
{
    // 100 quarter notes per minute; barBeat runs past 1.0 inside the first half note.
    const auto result = replay ("ardour-lv2-2-2-at-100.txt", [] (int64_t frame) { return (double) frame / rate * 100.0 / 60.0; }, 0);

    EXPECT_GT (result.messages, 100);
    EXPECT_LE (result.worstReported, tick);
    EXPECT_LE (result.worstExtrapolated, 2.0 * tick);
}

TEST (ArdourTransportReplay, followsATempoChangeAtABarLine)
{
    // 4/4 at 90, then 140 from bar 3 (quarter note 8, sample 256000).
    const auto truth = [] (int64_t frame)
    {
        return frame <= 256000 ? (double) frame / 32000.0 : 8.0 + (double) (frame - 256000) / rate * 140.0 / 60.0;
    };
    const auto result = replay ("ardour-lv2-4-4-90-then-140-at-bar-3.txt", truth, 0);

    EXPECT_GT (result.messages, 100);
    EXPECT_LE (result.worstReported, tick);
    EXPECT_LE (result.worstExtrapolated, 2.0 * tick);
}

TEST (ArdourTransportReplay, learnsTheTempoNoteValueFromHowFarThePositionMoves)
{
    HostTimePosition transport;
    TimePositionMessage message;
    message.speed = 1;
    message.bar = 0;
    message.beatUnit = 8;
    message.beatsPerBar = 6;
    message.beatsPerMinute = 120;   // eighths per minute, which the message does not say

    message.frame = 0;
    message.barBeat = 0.0;
    transport.apply (message, 0, rate);
    EXPECT_EQ (transport.getTempoNoteValue(), 4);

    // 4096 samples later Ardour reports eighth 0 and 0.0854 quarters: 60 quarters a minute.
    transport.advance (4096, rate);
    message.frame = 4096;
    message.barBeat = 164.0 / 1920.0;
    transport.apply (message, 0, rate);

    EXPECT_EQ (transport.getTempoNoteValue(), 8);
    EXPECT_DOUBLE_EQ (transport.getPosition().quarterNotesPerMinute, 60.0);
}
} // namespace
