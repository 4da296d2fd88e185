#include "search/noisewords.h"

#include "platform/fs/faultfs.h"
#include "search/wordchars.h"
#include "util/xfilesys.h"
#include "testsupport/env.h"
#include "testsupport/files.h"
#include "testsupport/tool.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>

using platform::fs::Call;
using platform::fs::Fault;
using platform::fs::FaultyFileSystem;
using platform::fs::Op;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

class NoiseWordsTest : public testing::Test {
protected:
    std::string Path(const std::string& name) const { return dir.Path() + "/" + name; }

    std::vector<std::string> FromFile(const std::string& text)
    {
        qvtest::WriteText(Path("noise.txt"), text);
        NoiseWordList list;
        list.SetFileName(Path("noise.txt"));
        NoiseWordList::WordSet words;
        EXPECT_TRUE(list.LoadFromFile(words));
        return {words.begin(), words.end()};
    }

    static std::vector<std::string> FromResource(std::string_view text)
    {
        NoiseWordList list;
        EXPECT_TRUE(list.LoadFromResource(text));
        EXPECT_EQ(list.GetLoadState(), 1);
        return {list.Words().begin(), list.Words().end()};
    }

    qvtest::TempDir dir{"noise-"};
};

// The file and resource rules side by side: line ends, a last line without
// its break, empty lines (skipped in a file, the end of a resource), bytes
// kept as they are.
TEST_F(NoiseWordsTest, FileAndResourceLines)
{
    struct Case {
        const char* text;
        std::vector<std::string> file;
        std::vector<std::string> resource;
    };
    const Case cases[] = {
        {"a\r\nthe\r\n", {"a", "the"}, {"a", "the"}},
        {"a\r\nthe", {"a"}, {"a"}},
        {"a\r\n\r\nthe\r\n", {"a", "the"}, {"a"}},
        {"a\rthe\r", {"a", "the"}, {"a", "the"}},
        {"a\nthe\n", {"a", "the"}, {}},  // a lone LF is part of a resource word
        {"The\r\nthe\r\n the\r\n", {" the", "The", "the"}, {" the", "The", "the"}},
        {"caf\xE9\r\n", {"caf\xE9"}, {"caf\xE9"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FromFile(c.text), c.file) << c.text;
        EXPECT_EQ(FromResource(c.text), c.resource) << c.text;
    }
    // A resource ends at its first zero byte; a long line keeps 255 bytes.
    EXPECT_THAT(FromResource(std::string_view("of\r\n\0and\r\n", 10)), ElementsAre("of"));
    const std::string longWord(300, 'x');
    const auto cut = FromResource(longWord + "\r\n");
    ASSERT_EQ(cut.size(), 1u);
    EXPECT_EQ(cut[0], std::string(255, 'x'));
}

// Membership is exact; reading twice keeps one copy; the set is added to,
// never cleared.
TEST_F(NoiseWordsTest, ExactMembershipAndReadsAddUp)
{
    qvtest::WriteText(Path("noise.txt"), "the\r\nof\r\n");
    NoiseWordList list;
    list.SetFileName(Path("noise.txt"));
    ASSERT_EQ(list.GetLoaded(), &list);
    EXPECT_TRUE(list.Contains("the"));
    EXPECT_FALSE(list.Contains("The"));
    EXPECT_FALSE(list.Contains("th"));
    NoiseWordList::WordSet words{"and"};
    ASSERT_TRUE(list.LoadFromFile(words));
    ASSERT_TRUE(list.LoadFromFile(words));
    EXPECT_THAT(words, ElementsAre("and", "of", "the"));

    NoiseWordList copy;
    copy.CopyFrom(list);
    EXPECT_EQ(copy.GetLoadState(), 1);
    EXPECT_EQ(copy.GetLoaded(), &copy);  // no file read: the copy counts as read
    EXPECT_TRUE(copy.Contains("of"));
    copy.Clear();
    EXPECT_FALSE(copy.Contains("of"));
}

// A missing file is made empty; one that can't be had leaves the set as it
// was and GetLoaded answers none until a later read succeeds.
TEST_F(NoiseWordsTest, MissingFilesAreMadeAndFailuresChangeNothing)
{
    NoiseWordList list;
    list.SetFileName(Path("made.txt"));
    ASSERT_EQ(list.GetLoaded(), &list);
    EXPECT_TRUE(list.Words().empty());
    EXPECT_TRUE(qvtest::Exists(Path("made.txt")));
    EXPECT_EQ(qvtest::ReadText(Path("made.txt")), "");

    NoiseWordList blocked;
    blocked.SetFileName(Path("no-folder/noise.txt"));
    EXPECT_EQ(blocked.GetLoaded(), nullptr);
    EXPECT_EQ(blocked.GetLoadState(), 0);

    // A read that fails part way takes no word.
    qvtest::WriteText(Path("noise.txt"), "the\r\nof\r\n");
    NoiseWordList failing;
    failing.SetFileName(Path("noise.txt"));
    NoiseWordList::WordSet words{"kept"};
    {
        FaultyFileSystem fs([](const Call& c) {
            return c.op == Op::Read && c.path.find("noise.txt") != std::string::npos ? Fault::Error(EIO)
                                                                                    : Fault::None();
        });
        EXPECT_FALSE(failing.LoadFromFile(words));
        EXPECT_EQ(failing.GetLoaded(), nullptr);
    }
    EXPECT_THAT(words, ElementsAre("kept"));
    EXPECT_EQ(failing.GetLoaded(), &failing);  // tried again
    EXPECT_TRUE(failing.Contains("of"));
}

// Without a name the list reads "noise-words.txt" of the common documents
// folder.
TEST_F(NoiseWordsTest, DefaultFileLiesInTheCommonDocumentsFolder)
{
    qvtest::ScopedEnv home("HOME", dir.Path().c_str());
    qvtest::ScopedEnv documents("XDG_DOCUMENTS_DIR", dir.Path().c_str());
    qvtest::ScopedEnv data("XDG_DATA_HOME", dir.Path().c_str());
    qvtest::ScopedEnv config("XDG_CONFIG_HOME", dir.Path().c_str());
    const std::string name = NoiseWordList::GetDefaultFileName();
    EXPECT_EQ(name.substr(name.size() - 16), "/noise-words.txt");
    EXPECT_EQ(name.rfind(GetCommonFolders().sharedDocuments, 0), 0u) << name;
}

// Case folds in ASCII only, in the indexers and the queries alike: É stays.
TEST(WordChars, CaseFoldsInAsciiOnly)
{
    EXPECT_EQ(LowerWord("The CAF\xC9 Zoo"), "the caf\xC9 zoo");
    EXPECT_EQ(UpperWord("caf\xE9 \x9A" "a"), "CAF\xE9 \x9A" "A");
    EXPECT_EQ(LowerWord("\xC0\xDE[@`{"), "\xC0\xDE[@`{");
}

// Letters are judged by the Unicode class of each Windows-1252 byte's
// character, whatever the locale: checked against Python's copy of the
// Unicode character database.
TEST(WordChars, ClassesFollowTheUnicodeCategories)
{
    EXPECT_TRUE(IsWordLetter('a') && IsWordLetter('Z') && IsWordLetter(0xE9) && IsWordLetter(0x8A));
    EXPECT_TRUE(IsWordLetter(0xAA) && IsWordLetter(0xB5) && IsWordLetter(0x83));
    EXPECT_FALSE(IsWordLetter('5') || IsWordLetter(0xD7) || IsWordLetter(0xF7) || IsWordLetter(0xA0));
    EXPECT_TRUE(IsWordDigit('0') && IsWordDigit('9'));
    EXPECT_FALSE(IsWordDigit(0xB2));  // superscript two: a number, not a digit
    EXPECT_EQ(WordCharClass(0xB2), EWordCharClass::OtherNumber);
    EXPECT_EQ(WordCharClass(0x80), EWordCharClass::Symbol);  // the euro sign
    EXPECT_EQ(WordCharClass(0x96), EWordCharClass::Punctuation);

    if (!qvtest::ToolOrSkip("python3"))
        return;
    const std::string script =
        "import unicodedata\n"
        "out = []\n"
        "for b in range(256):\n"
        "    try:\n"
        "        ch = bytes([b]).decode('cp1252')\n"
        "    except UnicodeDecodeError:\n"
        "        ch = chr(b)\n"
        "    c = unicodedata.category(ch)\n"
        "    out.append(('D' if c == 'Nd' else 'N') if c[0] == 'N' else c[0])\n"
        "print(''.join(out), end='')\n";
    const auto expected = qvtest::RunToolText({"python3", "-c", script});
    ASSERT_TRUE(expected.has_value());
    ASSERT_EQ(expected->size(), 256u);
    for (int b = 0; b < 256; ++b)
        EXPECT_EQ(char(WordCharClass(uint8_t(b))), (*expected)[b]) << "byte " << b;
}

}  // namespace
