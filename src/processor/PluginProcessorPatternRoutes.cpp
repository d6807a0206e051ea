#include "processor/PluginProcessor.h"

#include "model/IdCounters.h"
#include "model/MidiCodes.h"
#include "processor/MidiPoolRules.h"
#include "processor/PatternListeners.h"

#include <algorithm>

// The routes of the notes blocks play: the note and lane routes (to the MIDI pools, the madrigals whose input is the
// block, and the listening blocks and banks through the ordered queue), the void route (a void block's pass-through,
// to its listeners at once), the Global Matrix route (note-ons of MIDI Out 17 mapped through the route table onto
// blocks whose MIDI In is 17), and the ordered flush that delivers the queued notes, note-offs first.
//
// In the plug-in the note, lane and Global Matrix routes run on the audio thread inside processBlock: they only
// post to the fixed queues, touch the madrigals' fixed memory and trigger engines, and allocate nothing. The void
// route and the flush run on the message thread. Thread-local guards keep each route from re-entering itself.

namespace
{
constexpr int kPatternSourceCount = 64;

thread_local bool inMatrixRoute = false;
thread_local bool inInternalPatternRoute = false;

// The void blocks whose route runs on this thread, innermost last. Fixed, so that it never allocates; a chain
// deeper than it holds stops there.
struct VoidRouteStack
{
    static constexpr int kCapacity = 256;
    std::array<int, kCapacity> blocks{};
    int size = 0;

    bool contains (int block) const
    {
        return std::find (blocks.begin(), blocks.begin() + size, block) != blocks.begin() + size;
    }
};
thread_local VoidRouteStack activeVoidRouteStack;

// Sets a thread-local flag for the life of a route and puts back what it was.
class ScopedRouteFlag
{
public:
    explicit ScopedRouteFlag (bool& flagToSet) : flag (flagToSet), previous (flagToSet) { flag = true; }
    ~ScopedRouteFlag() { flag = previous; }
    ScopedRouteFlag (const ScopedRouteFlag&) = delete;
    ScopedRouteFlag& operator= (const ScopedRouteFlag&) = delete;

private:
    bool& flag;
    bool previous;
};

class ScopedVoidRoute
{
public:
    explicit ScopedVoidRoute (int block)
    {
        auto& stack = activeVoidRouteStack;
        if (stack.size < VoidRouteStack::kCapacity)
        {
            stack.blocks[(size_t) stack.size++] = block;
            pushed = true;
        }
    }
    ~ScopedVoidRoute()
    {
        if (pushed)
            --activeVoidRouteStack.size;
    }
    ScopedVoidRoute (const ScopedVoidRoute&) = delete;
    ScopedVoidRoute& operator= (const ScopedVoidRoute&) = delete;

    bool isActive() const { return pushed; }

private:
    bool pushed = false;
};

} // namespace

//======================================================================================================================
// Note and lane routes

[[gnu::hot]] void VelmoAudioProcessor::routeInternalPatternMidiNoteFromBlock (int sourceBlock, int sourceBank,
                                                                              bool isNoteOn, int note, int velocity)
{
    if (sourceBlock < 0 || sourceBlock >= (int) blocks.size() || inInternalPatternRoute)
        return;
    const ScopedRouteFlag guard (inInternalPatternRoute);
    routePlayedNote (sourceBlock, sourceBank, -1, isNoteOn, note, velocity);
}

[[gnu::hot]] void VelmoAudioProcessor::routeInternalPatternMidiLaneFromBlock (int sourceBlock, int sourceBank, int lane,
                                                                              bool isNoteOn, int note, int velocity)
{
    if (sourceBlock < 0 || sourceBlock >= (int) blocks.size())
        return;
    routePlayedNote (sourceBlock, sourceBank, std::clamp (lane, 0, 31), isNoteOn, note, velocity);
}

