#pragma once

#include <juce_core/juce_core.h>

#include <string>

// Bytes gathered in memory and handed on in large pieces: to a stream, when one is given (a file, a compressor), or
// kept whole otherwise. The writers of big trees put down a few bytes at a time, which a stream's virtual write per
// call would make the main cost.
class BufferedSink
{
public:
    static constexpr size_t kPieceBytes = 64 * 1024;

    // Without a stream, everything written stays in bytes().
    explicit BufferedSink (juce::OutputStream* destination = nullptr) : stream (destination)
    {
        buffer.reserve (destination != nullptr ? 2 * kPieceBytes : kPieceBytes);
    }

    void append (const char* data, size_t numBytes)
    {
        buffer.append (data, numBytes);
        passOnIfFull();
    }

    void append (char c)
    {
        buffer.push_back (c);
        passOnIfFull();
    }

    void append (const std::string& text) { append (text.data(), text.size()); }
    void appendRepeated (char c, size_t count)
    {
        buffer.append (count, c);
        passOnIfFull();
    }

    // Bytes written so far, passed on or not.
    size_t size() const { return passedOn + buffer.size(); }

    // Hands on what is left; false when the stream refused any of it.
    bool finish()
    {
        passOn();
        return ok;
    }

    // What was written, when there is no stream.
    std::string& bytes() { return buffer; }

private:
    juce::OutputStream* stream;
    std::string buffer;
    size_t passedOn = 0;
    bool ok = true;

    void passOnIfFull()
    {
        if (stream != nullptr && buffer.size() >= kPieceBytes)
            passOn();
    }

    void passOn()
    {
        if (stream == nullptr || buffer.empty())
            return;
        ok = stream->write (buffer.data(), buffer.size()) && ok;
        passedOn += buffer.size();
        buffer.clear();
    }
};
