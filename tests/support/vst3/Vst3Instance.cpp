/*
 * Loads the plug-in's shared object with dlopen and builds a connected component and controller
 * pair from its factory. load opens or reuses the module, creates and initialises the component,
 * then the controller it names, connects the two and passes the component's state to the
 * controller. State crosses the plug-in boundary through in-memory streams that live for one call.
 * Instances share ownership of the module, so the library stays open until the last of them has
 * released its interfaces. A load that stops half way is undone by the same destructors that end a
 * complete one.
 */
#include "support/vst3/Vst3Instance.h"

#include <dlfcn.h>

namespace velmo::test
{
namespace
{
// A stream over bytes the host holds, for getState and setState. One that reports its size is read by the plug-in
// in one go; without ISizeableStream the plug-in reads it in pieces until it ends.
class BytesStream final : public Steinberg::IBStream, public Steinberg::ISizeableStream
{
public:
    BytesStream (juce::MemoryBlock initialBytes, bool reportsItsSize)
        : bytes (std::move (initialBytes)), sizeable (reportsItsSize)
    {
    }

    const juce::MemoryBlock& getBytes() const { return bytes; }

    Steinberg::tresult PLUGIN_API read (void* buffer, Steinberg::int32 numBytes,
                                        Steinberg::int32* numBytesRead) override
    {
        // A request past the end is cut to what is left: with 10 bytes, the cursor at 8 and 4
        // asked for, 2 are copied and the cursor moves to 10. The next read gives 0 bytes and
        // still answers kResultOk, so a reader finds the end by the byte count.
        const auto available = (Steinberg::int64) bytes.getSize() - cursor;
        const auto count = (Steinberg::int32) juce::jlimit<Steinberg::int64> (0, available, numBytes);
        if (count > 0)
            std::memcpy (buffer, static_cast<const char*> (bytes.getData()) + cursor, (size_t) count);
        cursor += count;
        if (numBytesRead != nullptr)
            *numBytesRead = count;
        return Steinberg::kResultOk;
    }

    Steinberg::tresult PLUGIN_API write (void* buffer, Steinberg::int32 numBytes,
                                         Steinberg::int32* numBytesWritten) override
    {
        if (numBytes < 0)
            return Steinberg::kInvalidArgument;
        // Bytes from the cursor on are replaced, and the block grows only when the write runs past
        // its end: with 10 bytes and the cursor at 8, writing 4 gives a 12-byte block. A write
        // that ends inside the block leaves its size alone.
        const auto end = (size_t) cursor + (size_t) numBytes;
        if (end > bytes.getSize())
            bytes.setSize (end);
        std::memcpy (static_cast<char*> (bytes.getData()) + cursor, buffer, (size_t) numBytes);
        cursor = (Steinberg::int64) end;
        if (numBytesWritten != nullptr)
            *numBytesWritten = numBytes;
        return Steinberg::kResultOk;
    }

    Steinberg::tresult PLUGIN_API seek (Steinberg::int64 position, Steinberg::int32 mode,
                                        Steinberg::int64* result) override
    {
        // A mode other than set or current counts from the end. A target before the first byte is
        // refused and leaves the cursor where it was.
        const auto base = mode == kIBSeekSet ? 0 : mode == kIBSeekCur ? cursor : (Steinberg::int64) bytes.getSize();
        if (base + position < 0)
            return Steinberg::kResultFalse;
        cursor = base + position;
        if (result != nullptr)
            *result = cursor;
        return Steinberg::kResultTrue;
    }

    Steinberg::tresult PLUGIN_API tell (Steinberg::int64* position) override
    {
        if (position == nullptr)
            return Steinberg::kInvalidArgument;
        *position = cursor;
        return Steinberg::kResultTrue;
    }

    Steinberg::tresult PLUGIN_API getStreamSize (Steinberg::int64& size) override
    {
        size = (Steinberg::int64) bytes.getSize();
        return Steinberg::kResultOk;
    }

    Steinberg::tresult PLUGIN_API setStreamSize (Steinberg::int64) override { return Steinberg::kNotImplemented; }

