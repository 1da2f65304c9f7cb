/*
 * Sends each diagnostic line to one process-wide sink kept in a function-local static, and falls
 * back to standard error only when the environment asks; setDiagnosticLineSink swaps that sink and
 * returns the old one so a caller can put it back.
 */
#include "ui/DiagnosticLines.h"

#include <cstdlib>
#include <cstring>
#include <iostream>

namespace tandrel::ui
{

namespace
{
    DiagnosticLineSink& installedSink()
    {
        static DiagnosticLineSink sink;
        return sink;
    }
}

void writeDiagnosticLine (const juce::String& line)
{
    // An installed sink takes every line whatever the environment says, and the stream is never
    // written as well.
    if (auto& sink = installedSink())
    {
        sink (line);
        return;
    }

    if (debugOutputRequested())
        std::cerr << line.toStdString() << std::endl;
}

bool debugOutputRequested()
{
    const auto* const value = std::getenv ("TANDREL_DEBUG_OUTPUT");
    return value != nullptr && *value != '\0' && std::strcmp (value, "0") != 0;
}

DiagnosticLineSink setDiagnosticLineSink (DiagnosticLineSink sink)
{
    // The old sink is moved out before the new one is moved in, so the caller gets it back intact.
    auto previous = std::move (installedSink());
    installedSink() = std::move (sink);
    return previous;
}

} // namespace tandrel::ui
