/*
 * Feeds each fuzz input to two parsers and one caller-supplied check, whose yes or no is only
 * counted; a broken input shows up as a gtest failure recorded in the running test.
 */
#include "support/ReaderFuzz.h"

#include "persistence/FileText.h"

#include <gtest/gtest.h>

#include <iostream>

namespace velmo::test
{
void fuzzTextAndBinaryReaders (FuzzInputs& inputs, int count,
                               const std::function<juce::ValueTree (const juce::String&)>& fromXml,
                               const std::function<juce::ValueTree (const void*, int)>& fromBinary,
                               const std::function<bool (const juce::ValueTree&)>& loadsAndSavesStably)
{
    int accepted = 0;
    for (int i = 0; i < count; ++i)
    {
        const auto bytes = inputs.next();
        const auto text = FileText::fromBytes (bytes.getData(), bytes.getSize());
        if (loadsAndSavesStably (fromXml (text)))
            ++accepted;
        // Counted apart from the text load, so one input can add two: 1000 inputs give at most
        // 2000, and the check at the end needs at least 201.
        if (loadsAndSavesStably (fromBinary (bytes.getData(), (int) bytes.getSize())))
            ++accepted;
        // Looks at the whole current test, so a failure recorded before this call also ends the
        // loop, at input 0.
        if (::testing::Test::HasFailure())
        {
            // The hex dump is capped at the first 512 bytes to keep the log readable.
            ADD_FAILURE() << "input " << i << ": "
                          << juce::String::toHexString (bytes.getData(),
                                                        (int) juce::jmin<size_t> (bytes.getSize(), 512));
            break;
        }
    }

    std::cout << "[ fuzz     ] " << count << " inputs, each through the XML text and the binary stream reader; "
              << accepted << " loads accepted" << std::endl;
    ::testing::Test::RecordProperty ("inputs", count);
    EXPECT_GT (accepted, count / 5) << "the mutations must still reach the readers' inner parts";
}
} // namespace velmo::test
