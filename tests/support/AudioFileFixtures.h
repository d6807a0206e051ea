#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>

namespace velmo::test
{
enum class AudioFileKind
{
    wav,
    aiff
};

// Writes an audio file of the given shape through JUCE's own writer; the value of each channel and frame comes
// from the function (keep it within -1..1 for integer formats; a 32-bit WAV holds floats). Returns false when the
// file could not be written.
bool writeAudioFile (const juce::File& file, AudioFileKind kind, int numChannels, double sampleRate, int numFrames,
                     const std::function<float (int channel, int frame)>& valueAt, int bitsPerSample = 24);

// A FLAC stream header (the "fLaC" marker and a STREAMINFO block, no audio frames): a real FLAC file's first
// bytes, for checking that formats other than WAV and AIFF are refused.
bool writeFlacHeaderFile (const juce::File& file);
} // namespace velmo::test
