/*
 * Tallies notes by pitch class and turns one class's tally into a colour. The table made by
 * countPitchClasses is what identityDensityColour takes, and neither keeps any state. The colour
 * depends on the whole table, since both the usual count and the largest one set the scale.
 */
#include "panes/IdentityDensity.h"

#include "model/PositiveModulo.h"

#include <algorithm>
#include <map>

std::array<int, 12> countPitchClasses (const std::vector<int>& notes)
{
    std::array<int, 12> counts{};
    for (int note : notes)
        ++counts[(size_t) pitchClassOf (note)];
    return counts;
}

juce::Colour identityDensityColour (const std::array<int, 12>& counts, int pitchClass, float alpha)
{
    const juce::Colour red (0xffff0000), purple (0xff5f005f), nearBlack (0xff080009);
    const int count = counts[(size_t) pitchClassOf (pitchClass)];
    if (count < 1)
        return juce::Colour (0x00000000);
    const int most = *std::max_element (counts.begin(), counts.end());
    if (most < 2)
        return red.withAlpha (alpha);

    // The usual count: the one most pitch classes share, the smaller on a tie.
    std::map<int, int> classesWithCount;
    for (int c : counts)
        if (c > 0)
            ++classesWithCount[c];
    int usual = 0, shared = 0;
    for (const auto& [value, classes] : classesWithCount)
        if (classes > shared)
        {
            usual = value;
            shared = classes;
        }
    usual = std::min (usual, most);
    if (usual <= 0)
        usual = 1;

    const int excess = count - usual;
    if (excess <= 0)
        return red.withAlpha (alpha);
    // With counts 5, 2, 2 and 1 the usual count is 2, so the 5 has an excess of 3 and depth 0.6,
    // about 0.86 of the way from red to purple. From a largest count of 9 up, the step gives the
    // largest depth 1 before the cap.
    const float step = most < 9 ? 0.2f : 1.0f / (float) std::max (most - usual, 1);
    const float cap = most < 5 ? 0.62f : most < 9 ? 0.72f : most < 17 ? 0.86f : 0.97f;
    const float depth = std::max (std::min ((float) excess * step, cap), 0.0f);
    const auto colour = depth <= 0.7f
                            ? red.interpolatedWith (purple, std::clamp (depth / 0.7f, 0.0f, 1.0f))
                            : purple.interpolatedWith (nearBlack, std::clamp ((depth - 0.7f) / 0.3f, 0.0f, 1.0f));
    return colour.withAlpha (alpha);
}
