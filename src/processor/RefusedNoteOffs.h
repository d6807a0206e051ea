#pragma once

#include <array>
#include <atomic>
#include <cstdint>

// The host's note-offs that a full hand-over queue refused, one bit per channel and note: a key whose note-off was
// lost would otherwise stay held for good, playing on and owed to every later preset. Marked on the audio thread,
// taken on the message thread; neither allocates nor waits.
class RefusedNoteOffs
{
public:
    static constexpr int kChannels = 16;
    static constexpr int kNotes = 128;

    void mark (int channel, int note) noexcept
    {
        const auto bit = bitOf (channel, note);
        words[bit.word].fetch_or (bit.mask, std::memory_order_acq_rel);
    }

    void markEveryNote (int channel) noexcept
    {
        const auto first = bitOf (channel, 0).word;
        for (int word = 0; word < kWordsPerChannel; ++word)
            words[first + (std::size_t) word].store (~std::uint64_t{0}, std::memory_order_release);
    }

    bool isMarked (int channel, int note) const noexcept
    {
        const auto bit = bitOf (channel, note);
        return (words[bit.word].load (std::memory_order_acquire) & bit.mask) != 0;
    }

    void unmark (int channel, int note) noexcept
    {
        const auto bit = bitOf (channel, note);
        words[bit.word].fetch_and (~bit.mask, std::memory_order_acq_rel);
    }

    // Visits (channel 1..16, note) of every mark, which it takes away.
    template <typename Visit>
    void takeEach (Visit&& visit)
    {
        for (std::size_t word = 0; word < words.size(); ++word)
        {
            auto marks = words[word].exchange (0, std::memory_order_acq_rel);
            for (int bit = 0; marks != 0; ++bit, marks >>= 1)
                if ((marks & 1u) != 0)
                    visit ((int) (word / kWordsPerChannel) + 1, (int) (word % kWordsPerChannel) * 64 + bit);
        }
    }

private:
    static constexpr int kWordsPerChannel = kNotes / 64;

    struct Bit
    {
        std::size_t word;
        std::uint64_t mask;
    };

    static Bit bitOf (int channel, int note) noexcept
    {
        channel = channel < 1 ? 1 : (channel > kChannels ? kChannels : channel);
        note = note < 0 ? 0 : (note >= kNotes ? kNotes - 1 : note);
        const int index = (channel - 1) * kNotes + note;
        return {(std::size_t) (index / 64), std::uint64_t{1} << (index % 64)};
    }

    std::array<std::atomic<std::uint64_t>, (std::size_t) (kChannels* kWordsPerChannel)> words{};
};
