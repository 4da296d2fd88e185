// The word list over an engine's word wheel: words grouped from their rows,
// letter headings, the two-step load, references, the list's order, and
// wheels that do not hold what they should.
#include "search/ui/simplewordlist.h"
#include "search/ui/tests/wheelfixture.h"

#include "testsupport/tool.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using wheelfixture::CWheelEngine;
using wheelfixture::SWheelWord;
using wheelfixture::PointRow;

namespace {

class CCountingList : public CSimpleWordList {
public:
    using CSimpleWordList::CSimpleWordList;
    int waits = 0;

protected:
    void BeginWait() override { ++waits; }
    void EndWait() override {}
};

// The entries as texts: a heading as its letter, a word as its text.
std::vector<std::string> Texts(CSimpleWordList& list)
{
    std::vector<std::string> texts;
    for (uint32_t i = 0; CWordListEntry* entry = list.GetEntry(i); ++i)
        texts.push_back(entry->dwKind == WORDLIST_HEADING ? std::string(1, char(entry->dwLetter))
                                                          : std::string(entry->pWord->GetText()));
    return texts;
}

std::vector<std::string> From(char first, char last)
{
    std::vector<std::string> letters;
    for (char c = first; c <= last; ++c)
        letters.emplace_back(1, c);
    return letters;
}

std::vector<std::string> Join(std::vector<std::vector<std::string>> parts)
{
    std::vector<std::string> all;
    for (auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

class SimpleWordListTest : public ::testing::Test {
protected:
    std::shared_ptr<CWheelEngine> Engine(const std::vector<SWheelWord>& words, bool terminated = true)
    {
        return std::make_shared<CWheelEngine>(m_dir.Path(), words, terminated);
    }
    qvtest::TempDir m_dir;
};

TEST_F(SimpleWordListTest, WordsUnderTheirHeadingsWithTheirRows)
{
    auto engine = Engine({{"apple", {PointRow(1, 3), PointRow(1, 9, 4), PointRow(2, 1)}}, {"cat", {PointRow(4, 2)}}});
    CCountingList list(engine);
    ASSERT_TRUE(list.Load(1, 7));
    EXPECT_EQ(engine->lastDocType, 1);
    EXPECT_EQ(engine->lastLocalId, 7u);
    // Everything fitted the first load: no headings after C.
    EXPECT_TRUE(list.IsComplete());
    EXPECT_THAT(Texts(list), ::testing::ElementsAre("A", "apple", "B", "C", "cat"));

    auto* apple = dynamic_cast<CSimpleConcordedWord*>(list.GetEntry(1)->pWord);
    auto* cat = dynamic_cast<CSimpleConcordedWord*>(list.GetEntry(4)->pWord);
    ASSERT_TRUE(apple && cat);
    EXPECT_EQ(apple->GetCount(), 3u);
    EXPECT_EQ(apple->GetFirstRow(), 0u);
    EXPECT_EQ(cat->GetCount(), 1u);
    EXPECT_EQ(cat->GetFirstRow(), 3u);
    EXPECT_NE(apple->GetWordId(), cat->GetWordId());

    // References by index, as one reused record; none past the word's rows.
    const CSimpleWordOffset* second = apple->GetReference(1);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->IsValid());
    EXPECT_EQ(uint32_t{second->GetRow()->position}, uint32_t{PointRow(1, 9, 4).position});
    EXPECT_EQ(second->GetPoint().GetPacked(), uint32_t{PointRow(1, 9, 4).position});
    EXPECT_EQ(cat->GetReference(0), second) << "one record for every word";
    EXPECT_EQ(apple->GetReference(3), nullptr);
    const SWIReference* reference = list.GetReference(cat, 0);
    ASSERT_NE(reference, nullptr);
    EXPECT_TRUE(reference->IsValid());
    EXPECT_EQ(uint32_t{reference->row->position}, uint32_t{PointRow(4, 2).position});
    EXPECT_EQ(list.GetReference(cat, 1), nullptr);
    EXPECT_EQ(list.waits, 0);
}

// The first load stops at 50 entries; asking for the entry two before its
// end reads the rest under the wait cursor, and the headings still missing
// follow the last word.
TEST_F(SimpleWordListTest, LongListsLoadTheRestWhenNearlyReached)
{
    std::vector<SWheelWord> words;
    for (int i = 0; i < 70; ++i) {
        char text[8];
        std::snprintf(text, sizeof text, "b%03d", i);
        words.push_back({text, {PointRow(1, 1), PointRow(2, uint32_t(i + 1))}});
    }
    auto engine = Engine(words);
    CCountingList list(engine);
    ASSERT_TRUE(list.Load(1, 1));
    EXPECT_FALSE(list.IsComplete());
    // A, B and 48 words.
    ASSERT_EQ(list.GetEntryCount(), 50u);
    EXPECT_EQ(list.GetLoadRestPosition(), 48u);
    ASSERT_NE(list.GetEntry(47), nullptr);
    EXPECT_EQ(list.waits, 0);
    EXPECT_EQ(list.GetEntryCount(), 50u);

    CWordListEntry* entry = list.GetEntry(48);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(list.waits, 1);
    EXPECT_TRUE(list.IsComplete());
    EXPECT_EQ(list.GetEntryCount(), 2u + 70u + 24u + 10u);

    std::vector<std::string> expected{"A", "B"};
    for (const SWheelWord& word : words)
        expected.push_back(word.text);
    expected = Join({expected, From('C', 'Z'), From('0', '9')});
    EXPECT_EQ(Texts(list), expected);
    // The word after the stop has its own rows.
    auto* word = dynamic_cast<CSimpleConcordedWord*>(list.GetEntry(50)->pWord);
    ASSERT_NE(word, nullptr);
    EXPECT_STREQ(word->GetText(), "b048");
    EXPECT_EQ(word->GetCount(), 2u);
    EXPECT_EQ(word->GetFirstRow(), 96u);
    // Copies: a packed row's fields cannot bind to the matcher's references.
    const uint32_t position = word->GetReference(1)->GetRow()->position;
    const uint32_t wanted = PointRow(2, 49).position;
    EXPECT_EQ(position, wanted);
    EXPECT_EQ(list.GetEntry(2u + 70u + 34u), nullptr);
}

// A word beginning with "#" that arrives while headings are still due is
// left out; every letter and digit up to a word's first character gets its
// heading.
TEST_F(SimpleWordListTest, HashWordsAndDigitHeadings)
{
    auto engine = Engine({{"apple", {PointRow(1, 1)}}, {"#tag", {PointRow(1, 2)}}, {"2000", {PointRow(1, 3)}}});
    CSimpleWordList list(engine);
    ASSERT_TRUE(list.Load(1, 1));
    EXPECT_EQ(Texts(list), Join({{"A", "apple"}, From('B', 'Z'), {"0", "1", "2", "2000"}}));

    // Once no heading is due a "#" word is listed, with no references.
    auto late = Engine(
        {{"apple", {PointRow(1, 1)}}, {"9lives", {PointRow(1, 1)}}, {"#tag", {PointRow(1, 2), PointRow(1, 3)}}});
    CSimpleWordList second(late);
    ASSERT_TRUE(second.Load(1, 1));
    const std::vector<std::string> texts = Texts(second);
    ASSERT_EQ(texts.back(), "#tag");
    EXPECT_EQ(second.GetEntry(uint32_t(texts.size() - 1))->pWord->GetCount(), 0u);
}

TEST_F(SimpleWordListTest, CompareOrdersLettersFirst)
{
    CSimpleWordList list(nullptr);
    EXPECT_LT(list.Compare("apple", "Banana"), 0);
    EXPECT_LT(list.Compare("Banana", "2000"), 0);
    EXPECT_GT(list.Compare("2000", "apple"), 0);
    EXPECT_EQ(list.Compare("CAT", "cat"), 0);
    EXPECT_LT(list.Compare("cat", "catalog"), 0);
    EXPECT_LT(list.Compare("#1", "2000"), 0);
    EXPECT_GT(list.Compare("\xE9t\xE9", "zoo"), 0) << "letters beyond ASCII compare by byte";
    EXPECT_GT(list.Compare("1", "\xE9"), 0) << "a letter first, whatever the bytes";
}

TEST_F(SimpleWordListTest, RefreshLoadsOnceForTheSameDocument)
{
    auto engine = Engine({{"apple", {PointRow(1, 1)}}});
    CSimpleWordList list(engine);
    ASSERT_TRUE(list.Refresh(1, 4, false));
    ASSERT_TRUE(list.Refresh(1, 4, false));
    EXPECT_EQ(engine->calls, 1);
    ASSERT_TRUE(list.Refresh(18, 4, false));
    EXPECT_EQ(engine->calls, 2);
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"A", "apple"}));

    // The engine's wheel query takes no global wheel.
    EXPECT_FALSE(list.Refresh(1, 4, true));
    list.Clear();
    EXPECT_EQ(list.GetEntryCount(), 0u);
    EXPECT_EQ(list.GetEntry(0), nullptr);
}

