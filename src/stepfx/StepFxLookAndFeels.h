#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// How a few of the StepFX page's controls are drawn. Each look is made on first use and lives until the process
// ends, so it outlives every control wearing it (made at load time, before the framework's colours exist, it would
// assert).

// The Pattern Matrix rows' combo boxes: a flat rounded box in the box's own background colour, centred text, no
// outline and no arrow.
class StepFxNoArrowComboLookAndFeel : public juce::LookAndFeel_V4
{
public:
    ~StepFxNoArrowComboLookAndFeel() override = default;
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY, int buttonW,
                       int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    // The boxes are narrow: their text is kept whole rather than cut.
    void drawLabel (juce::Graphics&, juce::Label&) override;
};

// The Pattern Matrix rows' menu button: draws nothing, yet takes clicks and shows its tooltip.
class StepFxMatrixLaneMenuHitLookAndFeel : public juce::LookAndFeel_V4
{
public:
    ~StepFxMatrixLaneMenuHitLookAndFeel() override = default;
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool, bool) override {}
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool, bool) override {}
};

// The title bar's pattern browser button: bare bold left-aligned text on one line, never wrapped. On a narrow button
// the room beside the name goes first, then the name is squeezed, made smaller and at last cut.
class StepFxPatternTitleBrowserLookAndFeel : public juce::LookAndFeel_V4
{
public:
    ~StepFxPatternTitleBrowserLookAndFeel() override = default;
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool, bool) override {}
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool isHighlighted, bool isDown) override;
    // The name's width at the button's font.
    static int nameWidth (const juce::String& name);
};

// Popup menus whose items begin with a notation glyph (the ratchet delay's note values): the glyph is drawn from the
// embedded notation font and the words after it in the menu's own font, since the system font has no such glyphs.
// Other items draw as usual.
class StepFxNotationMenuLookAndFeel : public juce::LookAndFeel_V4
{
public:
    ~StepFxNotationMenuLookAndFeel() override = default;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;
};

// True when the text begins with a character of the musical symbols block, which only the notation font holds.
bool startsWithNotationGlyph (const juce::String& text);

StepFxNoArrowComboLookAndFeel& stepFxNoArrowComboLF();
StepFxNotationMenuLookAndFeel& stepFxNotationMenuLF();
StepFxMatrixLaneMenuHitLookAndFeel& stepFxMatrixLaneMenuHitLF();
StepFxPatternTitleBrowserLookAndFeel& stepFxPatternTitleBrowserLF();