[[gnu::hot]] void VelmoAudioProcessor::routePlayedNote (int sourceBlock, int sourceBank, int lane, bool isNoteOn,
                                                        int note, int velocity)
{
    note = std::clamp (note, 0, 127);
    velocity = isNoteOn ? std::clamp (velocity, 1, 127) : 0;

    // Only blocks 0..63 take part in pools.
    if (sourceBlock < kPatternSourceCount)
    {
        PendingMidiPoolSourceEvent event;
        event.sourceIndex = sourceBlock;
        event.sourceId = makePoolPatternVoiceToken (sourceBlock, sourceBank, lane);
        event.fromPattern = true;
        event.isNoteOn = isNoteOn;
        event.note = note;
        event.velocity = velocity;
        event.played = stampPlayedNote (sourceBlock, BlockEngine::kPoolSourceStopCount);
        postMidiPoolSourceEvent (event);
    }

    deliverPatternSourceToMadrigals (sourceBlock, sourceBank, lane, true, isNoteOn, note, velocity);

    const auto played = stampPlayedNote (sourceBlock, BlockEngine::engineStopCount (sourceBank));
    PatternListeners::forEach (blocks, madrigals, sourceBlock,
                               [&] (int destination, int destinationBank)
                               {
                                   PendingInternalPatternMidiEvent event;
                                   event.destinationBlock = destination;
                                   event.sourceBlock = sourceBlock;
                                   event.sourceBank = sourceBank;
                                   event.lane = lane;
                                   event.destinationBank = destinationBank;
                                   event.authorised = false;
                                   event.isNoteOn = isNoteOn;
                                   event.note = note;
                                   event.velocity = velocity;
                                   event.played = played;
                                   postOrderedInternalPatternMidiEvent (event);
                               });
}

PlayedNoteSource VelmoAudioProcessor::stampPlayedNote (int blockIndex, int stopCount) const
{
    if (blockIndex < 0 || blockIndex >= (int) blocks.size() || blocks[(size_t) blockIndex] == nullptr)
        return {};
    const auto& block = *blocks[(size_t) blockIndex];
    return {block.state.blockId, block.stopCounts[(size_t) stopCount].load()};
}

bool VelmoAudioProcessor::playedBeforeItsSourceStopped (const PlayedNoteSource& played, int indexWhenPlayed,
                                                        int stopCount) const
{
    if (played.blockId == kInvalidBlockId)
        return false;
    // Looked for where it was first: the list may have been reordered since.
    const auto hasId = [&played] (const std::unique_ptr<BlockEngine>& block)
    { return block != nullptr && block->state.blockId == played.blockId; };
    auto source =
        indexWhenPlayed >= 0 && indexWhenPlayed < (int) blocks.size() && hasId (blocks[(size_t) indexWhenPlayed])
            ? blocks.begin() + indexWhenPlayed
            : std::find_if (blocks.begin(), blocks.end(), hasId);
    return source == blocks.end() || (*source)->stopCounts[(size_t) stopCount].load() != played.stops;
}

//======================================================================================================================
// Void route

void VelmoAudioProcessor::routeVoidPatternMidiNoteImmediately (int voidBlock, bool isNoteOn, int note, int velocity)
{
    if (voidBlock < 0 || voidBlock >= (int) blocks.size() || coordinator == nullptr)
        return;

    // A void block already passing this note on (a chain that came round) ends the chain here.
    if (activeVoidRouteStack.contains (voidBlock))
        return;
    const ScopedVoidRoute route (voidBlock);
    if (!route.isActive())
        return;

    velocity = isNoteOn ? std::clamp (velocity, 1, 127) : 0;
    note = std::clamp (note, 0, 127);

    deliverPatternSourceToMadrigals (voidBlock, -1, -1, false, isNoteOn, note, velocity);
    deliverToListeningPatternsNow (voidBlock, -1, isNoteOn, note, velocity);
}

void VelmoAudioProcessor::deliverToListeningPatternsNow (int source, int sourceBank, bool isNoteOn, int note,
                                                         int velocity)
{
    PatternListeners::forEach (
        blocks, madrigals, source,
        [&] (int destination, int destinationBank)
        {
            if (coordinator == nullptr)
                return;
            if (destinationBank >= 0)
                coordinator->handleSeparatedInternalPatternBankNote (destination, source, sourceBank, -1,
                                                                     destinationBank, isNoteOn, note, velocity);
            else
                coordinator->handleInternalPatternNote (destination, source, sourceBank, -1, isNoteOn, note, velocity);
        });
}

//======================================================================================================================
// Global Matrix route

