#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// Every test process gets a JUCE message manager (no display is needed for it).
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
