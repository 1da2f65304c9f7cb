/*
 * State hooks: saving writes an empty block, and loading ignores its data.
 */
#include "engine/PluginProcessor.h"

void TandrelTestAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    destData.reset();
}

void TandrelTestAudioProcessor::setStateInformation (const void*, int)
{
}
