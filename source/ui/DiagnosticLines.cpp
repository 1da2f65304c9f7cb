#include "ui/DiagnosticLines.h"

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
    if (auto& sink = installedSink())
    {
        sink (line);
        return;
    }

    std::cerr << line.toStdString() << std::endl;
}

DiagnosticLineSink setDiagnosticLineSink (DiagnosticLineSink sink)
{
    auto previous = std::move (installedSink());
    installedSink() = std::move (sink);
    return previous;
}

} // namespace tandrel::ui
