#pragma once

// A display that wants to hear when one of an engine's steps fired. The engine only keeps the list; the
// editor's poll of the engine's playback mailbox delivers the steps.
class PlaybackListener
{
public:
    virtual ~PlaybackListener() = default;
    virtual void playbackStepChanged (int note, int stepIndex) = 0;
};
