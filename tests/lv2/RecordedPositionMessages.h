#pragma once

#include "lv2/HostTimePosition.h"

#include <cmath>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

namespace tandrel::testing
{
/** The path of a recording of what a host sent (tests/fixtures/hosts). */
inline std::string hostFixturePath (const char* name)
{
    return std::string (TANDREL_TEST_FIXTURES_DIR) + "/hosts/" + name;
}

/** The message of a recording's "position at N key=T:value ..." line, read from after the offset. */
inline lv2::TimePositionMessage parseRecordedMessage (std::istringstream& fields)
{
    lv2::TimePositionMessage message;
    std::string field;

    while (fields >> field)
    {
        const auto equals = field.find ('=');
        const auto key = field.substr (0, equals);
        const auto value = std::stod (field.substr (equals + 3));   // "key=T:value"

        if (key == "frame")               message.frame = (int64_t) std::llround (value);
        else if (key == "speed")          message.speed = value;
        else if (key == "bar")            message.bar = (int64_t) std::llround (value);
        else if (key == "barBeat")        message.barBeat = value;
        else if (key == "beat")           message.beat = value;
        else if (key == "beatUnit")       message.beatUnit = (int) std::lround (value);
        else if (key == "beatsPerBar")    message.beatsPerBar = value;
        else if (key == "beatsPerMinute") message.beatsPerMinute = value;
    }

    return message;
}
/** Replays a recording of an LV2 host's messages (tests/fixtures/hosts) through the LV2 entry, handing every
    rolling block's position and length to the callback; false when the recording is missing. */
template <typename PerBlock>
bool replayLv2Recording (const char* name, double sampleRate, PerBlock&& perBlock)
{
    std::ifstream file (hostFixturePath (name));

    if (! file.is_open())
        return false;

    lv2::HostTimePosition entry;
    std::string line;

    while (std::getline (file, line))
    {
        std::istringstream fields (line);
        std::string word, at;
        int64_t offset = 0;
        fields >> word;

        if (word == "position")
        {
            fields >> at >> offset;
            entry.apply (parseRecordedMessage (fields), (uint32_t) offset, sampleRate);
            continue;
        }

        int count = 0;
        uint32_t length = 0;
        fields >> count >> at >> length;

        for (int i = 0; i < count; ++i)
        {
            if (entry.getPosition().speed != 0.0)
                perBlock (entry.getPosition(), length);

            entry.advance (length, sampleRate);
        }
    }

    return true;
}
} // namespace tandrel::testing
