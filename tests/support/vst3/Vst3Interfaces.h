#pragma once

// The VST3 SDK's interfaces as they come with JUCE (headers only: their definitions are compiled once, with JUCE's
// VST3 hosting, into the test binary that hosts the plug-in).
#include <juce_audio_processors/juce_audio_processors.h>

#ifndef JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY
#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#endif
#include <juce_audio_processors/format_types/juce_VST3Headers.h>

#include <cstring>

namespace velmo::test
{
// The FUnknown side of an object the host owns and keeps alive for as long as the plug-in may use it (a stream,
// an event list, parameter changes): it answers for its one interface and does not count references.
template <typename Interface>
class HostOwned : public Interface
{
public:
    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID interfaceId, void** object) override
    {
        if (std::memcmp (interfaceId, Steinberg::FUnknown::iid, sizeof (Steinberg::TUID)) == 0 ||
            std::memcmp (interfaceId, Interface::iid, sizeof (Steinberg::TUID)) == 0)
        {
            *object = static_cast<Interface*> (this);
            return Steinberg::kResultOk;
        }
        *object = nullptr;
        return Steinberg::kNoInterface;
    }

    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }
};

// A VST3 UTF-16 string as text.
inline juce::String fromVst3String (const Steinberg::Vst::TChar* text)
{
    return juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (text)));
}
} // namespace velmo::test
