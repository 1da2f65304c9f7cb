// tandrel-jack-transport: a JACK timebase master that plays a scripted transport, so that an
// LV2 host on the same JACK server (jalv) hands a plug-in the tempo, meter and position a
// DAW would. Commands run in order:
//
//   tempo BPM          quarter notes per minute from now on (the whole timeline, as one tempo)
//   ramp BPM FROM TO   the tempo ramps from quarter note FROM of the timeline to BPM at quarter
//                      note TO (every quarter note adds the same number of BPM) and holds it;
//                      the transport reports each cycle's tempo at its first frame
//   meter N/D          beats per bar and the beat's note value
//   locate-bar BAR     move to the start of a bar (1-based)
//   locate FRAME       move to a frame
//   roll SECONDS       start (if stopped) and play this many seconds of audio
//   stop               stop the transport
//   wait SECONDS       let the clock run without touching the transport
//
// Example: tandrel-jack-transport tempo 100 meter 3/4 locate-bar 1 roll 4 stop
//          tandrel-jack-transport tempo 120 ramp 80 8 14 locate-bar 1 roll 8 stop
//
// With --follow first it only locates and rolls, and leaves the tempo map to another
// timebase master, such as a host (MusE) that plays its own song; tempo, meter and
// locate-bar, which need a map of its own, are refused then.
//
// Every step waits for the transport itself, never for an amount of wall time: "roll 3" ends
// once the transport position has moved on by three seconds' worth of frames, however long a
// busy machine takes to process them, and a locate ends once the position is there. Only
// "wait" sleeps. A step that never comes about (a server that stopped running) ends the program
// with an error after a generous bound.
//
// Every transport change is printed to stdout as "event frame", where frame is the
// transport position it happened at, so a recording can be lined up with the timeline.