TEST_F(SimpleWordListTest, LoadsFailWithoutAWheel)
{
    CSimpleWordList none(nullptr);
    EXPECT_FALSE(none.Load(1, 1));
    EXPECT_EQ(none.GetEntryCount(), 0u);

    auto engine = Engine({{"apple", {PointRow(1, 1)}}});
    engine->answer = ESCR_DB_NOT_OPEN;
    CSimpleWordList closed(engine);
    EXPECT_FALSE(closed.Load(1, 1));
    EXPECT_EQ(closed.GetEntry(0), nullptr);
}

// Texts that end without their zero byte, and fewer texts than words: every
// word gets a text from inside the table (empty once it is used up).
TEST_F(SimpleWordListTest, UnterminatedTextsStayInsideTheirTable)
{
    auto engine = Engine({{"apple", {PointRow(1, 1)}}, {"", {PointRow(1, 2)}}}, false);
    CSimpleWordList list(engine);
    ASSERT_TRUE(list.Load(1, 1));
    ASSERT_EQ(list.GetEntryCount(), 2u + 35u + 1u);
    EXPECT_STREQ(list.GetEntry(1)->pWord->GetText(), "apple");
    EXPECT_STREQ(list.GetEntry(list.GetEntryCount() - 1)->pWord->GetText(), "");
}

}  // namespace
