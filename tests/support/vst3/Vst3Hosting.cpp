// JUCE's VST3 hosting code, compiled only into the test binary that hosts the
// plug-in: the shared library is built without it so the plug-in does not carry it.
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <sys/utsname.h>
#undef KeyPress

namespace juce
{
// The module's own file defines this helper next to the hosting code it includes.
template <typename Callback>
void callOnMessageThread (Callback&& callback)
{
    if (MessageManager::getInstance()->existsAndIsLockedByCurrentThread())
    {
        callback();
        return;
    }

    WaitableEvent completionEvent;
    MessageManager::callAsync ([&callback, &completionEvent]
                               {
                                   callback();
                                   completionEvent.signal();
                               });
    completionEvent.wait();
}
} // namespace juce

#include <juce_audio_processors/utilities/juce_FlagCache.h>
#include <juce_audio_processors/format_types/juce_VST3PluginFormat.cpp>

#include "support/vst3/VelmoVst3Host.h"

namespace velmo::test
{
juce::StringArray vst3ProgramNames (juce::AudioPluginInstance& plugin)
{
    // JUCE's host lists programs only through a program-change parameter, which a
    // plug-in with a single program does not have; ask the unit interface directly.
    struct Visitor : juce::ExtensionsVisitor
    {
        juce::StringArray names;

        void visitVST3Client (const VST3Client& client) override
        {
            Steinberg::Vst::IUnitInfo* units = nullptr;
            auto* component = client.getIComponentPtr();
            if (component == nullptr
                || component->queryInterface (Steinberg::Vst::IUnitInfo::iid, (void**) &units) != Steinberg::kResultOk
                || units == nullptr)
                return;

            for (Steinberg::int32 list = 0; list < units->getProgramListCount(); ++list)
            {
                Steinberg::Vst::ProgramListInfo info {};
                if (units->getProgramListInfo (list, info) != Steinberg::kResultOk)
                    continue;
                for (Steinberg::int32 program = 0; program < info.programCount; ++program)
                {
                    Steinberg::Vst::String128 name {};
                    if (units->getProgramName (info.id, program, name) == Steinberg::kResultOk)
                        names.add (juce::toString (name));
                }
            }
            units->release();
        }
    } visitor;

    plugin.getExtensions (visitor);
    return visitor.names;
}
} // namespace velmo::test