#include <jack/jack.h>
#include <jack/transport.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace
{
    struct Timeline
    {
        std::atomic<double> bpm { 120.0 };
        std::atomic<int> beatsPerBar { 4 };
        std::atomic<int> beatType { 4 };
        // A ramp from quarter note rampFrom to rampTo, reaching rampBpm there; none while they are equal.
        std::atomic<double> rampBpm { 120.0 };
        std::atomic<double> rampFrom { 0.0 };
        std::atomic<double> rampTo { 0.0 };
    };

    /** The timeline's tempo map, read once: a tempo, then optionally a ramp in which the tempo grows steadily with
        the position, then the tempo the ramp reached. */
    struct TempoMap
    {
        double bpm, rampBpm, rampFrom, rampTo;

        explicit TempoMap (const Timeline& timeline)
            : bpm (timeline.bpm.load()), rampBpm (timeline.rampBpm.load()), rampFrom (timeline.rampFrom.load()),
              rampTo (timeline.rampTo.load())
        {
        }

        bool ramps() const { return rampTo > rampFrom && rampBpm != bpm; }
        double growth() const { return (rampBpm - bpm) / 60.0 / (rampTo - rampFrom); }   // quarters per second, per quarter
        double rampStartSeconds() const { return rampFrom * 60.0 / bpm; }
        double rampEndSeconds() const { return rampStartSeconds() + std::log (rampBpm / bpm) / growth(); }

        double quartersAt (double seconds) const
        {
            if (! ramps() || seconds < rampStartSeconds())
                return seconds * bpm / 60.0;

            if (seconds < rampEndSeconds())
                return rampFrom + bpm / 60.0 * std::expm1 (growth() * (seconds - rampStartSeconds())) / growth();

            return rampTo + (seconds - rampEndSeconds()) * rampBpm / 60.0;
        }

        double secondsAt (double quarters) const
        {
            if (! ramps() || quarters < rampFrom)
                return quarters * 60.0 / bpm;

            if (quarters < rampTo)
                return rampStartSeconds() + std::log1p (growth() * (quarters - rampFrom) / (bpm / 60.0)) / growth();

            return rampEndSeconds() + (quarters - rampTo) * 60.0 / rampBpm;
        }

        double bpmAt (double seconds) const
        {
            if (! ramps() || seconds < rampStartSeconds())
                return bpm;

            return seconds < rampEndSeconds() ? bpm + (quartersAt (seconds) - rampFrom) * growth() * 60.0 : rampBpm;
        }
    };

    constexpr double ticksPerBeat = 1920.0;

    // Called by JACK in its process thread: fills in the bar/beat/tick of a cycle's first frame the way
    // Ardour's timebase master does (the convention LV2 hosts such as jalv then pass on):
    // beats_per_minute counts the tempo's note value, a quarter note here, whatever the
    // meter; bar and beat count the meter's beats; tick counts 1/1920 of a quarter note
    // since the beat, so in 6/8 it stops at 959 and in 2/2 it runs to 3839. In a ramp the
    // tempo is the one at that frame, as a timebase master that knows only the cycle it is
    // asked about reports it. Plain arithmetic over atomics, nothing that blocks.
    void timebase (jack_transport_state_t, jack_nframes_t, jack_position_t* position, int, void* arg)
    {
        const auto& timeline = *static_cast<const Timeline*> (arg);
        const TempoMap map (timeline);
        const auto seconds = (double) position->frame / position->frame_rate;
        const auto beatsPerBar = timeline.beatsPerBar.load();
        const auto beatType = timeline.beatType.load();

        const auto quartersPerBeat = 4.0 / beatType;
        const auto quartersPerBar = quartersPerBeat * beatsPerBar;
        const auto quarters = map.quartersAt (seconds);
        const auto bar = std::floor (quarters / quartersPerBar + 1.0e-9);
        const auto quartersIntoBar = std::max (0.0, quarters - bar * quartersPerBar);
        const auto beatInBar = std::min ((double) beatsPerBar - 1.0, std::floor (quartersIntoBar / quartersPerBeat + 1.0e-9));

        position->valid = JackPositionBBT;
        position->bar = (int32_t) bar + 1;
        position->beat = (int32_t) beatInBar + 1;
        position->tick = (int32_t) std::floor ((quartersIntoBar - beatInBar * quartersPerBeat) * ticksPerBeat);
        position->bar_start_tick = bar * quartersPerBar * ticksPerBeat;
        position->beats_per_bar = (float) beatsPerBar;
        position->beat_type = (float) beatType;
        position->ticks_per_beat = ticksPerBeat;
        position->beats_per_minute = map.bpmAt (seconds);
    }

    void sleepSeconds (double seconds)
    {
        std::this_thread::sleep_for (std::chrono::duration<double> (seconds));
    }

    jack_nframes_t currentFrame (jack_client_t* client)
    {
        jack_position_t position;
        jack_transport_query (client, &position);
        return position.frame;
    }

    // However busy the machine, a transport step that has not come about after this long
    // never will: the server is gone or stuck.
    constexpr auto giveUpAfter = std::chrono::seconds (60);

    template <typename Condition>
    bool waitFor (Condition&& condition)
    {
        const auto giveUpAt = std::chrono::steady_clock::now() + giveUpAfter;

        while (! condition())
        {
            if (std::chrono::steady_clock::now() >= giveUpAt)
                return false;

            sleepSeconds (0.001);
        }

        return true;
    }

    bool waitForState (jack_client_t* client, jack_transport_state_t wanted)
    {
        return waitFor ([&] { return jack_transport_query (client, nullptr) == wanted; });
    }

    [[noreturn]] void fail (const std::string& message)
    {
        std::fprintf (stderr, "tandrel-jack-transport: %s\n", message.c_str());
        std::exit (2);
    }

    double parseNumber (const char* text, const char* command)
    {
        char* end = nullptr;
        const auto value = std::strtod (text, &end);

        if (end == text || *end != '\0' || ! std::isfinite (value) || value < 0.0)
            fail (std::string (command) + " takes a number that is not negative, not \"" + text + "\"");

        return value;
    }
} // namespace

