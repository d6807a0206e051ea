#pragma once

#include "pages/IntervalInputComponent.h"
#include "pages/SequenceControls.h"

#include <utility>

// Raises the Intervals page's and the sequence panel's own updating flags for its lifetime and then puts back what
// they were: while the window loads a model, the pages must not write half-loaded widgets back into it.
class RaisedPageFlags
{
public:
    RaisedPageFlags (IntervalInputComponent& intervals, SequenceControls& sequence)
        : intervalInput (intervals), sequenceControls (sequence),
          wasIntervalsLoading (std::exchange (intervals.loadingFromModel, true)),
          wasSequenceUpdating (std::exchange (sequence.updatingFromModel, true))
    {
    }
    ~RaisedPageFlags()
    {
        intervalInput.loadingFromModel = wasIntervalsLoading;
        sequenceControls.updatingFromModel = wasSequenceUpdating;
    }
    RaisedPageFlags (const RaisedPageFlags&) = delete;
    RaisedPageFlags& operator= (const RaisedPageFlags&) = delete;

private:
    IntervalInputComponent& intervalInput;
    SequenceControls& sequenceControls;
    const bool wasIntervalsLoading;
    const bool wasSequenceUpdating;
};
