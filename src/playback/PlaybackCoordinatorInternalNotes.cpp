#include "playback/PlaybackCoordinator.h"

// Notes that patterns pass to one another: releasing what a source drove, and restarting the Trig Cycle
// patterns downstream of an external start.

void PlaybackCoordinator::releaseInternalDestinationsForSource (int, int)
{
    // Pattern-to-pattern delivery is not built yet, so no source drives a destination and there is nothing to
    // release.
}

void PlaybackCoordinator::resetTrigCycleDescendantsForExternalStart (const std::vector<int>&)
{
    // Pattern-to-pattern delivery is not built yet, so an external start has no chain below it to restart.
}
