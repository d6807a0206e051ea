#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// The StepFX page's popup menus as plain item lists, so what a menu offers is decided (and tested) without showing
// it; toPopupMenu turns a list into the menu the page shows.
namespace stepfx
{
struct MenuItemSpec
{
    enum Kind
    {
        item,
        header,
        separator,
        subMenu // `text` names it; `subItems` holds its items
    };

    Kind kind = item;
    int id = 0;
    juce::String text;
    bool enabled = true;
    bool ticked = false;
    std::vector<MenuItemSpec> subItems{};

    bool operator== (const MenuItemSpec&) const = default;
};

using MenuSpec = std::vector<MenuItemSpec>;

// Ids of the interpolation menu: 1 "Off", 2 "Linear", 3 "Logarithmic", 4 "Exponential" (interpolation + 1).
MenuSpec interpolationMenu (int currentInterpolation);

// Ids of the alternate menu: 101..104 switch lanes 1..4 (1 cannot be switched off), 201..203 the playback mode
// Off, Random, Round Robin.
inline constexpr int kAlternateLaneItemBase = 100;
inline constexpr int kAlternateModeItemBase = 201;
MenuSpec alternateMenu (int activeMask, int playbackMode);

// A menu whose items begin with a notation glyph is drawn with the notation font (the system font has none).
juce::PopupMenu toPopupMenu (const MenuSpec& spec);
} // namespace stepfx
