#include "controls/FileChooserLaunch.h"

#include "controls/HeldNoteKeys.h"
#include "controls/WindowAlerts.h"

#include <memory>
#include <vector>

namespace
{
// Every chooser of the window uses the operating system's dialog where there is one.
constexpr bool kUseNativeVelmoFileChooser = true;

// The framework's own dialog (used where the system offers none) cancels on Escape through its "Cancel" button, which
// never hears the key while a text field of the dialog has the keyboard focus: the field keeps Escape to itself. A
// field's key listeners hear a key before the field does.
class EscapeCancelsTheDialog final : public juce::KeyListener
{
public:
    bool keyPressed (const juce::KeyPress& key, juce::Component* origin) override
    {
        if (!key.isKeyCode (juce::KeyPress::escapeKey) || origin == nullptr)
            return false;
        auto* dialog = origin->findParentComponentOfClass<juce::FileChooserDialogBox>();
        auto* cancel = dialog != nullptr ? buttonFor (*dialog, key) : nullptr;
        if (cancel == nullptr)
            return false;
        cancel->triggerClick();
        return true;
    }

    static EscapeCancelsTheDialog& instance()
    {
        // Lives as long as the program: the fields it listens to never outlive it.
        static EscapeCancelsTheDialog listener;
        return listener;
    }

    static void listenToTheFieldsOf (juce::Component& component)
    {
        for (auto* child : component.getChildren())
        {
            if (auto* field = dynamic_cast<juce::TextEditor*> (child))
            {
                field->addKeyListener (&instance());
                HeldNoteKeys::keepHeldNotesOut (*field);
            }
            listenToTheFieldsOf (*child);
        }
    }

private:
    static juce::Button* buttonFor (juce::Component& component, const juce::KeyPress& key)
    {
        for (auto* child : component.getChildren())
        {
            if (auto* button = dynamic_cast<juce::Button*> (child);
                button != nullptr && button->isShowing() && button->isRegisteredForShortcut (key))
                return button;
            if (auto* found = buttonFor (*child, key))
                return found;
        }
        return nullptr;
    }
};

// One token per chooser launched, which the chooser holds with its callback while it waits for an answer.
std::vector<std::weak_ptr<const int>>& waitingChoosers()
{
    static std::vector<std::weak_ptr<const int>> waiting;
    return waiting;
}
} // namespace

bool isAFileChooserOpen()
{
    auto& waiting = waitingChoosers();
    std::erase_if (waiting, [] (const std::weak_ptr<const int>& token) { return token.expired(); });
    return !waiting.empty();
}

FileChooserLauncher makeNativeFileChooserLauncher (std::unique_ptr<juce::FileChooser>& holder)
{
    return [&holder] (const FileChooserRequest& request, std::function<void (const juce::File&)> done)
    {
        holder = std::make_unique<juce::FileChooser> (request.title, request.initialFileOrFolder, request.filter,
                                                      kUseNativeVelmoFileChooser);
        const int flags =
            request.save ? juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles |
                               juce::FileBrowserComponent::warnAboutOverwriting
            : request.folders ? juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories
                              : juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
        auto waiting = std::make_shared<const int> (0);
        waitingChoosers().push_back (waiting);
        holder->launchAsync (flags, [done = std::move (done), waiting] (const juce::FileChooser& chooser)
                             { done (chooser.getResult()); });
        // The framework's dialog is the newest modal component once launched; the system's dialog is none.
        if (auto* dialog = dynamic_cast<juce::FileChooserDialogBox*> (juce::Component::getCurrentlyModalComponent()))
            EscapeCancelsTheDialog::listenToTheFieldsOf (*dialog);
    };
}

void closeFileChooser (std::unique_ptr<juce::FileChooser>& holder)
{
    if (holder == nullptr)
        return;
    // The boxes above the framework's dialog are its own: it asks in one before it replaces a file. They go with it.
    auto& modal = *juce::ModalComponentManager::getInstance();
    std::vector<juce::Component::SafePointer<juce::Component>> above;
    for (int index = 0; index < modal.getNumModalComponents(); ++index)
    {
        auto* component = modal.getModalComponent (index);
        if (dynamic_cast<juce::FileChooserDialogBox*> (component) == nullptr)
        {
            above.emplace_back (component);
            continue;
        }
        for (auto& box : above)
            if (box != nullptr)
                WindowAlerts::closeUnanswered (*box);
        break;
    }
    // Destroying the chooser closes its dialog, and its callback is never called.
    holder.reset();
}