void VelmoAudioProcessor::routeMatrixMidiNoteFromBlock (int sourceBlock, bool isNoteOn, int note, int velocity,
                                                        int triggerNote)
{
    if (sourceBlock < 0 || sourceBlock >= kPatternSourceCount || !isNoteOn || inMatrixRoute)
        return;

    const auto table = getMatrixMidiRouteTable();
    if (table == nullptr)
        return;

    note = std::clamp (note, 0, 127);
    const int keyNote = triggerNote >= 0 ? std::min (triggerNote, 127) : note;
    const auto routes = table->routesFor (sourceBlock, keyNote);
    if (routes.empty())
        return;

    const ScopedRouteFlag guard (inMatrixRoute);

    // Several routes to one destination chain their mappings in list order.
    std::array<int, kPatternSourceCount> mapped;
    mapped.fill (-1);
    std::array<bool, kPatternSourceCount> reached{};
    const int blockCount = std::min ((int) blocks.size(), kPatternSourceCount);
    for (const auto& route : routes)
    {
        const int destination = route.destinationBlockIndex;
        if (destination < 0 || destination >= blockCount)
            continue;
        auto& destinationNote = mapped[(size_t) destination];
        destinationNote = mapMatrixMidiRouteNote (destinationNote < 0 ? note : destinationNote, route);
        reached[(size_t) destination] = true;
    }

    velocity = std::clamp (velocity, 1, 127);
    // A routed poly note waits for the message thread; it carries its source's stop count, so that a note routed
    // before the source stopped does not start its destination after the stop has stopped it.
    const auto played = stampPlayedNote (sourceBlock, BlockEngine::engineStopCount (-1));
    for (int destination = 0; destination < blockCount; ++destination)
    {
        const int destinationNote = mapped[(size_t) destination];
        auto* block = blocks[(size_t) destination].get();
        if (!reached[(size_t) destination] || destinationNote < 0 || block == nullptr)
            continue;

        if (block->audioView.isPolyphonic())
        {
            if (block->audioView.anyActiveBankTakesGlobalMatrixRoute())
                handOver.postMatrixPolyEvent (destination, destinationNote, velocity, played);
            continue;
        }

        // The live bank's active switch plays no part for the monophonic trigger.
        if (block->audioView.effectiveMidiInput (block->audioView.liveBankIndex()).code !=
                MidiCodes::globalMatrixRoute ||
            block->engine == nullptr)
            continue;
        block->state.runtimeState.lastPlayedMidiNote = destinationNote;
        block->state.runtimeState.midiTransposeRoot = destinationNote;
        block->markChanged(); // a compile under way read the old root
        block->engine->triggerFromMatrix (destinationNote, velocity);
    }
}

//======================================================================================================================
// Ordered flush

void VelmoAudioProcessor::flushOrderedInternalPatternMidiEvents()
{
    auto& sorter = orderedInternalSortScratch;
    sorter.clear();
    handOver.orderedInternalFifo.consumeEach ([&sorter] (const PendingInternalPatternMidiEvent& event)
                                              { sorter.add (event); });
    if (coordinator == nullptr)
        return;

    sorter.sort();
    // A delivery may post further ordered notes (a standalone engine that starts at once): they wait in the queue
    // for the next flush. A note-on whose source engine has stopped since it played it (in the same block, say, as
    // a released key stopped it) is not delivered: the stop has already released this destination.
    sorter.forEachInDeliveryOrder (
        [this] (const PendingInternalPatternMidiEvent& event)
        {
            if (coordinator == nullptr)
                return;
            if (event.isNoteOn && playedBeforeItsSourceStopped (event.played, event.sourceBlock,
                                                                BlockEngine::engineStopCount (event.sourceBank)))
                return;
            if (event.destinationBank >= 0)
                coordinator->handleSeparatedInternalPatternBankNote (
                    event.destinationBlock, event.sourceBlock, event.sourceBank, event.lane, event.destinationBank,
                    event.isNoteOn, event.note, event.velocity);
            else if (event.authorised)
                coordinator->handleAuthorizedInternalPatternNote (event.destinationBlock, event.sourceBlock,
                                                                  event.sourceBank, event.lane, event.isNoteOn,
                                                                  event.note, event.velocity);
            else
                coordinator->handleInternalPatternNote (event.destinationBlock, event.sourceBlock, event.sourceBank,
                                                        event.lane, event.isNoteOn, event.note, event.velocity);
        });
}
