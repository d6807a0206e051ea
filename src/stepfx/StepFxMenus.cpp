/*
 * Builds the StepFX popup menus as lists of plain items and converts such lists to JUCE menus. The
 * builders take the current state and work out ids, ticks and enabled flags; toPopupMenu copies
 * these over and descends into submenus.
 */
#include "stepfx/StepFxMenus.h"

#include "stepfx/StepFxLookAndFeels.h"

namespace stepfx
{
MenuSpec interpolationMenu (int currentInterpolation)
{
    const char* const names[] = {"Off", "Linear", "Logarithmic", "Exponential"};
    MenuSpec spec;
    // Ids start at 1 because a JUCE popup menu reports 0 when it is dismissed without a choice.
    for (int i = 0; i < 4; ++i)
        spec.push_back ({MenuItemSpec::item, i + 1, names[i], true, i == currentInterpolation});
    return spec;
}

MenuSpec alternateMenu (int activeMask, int playbackMode)
{
    // Lane 1 is forced on, so it shows ticked but disabled. A mask of 4 becomes 5 and ticks lanes
    // 1 and 3.
    const int mask = activeMask | 1;
    MenuSpec spec;
    spec.push_back ({MenuItemSpec::header, 0, "Activate Alternates", false, false});
    for (int lane = 1; lane <= 4; ++lane)
        spec.push_back ({MenuItemSpec::item, kAlternateLaneItemBase + lane, juce::String (lane), lane > 1,
                         (mask & (1 << (lane - 1))) != 0});
    spec.push_back ({MenuItemSpec::separator, 0, {}, false, false});
    spec.push_back ({MenuItemSpec::header, 0, "Mode", false, false});
    const char* const modes[] = {"Off", "Random", "Round Robin"};
    for (int mode = 0; mode < 3; ++mode)
        spec.push_back ({MenuItemSpec::item, kAlternateModeItemBase + mode, modes[mode], true, mode == playbackMode});
    return spec;
}

juce::PopupMenu toPopupMenu (const MenuSpec& spec)
{
    juce::PopupMenu menu;
    for (const auto& entry : spec)
    {
        // One glyph item is enough to switch the whole menu's look, as that look draws other items
        // the usual way. Each submenu decides for itself in its own call.
        if (startsWithNotationGlyph (entry.text))
            menu.setLookAndFeel (&stepFxNotationMenuLF());
        switch (entry.kind)
        {
        case MenuItemSpec::subMenu:
            menu.addSubMenu (entry.text, toPopupMenu (entry.subItems), entry.enabled);
            break;
        case MenuItemSpec::header:
            menu.addSectionHeader (entry.text);
            break;
        case MenuItemSpec::separator:
            menu.addSeparator();
            break;
        case MenuItemSpec::item:
            menu.addItem (entry.id, entry.text, entry.enabled, entry.ticked);
            break;
        }
    }
    return menu;
}
} // namespace stepfx
