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

void ManualHover::update (bool manualOn)
{
    if (!manualOn)
    {
        clear();
        return;
    }

    auto* under = probes.componentUnderMouse ? probes.componentUnderMouse() : nullptr;
    if (under != nullptr && readout != nullptr && tooltip.isNotEmpty() &&
        (under == readout.getComponent() || readout->isParentOf (under)))
        return;

    juce::String tip;
    auto* found = TooltipManager::findTooltipOwnerForComponent (under, tip);
    if (found == nullptr || tip.isEmpty())
    {
        clear();
        return;
    }

    owner = found;
    if (tip != tooltip)
    {
        // Texts, not components, are timed: two controls with one tooltip share the running time.
        tooltip = tip;
        startMs = probes.nowMs();
        delayRunOut = false;
        clearReadout();
        return;
    }

    if (probes.nowMs() - startMs < (double) delay)
        return;
    delayRunOut = true;

    TooltipManager::ManualEntry entry;
    if (TooltipManager::getManualEntryForTooltip (tooltip, entry))
    {
        if (showEntry)
            showEntry (entry.title, entry.text);
    }
    else
        clearReadout();
}

void ManualHover::clear()
{
    forget();
    clearReadout();
}

void ManualHover::forget()
{
    owner = nullptr;
    tooltip.clear();
    startMs = 0.0;
    delayRunOut = false;
}

void ManualHover::clearReadout()
{
    if (clearEntry)
        clearEntry();
}
