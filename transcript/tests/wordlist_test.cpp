/*
 * Exercises the word list together with the source, word and pool classes it works with.
 * TestSource feeds words in a fixed order, Build turns them into entries with a heading before
 * each new first letter, and Describe flattens the result into strings to compare. The pool is
 * reached without an object, so its blocks are shared by the whole test program and a test that
 * counts them has to set the starting state itself.
 */
#include "transcript/wordlist.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A source that keeps its words in hash chain 0, in order, and hands them
// to the list in that order.
class TestSource : public CWordSource {
public:
    explicit TestSource(const std::vector<std::string>& words)
    {
        CConcordedWord* next = nullptr;
        // Each new word takes the chain so far as its next, so going through the words backwards
        // leaves the first one at the head.
        for (auto it = words.rbegin(); it != words.rend(); ++it)
            next = new CConcordedWord(next, it->c_str(), 1);
        ppHashTable[0] = next;
    }
    int Enumerate(WordListAddFn add, void* context, void* argument) override
    {
        lastArgument = argument;
        // ClearSource leaves the table pointer null, and a source in that state enumerates
        // nothing.
        for (CConcordedWord* w = ppHashTable != nullptr ? ppHashTable[0] : nullptr; w != nullptr; w = w->pNext)
            add(context, w);
        return 77;
    }
    void* lastArgument = nullptr;
};

std::vector<std::string> Describe(CWordList& list)
{
    std::vector<std::string> out;
    for (uint32_t i = 0; i < list.GetCount(); ++i) {
        const CWordListEntry* e = list.GetEntry(i);
        if (e->dwKind == WORDLIST_HEADING)
            out.push_back("[" + std::string(1, static_cast<char>(e->dwLetter)) + "]");
        else
            out.push_back(e->pWord->GetText());
    }
    return out;
}

TEST(WordList, HeadingsBeforeEachNewUpperCasedLetter)
{
    auto* source = new TestSource({"apple", "Avocado", "bean", "\xE9t\xE9", "\xC9lan"});
    CWordList list(source, 100);
    int marker = 0;
    EXPECT_EQ(list.Build(&marker), 77);
    EXPECT_EQ(source->lastArgument, &marker);
    // 0xE9 and 0xC9 share one heading, so upper-casing must reach beyond ASCII. Five words and
    // three headings make the eight entries counted after the rebuild.
    EXPECT_EQ(Describe(list), (std::vector<std::string>{"[A]", "apple", "Avocado", "[B]", "bean", "[\xC9]",
                                                        "\xE9t\xE9", "\xC9lan"}));
    EXPECT_EQ(list.GetEntry(list.GetCount()), nullptr);

    // A rebuild starts over, headings included.
    EXPECT_EQ(list.Build(nullptr), 77);
    EXPECT_EQ(list.GetCount(), 8u);
    EXPECT_EQ(list.GetSource(), source);
}

TEST(WordList, DigitGetsAHeading)
{
    CWordList list(new TestSource({"1984", "1999", "apple"}), 10);
    list.Build(nullptr);
    EXPECT_EQ(Describe(list), (std::vector<std::string>{"[1]", "1984", "1999", "[A]", "apple"}));
}

TEST(WordList, TableGrowsBy8000WhenFull)
{
    std::vector<std::string> words(8000, "same");  // one heading + 8000 words = 8001 entries
    CWordList list(new TestSource(words), 8000);
    list.Build(nullptr);
    EXPECT_EQ(list.GetCount(), 8001u);
    EXPECT_EQ(list.GetCapacity(), 16000u);
    EXPECT_EQ(list.GetEntry(8000)->pWord->GetText(), std::string("same"));
}

// A heading and its word are two entries: with one free slot left the table
// must grow before either is written, not write the word past its end.
TEST(WordList, HeadingAndWordNeverOverrunTheTable)
{
    // With 3 slots, [A] and a fill two and [B] would take the last, leaving none for b. Capacity 1
    // meets this at the first pair, and 0 starts with no room at all.
    for (uint32_t capacity : {0u, 1u, 2u, 3u}) {
        SCOPED_TRACE(capacity);
        CWordList list(new TestSource({"a", "b", "c"}), capacity);
        list.Build(nullptr);
        EXPECT_EQ(Describe(list), (std::vector<std::string>{"[A]", "a", "[B]", "b", "[C]", "c"}));
        EXPECT_GE(list.GetCapacity(), list.GetCount());
    }
}

