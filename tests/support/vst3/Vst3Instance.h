#pragma once

#include "support/vst3/Vst3Interfaces.h"

#include <memory>

namespace velmo::test
{
// The built Velmo.vst3 driven as a VST3 host drives it, with no framework host in between: the bundle's module
// entered, one component (IComponent, IAudioProcessor) made by its factory, and the component's edit controller
// (IEditController, IMidiMapping), both initialised with a host context and connected to each other. Torn down in
// the reverse order on destruction.
class Vst3Instance
{
public:
    // Null, with `error` filled, when the bundle cannot be loaded or offers no component.
    static std::unique_ptr<Vst3Instance> load (juce::String& error);
    ~Vst3Instance();

    Steinberg::Vst::IComponent& component() const { return *componentPtr; }
    Steinberg::Vst::IAudioProcessor& processor() const { return *processorPtr; }
    Steinberg::Vst::IEditController& controller() const { return *controllerPtr; }
    Steinberg::Vst::IMidiMapping* midiMapping() const { return midiMappingPtr; }

    // The component's whole state stream, as a host saves it into a project.
    juce::MemoryBlock getState();

    // Hands exactly these bytes to the component's setState, as a host restoring a project does, in a stream that
    // reports its size (the plug-in reads it at once) or one that does not (the plug-in reads it in pieces).
    Steinberg::tresult setState (const juce::MemoryBlock& bytes, bool streamReportsItsSize = true);

    // Hands these bytes to the controller's setComponentState, as a host does with the bytes it has just given the
    // component's setState.
    Steinberg::tresult setControllerState (const juce::MemoryBlock& bytes);

    Vst3Instance (const Vst3Instance&) = delete;
    Vst3Instance& operator= (const Vst3Instance&) = delete;

private:
    struct Module;
    struct Host;

    explicit Vst3Instance (std::shared_ptr<Module>);

    std::shared_ptr<Module> module;
    std::unique_ptr<Host> hostContext;
    Steinberg::Vst::IComponent* componentPtr = nullptr;
    Steinberg::Vst::IAudioProcessor* processorPtr = nullptr;
    Steinberg::Vst::IEditController* controllerPtr = nullptr;
    Steinberg::Vst::IMidiMapping* midiMappingPtr = nullptr;
    Steinberg::Vst::IConnectionPoint* componentConnection = nullptr;
    Steinberg::Vst::IConnectionPoint* controllerConnection = nullptr;
};
} // namespace velmo::test
