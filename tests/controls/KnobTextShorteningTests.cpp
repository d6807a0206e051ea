/*
 * Checks the list of ever shorter texts a knob value may be shown as, longest first, and that each
 * listed form is also accepted as a short form of its text.
 */
#include "controls/KnobTextShortening.h"

#include <gtest/gtest.h>

// The rule keeps every minus sign and every digit that changes the value, and shortens only what the face cannot hold.
TEST (KnobTextShortening, DropsTheUnitThenLeadingAndTrailingZerosThenAPlusAndNothingThatChangesTheValue)
{
    struct Case
    {
        const char* text;
        std::vector<juce::String> forms;
    };
    // "+0.50" loses its leading zero, its trailing zero, then its plus. "0.00" ends as "0", not as
    // a bare point, and both halves of "0.10/1.00" are shortened together.
    const Case cases[] = {
        {"-100%", {"-100%", "-100"}},
        {"+100%", {"+100%", "+100", "100"}},
        {"0.10", {"0.10", ".10", ".1"}},
        {"1.00", {"1.00", "1"}},
        {"-0.50", {"-0.50", "-.50", "-.5"}},
        {"0.00", {"0.00", ".00", "0"}},
        {"0.10/1.00", {"0.10/1.00", ".10/1.00", ".1/1"}},
        {"-500", {"-500"}},
        {"127", {"127"}},
        {"100", {"100"}},
        {"+2o", {"+2o", "2o"}},
        {"+500", {"+500", "500"}},
        {"+0.50", {"+0.50", "+.50", "+.5", ".5"}},
        {"-24s", {"-24s"}},
        {"1/8", {"1/8"}},
        {"A+1", {"A+1"}},
        {"10.05", {"10.05"}},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (KnobTextShortening::shortForms (c.text), c.forms) << c.text;
        for (const auto& form : c.forms)
            EXPECT_TRUE (KnobTextShortening::isShortFormOf (form, c.text)) << c.text;
    }
    // Cutting off a digit leaves another value, so a mere prefix is refused.
    EXPECT_FALSE (KnobTextShortening::isShortFormOf ("-10", "-100%"));

}
