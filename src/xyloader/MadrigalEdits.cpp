#include "xyloader/MadrigalEdits.h"

#include <algorithm>

namespace
{
constexpr int kNoDestination = 1;
constexpr int kSlotInset = 12;
constexpr int kSlotTop = 8;
constexpr int kSlotGap = 4;
constexpr int kChipWidth = 44;
constexpr int kTypeTextWidth = 62;
constexpr int kMidiOutBoxWidth = 54;
constexpr int kMidiInBoxWidth = 124;
constexpr int kPartGap = 3;
constexpr int kCaptionWidth = 54;
constexpr int kBoxIndent = 58;
constexpr int kBoxHeight = 18;
constexpr int kKnobSize = 28;
constexpr int kShortestGridWithWidgets = 102;
} // namespace

namespace MadrigalEdits
{
void normaliseForPublishing (std::vector<MadrigalState>& madrigals)
{
    for (size_t k = 0; k < madrigals.size(); ++k)
    {
        auto& madrigal = madrigals[k];
        if (madrigal.name.isEmpty())
            madrigal.name = "Madrigal " + juce::String ((int) k + 1);
        if (madrigal.memberBlockIds.size() > (size_t) MadrigalState::kMaxMembers)
            madrigal.memberBlockIds.resize ((size_t) MadrigalState::kMaxMembers);
        const int lastMember = std::max (1, (int) madrigal.memberBlockIds.size()) - 1;
        madrigal.toggleMemberIndex = std::clamp (madrigal.toggleMemberIndex, 0, lastMember);
    }
}

bool remapGlobalMatrixAfterDeletion (std::span<ModMatrixRow> rows, int deleted)
{
    if (deleted < 0 || deleted >= MadrigalState::kMaxMadrigals)
        return false;
    bool changed = false;
    for (auto& row : rows)
    {
        const int target = row.destinationId - kFirstToggleDestination;
        if (target < 0 || target >= MadrigalState::kMaxMadrigals || target < deleted)
            continue;
        if (target == deleted)
        {
            row.destinationId = kNoDestination;
            row.rangeMin = 0;
            row.rangeMax = 127;
            row.destinationBlockId = 0;
        }
        else
            row.destinationId = kFirstToggleDestination + target - 1;
        changed = true;
    }
    return changed;
}

int inputItemForCode (int midiInChannel, int sourceBlockIndex)
{
    if (midiInChannel == 0)
        return kInputAllItem;
    if (midiInChannel >= 1 && midiInChannel <= 16)
        return kFirstChannelItem - 1 + midiInChannel;
    if (midiInChannel == 1000)
        return sourceBlockIndex >= 0 ? kFirstPatternItem + sourceBlockIndex : kInputOffItem;
    if (midiInChannel >= 1100 && midiInChannel <= 1107)
        return kFirstPoolItem + midiInChannel - 1100;
    return kInputOffItem;
}

InputChoice inputChoiceForItem (int itemId)
{
    InputChoice choice;
    if (itemId == kInputAllItem)
        choice.midiInChannel = 0;
    else if (itemId >= kFirstChannelItem && itemId < kFirstChannelItem + 16)
        choice.midiInChannel = itemId - kFirstChannelItem + 1;
    else if (itemId >= kFirstPoolItem && itemId < kFirstPoolItem + 8)
    {
        choice.pool = itemId - kFirstPoolItem;
        choice.midiInChannel = 1100 + choice.pool;
    }
    else if (itemId >= kFirstPatternItem && itemId < kFirstPoolItem)
    {
        choice.midiInChannel = 1000;
        choice.sourceBlockIndex = itemId - kFirstPatternItem;
    }
    return choice;
}

ViewLayout layoutView (juce::Rectangle<int> grid, bool toggleMode)
{
    ViewLayout layout;
    const int gx = grid.getX();
    const int gy = grid.getY();
    const int gh = grid.getHeight();
    const int columnsWidth = std::max (0, grid.getWidth() - 2 * kSlotInset);
    const int slotWidth = std::min (columnsWidth, juce::roundToInt (columnsWidth * 0.56));
    const int slotHeight = std::max (12, (gh - 28) / 4);

    for (int i = 0; i < MadrigalState::kMaxMembers; ++i)
    {
        const juce::Rectangle<int> slot{gx + kSlotInset, gy + kSlotTop + i * (slotHeight + kSlotGap), slotWidth,
                                        slotHeight};
        if (gh > 16 && slot.getBottom() <= gy + gh - 8)
            layout.slots[(size_t) i] = slot;
    }

    const int gap = std::min (columnsWidth - slotWidth, kSlotInset);
    layout.columnWidth = columnsWidth - slotWidth - gap;
    layout.columnX = gx + slotWidth + gap + kSlotInset;
    layout.widgetsShown = gh >= kShortestGridWithWidgets && layout.columnWidth > 0;
    if (!layout.widgetsShown)
        return layout;

    const int x = layout.columnX;
    const int boxWidth = std::max (0, layout.columnWidth - kBoxIndent);
    layout.label = {x, gy + 8, layout.columnWidth, 14};
    layout.input = {x + kBoxIndent, gy + 24, boxWidth, kBoxHeight};
    layout.mode = {x + kBoxIndent, gy + 50, boxWidth, kBoxHeight};
    layout.output = {x + kBoxIndent, gy + 76, boxWidth, kBoxHeight};
    if (toggleMode)
    {
        const int knob = std::min (boxWidth, kKnobSize);
        layout.knob = {x + layout.columnWidth - knob, gy + 45, knob, kKnobSize};
        layout.mode.setWidth (boxWidth - knob - std::min (boxWidth - knob, 4));
    }
    return layout;
}

SlotParts slotParts (juce::Rectangle<int> slot)
{
    SlotParts parts;
    const int chip = std::min (slot.getWidth(), kChipWidth);
    const int textWidth = std::max (0, slot.getWidth() - chip - 8);
    const int textHeight = std::max (0, slot.getHeight() - 4);
    parts.chip = slot.withWidth (chip);
    parts.chipFill = {slot.getX() + 3, slot.getY() + 2, std::max (6, chip) - 6, textHeight};
    parts.textRow = {slot.getX() + chip + 4, slot.getY() + 2, textWidth, textHeight};

    auto rest = parts.textRow;
    parts.typeText = rest.removeFromRight (kTypeTextWidth);
    rest.removeFromRight (kPartGap);
    parts.midiOutBox = rest.removeFromRight (kMidiOutBoxWidth);
    rest.removeFromRight (kPartGap);
    parts.midiInBox = rest.removeFromRight (kMidiInBoxWidth);
    parts.name = rest;
    return parts;
}

std::array<juce::Rectangle<int>, 3> captionBounds (juce::Rectangle<int> grid)
{
    const int gy = grid.getY();
    const int gh = grid.getHeight();
    const auto layout = layoutView (grid, false);
    const int top = gy + std::min (std::max (0, gh - 16), 16) + 8;
    juce::Rectangle<int> column{layout.columnX, top, std::min (layout.columnWidth, kCaptionWidth),
                                std::max (0, gy + gh - top)};
    std::array<juce::Rectangle<int>, 3> captions;
    captions[0] = column.removeFromTop (18);
    column.removeFromTop (kPartGap);
    captions[1] = column.removeFromTop (28);
    column.removeFromTop (kPartGap);
    captions[2] = column.removeFromTop (18);
    return captions;
}
} // namespace MadrigalEdits
