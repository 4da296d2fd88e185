#include "platform/profile/profile_document.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using platform::profile::FillList;
using platform::profile::FillString;
using platform::profile::ProfileDocument;

namespace {

const char kSample[] =
    "; generated header\n"
    "stray=before any section\n"
    "[Options]\r\n"
    "  Width = 640  \n"
    "Name=\"Quoted Text\"\n"
    "; a comment = not a key\n"
    "Flag\n"
    "\n"
    "[options]\n"
    "Width=999\n"
    "[Caf\xC9] trailing text\n"
    "Mot=\xE9t\xE9\n";

}  // namespace

// Lookups by the Windows rules: names without case (also Windows-1252
// letters), trimmed keys and values, the first of two sections, comments and
// lines before the first header never found.
TEST(ProfileDocument, Lookups)
{
    const ProfileDocument document = ProfileDocument::Parse(kSample);
    struct Row {
        const char* section;
        const char* key;
        std::optional<std::string> expected;
    };
    const Row rows[] = {
        {"Options", "Width", "640"},
        {"OPTIONS", "width", "640"},  // the first [options] wins
        {"Options", "Name", "\"Quoted Text\""},
        {"Options", "Flag", ""},
        {"Options", "; a comment", std::nullopt},
        {"Options", "stray", std::nullopt},
        {"caf\xE9", "MOT", "\xE9t\xE9"},
        {"Missing", "Width", std::nullopt},
        {"Options", "Missing", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.section) + "/" + row.key);
        EXPECT_EQ(document.Value(row.section, row.key), row.expected);
    }
    EXPECT_EQ(document.SectionNames(), (std::vector<std::string>{"Options", "options", "Caf\xC9"}));
    EXPECT_EQ(document.KeyNames("options"), (std::vector<std::string>{"Width", "Name", "Flag"}));
    EXPECT_EQ(document.KeyNames("Nowhere"), std::nullopt);
}

// A change rewrites only its own line; everything else, comments included,
// comes back as it was, with CR LF line ends.
TEST(ProfileDocument, ChangesKeepTheRestOfTheFile)
{
    ProfileDocument document = ProfileDocument::Parse("; top\n[A]\nkey = old ; not a comment\n; inside\n\n[B]\nx=1\n");
    document.SetValue("a", "KEY", "new");
    document.SetValue("A", "added", "2");
    document.SetValue("C", "fresh", "3");
    EXPECT_EQ(document.Serialize(),
              "; top\r\n[A]\r\nkey=new\r\nadded=2\r\n; inside\r\n\r\n[B]\r\nx=1\r\n\r\n[C]\r\nfresh=3\r\n");

    EXPECT_TRUE(document.DeleteKey("a", "Key"));
    EXPECT_FALSE(document.DeleteKey("a", "Key"));
    EXPECT_TRUE(document.DeleteSection("b"));
    EXPECT_FALSE(document.DeleteSection("b"));
    EXPECT_EQ(document.Serialize(), "; top\r\n[A]\r\nadded=2\r\n; inside\r\n\r\n[C]\r\nfresh=3\r\n");
    EXPECT_EQ(ProfileDocument::Parse("").Serialize(), "");
}

// Deleting removes every copy, so a second section or entry of the same name
// cannot come back into view.
TEST(ProfileDocument, DeleteRemovesDuplicates)
{
    ProfileDocument document = ProfileDocument::Parse("[S]\nk=1\nk=2\n[T]\nk=3\n[s]\nk=4\n");
    EXPECT_TRUE(document.DeleteKey("S", "K"));
    EXPECT_EQ(document.Value("S", "k"), std::nullopt);
    EXPECT_EQ(document.Value("T", "k"), "3");
    EXPECT_TRUE(document.DeleteSection("S"));
    EXPECT_EQ(document.Serialize(), "[T]\r\nk=3\r\n");
}

// The buffer rules of the Windows calls: a text is cut to size - 1, a list so
// that it still ends in two zeros (result size - 2).
TEST(ProfileDocument, FillRules)
{
    char buffer[16];
    struct TextRow {
        uint32_t size;
        uint32_t count;
        std::string contents;
    };
    for (const TextRow& row : {TextRow{1, 0, std::string("\0", 1)}, TextRow{4, 3, std::string("abc\0", 4)},
                               TextRow{6, 5, std::string("abcde\0", 6)}, TextRow{7, 5, std::string("abcde\0", 6)}}) {
        SCOPED_TRACE(row.size);
        std::fill(std::begin(buffer), std::end(buffer), 'x');
        EXPECT_EQ(FillString("abcde", buffer, row.size), row.count);
        EXPECT_EQ(std::string(buffer, row.contents.size()), row.contents);
    }
    EXPECT_EQ(FillString("abc", buffer, 0), 0u);

    const std::vector<std::string> names{"abc", "de"};
    struct ListRow {
        uint32_t size;
        uint32_t count;
        std::string contents;
    };
    for (const ListRow& row : {ListRow{8, 7, std::string("abc\0de\0\0", 8)}, ListRow{7, 5, std::string("abc\0d\0\0", 7)},
                               ListRow{5, 3, std::string("abc\0\0", 5)}, ListRow{2, 0, std::string("\0\0", 2)},
                               ListRow{1, 0, std::string("\0", 1)}}) {
        SCOPED_TRACE(row.size);
        std::fill(std::begin(buffer), std::end(buffer), 'x');
        EXPECT_EQ(FillList(names, buffer, row.size), row.count);
        EXPECT_EQ(std::string(buffer, row.contents.size()), row.contents);
    }
    std::fill(std::begin(buffer), std::end(buffer), 'x');
    EXPECT_EQ(FillList({}, buffer, 4), 0u);
    EXPECT_EQ(std::string(buffer, 2), std::string("\0\0", 2));
}
