/*
 * Makes small audio files on disk for tests: WAV or AIFF with samples computed by a callback, or a
 * bare FLAC header. The writer finishes the file when it is destroyed, so the file is complete
 * once the function has returned.
 */
#include "support/AudioFileFixtures.h"

#include <memory>

namespace velmo::test
{
bool writeAudioFile (const juce::File& file, AudioFileKind kind, int numChannels, double sampleRate, int numFrames,
                     const std::function<float (int channel, int frame)>& valueAt, int bitsPerSample)
{
    // FileOutputStream appends to an existing file, so old content has to go first.
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    if (!stream->openedOk())
        return false;

    std::unique_ptr<juce::AudioFormat> format;
    if (kind == AudioFileKind::wav)
        format = std::make_unique<juce::WavAudioFormat>();
    else
        format = std::make_unique<juce::AiffAudioFormat>();

    // If no writer can be made for this shape, the stream is still ours and is closed on return.
    // That is why it is released only after the null check.
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format->createWriterFor (stream.get(), sampleRate, (unsigned int) numChannels, bitsPerSample, {}, 0));
    if (writer == nullptr)
        return false;
    stream.release(); // the writer owns the stream now

    // Written in chunks, so long files need little memory.
    constexpr int chunkFrames = 65536;
    juce::AudioBuffer<float> chunk (numChannels, chunkFrames);
    for (int start = 0; start < numFrames; start += chunkFrames)
    {
        // 100000 frames become chunks of 65536 and 34464. With zero frames the loop is skipped and
        // the result is still true.
        const auto count = juce::jmin (chunkFrames, numFrames - start);
        for (int channel = 0; channel < numChannels; ++channel)
            for (int i = 0; i < count; ++i)
                chunk.setSample (channel, i, valueAt (channel, start + i));

        if (!writer->writeFromAudioSampleBuffer (chunk, 0, count))
            return false;
    }
    return true;
}

bool writeFlacHeaderFile (const juce::File& file)
{
    // STREAMINFO: block sizes 4096, frame sizes unknown, 44100 Hz, 2 channels, 16 bits, 0 samples, no MD5.
    const unsigned char bytes[] = {
        'f',  'L',  'a',  'C',  0x80, 0x00, 0x00, 0x22, 0x10, 0x00, 0x10, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x0a, 0xc4, 0x42, 0xf0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    };
    // This replaces existing content, so no delete is needed first.
    return file.replaceWithData (bytes, sizeof (bytes));
}
} // namespace velmo::test
