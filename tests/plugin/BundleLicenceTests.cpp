#include "support/vst3/VelmoVst3Host.h"

#include <gtest/gtest.h>

// The licences travel inside the bundle a user copies into a host's plug-in folder.
TEST (Vst3Bundle, CarriesTheLicenceTexts)
{
    auto licences = velmo::test::velmoVst3Bundle().getChildFile ("Contents/Resources/licences");
    for (auto* name : {"OFL.txt", "GPL-3.0.txt", "NOTICES"})
    {
        auto file = licences.getChildFile (name);
        ASSERT_TRUE (file.existsAsFile()) << file.getFullPathName();
        EXPECT_GT (file.getSize(), 1000) << name;
    }
    auto notices = licences.getChildFile ("NOTICES").loadFileAsString();
    for (auto* named : {"JUCE", "VST3 SDK", "VST is a trademark of Steinberg", "Bravura", "SIL Open Font License"})
        EXPECT_TRUE (notices.contains (named)) << named;
}
