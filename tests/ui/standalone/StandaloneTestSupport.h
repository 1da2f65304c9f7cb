#pragma once

#include "ui/EditorTestSupport.h"
#include "ui/standalone/StandaloneHeader.h"

#include <memory>

namespace tandrel::uitest
{

/** An output that plays, as a working audio device reports it. */
inline tandrel::ui::AudioOutputState playingOutput()
{
    tandrel::ui::AudioOutputState state;
    state.kind = tandrel::ui::AudioOutputState::Kind::playing;
    state.typeName = "ALSA";
    state.deviceName = "Test output";
    state.sampleRate = 48000.0;
    return state;
}

/** An editor on a processor made as the Standalone makes it, with the header the Standalone's window
    hands it, wired as the window wires it, on an output that plays unless told otherwise. */
struct StandaloneEditor
{
    explicit StandaloneEditor (EditorWorld& world, juce::PropertySet* settings = nullptr,
                               tandrel::ui::AudioOutputState output = playingOutput())
    {
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
        processor = std::make_unique<ClickTrackProcessor>();
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        editor = std::make_unique<ClickTrackEditor> (*processor, world.connections());
        header = std::make_unique<tandrel::ui::StandaloneHeader> (processor->getStandaloneTransport());
        header->showOutput (output);
        header->attachTo (*editor, settings);
    }

    ~StandaloneEditor()
    {
        processor->editorBeingDeleted (editor.get());
        editor.reset();
        header.reset();
    }

    ClickTrackEditor* operator->() { return editor.get(); }
    tandrel::ui::TransportStrip& strip() { return header->getStrip(); }
    tandrel::StandaloneTransport& transport() { return processor->getStandaloneTransport(); }

    std::unique_ptr<ClickTrackProcessor> processor;
    std::unique_ptr<ClickTrackEditor> editor;
    std::unique_ptr<tandrel::ui::StandaloneHeader> header;
};

} // namespace tandrel::uitest
