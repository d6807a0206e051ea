/*
 * Builds quote files in memory with QuoteFileWriter, damages some of them, writes each to a
 * scratch file and compares what ExternalQuoteFile's quick test and full load make of it. The
 * quick test may accept a file that the load then rejects; no case in the table goes the other
 * way. The list handed to load never keeps its old content: it is filled on success and emptied on
 * failure. The last test looks at the writer's bytes alone, without a file.
 */
#include "header/ExternalQuoteFile.h"
#include "header/QuoteFileWriter.h"

#include <gtest/gtest.h>

using namespace velmo::test;

namespace
{
// Holds one file in the temporary folder. juce::TemporaryFile deletes it on destruction, so the
// reference from file() must not outlive this struct.
struct ScratchFile
{
    juce::TemporaryFile temporary{".bin"};
    const juce::File& file() const { return temporary.getFile(); }

    void write (const juce::MemoryBlock& bytes) const { file().replaceWithData (bytes.getData(), bytes.getSize()); }
};
} // namespace

// The quick test reads the header only; the load reads every entry and fails whole on any damaged one.
TEST (ExternalQuoteFile, QuickTestAndLoadAcceptOnlyAWellFormedFile)
{
    auto magicOnly = [] { return QuoteFileWriter().count (1).bytes(); }; // 12 bytes, no entry
    auto elevenBytes = []
    {
        auto bytes = QuoteFileWriter().count (1).bytes();
        bytes.setSize (11);
        return bytes;
    };
    auto withTrailing = []
    {
        auto bytes = QuoteFileWriter().entry ("Listen twice").bytes();
        bytes.append ("garbage", 7);
        return bytes;
    };
    auto oversized = []
    {
        auto bytes = QuoteFileWriter().entry ("Big").bytes();
        // One byte above the limit, the added bytes being zeros. Trailing bytes are accepted
        // elsewhere in the table and the entry itself is whole, so the size alone has to turn this
        // file down.
        bytes.setSize ((size_t) ExternalQuoteFile::kMaxFileBytes + 1, true);
        return bytes;
    };
    auto truncated = []
    {
        auto bytes = QuoteFileWriter().entry ("Cut short here").bytes();
        // The entry still declares its 14 bytes, but only 11 of them are left.
        bytes.setSize (bytes.getSize() - 3);
        return bytes;
    };

    struct Case
    {
        const char* what;
        juce::MemoryBlock bytes;
        // True for looksValid with false for loads means that the fault lies beyond the header:
        // "count 5000 with one entry" has an allowed count and fails only when the second entry is
        // read.
        bool looksValid, loads;
        juce::StringArray quotes;
    };
    const Case cases[] = {
        {"two quotes, trimmed",
         QuoteFileWriter().entry ("  Less is more.\n").entry (juce::String::fromUTF8 ("Ré ♪")).bytes(),
         true,
         true,
         {"Less is more.", juce::String::fromUTF8 ("Ré ♪")}},
        {"trailing bytes are ignored", withTrailing(), true, true, {"Listen twice"}},
        {"an empty entry keeps its place in the key",
         QuoteFileWriter().entry (" \t").entry ("Second").bytes(),
         true,
         true,
         {"Second"}},
        {"eleven bytes", elevenBytes(), false, false, {}},
        {"header without the entry", magicOnly(), true, false, {}},
        {"count 0", QuoteFileWriter().count (0).entry ("x").bytes(), false, false, {}},
        {"count 5001", QuoteFileWriter().count (5001).entry ("x").bytes(), false, false, {}},
        {"count 5000 with one entry", QuoteFileWriter().count (5000).entry ("x").bytes(), true, false, {}},
        {"wrong magic", QuoteFileWriter().magic ("VLMXQ002").entry ("x").bytes(), false, false, {}},
        {"second entry of length 0",
         QuoteFileWriter().count (3).entry ("One").rawEntry ("", 0).entry ("Three").bytes(),
         true,
         false,
         {}},
        {"entry longer than 8192", QuoteFileWriter().rawEntry ("x", 8193).bytes(), true, false, {}},
        {"negative length", QuoteFileWriter().rawEntry ("x", -1).bytes(), true, false, {}},
        {"short read", truncated(), true, false, {}},
        {"every entry blank", QuoteFileWriter().entry ("   ").entry ("\n").bytes(), true, false, {}},
        {"over 4 MiB", oversized(), false, false, {}},
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ScratchFile scratch;
        scratch.write (c.bytes);
        EXPECT_EQ (ExternalQuoteFile::looksValid (scratch.file()), c.looksValid);
        // Starts with a stale quote so that the comparison below also shows that load discards it,
        // whether it succeeds or fails.
        juce::StringArray quotes{"left over from before"};
        EXPECT_EQ (ExternalQuoteFile::load (scratch.file(), quotes), c.loads);
        EXPECT_EQ (quotes, c.quotes);
    }
}

TEST (ExternalQuoteFile, AMissingFileIsQuietlyNotThere)
{
    const auto missing = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("no-such-quotes.bin");
    // As with a damaged file, the old quotes must be gone after the failed load.
    juce::StringArray quotes{"old"};
    EXPECT_FALSE (ExternalQuoteFile::looksValid (missing));
    EXPECT_FALSE (ExternalQuoteFile::load (missing, quotes));
    EXPECT_TRUE (quotes.isEmpty());
}

// The stored bytes are not the text: every byte is keyed by its entry and position.
TEST (ExternalQuoteFile, StoresNoTextInTheClear)
{
    const auto bytes = QuoteFileWriter().entry ("aaaaaaaa").entry ("aaaaaaaa").bytes();
    const auto stored = juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()), (int) bytes.getSize());
    EXPECT_FALSE (stored.contains ("aaaa"));
    // The header takes 12 bytes and each entry begins with a 4-byte length, so the first text lies
    // at 12 + 4 = 16 and the second at 16 + 8 + 4 = 28. Equal texts must differ here because their
    // entry numbers do.
    juce::MemoryBlock first (static_cast<const char*> (bytes.getData()) + 16, 8);
    juce::MemoryBlock second (static_cast<const char*> (bytes.getData()) + 28, 8);
    EXPECT_NE (first, second);
}
