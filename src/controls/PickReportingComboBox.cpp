#include "controls/PickReportingComboBox.h"

void PickReportingComboBox::showPopup()
{
    auto* modalBefore = juce::Component::getCurrentlyModalComponent();
    juce::ComboBox::showPopup();

    // The list the framework just opened is the new modal component. The framework answers the callback attached
    // last first, so this one hears the pick while the box still shows what it showed before.
    auto* list = juce::Component::getCurrentlyModalComponent();
    if (list == nullptr || list == modalBefore)
        return;
    juce::ModalComponentManager::getInstance()->attachCallback (
        list, juce::ModalCallbackFunction::create (
                  [safeThis = juce::Component::SafePointer<PickReportingComboBox> (this)] (int result)
                  {
                      if (safeThis != nullptr)
                          safeThis->listClosed (result);
                  }));
}

void PickReportingComboBox::listClosed (int result)
{
    // Closed first, as the box's own answer does, so the report finds the list closed.
    hidePopup();
    if (result != 0 && result == getSelectedId() && onShownItemPickedAgain)
        onShownItemPickedAgain();
}
