#pragma once

#include <juce_core/juce_core.h>

#include <functional>

//==============================================================================
/**
    Where the editor's one-line diagnostics (layout overflow, window metrics) go: the process's
    standard error stream, a line at a time and flushed, unless a sink has been installed in
    its place (tests read the lines that way). Message thread only.
*/
namespace tandrel::ui
{

using DiagnosticLineSink = std::function<void (const juce::String& line)>;

/** Writes the line, followed by a newline, to the installed sink or to standard error. */
void writeDiagnosticLine (const juce::String& line);

/** Installs a sink (an empty one restores standard error); returns the one it replaced. */
DiagnosticLineSink setDiagnosticLineSink (DiagnosticLineSink sink);

} // namespace tandrel::ui
