/*
 * Converts loosely typed stored values into C++ types. A missing value gives the caller's
 * fallback; for numbers and bools the value's own type then picks the conversion, and text is
 * parsed. Whole-number results are limited to their type's range, while infinite or NaN doubles
 * give the fallback. leadingInteger reads the text for the whole-number and bool conversions.
 */
#include "persistence/StoredValues.h"

#include <cmath>
#include <limits>

namespace
{
constexpr double kLargestFloat = (double) std::numeric_limits<float>::max();

// Bounds that are exactly representable as doubles and inside the 64-bit range.
constexpr double kInt64Low = -9.2e18;
// The largest 64-bit integer rounds up to 2^63 as a double, which is out of range, so a slightly
// smaller limit keeps the cast defined.
constexpr double kInt64High = 9.2e18;

bool isMissing (const juce::var& value)
{
    return value.isVoid() || value.isUndefined();
}

// Like the framework's text conversion to bool: a non-zero number, "true" or "yes".
bool textToBool (const juce::String& text)
{
    const auto trimmed = text.trim();
    return StoredValues::leadingInteger (text) != 0 || trimmed.equalsIgnoreCase ("true") ||
           trimmed.equalsIgnoreCase ("yes");
}
} // namespace

namespace StoredValues
{
// Skips leading whitespace, takes an optional minus and stops at the first non-digit: "-12abc"
// gives -12, and "abc" or "+5" gives 0.
std::int64_t leadingInteger (const juce::String& text)
{
    auto character = text.getCharPointer().findEndOfWhitespace();
    const bool negative = *character == '-';
    if (negative)
        ++character;

    // Accumulated as a negative number, whose range is the larger one.
    constexpr auto lowest = std::numeric_limits<std::int64_t>::min();
    std::int64_t value = 0;
    for (;;)
    {
        const auto c = *character;
        if (c < '0' || c > '9')
            break;

        const int digit = (int) (c - '0');
        // Tests before multiplying, so the arithmetic cannot overflow; once the value reaches the
        // lowest it stays there whatever digits follow.
        value = value < (lowest + digit) / 10 ? lowest : value * 10 - digit;
        ++character;
    }

    if (negative)
        return value;
    // The lowest value has no positive counterpart, so it maps to the maximum.
    return value == lowest ? std::numeric_limits<std::int64_t>::max() : -value;
}

int clampToInt (std::int64_t value)
{
    return (int) juce::jlimit<std::int64_t> (std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), value);
}

int toInt (const juce::var& value, int fallback)
{
    if (isMissing (value))
        return fallback;
    if (value.isInt())
        return (int) value;
    if (value.isBool())
        return (bool) value ? 1 : 0;
    if (value.isInt64())
        return clampToInt ((juce::int64) value);
    if (value.isDouble())
    {
        const double number = (double) value;
        if (!std::isfinite (number))
            return fallback;
        // Limited first, then truncated toward zero: 3.9 gives 3 and 1e12 the largest int.
        return (int) juce::jlimit ((double) std::numeric_limits<int>::min(), (double) std::numeric_limits<int>::max(),
                                   number);
    }
    if (value.isString())
        return clampToInt (leadingInteger (value.toString()));
    // Kinds not handled above, such as arrays, give 0 and not the fallback.
    return 0;
}

std::int64_t toInt64 (const juce::var& value, std::int64_t fallback)
{
    if (isMissing (value))
        return fallback;
    if (value.isInt() || value.isInt64())
        return (juce::int64) value;
    if (value.isBool())
        return (bool) value ? 1 : 0;
    if (value.isDouble())
    {
        const double number = (double) value;
        if (!std::isfinite (number))
            return fallback;
        return (std::int64_t) juce::jlimit (kInt64Low, kInt64High, number);
    }
    if (value.isString())
        return leadingInteger (value.toString());
    return 0;
}

bool toBool (const juce::var& value, bool fallback)
{
    if (isMissing (value))
        return fallback;
    if (value.isBool())
        return (bool) value;
    if (value.isInt() || value.isInt64())
        return (juce::int64) value != 0;
    if (value.isDouble())
    {
        const double number = (double) value;
        // NaN compares unequal to 0.0 and would read as true without the finite test.
        return std::isfinite (number) ? number != 0.0 : fallback;
    }
    if (value.isString())
        return textToBool (value.toString());
    return false;
}

double toDouble (const juce::var& value, double fallback)
{
    if (isMissing (value))
        return fallback;
    if (value.isBool())
        return (bool) value ? 1.0 : 0.0;
    if (value.isInt() || value.isInt64())
        return (double) (juce::int64) value;

    double number = 0.0;
    if (value.isDouble())
        number = (double) value;
    else if (value.isString())
        number = value.toString().getDoubleValue();

    return std::isfinite (number) ? number : fallback;
}

float toFloat (const juce::var& value, float fallback)
{
    const double number = toDouble (value, (double) fallback);
    // Too large a number gives the fallback instead of being limited, as 1e39 does.
    return std::abs (number) <= kLargestFloat ? (float) number : fallback;
}

juce::String toString (const juce::var& value, const juce::String& fallback)
{
    if (isMissing (value))
        return fallback;
    return value.toString();
}

juce::StringArray splitAtCommas (const juce::String& text, int maxTokens)
{
    juce::StringArray tokens;
    if (text.isEmpty())
        return tokens;

    auto tokenStart = text.getCharPointer();
    // Empty tokens are kept, so "1,,2" gives three and "1," gives two. Reaching maxTokens ends the
    // loop and drops the rest: "1,2,3" with a limit of 2 gives "1" and "2".
    for (auto character = tokenStart; tokens.size() < maxTokens; ++character)
    {
        const auto c = *character;
        if (c == ',' || c == 0)
        {
            tokens.add (juce::String (tokenStart, character));
            if (c == 0)
                break;
            tokenStart = character + 1;
        }
    }
    return tokens;
}
} // namespace StoredValues
