#pragma once

class VelmoAudioProcessor;

// Marks a window of the processor open for as long as it lives; the window holds it before any of its parts. The pages
// read and write the model in place on the message thread without its lock, so while a window is open the processor
// leaves the work of an offline block rendered on another thread to the message thread.
class WindowPresence
{
public:
    explicit WindowPresence (VelmoAudioProcessor& processorWithWindow);
    ~WindowPresence();

    WindowPresence (const WindowPresence&) = delete;
    WindowPresence& operator= (const WindowPresence&) = delete;

private:
    VelmoAudioProcessor& processor;
};
