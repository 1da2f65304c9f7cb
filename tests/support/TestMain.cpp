#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// JUCE's timers, async updaters and singletons expect the framework to be initialised.
int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
