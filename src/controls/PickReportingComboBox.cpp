#include "controls/PickReportingComboBox.h"

void PickReportingComboBox::showPopup()
{
    // The list as a plain combo box shows it, with its own answer.
    auto menu = *getRootMenu();
    if (menu.getNumItems() > 0)
    {
        const int selectedId = getSelectedId();
        for (juce::PopupMenu::MenuItemIterator iterator (menu, true); iterator.next();)
            if (auto& item = iterator.getItem(); item.itemID != 0)
                item.isTicked = item.itemID == selectedId;
    }
    else
    {
        menu.addItem (1, getTextWhenNoChoicesAvailable(), false, false);
    }

    juce::Label* shownText = nullptr;
    for (auto* child : getChildren())
        if ((shownText = dynamic_cast<juce::Label*> (child)) != nullptr)
            break;
    if (shownText == nullptr)
    {
        juce::ComboBox::showPopup();
        return;
    }

    auto& lookAndFeel = getLookAndFeel();
    menu.setLookAndFeel (&lookAndFeel);
    menu.showMenuAsync (lookAndFeel.getOptionsForComboBoxPopupMenu (*this, *shownText),
                        juce::ModalCallbackFunction::forComponent (&PickReportingComboBox::listClosed, this));
}

void PickReportingComboBox::listClosed (int result, PickReportingComboBox* box)
{
    if (box == nullptr)
        return;
    box->hidePopup();
    if (result == 0)
        return;
    const bool pickedAgain = result == box->getSelectedId();
    box->setSelectedId (result);
    if (pickedAgain && box->onShownItemPickedAgain)
        box->onShownItemPickedAgain();
}
