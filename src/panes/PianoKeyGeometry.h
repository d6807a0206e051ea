#pragma once

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <cmath>

// Where each of the 88 keys (A0 = 21 to C8 = 108) lies on a piano of a given size, which key a point hits and the
// velocity a point on a key stands for. The piano pane paints and hit-tests with the same rectangles.
namespace PianoKeyGeometry
{
constexpr int kLowestNote = 21;
constexpr int kHighestNote = 108;
constexpr int kWhiteKeyCount = 52;
constexpr int kFirstWhiteIndex = 12; // white index of A0
constexpr float kBlackWidthRatio = 0.6f;
constexpr float kBlackHeightRatio = 0.62f;

inline int pitchClassOf (int note)
{
    return ((note % 12) + 12) % 12;
}

inline bool isBlackKey (int note)
{
    const int pc = pitchClassOf (note);
    return pc == 1 || pc == 3 || pc == 6 || pc == 8 || pc == 10;
}

inline bool isOnKeyboard (int note)
{
    return note >= kLowestNote && note <= kHighestNote;
}

// White keys below `note` counted from note 0. A black key counts the white keys below its own pitch class, so its
// index is that of the white key to its right, whose left edge it straddles.
inline int whiteIndex (int note)
{
    static constexpr int kWhitesBelow[12] = {0, 1, 1, 2, 2, 3, 4, 4, 5, 5, 6, 6};
    const int octave = note >= 0 ? note / 12 : -((11 - note) / 12);
    return octave * 7 + kWhitesBelow[pitchClassOf (note)];
}

inline float whiteKeyWidth (float width)
{
    return width / (float) kWhiteKeyCount;
}
inline float blackKeyHeight (float height)
{
    return kBlackHeightRatio * height;
}

// The key's rectangle: a white key spans the full height, a black key 0.6 of the white width and 0.62 of the height,
// centred on the boundary after the white key below it.
inline juce::Rectangle<float> keyBounds (int note, float width, float height)
{
    const float w = whiteKeyWidth (width);
    const float left = (float) (whiteIndex (note) - kFirstWhiteIndex) * w;
    if (isBlackKey (note))
        return {left - 0.5f * kBlackWidthRatio * w, 0.0f, kBlackWidthRatio * w, blackKeyHeight (height)};
    return {left, 0.0f, w, height};
}

// The key under a point, -1 off the keys. Black keys lie on top, so they win in their upper part.
inline int noteAtPoint (juce::Point<float> p, float width, float height)
{
    if (p.x < 0.0f || p.x >= width || p.y < 0.0f || p.y >= height || width <= 0.0f)
        return -1;
    const float w = whiteKeyWidth (width);
    if (p.y < blackKeyHeight (height))
        for (int note = 22; note <= 106; ++note)
            if (isBlackKey (note))
            {
                const auto key = keyBounds (note, width, height);
                if (key.getX() <= p.x && p.x < key.getX() + key.getWidth())
                    return note;
            }
    const int column = (int) (p.x / w);
    for (int note = kLowestNote; note <= kHighestNote; ++note)
        if (!isBlackKey (note) && whiteIndex (note) - kFirstWhiteIndex == column)
            return note;
    return -1;
}

// 127 at the key's top edge falling to 1 at its bottom; halves round away from zero.
inline int velocityAtHeight (int note, float y, float height)
{
    if (!isOnKeyboard (note) || height <= 0.0f)
        return 1;
    const float keyHeight = isBlackKey (note) ? blackKeyHeight (height) : height;
    // (K - y) x 126 / K keeps an exact half exact, so it rounds up as it should.
    const double below = (double) keyHeight - (double) std::clamp (y, 0.0f, keyHeight);
    const double v = std::round (below * 126.0 / (double) keyHeight);
    return v < 126.0 ? (int) v + 1 : 127;
}
} // namespace PianoKeyGeometry
