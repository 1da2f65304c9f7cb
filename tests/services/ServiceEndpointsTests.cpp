/*
 * Tests networkUseTurnedOff against values of TANDREL_NO_NETWORK: unset, empty, blank or "0" leave
 * network use on, while "1", "yes" and " 1 " turn it off. A scoped helper sets or removes the
 * variable for each case and afterwards restores what the run had.
 */
#include "services/ServiceEndpoints.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace tandrel::services
{
namespace
{

/** Sets TANDREL_NO_NETWORK for one case and puts back what the test run had. */
class ScopedNoNetworkVariable
{
public:
    explicit ScopedNoNetworkVariable (const char* value)
    {
        // The old value is copied into a std::string before setenv or unsetenv can change the
        // storage getenv pointed at.
        if (const auto* before = std::getenv (name))
            previous = before;

        // A null value stands for the unset case and removes the variable.
        if (value != nullptr)
            ::setenv (name, value, 1);
        else
            ::unsetenv (name);
    }

    ~ScopedNoNetworkVariable()
    {
        // Restores the run's value, or removes the variable if there was none, so one case cannot
        // leak into the next test.
        if (previous)
            ::setenv (name, previous->c_str(), 1);
        else
            ::unsetenv (name);
    }

private:
    static constexpr const char* name = "TANDREL_NO_NETWORK";
    std::optional<std::string> previous;
};

TEST (ServiceEndpoints, TandrelNoNetworkTurnsNetworkUseOffUnlessEmptyOrZero)
{
    struct Case { const char* value; bool turnedOff; };

    for (const auto& c : { Case { nullptr, false }, Case { "", false }, Case { "  ", false }, Case { "0", false },
                           Case { "1", true }, Case { "yes", true }, Case { " 1 ", true } })
    {
        const ScopedNoNetworkVariable variable (c.value);
        EXPECT_EQ (networkUseTurnedOff(), c.turnedOff) << (c.value != nullptr ? c.value : "(unset)");
    }
}

} // namespace
} // namespace tandrel::services
