#include "processor/ModelWriteCheck.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#endif

namespace
{
// As a debug build stops at it, naming the test and, in a sanitised build, the path of the write.
void stopAtAWriteOutsideAMessage()
{
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::fprintf (stderr,
                  "%s.%s: the model was written on the message thread outside a message while a window is open (make "
                  "the test's gesture inside one: support/gui/InAMessage.h)\n",
                  test != nullptr ? test->test_suite_name() : "?", test != nullptr ? test->name() : "?");
#if defined(__SANITIZE_ADDRESS__)
    __sanitizer_print_stack_trace();
#endif
    std::abort();
}
} // namespace

// Every test process gets a JUCE message manager (no display is needed for it), and the check of model writes on the
// message thread outside its messages armed (ModelWriteCheck), whether ctest runs it or a person does.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    ModelWriteCheck::setArmed (true);
    ModelWriteCheck::setReaction (stopAtAWriteOutsideAMessage);
    return RUN_ALL_TESTS();
}
