#include "controls/FileChooserLaunch.h"

namespace
{
// Every chooser of the window uses the operating system's dialog where there is one.
constexpr bool kUseNativeVelmoFileChooser = true;
} // namespace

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
        holder->launchAsync (flags, [done = std::move (done)] (const juce::FileChooser& chooser)
                             { done (chooser.getResult()); });
    };
}
