#pragma once

#include "lv2/HostTimePosition.h"

#include <cmath>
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
} // namespace tandrel::testing
