#pragma once

#include "engine/plugin/ClickTrackProcessor.h"

#include <gtest/gtest.h>

// Helpers shared by the saved-state and preset tests.
namespace tandrel::testing
{

/** Counts what the engine reports; only the restore count matters to these tests. */
struct CountingObserver : ClickTrackProcessor::Observer
{
    void recordDiagnosticBlock (const ClickTrackProcessor::HostCaptureResult&,
                                const ClickTrackProcessor::HostTransportState&,
                                tandrel::PlaybackGate, tandrel::ResetReason,
                                const ClickTrackProcessor::AudioRenderStats&, int, uint32_t) noexcept override {}
    void countPreparation (double, int) noexcept override {}
    void countRelease() noexcept override {}
    void countStateRestore() noexcept override { ++stateRestores; }
    void countParameterChange (int) noexcept override {}
    void countParameterGesture (int, bool) noexcept override {}

    int stateRestores = 0;
};

/** A processor whose restore count a test can read. */
struct ObservedProcessor
{
    ObservedProcessor()
        : processor ([this]
          {
              ClickTrackProcessor::Services services;
              services.createObserver = [this] (ClickTrackProcessor&)
              {
                  auto created = std::make_unique<CountingObserver>();
                  observer = created.get();
                  return std::unique_ptr<ClickTrackProcessor::Observer> (std::move (created));
              };
              return services;
          }())
    {
    }

    CountingObserver* observer = nullptr;
    ClickTrackProcessor processor;
};

/** Wraps XML text the way a host hands a saved block back: magic, length, text, zero. */
inline juce::MemoryBlock makeStateBlock (const juce::String& xmlText)
{
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt ((int) xmlText.getNumBytesAsUTF8());
    out.write (xmlText.toRawUTF8(), xmlText.getNumBytesAsUTF8());
    out.writeByte (0);
    return out.getMemoryBlock();
}

/** A schema-3 document holding only this pattern, then any further BEAT elements given as text. */
inline juce::String makePatternDocument (const BeatPattern& pattern, const juce::String& moreBeats = {})
{
    juce::String document = "<TANDREL_STATE schemaVersion=\"3\"><PATTERN>";

    for (size_t beat = 0; beat < pattern.size(); ++beat)
    {
        juce::StringArray names;
        for (auto sound : pattern[beat])
            names.add (toDisplayString (sound));
        document << "<BEAT index=\"" << (int) beat << "\" slots=\"" << names.joinIntoString (",") << "\"/>";
    }

    return document + moreBeats + "</PATTERN></TANDREL_STATE>";
}

inline juce::MemoryBlock saveState (ClickTrackProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

inline void restoreState (ClickTrackProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation (block.getData(), (int) block.getSize());
}

inline std::unique_ptr<juce::XmlElement> parseStateBlock (const juce::MemoryBlock& block)
{
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
}

inline juce::String loadFixture (const char* name)
{
    return juce::File (TANDREL_TEST_FIXTURES_DIR).getChildFile ("state").getChildFile (name).loadFileAsString();
}

inline tandrel::BeatPattern beats (std::initializer_list<std::vector<tandrel::SubdivisionSound>> list)
{
    return tandrel::BeatPattern (list);
}

} // namespace tandrel::testing
