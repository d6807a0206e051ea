/*
 * Places the keys of one octave and finds the key under a point. Both directions read the same
 * tables, measured in white-key widths, so the drawn keys and the hit areas agree.
 */
#include "pages/OffsetKeyboardGeometry.h"

#include <algorithm>

namespace offset_keyboard
{
namespace
{
constexpr std::array<int, 7> kWhitePitchClasses{0, 2, 4, 5, 7, 9, 11};
constexpr std::array<int, 5> kBlackPitchClasses{1, 3, 6, 8, 10};
// Left edges of the black keys, in white-key widths.
constexpr std::array<float, 5> kBlackLefts{0.7f, 1.7f, 3.7f, 4.7f, 5.7f};
constexpr float kBlackWidth = 0.6f;
constexpr float kBlackHeight = 0.62f;
} // namespace

bool isBlackKey (int pitchClass)
{
    return std::find (kBlackPitchClasses.begin(), kBlackPitchClasses.end(), pitchClass) != kBlackPitchClasses.end();
}

std::array<Key, 12> layOutKeys (juce::Rectangle<int> area)
{
    // Slots 0..6 hold the white keys and 7..11 the black ones, so drawing in array order puts the
    // black keys on top.
    std::array<Key, 12> keys{};
    const auto a = area.toFloat();
    const float wk = a.getWidth() / 7.0f;
    for (size_t i = 0; i < kWhitePitchClasses.size(); ++i)
        keys[i] = {kWhitePitchClasses[i], false, {a.getX() + (float) i * wk, a.getY(), wk, a.getHeight()}};
    for (size_t i = 0; i < kBlackPitchClasses.size(); ++i)
        keys[7 + i] = {kBlackPitchClasses[i],
                       true,
                       {a.getX() + kBlackLefts[i] * wk, a.getY(), kBlackWidth * wk, kBlackHeight * a.getHeight()}};
    return keys;
}

int pitchClassAt (juce::Rectangle<int> area, juce::Point<int> point)
{
    if (area.isEmpty() || !area.contains (point))
        return -1;
    const float wk = (float) area.getWidth() / 7.0f;
    const float x = (float) (point.x - area.getX());
    const float y = (float) (point.y - area.getY());
    // Black keys are tested first because they overlap the white ones. In an area 70 wide, C#
    // spans 7 to 13: x = 8 gives 1 near the top and 0 lower down.
    if (y < kBlackHeight * (float) area.getHeight())
        for (size_t i = 0; i < kBlackPitchClasses.size(); ++i)
        {
            const float left = kBlackLefts[i] * wk;
            if (x >= left && x < left + kBlackWidth * wk)
                return kBlackPitchClasses[i];
        }
    // The clamp keeps the index inside the table whatever the division rounds to.
    return kWhitePitchClasses[(size_t) std::clamp ((int) (x / wk), 0, 6)];
}
} // namespace offset_keyboard
