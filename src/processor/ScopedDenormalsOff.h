#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#if JUCE_INTEL && JUCE_USE_SSE_INTRINSICS
#include <xmmintrin.h>

// Flush-to-zero and denormals-are-zero for one audio block, the same bits juce::ScopedNoDenormals sets, restored at
// the end. Inline on x86, two instructions, instead of a call into JUCE's code on a page of its own every block.
class ScopedDenormalsOff
{
public:
    ScopedDenormalsOff() noexcept : saved (_mm_getcsr()) { _mm_setcsr (saved | 0x8040u); }
    ~ScopedDenormalsOff() noexcept { _mm_setcsr (saved); }

    ScopedDenormalsOff (const ScopedDenormalsOff&) = delete;
    ScopedDenormalsOff& operator= (const ScopedDenormalsOff&) = delete;

private:
    const unsigned int saved;
};
#else
using ScopedDenormalsOff = juce::ScopedNoDenormals;
#endif