int main (int argc, char** argv)
{
    if (argc < 2 || std::strcmp (argv[1], "-h") == 0 || std::strcmp (argv[1], "--help") == 0)
    {
        std::printf ("Usage: tandrel-jack-transport COMMAND...\n"
                     "       tandrel-jack-transport --follow COMMAND...   (no timebase master of its own)\n"
                     "Commands: tempo BPM | ramp BPM FROM TO | meter N/D | locate-bar BAR | locate FRAME | roll SECONDS | stop | wait SECONDS\n");
        return argc < 2 ? 2 : 0;
    }

    Timeline timeline;
    const auto follows = std::strcmp (argv[1], "--follow") == 0;
    auto* client = jack_client_open ("tandrel-transport", JackNoStartServer, nullptr);

    if (client == nullptr)
        fail ("no JACK server is running");

    if (! follows && jack_set_timebase_callback (client, 0, timebase, &timeline) != 0)
        fail ("another program is the timebase master");

    if (jack_activate (client) != 0)
        fail ("the JACK client cannot be activated");

    const auto sampleRate = (double) jack_get_sample_rate (client);
    bool rolling = false;

    for (int i = follows ? 2 : 1; i < argc; ++i)
    {
        const std::string command = argv[i];
        const auto needsValue = command != "stop";

        if (follows && (command == "tempo" || command == "ramp" || command == "meter" || command == "locate-bar"))
            fail (command + " needs a timeline of our own, which --follow leaves to another master");

        if (needsValue && i + 1 >= argc)
            fail (command + " needs a value");

        if (command == "tempo")
        {
            const auto bpm = parseNumber (argv[++i], "tempo");
            if (bpm < 1.0 || bpm > 999.0)
                fail ("tempo takes 1 to 999 BPM");
            timeline.bpm = bpm;
        }
        else if (command == "ramp")
        {
            if (i + 3 >= argc)
                fail ("ramp needs a tempo and the quarter notes it ramps from and to");
            const auto bpm = parseNumber (argv[++i], "ramp");
            const auto from = parseNumber (argv[++i], "ramp");
            const auto to = parseNumber (argv[++i], "ramp");
            if (bpm < 1.0 || bpm > 999.0 || ! (to > from))
                fail ("ramp takes 1 to 999 BPM, then a quarter note to ramp from and a later one to reach it at");
            timeline.rampBpm = bpm;
            timeline.rampFrom = from;
            timeline.rampTo = to;
        }
        else if (command == "meter")
        {
            int numerator = 0, denominator = 0;
            if (std::sscanf (argv[++i], "%d/%d", &numerator, &denominator) != 2 || numerator < 1 || numerator > 32
                || (denominator != 1 && denominator != 2 && denominator != 4 && denominator != 8 && denominator != 16))
                fail ("meter takes N/D, such as 3/4 or 6/8");
            timeline.beatsPerBar = numerator;
            timeline.beatType = denominator;
        }
        else if (command == "locate-bar" || command == "locate")
        {
            const auto value = parseNumber (argv[++i], command.c_str());
            auto frame = value;

            if (command == "locate-bar")
            {
                if (value < 1.0)
                    fail ("bars count from 1");
                const auto quarterNotes = (value - 1.0) * timeline.beatsPerBar * 4.0 / timeline.beatType;
                frame = std::ceil (TempoMap (timeline).secondsAt (quarterNotes) * sampleRate - 1.0e-6);
            }

            // A locate takes effect in a later cycle: wait until the position is there (or,
            // while rolling, has moved on from there by less than a second).
            const auto target = (jack_nframes_t) frame;
            jack_transport_locate (client, target);

            const auto arrived = [&]
            {
                const auto now = currentFrame (client);
                return now >= target && now - target < (jack_nframes_t) sampleRate;
            };

            if (! waitFor (arrived))
                fail ("the transport never reached frame " + std::to_string (target));

            std::printf ("locate %u\n", (unsigned) target);
        }
        else if (command == "roll")
        {
            const auto seconds = parseNumber (argv[++i], "roll");

            if (! rolling)
            {
                // A stopped transport starts rolling from where it stands: that frame is the
                // first one a recording of the roll holds.
                const auto startFrame = currentFrame (client);
                jack_transport_start (client);
                if (! waitForState (client, JackTransportRolling))
                    fail ("the transport did not start");
                rolling = true;
                std::printf ("roll %u\n", (unsigned) startFrame);
            }

            // Played audio, not wall time: a busy machine processes the frames later, not fewer.
            const auto from = currentFrame (client);
            const auto until = from + (jack_nframes_t) std::llround (seconds * sampleRate);

            if (! waitFor ([&] { return currentFrame (client) >= until; }))
                fail ("the transport never played " + std::to_string (seconds) + " s from frame " + std::to_string (from));
        }
        else if (command == "stop")
        {
            jack_transport_stop (client);
            if (! waitForState (client, JackTransportStopped))
                fail ("the transport did not stop");
            rolling = false;
            std::printf ("stop %u\n", (unsigned) currentFrame (client));
        }
        else if (command == "wait")
        {
            sleepSeconds (parseNumber (argv[++i], "wait"));
        }
        else
        {
            fail ("unknown command \"" + command + "\"");
        }

        std::fflush (stdout);
    }

    if (! follows)
        jack_release_timebase (client);

    jack_client_close (client);
    return 0;
}
