#include "editor/ManualHover.h"

#include "editor/TooltipManager.h"

ManualHover::ManualHover (int delayMs, Probes p) : delay (delayMs)
{
    setProbes (std::move (p));
}

juce::Component* ManualHover::componentWithin (juce::Component& window, juce::Component* candidate)
{
    return candidate != nullptr && (candidate == &window || window.isParentOf (candidate)) ? candidate : nullptr;
}

void ManualHover::setProbes (Probes newProbes)
{
    probes = std::move (newProbes);
    if (!probes.nowMs)
        probes.nowMs = [] { return juce::Time::getMillisecondCounterHiRes(); };
}

void ManualHover::pointerMoved()
{
    lastMoveMs = probes.nowMs();
}

bool ManualHover::isOverReadout (juce::Component* under) const
{
    return under != nullptr && readout != nullptr && (under == readout.getComponent() || readout->isParentOf (under));
}

void ManualHover::update (bool manualOn)
{
    if (!manualOn)
    {
        clear();
        return;
    }

    auto* under = probes.componentUnderMouse ? probes.componentUnderMouse() : nullptr;
    const double now = probes.nowMs();
    if (under != lastUnder)
    {
        // Another component under the pointer means it moved, even when no move was reported.
        lastUnder = under;
        lastMoveMs = now;
    }

    // Reading (or scrolling) the section: nothing under the pointer explains anything else.
    if (isOverReadout (under))
    {
        forgetTiming();
        restingWithoutEntry = false;
        return;
    }

    juce::String tip;
    auto* found = TooltipManager::findTooltipOwnerForComponent (under, tip);
    TooltipManager::ManualEntry entry;
    if (found == nullptr || tip.isEmpty() || !TooltipManager::getManualEntryForTooltip (tip, entry))
    {
        // Crossed on the way to the pane, or rested on: only a rest clears what is shown.
        forgetTiming();
        restingWithoutEntry = true;
        if (entryShown && now - lastMoveMs >= kClearAfterRestMs)
            clearReadout();
        return;
    }

    restingWithoutEntry = false;
    owner = found;
    if (tip != tooltip)
    {
        // Texts, not components, are timed: two controls with one tooltip share the running time. What is shown
        // stays until this section is ready.
        tooltip = tip;
        startMs = now;
        delayRunOut = false;
        return;
    }

    if (now - startMs < (double) delay)
        return;
    delayRunOut = true;
    entryShown = true;
    if (showEntry)
        showEntry (entry.title, entry.text);
}

void ManualHover::clear()
{
    forgetTiming();
    restingWithoutEntry = false;
    clearReadout();
}

void ManualHover::forgetTiming()
{
    owner = nullptr;
    tooltip.clear();
    startMs = 0.0;
    delayRunOut = false;
}

void ManualHover::clearReadout()
{
    entryShown = false;
    if (clearEntry)
        clearEntry();
}
