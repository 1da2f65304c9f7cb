#pragma once

#include <chrono>
#include <thread>

namespace tandrel::testing
{

/** How long a test waits for a condition before it gives up: far beyond what any condition
    takes on a busy machine, so that only a condition that never comes fails the wait. */
inline constexpr std::chrono::milliseconds defaultPollTimeout { 20000 };

/**
    Checks the condition until it holds or the time-out passes; true when it held. Tests wait
    for the state they expect instead of sleeping a fixed time and hoping it has come: the
    wait ends as soon as the condition holds, however slow or fast the machine.

    The condition may do work of its own between checks (dispatch messages, render a frame).
*/
template <typename Condition>
bool pollUntil (Condition&& condition,
                std::chrono::milliseconds timeout = defaultPollTimeout,
                std::chrono::milliseconds interval = std::chrono::milliseconds (2))
{
    const auto giveUpAt = std::chrono::steady_clock::now() + timeout;

    for (;;)
    {
        if (condition())
            return true;

        if (std::chrono::steady_clock::now() >= giveUpAt)
            return condition();

        std::this_thread::sleep_for (interval);
    }
}

} // namespace tandrel::testing
