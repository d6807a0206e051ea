#include "playback/PlaybackEngine.h"

void PlaybackEngine::timerCallback()
{
    // Triggers step the pattern one motion at a time; the timer only clocks the Loop modes.
    if (isTrigMode())
    {
        stopTimer();
        return;
    }

    advanceStep();
}

void PlaybackEngine::advanceStep() {}
