#pragma once

#include "editor/PluginEditor.h"
#include "support/ProcessorHost.h"

#include <memory>

namespace velmo::test
{
// A processor prepared as a host prepares it, and its window. The window goes first when the rig goes.
//     EditorRig rig;                                   // a plug-in
//     EditorRig standalone (EditorRig::standalone());  // the standalone application
//     rig.open();                                      // the window as the host makes it
struct EditorRig
{
    static VelmoAudioProcessor::RunMode standalone() { return VelmoAudioProcessor::RunMode::standalone; }

    explicit EditorRig (VelmoAudioProcessor::RunMode mode = VelmoAudioProcessor::RunMode::plugin)
        : host (44100.0, 512, mode)
    {
    }

    ~EditorRig() { editor.reset(); }

    VelmoAudioProcessor& processor() { return *host.processor; }

    VelmoAudioProcessorEditor& open()
    {
        editor = std::make_unique<VelmoAudioProcessorEditor> (processor());
        return *editor;
    }

    ProcessorHost host;
    std::unique_ptr<VelmoAudioProcessorEditor> editor;
};
} // namespace velmo::test