    // Held by the host for the whole call: references are not counted.
    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID interfaceId, void** object) override
    {
        const auto is = [&interfaceId] (const Steinberg::FUID& other)
        { return std::memcmp (interfaceId, other.toTUID(), sizeof (Steinberg::TUID)) == 0; };

        if (is (Steinberg::FUnknown::iid) || is (Steinberg::IBStream::iid))
        {
            *object = static_cast<Steinberg::IBStream*> (this);
            return Steinberg::kResultOk;
        }
        // The cast matters, because the two base classes lie at different addresses and a void
        // pointer carries no type to correct that. Without sizeable the request falls through to
        // kNoInterface.
        if (sizeable && is (Steinberg::ISizeableStream::iid))
        {
            *object = static_cast<Steinberg::ISizeableStream*> (this);
            return Steinberg::kResultOk;
        }
        *object = nullptr;
        return Steinberg::kNoInterface;
    }

    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

private:
    juce::MemoryBlock bytes;
    bool sizeable;
    // Shared by read and write, so bytes just written can be read back only after a seek to their
    // start.
    Steinberg::int64 cursor = 0;
};

// The caller owns the reference that a successful queryInterface adds and gives it back with
// releaseAndClear. A null object gives null, as does an interface the object lacks.
template <typename Interface>
Interface* queryFrom (Steinberg::FUnknown* object)
{
    void* result = nullptr;
    if (object == nullptr || object->queryInterface (Interface::iid, &result) != Steinberg::kResultOk)
        return nullptr;
    return static_cast<Interface*> (result);
}

template <typename Interface>
void releaseAndClear (Interface*& object)
{
    if (object != nullptr)
        object->release();
    object = nullptr;
}
} // namespace

// The host context: a name, and no objects to make (the component and its controller talk directly).
struct Vst3Instance::Host final : public HostOwned<Steinberg::Vst::IHostApplication>
{
    Steinberg::tresult PLUGIN_API getName (Steinberg::Vst::String128 name) override
    {
        const juce::String text ("Velmo tests");
        // The limit is in bytes: 128 units of 2 bytes make 256. As a parameter, name is only a
        // pointer, so sizeof (name) would not give the array's size.
        text.copyToUTF16 (reinterpret_cast<juce::CharPointer_UTF16::CharType*> (name), 128 * sizeof (name[0]));
        return Steinberg::kResultOk;
    }

    Steinberg::tresult PLUGIN_API createInstance (Steinberg::TUID, Steinberg::TUID, void** object) override
    {
        *object = nullptr;
        return Steinberg::kNotImplemented;
    }
};

// The bundle's shared object, entered once for all the instances alive at a time, as hosts do.
struct Vst3Instance::Module
{
    void* library = nullptr;
    Steinberg::IPluginFactory* factory = nullptr;
    // Set only when ModuleEntry answered true, so that ModuleExit is paired with a successful
    // entry.
    bool entered = false;

    // The factory's code lives in the library, so the factory is released before ModuleExit and
    // dlclose comes last. Each step has its own check because open drops a partly filled Module
    // when it fails.
    ~Module()
    {
        if (factory != nullptr)
            factory->release();
        if (entered)
            if (auto* moduleExit = (bool (*)()) dlsym (library, "ModuleExit"))
                moduleExit();
        if (library != nullptr)
            dlclose (library);
    }

