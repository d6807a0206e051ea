#include "controls/WindowAlerts.h"

#include "controls/HeldNoteKeys.h"

#include <algorithm>

namespace WindowAlerts
{
namespace
{
constexpr int kIconSize = 44;
constexpr int kIconLeft = 18;
constexpr int kIconTop = 26;
constexpr int kWindowMargin = 8;

// Along one side: the least move that puts [start, start + size) inside [low, high), or centred when it is longer.
int placedAlong (int start, int size, int low, int high)
{
    if (size > high - low)
        return low + (high - low - size) / 2;
    return std::clamp (start, low, high - size);
}

// The framework's buttons for a box of one, two or three buttons, with their results and keys.
void addButtons (juce::AlertWindow& box, const juce::String& button1, const juce::String& button2,
                 const juce::String& button3, int numButtons)
{
    if (numButtons == 1)
    {
        box.addButton (button1, 0, juce::KeyPress (juce::KeyPress::escapeKey),
                       juce::KeyPress (juce::KeyPress::returnKey));
        return;
    }
    // A letter held down as a note when the box opens is no answer: its button would take the note's repeats, or its
    // release, for a press.
    const auto letterShortcut = [] (const juce::String& text)
    {
        const auto letter = juce::CharacterFunctions::toLowerCase (text[0]);
        const juce::KeyPress shortcut ((int) letter, 0, letter);
        return HeldNoteKeys::isHeldNote (shortcut) ? juce::KeyPress() : juce::KeyPress ((int) letter, 0, 0);
    };
    const auto shortcut1 = letterShortcut (button1);
    auto shortcut2 = letterShortcut (button2);
    if (shortcut1 == shortcut2)
        shortcut2 = juce::KeyPress();
    if (numButtons == 2)
    {
        box.addButton (button1, 1, juce::KeyPress (juce::KeyPress::returnKey), shortcut1);
        box.addButton (button2, 0, juce::KeyPress (juce::KeyPress::escapeKey), shortcut2);
    }
    else if (numButtons == 3)
    {
        box.addButton (button1, 1, shortcut1);
        box.addButton (button2, 2, shortcut2);
        box.addButton (button3, 0, juce::KeyPress (juce::KeyPress::escapeKey));
    }
}

// The icon's outline with its mark cut out: a warning triangle with "!", or a disc with "i" or "?".
juce::Path iconPath (juce::MessageBoxIconType type, juce::Rectangle<float> area)
{
    juce::Path icon;
    juce::String mark;
    if (type == juce::MessageBoxIconType::WarningIcon)
    {
        icon.addTriangle (area.getCentreX(), area.getY(), area.getRight(), area.getBottom(), area.getX(),
                          area.getBottom());
        icon = icon.createPathWithRoundedCorners (4.0f);
        mark = "!";
        // The mark stands in the triangle's wide lower part.
        area = area.withTrimmedTop (area.getHeight() * 0.28f).withTrimmedBottom (area.getHeight() * 0.06f);
    }
    else
    {
        icon.addEllipse (area);
        mark = type == juce::MessageBoxIconType::InfoIcon ? "i" : "?";
        area = area.reduced (area.getHeight() * 0.15f);
    }
    juce::GlyphArrangement glyphs;
    glyphs.addFittedText (juce::Font (area.getHeight(), juce::Font::bold), mark, area.getX(), area.getY(),
                          area.getWidth(), area.getHeight(), juce::Justification::centred, 1);
    glyphs.createPath (icon);
    icon.setUsingNonZeroWinding (false);
    return icon;
}
} // namespace

juce::AlertWindow* AlertLookAndFeel::createAlertWindow (const juce::String& title, const juce::String& message,
                                                        const juce::String& button1, const juce::String& button2,
                                                        const juce::String& button3, juce::MessageBoxIconType iconType,
                                                        int numButtons, juce::Component* associatedComponent)
{
    auto* box = new juce::AlertWindow (title, message, iconType, associatedComponent);
    // Worn before the buttons go in: a change of look lays the box out anew.
    box->setLookAndFeel (this);
    addButtons (*box, button1, button2, button3, numButtons);

    // The framework's own look: 25 px more room on every side, the buttons kept near the bottom.
    box->setBounds (box->getBounds().withSizeKeepingCentre (box->getWidth() + 50, box->getHeight() + 50));
    for (auto* child : box->getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
            button->setBounds (button->getBounds() + juce::Point<int> (25, 40));

    if (associatedComponent != nullptr)
        if (auto* window = associatedComponent->getTopLevelComponent())
            box->setBounds (placedWithin (box->getBounds(), window->getScreenBounds()));
    return box;
}

void AlertLookAndFeel::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>&,
                                     juce::TextLayout& textLayout)
{
    constexpr float cornerSize = 4.0f;
    g.setColour (alert.findColour (juce::AlertWindow::outlineColourId));
    g.drawRoundedRectangle (alert.getLocalBounds().toFloat(), cornerSize, 2.0f);

    const auto bounds = alert.getLocalBounds().reduced (1);
    g.reduceClipRegion (bounds);
    g.setColour (alert.findColour (juce::AlertWindow::backgroundColourId));
    g.fillRoundedRectangle (bounds.toFloat(), cornerSize);

    const auto type = alert.getAlertType();
    if (type != juce::MessageBoxIconType::NoIcon)
    {
        g.setColour (juce::Colour (type == juce::MessageBoxIconType::WarningIcon ? kWarningColour : kInfoColour));
        g.fillPath (iconPath (type, iconArea (alert.getLocalBounds()).toFloat()));
    }

    g.setColour (alert.findColour (juce::AlertWindow::textColourId));
    const int textLeft = type != juce::MessageBoxIconType::NoIcon ? kTextLeft : 0;
    const juce::Rectangle<int> textBounds (bounds.getX() + textLeft, 30, bounds.getWidth(),
                                           bounds.getHeight() - getAlertWindowButtonHeight() - 20);
    textLayout.draw (g, textBounds.toFloat());
}

AlertLookAndFeel& alertLookAndFeel()
{
    static AlertLookAndFeel instance;
    return instance;
}

juce::Rectangle<int> iconArea (juce::Rectangle<int> boxBounds)
{
    const int size = std::clamp (boxBounds.getHeight() - 2 * kIconTop, 0, kIconSize);
    return {kIconLeft, kIconTop, size, size};
}

juce::Rectangle<int> placedWithin (juce::Rectangle<int> box, juce::Rectangle<int> window)
{
    const auto inside = window.reduced (kWindowMargin);
    return box.withPosition (placedAlong (box.getX(), box.getWidth(), inside.getX(), inside.getRight()),
                             placedAlong (box.getY(), box.getHeight(), inside.getY(), inside.getBottom()));
}

juce::AlertWindow* showAsync (const juce::MessageBoxOptions& options, std::function<void (int)> onResult)
{
    std::unique_ptr<juce::AlertWindow> box (alertLookAndFeel().createAlertWindow (
        options.getTitle(), options.getMessage(), options.getButtonText (0), options.getButtonText (1),
        options.getButtonText (2), options.getIconType(), options.getNumButtons(), options.getAssociatedComponent()));
    box->enterModalState (true, onResult ? juce::ModalCallbackFunction::create (std::move (onResult)) : nullptr, true);
    return box.release();
}

juce::AlertWindow* askForText (const TextRequest& request, juce::Component* associatedComponent,
                               std::function<void (int result, juce::String text)> onResult)
{
    static constexpr const char* fieldName = "name";
    auto* box =
        new juce::AlertWindow (request.title, request.message, juce::MessageBoxIconType::NoIcon, associatedComponent);
    box->addTextEditor (fieldName, request.text, request.fieldLabel);
    box->addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey));
    box->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    // The framework puts the buttons first in the box's focus order, so the box would hand the keyboard focus to "OK"
    // when it opens or its window is activated. The field goes first (it stands above the buttons), and the box takes
    // the focus on opening; the field selects its text whenever it gains it.
    auto* field = box->getTextEditor (fieldName);
    field->setExplicitFocusOrder (1);
    HeldNoteKeys::keepHeldNotesOut (*field);
    box->enterModalState (true,
                          juce::ModalCallbackFunction::create (
                              [safeBox = juce::Component::SafePointer<juce::AlertWindow> (box),
                               onResult = std::move (onResult)] (int result)
                              {
                                  // The box is deleted after this call; one deleted by someone else answered nothing.
                                  if (onResult)
                                      onResult (safeBox != nullptr ? result : 0,
                                                safeBox != nullptr ? safeBox->getTextEditorContents (fieldName)
                                                                   : juce::String());
                              }),
                          true);
    return box;
}

void closeUnanswered (juce::Component& box)
{
    box.exitModalState (0);
    box.setVisible (false);
}
} // namespace WindowAlerts
