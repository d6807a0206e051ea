#include "xyloader/XYLoader.h"

#include <algorithm>

// Zones: where two or more blocks share keys, the tab over those keys in the strip above the lanes, and the menu that
// chooses what a note there does. The zones are derived from the blocks at every change that can move one; only a
// menu choice writes a behaviour, into the zone and into the map under the zone's key.

namespace
{
const juce::Colour kTabFill{0xff252a2d};
const juce::Colour kTabFillOn{0xff30363a};

// A flat rounded box in the tab's colour (its "on" colour while pressed or pointed at) with one line of text that
// fits the 12 px strip; the framework's own button text would leave it 6 px tall.
class ZoneTabLookAndFeel : public juce::LookAndFeel_V4
{
public:
    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& background,
                               bool highlighted, bool down) override
    {
        const bool lit = down || highlighted || button.getToggleState();
        g.setColour (lit ? button.findColour (juce::TextButton::buttonOnColourId) : background);
        // Neighbouring zones' tabs meet edge to edge: a 1 px seam keeps them apart where there is room for it.
        auto box = button.getLocalBounds().toFloat();
        if (box.getWidth() >= 8.0f)
            box.removeFromRight (1.0f);
        g.fillRoundedRectangle (box, 2.0f);
    }

    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override
    {
        return juce::Font (std::min (10.0f, (float) buttonHeight * 0.8f), juce::Font::bold);
    }

    void drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool down) override
    {
        const bool lit = down || button.getToggleState();
        g.setFont (getTextButtonFont (button, button.getHeight()));
        g.setColour (button.findColour (lit ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId));
        g.drawFittedText (button.getButtonText(), button.getLocalBounds().reduced (1, 0), juce::Justification::centred,
                          1, 0.8f);
    }
};

ZoneTabLookAndFeel& zoneTabLookAndFeel()
{
    static ZoneTabLookAndFeel instance;
    return instance;
}

int zoneIndexForKey (const std::vector<XYMultiPatternRegion>& zones, const juce::String& key, int expectedIndex)
{
    if (expectedIndex >= 0 && expectedIndex < (int) zones.size() && zones[(size_t) expectedIndex].combinationKey == key)
        return expectedIndex;
    for (int i = 0; i < (int) zones.size(); ++i)
        if (zones[(size_t) i].combinationKey == key)
            return i;
    return -1;
}
} // namespace

juce::String XYLoader::makeCombinationKey (const std::vector<std::uint64_t>& blockIds)
{
    return XYArrangement::makeCombinationKey (blockIds);
}

bool XYLoader::sameBlockSet (const std::vector<std::uint64_t>& a, const std::vector<std::uint64_t>& b)
{
    return XYArrangement::sameBlockSet (a, b);
}

juce::String XYLoader::behaviourNameForId (int behaviourId)
{
    return XYArrangement::behaviourNameForId (behaviourId);
}

void XYLoader::rebuildMultiPatternRegions()
{
    multiPatternRegions = XYArrangement::computeZones (blocks, madrigalMemberTest(), multiPatternBehaviours);
    syncMultiPatternControls();
    // The Global Matrix offers the zones as targets.
    syncModMatrixControls();
}

void XYLoader::syncMultiPatternControls()
{
    const auto zoneCount = multiPatternRegions.size();
    while (multiPatternTabs.size() > zoneCount)
    {
        removeChildComponent (multiPatternTabs.back().get());
        multiPatternTabs.pop_back();
    }
    while (multiPatternTabs.size() < zoneCount)
    {
        auto tab = std::make_unique<HoverTextButton>();
        tab->setLookAndFeel (&zoneTabLookAndFeel());
        tab->setColour (juce::TextButton::buttonColourId, kTabFill);
        tab->setColour (juce::TextButton::buttonOnColourId, kTabFillOn);
        tab->setColour (juce::TextButton::textColourOffId, juce::Colours::white.withAlpha (0.78f));
        tab->setColour (juce::TextButton::textColourOnId, juce::Colours::white.withAlpha (0.96f));
        // The lanes keep the keyboard focus, so Delete and Ctrl+Z still reach them after a tab was clicked.
        tab->setWantsKeyboardFocus (false);
        tab->setMouseClickGrabsKeyboardFocus (false);
        // A tab is zone i for as long as it lives; a popup click on it does nothing (no onRightClick).
        tab->onClick = [this, index = (int) multiPatternTabs.size()] { showZoneBehaviourMenu (index); };
        addChildComponent (*tab);
        multiPatternTabs.push_back (std::move (tab));
    }

    for (std::size_t i = 0; i < zoneCount; ++i)
        multiPatternTabs[i]->setTooltip (XYArrangement::zoneTooltip ((int) i, multiPatternRegions[i]));
    layoutMultiPatternControls();
}

