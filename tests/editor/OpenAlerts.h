#pragma once

#include "support/gui/SyntheticInput.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <vector>

namespace velmo::test
{
// The alert boxes on the desktop, oldest first.
inline std::vector<juce::AlertWindow*> openAlerts()
{
    std::vector<juce::AlertWindow*> alerts;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* alert = dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i)))
            alerts.push_back (alert);
    return alerts;
}

// The box's message, as it offers it to accessibility clients ("Title. Message").
inline juce::String alertMessage (juce::AlertWindow& alert)
{
    for (auto* child : alert.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            return label->getText().fromFirstOccurrenceOf (alert.getName() + ". ", false, false);
    return {};
}

inline juce::StringArray alertButtons (juce::AlertWindow& alert)
{
    std::vector<juce::Button*> buttons;
    for (auto* child : alert.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
            buttons.push_back (button);
    std::sort (buttons.begin(), buttons.end(), [] (auto* a, auto* b) { return a->getX() < b->getX(); });
    juce::StringArray texts;
    for (auto* button : buttons)
        texts.add (button->getButtonText());
    return texts;
}

// "Title|Message" of the one open box, or "" when none is open.
inline juce::String onlyAlert()
{
    pumpMessages (30);
    const auto alerts = openAlerts();
    if (alerts.size() != 1)
        return alerts.empty() ? juce::String() : juce::String ("several boxes");
    return alerts.front()->getName() + "|" + alertMessage (*alerts.front());
}

// Clicks the named button of the newest box and lets its result arrive.
inline void answerAlert (const juce::String& button)
{
    pumpMessages (30);
    auto alerts = openAlerts();
    if (alerts.empty())
        return;
    alerts.back()->triggerButtonClick (button);
    pumpMessages (40);
}

inline void closeAllAlerts()
{
    for (int round = 0; round < 8 && !openAlerts().empty(); ++round)
    {
        auto* alert = openAlerts().back();
        const auto buttons = alertButtons (*alert);
        alert->triggerButtonClick (buttons.contains ("Cancel") ? "Cancel" : buttons[0]);
        pumpMessages (30);
    }
}
} // namespace velmo::test
