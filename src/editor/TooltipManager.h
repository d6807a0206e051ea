#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>

// The window's hover help. An object of this class is the tooltip bubble over the editor (it exists while the
// tooltips switch is on); its static functions are the in-app manual, whose section titles match the controls'
// tooltip texts.
class TooltipManager
{
public:
    // Paints the bubbles: a dark teal rounded card with a soft shadow, a gloss and light bold text.
    class VelmoTooltipLookAndFeel : public juce::LookAndFeel_V4
    {
    public:
        ~VelmoTooltipLookAndFeel() override = default;
        void drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height) override;
        // Big enough for the text as drawTooltip writes it, each line whole, and placed beside the pointer as JUCE
        // places its own.
        juce::Rectangle<int> getTooltipBounds (const juce::String& text, juce::Point<int> screenPosition,
                                               juce::Rectangle<int> parentArea) override;

        // Where the text of a bubble of that size goes (the shade is one pixel lower); never a negative size.
        static juce::Rectangle<int> textArea (int width, int height);
    };

    struct ManualEntry
    {
        juce::String title; // as written in the manual
        juce::String text;  // the section's body
    };

    // Keyed by the normalised title.
    using ManualMap = std::map<juce::String, ManualEntry>;

    // The bubble window over the parent, shown once the pointer has rested for delayMs.
    TooltipManager (juce::Component* parent, int delayMs);
    ~TooltipManager();

    juce::TooltipWindow& getTooltipWindow() { return tooltipWindow; }
    int getDelayMs() const { return delay; }

    //==================================================================================================================
    // The manual.

    // The embedded manual, read on first use (message thread only).
    static const ManualMap& getManualEntries();
    // Sections of a manual text: "[Title]" lines open a section, "#" lines are comments, any line-break form.
    static ManualMap parseManual (const juce::String& manualText);
    // Lower case without blanks and the characters _-/:#[](){}. ("MIDI Transpose / Fixed" -> miditransposefixed).
    static juce::String normaliseManualKey (juce::String text);
    // The current key for a key of an older tooltip text; empty when there is none.
    static juce::String legacyManualAliasForKey (const juce::String& key);
    // Adds or replaces the section under its key; a section without a key, title or body is dropped.
    static void addManualEntry (ManualMap& map, const juce::String& title, const juce::String& text);
    // The section for a tooltip text, directly or through its alias.
    static bool getManualEntryForTooltip (const juce::String& tooltip, ManualEntry& entry);
    static bool findManualEntry (const ManualMap& map, const juce::String& tooltip, ManualEntry& entry);

    // The nearest of the component and its parents with a non-empty tooltip, whose trimmed text goes to tooltip.
    static juce::Component* findTooltipOwnerForComponent (juce::Component* component, juce::String& tooltip);

private:
    VelmoTooltipLookAndFeel lookAndFeel;
    juce::TooltipWindow tooltipWindow;
    int delay;

    JUCE_DECLARE_NON_COPYABLE (TooltipManager)
};