void XYLoader::layoutMultiPatternControls()
{
    const bool viewShown = ioViewShown || poolViewShown || modMatrixViewShown || madrigalViewShown;
    for (int i = 0; i < (int) multiPatternTabs.size(); ++i)
    {
        auto& tab = *multiPatternTabs[(size_t) i];
        const auto bounds = viewShown ? juce::Rectangle<int>() : getZoneTabBounds (i);
        if (bounds.getWidth() <= 0 || bounds.getHeight() <= 0)
        {
            tab.setVisible (false);
            continue;
        }
        tab.setButtonText (XYArrangement::zoneTabText (i, bounds.getWidth()));
        tab.setBounds (bounds);
        tab.setVisible (true);
    }
}

void XYLoader::showZoneBehaviourMenu (int zoneIndex)
{
    if (zoneIndex < 0 || zoneIndex >= (int) multiPatternRegions.size())
        return;
    // A second click on the tab whose menu is open closes it.
    if (zoneIndex == openZoneMenuIndex)
    {
        juce::PopupMenu::dismissAllActiveMenus();
        openZoneMenuIndex = -1;
        return;
    }

    openZoneMenuIndex = zoneIndex;
    const int serial = ++zoneMenuSerial;
    const auto& zone = multiPatternRegions[(size_t) zoneIndex];
    juce::PopupMenu menu;
    for (const int behaviour : {XYArrangement::kCombineBehaviour, XYArrangement::kIgnoreBehaviour,
                                XYArrangement::kRoundRobinBehaviour, XYArrangement::kRandomBehaviour})
        menu.addItem (behaviour, behaviourNameForId (behaviour), true, zone.behaviourId == behaviour);
    menu.addSeparator();
    menu.addItem (XYArrangement::kExtrapolateCommand, "Extrapolate");

    const auto tab = getZoneTabBounds (zoneIndex);
    const auto below = localPointToGlobal (juce::Point<int> (tab.getCentreX(), tab.getBottom()));

    // The answer acts on the zone that still has the key it opened for: an edit while the menu was open may have
    // moved that zone to another place in the list, or removed it.
    presentMenu (menu, {below.x, below.y, 1, 1},
                 [safe = juce::Component::SafePointer<XYLoader> (this), serial, zoneIndex,
                  key = zone.combinationKey] (int result)
                 {
                     if (safe == nullptr)
                         return;
                     if (serial == safe->zoneMenuSerial)
                         safe->openZoneMenuIndex = -1;
                     if (result == 0)
                         return;
                     const int index = zoneIndexForKey (safe->multiPatternRegions, key, zoneIndex);
                     if (index < 0)
                         return;
                     if (result == XYArrangement::kExtrapolateCommand)
                     {
                         safe->extrapolateZoneToMadrigal (index);
                         return;
                     }

                     // Zones apart from each other over the same blocks share the key, and so the behaviour.
                     safe->multiPatternBehaviours[key.toStdString()] = result;
                     for (auto& other : safe->multiPatternRegions)
                         if (other.combinationKey == key)
                             other.behaviourId = result;
                     safe->syncMultiPatternControls();
                     safe->syncModMatrixControls();
                     safe->repaint();
                     if (safe->onZoneBehavioursChanged)
                         safe->onZoneBehavioursChanged();
                 });
}
