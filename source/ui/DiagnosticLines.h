#pragma once

#include <juce_core/juce_core.h>

#include <functional>

//==============================================================================
/**
    Where the editor's one-line diagnostics (layout overflow, window metrics, the Standalone's
    transport) go: to a sink, when one has been installed (tests read the lines that way), or
    else to the process's standard error stream, a line at a time and flushed, but only when the
    environment asks for them with TANDREL_DEBUG_OUTPUT=1: a musician starting a host or the
    Standalone sees none of them. Message thread only.
*/
namespace tandrel::ui
{

using DiagnosticLineSink = std::function<void (const juce::String& line)>;

/** Writes the line, followed by a newline, to the installed sink, or else to standard error
    when debugOutputRequested(). */
void writeDiagnosticLine (const juce::String& line);

/** True when TANDREL_DEBUG_OUTPUT is set to anything but empty or "0"; read at every call, so a
    test can change it. */
bool debugOutputRequested();

/** Installs a sink (an empty one restores standard error); returns the one it replaced. */
DiagnosticLineSink setDiagnosticLineSink (DiagnosticLineSink sink);

} // namespace tandrel::ui