    static std::shared_ptr<Module> open (juce::String& error)
    {
        // A weak pointer lets instances share one Module without keeping it loaded: once the last
        // owner is gone, lock gives null and the next call opens the library anew.
        static std::weak_ptr<Module> opened;
        if (auto existing = opened.lock())
            return existing;

        const auto path = juce::File (VELMO_VST3_BINARY_DIR).getChildFile ("Velmo.so").getFullPathName();
        auto module = std::make_shared<Module>();
        module->library = dlopen (path.toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
        if (module->library == nullptr)
        {
            error = "cannot open " + path + ": " + juce::String (dlerror());
            return {};
        }

        auto* moduleEntry = (bool (*) (void*)) dlsym (module->library, "ModuleEntry");
        auto* getFactory = (Steinberg::IPluginFactory * (*) ()) dlsym (module->library, "GetPluginFactory");
        // The order of the operands counts: both symbols must exist, then the module is entered,
        // and only then is it asked for its factory. Storing entered inside the condition lets the
        // destructor call ModuleExit even when the factory is missing.
        if (moduleEntry == nullptr || getFactory == nullptr || !(module->entered = moduleEntry (module->library)) ||
            (module->factory = getFactory()) == nullptr)
        {
            error = path + " is no VST3 module";
            return {};
        }

        // Remembered only after success, so the call after a failed one starts again from dlopen.
        opened = module;
        return module;
    }
};

Vst3Instance::Vst3Instance (std::shared_ptr<Module> moduleToUse)
    : module (std::move (moduleToUse)), hostContext (std::make_unique<Host>())
{
}

std::unique_ptr<Vst3Instance> Vst3Instance::load (juce::String& error)
{
    auto module = Module::open (error);
    if (module == nullptr)
        return {};

    // The private constructor rules out make_unique. From here on an early return runs
    // ~Vst3Instance, which accepts pointers that are still null.
    std::unique_ptr<Vst3Instance> instance (new Vst3Instance (module));
    auto& factory = *module->factory;

    for (Steinberg::int32 index = 0; index < factory.countClasses(); ++index)
    {
        Steinberg::PClassInfo info;
        if (factory.getClassInfo (index, &info) == Steinberg::kResultOk &&
            std::strcmp (info.category, kVstAudioEffectClass) == 0)
        {
            factory.createInstance (info.cid, Steinberg::Vst::IComponent::iid, (void**) &instance->componentPtr);
            break;
        }
    }
    if (instance->componentPtr == nullptr ||
        instance->componentPtr->initialize (instance->hostContext.get()) != Steinberg::kResultOk)
    {
        error = "the module makes no component";
        return {};
    }

    instance->processorPtr = queryFrom<Steinberg::Vst::IAudioProcessor> (instance->componentPtr);

    // The component names its controller by class id, and the same factory makes it. With no id,
    // controllerPtr stays null and the check below ends the load.
    Steinberg::TUID controllerId{};
    if (instance->componentPtr->getControllerClassId (controllerId) == Steinberg::kResultOk)
        factory.createInstance (controllerId, Steinberg::Vst::IEditController::iid, (void**) &instance->controllerPtr);
    if (instance->processorPtr == nullptr || instance->controllerPtr == nullptr ||
        instance->controllerPtr->initialize (instance->hostContext.get()) != Steinberg::kResultOk)
    {
        error = "the component has no audio processor or edit controller";
        return {};
    }

    instance->componentConnection = queryFrom<Steinberg::Vst::IConnectionPoint> (instance->componentPtr);
    instance->controllerConnection = queryFrom<Steinberg::Vst::IConnectionPoint> (instance->controllerPtr);
    // Connection points are optional: if either is missing, the load goes on without a connection.
    // Each side has to be told of the other, hence two calls.
    if (instance->componentConnection != nullptr && instance->controllerConnection != nullptr)
    {
        instance->componentConnection->connect (instance->controllerConnection);
        instance->controllerConnection->connect (instance->componentConnection);
    }

    // The controller learns the component's state, as after loading.
    BytesStream state (instance->getState(), true);
    // state is a new stream over the saved bytes, so reading starts at 0; the stream that getState
    // wrote into would stand at its end.
    instance->controllerPtr->setComponentState (&state);

    // Stays null for a controller without MIDI mapping, which does not fail the load.
    instance->midiMappingPtr = queryFrom<Steinberg::Vst::IMidiMapping> (instance->controllerPtr);
    return instance;
}

// Undoes load from its last step back: the two sides are disconnected while both are alive, and
// the extra interfaces are released before their owner is terminated. The members go after this
// body in reverse order of declaration, so hostContext outlives both terminate calls and module is
// let go last.
Vst3Instance::~Vst3Instance()
{
    if (componentConnection != nullptr && controllerConnection != nullptr)
    {
        componentConnection->disconnect (controllerConnection);
        controllerConnection->disconnect (componentConnection);
    }
    releaseAndClear (componentConnection);
    releaseAndClear (controllerConnection);
    releaseAndClear (midiMappingPtr);

    if (controllerPtr != nullptr)
        controllerPtr->terminate();
    releaseAndClear (controllerPtr);

    releaseAndClear (processorPtr);
    if (componentPtr != nullptr)
        componentPtr->terminate();
    releaseAndClear (componentPtr);
}

juce::MemoryBlock Vst3Instance::getState()
{
    BytesStream stream ({}, true);
    componentPtr->getState (&stream);
    return stream.getBytes();
}

Steinberg::tresult Vst3Instance::setState (const juce::MemoryBlock& bytes, bool streamReportsItsSize)
{
    // The component reads a copy from its first byte. The controller is not told here; to keep
    // both in step, the caller passes the same bytes to setControllerState.
    BytesStream stream (bytes, streamReportsItsSize);
    return componentPtr->setState (&stream);
}

Steinberg::tresult Vst3Instance::setControllerState (const juce::MemoryBlock& bytes)
{
    BytesStream stream (bytes, true);
    return controllerPtr->setComponentState (&stream);
}
} // namespace velmo::test
