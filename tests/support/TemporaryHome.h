#pragma once

#include <juce_core/juce_core.h>

namespace velmo::test
{
// Points HOME (and the XDG folders) at a fresh temporary folder for the lifetime of
// the object, so code that touches the user's Documents works in isolation.
class TemporaryHome
{
public:
    TemporaryHome();
    ~TemporaryHome();
    TemporaryHome (const TemporaryHome&) = delete;
    TemporaryHome& operator= (const TemporaryHome&) = delete;

    const juce::File& folder() const { return home; }
    juce::File documents() const { return home.getChildFile ("Documents"); }

private:
    juce::File home;
    juce::String previousHome, previousConfigHome;
    bool hadHome = false, hadConfigHome = false;
};
} // namespace velmo::test
