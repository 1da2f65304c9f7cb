#pragma once

#include "diagnostics/DiagnosticsLogFile.h"
#include "diagnostics/DiagnosticsRecorder.h"
#include "engine/plugin/ClickTrackProcessor.h"
#include "support/ManualClock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>

namespace tandrel::test
{

using tandrel::testing::ManualClock;

/** Restores (or removes) an environment variable when it goes out of scope. */
class ScopedEnvironmentVariable
{
public:
    ScopedEnvironmentVariable (const char* nameToSet, const juce::String& value) : name (nameToSet)
    {
        if (const auto* old = std::getenv (name))
        {
            hadValue = true;
            oldValue = old;
        }

        ::setenv (name, value.toRawUTF8(), 1);
    }

    ~ScopedEnvironmentVariable()
    {
        if (hadValue)
            ::setenv (name, oldValue.toRawUTF8(), 1);
        else
            ::unsetenv (name);
    }

private:
    const char* name;
    bool hadValue = false;
    juce::String oldValue;
};

/** A fresh empty folder that TANDREL_DIAGNOSTICS_DIRECTORY points at for the test's life. */
class TemporaryLogFolder
{
public:
    TemporaryLogFolder()
        : folder (juce::File::createTempFile ("tandrel-diagnostics-test")),
          environment (DiagnosticsLogFile::directoryEnvironmentVariable, folder.getFullPathName())
    {
    }

    ~TemporaryLogFolder() { folder.deleteRecursively(); }

    juce::File getLogFile() const { return folder.getChildFile (DiagnosticsLogFile::fileName); }

    /** Every line of the current log file, parsed; a line that is not one JSON object fails the test. */
    juce::Array<juce::var> readRecords() const { return readRecordsFrom (getLogFile()); }

    static juce::Array<juce::var> readRecordsFrom (const juce::File& file)
    {
        juce::Array<juce::var> records;
        juce::StringArray lines;
        lines.addLines (file.loadFileAsString());

        for (const auto& line : lines)
        {
            if (line.isEmpty())
                continue;

            juce::var parsed;
            const auto result = juce::JSON::parse (line, parsed);
            EXPECT_TRUE (result.wasOk() && parsed.getDynamicObject() != nullptr) << "not one JSON object: " << line;
            records.add (parsed);
        }

        return records;
    }

    /** The events of the records in the current log file, in order. */
    juce::StringArray readEvents() const
    {
        juce::StringArray events;

        for (const auto& record : readRecords())
            events.add (record["event"].toString());

        return events;
    }

    const juce::File folder;

private:
    ScopedEnvironmentVariable environment;
};

/** A processor without a recorder, for recorders the test builds itself. */
inline std::unique_ptr<ClickTrackProcessor> createBareProcessor()
{
    return std::make_unique<ClickTrackProcessor>();
}

/** A processor whose recorder reads the given clock, assembled as the plug-in entry does. */
inline std::unique_ptr<ClickTrackProcessor> createRecordedProcessor (const Clock& clock)
{
    ClickTrackProcessor::Services services;
    services.createObserver = [&clock] (ClickTrackProcessor& p) { return std::make_unique<DiagnosticsRecorder> (p.getObservedSettings(), clock); };
    return std::make_unique<ClickTrackProcessor> (std::move (services));
}

inline DiagnosticsRecorder& recorderOf (ClickTrackProcessor& processor)
{
    auto* recorder = dynamic_cast<DiagnosticsRecorder*> (processor.getObserver());
    EXPECT_NE (recorder, nullptr);
    return *recorder;
}

/** The facts of one block, with names for the common cases. */
struct BlockFacts
{
    ClickTrackProcessor::HostCaptureResult capture;
    ClickTrackProcessor::HostTransportState transport;
    DiagnosticsRecorder::PlaybackGate gate = DiagnosticsRecorder::PlaybackGate::rendering;
    DiagnosticsRecorder::ResetReason reason = DiagnosticsRecorder::ResetReason::none;
    ClickTrackProcessor::AudioRenderStats stats;
    int numSamples = 512;

    static BlockFacts rendering()
    {
        BlockFacts facts;
        facts.capture = { true, true, true, true, false };
        facts.transport.hasTempo = true;
        facts.transport.bpm = 120.0;
        facts.transport.isPlaying = true;
        facts.transport.hasPpq = true;
        facts.transport.ppqPosition = 4.0;
        facts.transport.hostReportedPpq = true;
        facts.transport.hasTimeInSamples = true;
        facts.transport.timeInSamples = 96000;
        return facts;
    }

    static BlockFacts stopped()
    {
        auto facts = rendering();
        facts.transport.isPlaying = false;
        facts.gate = DiagnosticsRecorder::PlaybackGate::stopped;
        return facts;
    }

    void recordInto (DiagnosticsRecorder& recorder, uint32_t millisecondCounter) const
    {
        recorder.recordDiagnosticBlock (capture, transport, gate, reason, stats, numSamples, millisecondCounter);
    }
};

} // namespace tandrel::test