TEST(WordList, CompareByCollationWeights)
{
    auto* source = new TestSource({});
    CWordList list(source, 1);
    EXPECT_EQ(list.Compare("bean", "bean"), 0);
    EXPECT_EQ(list.Compare("", ""), 0);
    EXPECT_EQ(list.Compare("bea", "bean"), -1);  // byte 0 weighs least
    EXPECT_EQ(list.Compare("bean", "bea"), 1);
    EXPECT_EQ(list.Compare("Bean", "bean"), -1);

    // Case-blind weights make the two equal; a heavy byte 0 makes a prefix
    // sort after the longer word.
    source->wCollation[static_cast<uint8_t>('B')] = source->wCollation[static_cast<uint8_t>('b')];
    EXPECT_EQ(list.Compare("Bean", "bean"), 0);
    source->wCollation[0] = 1000;
    // The shorter word's closing zero meets the n of the longer one, so weight 1000 decides the
    // result.
    EXPECT_EQ(list.Compare("bea", "bean"), 1);
}

TEST(WordList, ClearSourceDeletesWordsAndFreesThePool)
{
    auto* source = new TestSource({"x", "y"});
    CWordList list(source, 10, /*notOwner=*/true);
    list.Build(nullptr);
    // Makes sure the pool holds a block, so the count of 0 below shows that ClearSource emptied
    // it.
    ASSERT_NE(CWordPool::Allocate(10), nullptr);
    list.ClearSource();
    EXPECT_EQ(source->ppHashTable, nullptr);
    EXPECT_EQ(CWordPool::GetBlockCount(), 0u);
    list.ClearSource();  // twice is harmless
    delete source;       // the list does not own it
}

TEST(WordPool, BlocksOf64000OrTheRequest)
{
    // Blocks left by earlier tests would upset the counts below.
    CWordPool::Free();
    char* small = static_cast<char*>(CWordPool::Allocate(10));
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(CWordPool::GetBlockCount(), 1u);
    EXPECT_EQ(CWordPool::GetHeadBlockSize(), 64000u);
    char* next = static_cast<char*>(CWordPool::Allocate(20));
    EXPECT_EQ(next, small + 10);  // served from the same block
    EXPECT_EQ(CWordPool::GetBlockCount(), 1u);
    EXPECT_EQ(CWordPool::GetHeadBytesLeft(), 64000u - 30u);

    // Too big for the 63970 bytes left and for a standard block, so it gets a block of exactly its
    // own size, which becomes the head with nothing left.
    ASSERT_NE(CWordPool::Allocate(100000), nullptr);
    EXPECT_EQ(CWordPool::GetBlockCount(), 2u);
    EXPECT_EQ(CWordPool::GetHeadBlockSize(), 100000u);
    EXPECT_EQ(CWordPool::GetHeadBytesLeft(), 0u);
    CWordPool::Free();
    EXPECT_EQ(CWordPool::GetBlockCount(), 0u);
}

TEST(ConcordedWord, CopiesItsTextAndBoundsOccurrences)
{
    std::string text = "word";
    CConcordedWord word(nullptr, text.c_str(), 2);
    text[0] = 'x';
    EXPECT_STREQ(word.GetText(), "word");
    EXPECT_EQ(word.GetCount(), 2u);
    EXPECT_EQ(word.GetOccurrence(0), nullptr);  // no table yet
    CWordOccurrence table[2];
    word.pOccurrences = table;
    EXPECT_EQ(word.GetOccurrence(1), &table[1]);
    EXPECT_EQ(word.GetOccurrence(2), nullptr);
    // The table is destroyed before the word, so the pointer is detached first and the word's
    // destructor does not meet a stack array.
    word.pOccurrences = nullptr;
}

}  // namespace
