// The word-offset XML reader: the state machine's paragraphs, runs, hidden
// text, fields, markers and skipped elements; its failures; the bound on
// padding; and the document fallback reached through its seam.
#include "docviewer/viewertechwordinfoparser.h"
#include "testsupport/logwatch.h"
#include "vttest.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using vttest::XmlFile;
using Entries = std::vector<std::pair<uint32_t, std::string>>;

const std::string F(1, CViewerTechWordInfoParser::kFillerChar);

Entries EntriesOf(const CViewerTechWordInfoParser& parser)
{
    Entries out;
    for (const SViewerTechWord& w : parser.GetWordList())
        out.emplace_back(w.offset, w.text);
    return out;
}

std::string Doc(const std::string& inner)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<document>\n" + inner + "\n</document>\n";
}

struct SRow {
    const char* name;
    std::string xml;
    Entries entries;
};

}  // namespace

TEST(WordInfoParser, ReadsParagraphs)
{
    const SRow rows[] = {
        {"runs and an offset marker",
         "<p offset=\"100\"><r hidden=\"off\">Hello</r><offset value=\"106\"/><r hidden=\"no\">world</r></p>",
         {{100, "Hello" + F + "world"}}},
        {"a hidden run gives fillers",
         "<p offset=\"5\"><r hidden=\"on\">abcd</r><r hidden=\"off\">e</r></p>", {{5, F + F + F + F + "e"}}},
        {"a linked object leaves its text out",
         "<p offset=\"0\"><r hidden=\"off\">A</r><begin_tag type=\"linked_object\"/>secret"
         "<r hidden=\"off\">x</r><end_tag/><r hidden=\"off\">B</r></p>",
         {{0, "AB"}}},
        {"an ordinary field joins at its end",
         "<p offset=\"0\"><r hidden=\"off\">A</r><begin_tag type=\"hyperlink\"/>li<r hidden=\"off\">nk</r>"
         "<end_tag/><r hidden=\"off\">B</r></p>",
         {{0, "AlinkB"}}},
        {"an unknown element drops all it holds",
         "<p offset=\"3\"><r hidden=\"off\">a</r><b>skip<r hidden=\"off\">x</r></b><r hidden=\"off\">c</r></p>",
         {{3, "ac"}}},
        {"a paragraph without attributes starts at 0", "<p>Hi</p>", {{0, "Hi"}}},
        {"a nested paragraph comes first and is held by its parent",
         "<p offset=\"10\">A<p offset=\"20\">B</p>C</p>", {{20, "B"}, {10, "ABC"}}},
        {"wrappers are transparent", "<section><sub><p offset=\"1\">x</p></sub></section><p offset=\"2\">y</p>",
         {{1, "x"}, {2, "y"}}},
        {"a marker behind or at the offset reached adds nothing",
         "<p offset=\"100\">Hello<offset value=\"50\"/><offset value=\"105\"/>!<offset/></p>", {{100, "Hello!"}}},
        {"one byte per character, Windows-1252",
         "<p offset=\"0\">caf\xC3\xA9 \xE2\x80\x9Cq\xE2\x80\x9D \xCE\xA9</p>", {{0, "caf\xE9 \x93q\x94 ?"}}},
        {"entities, character references and CDATA",
         "<p offset=\"0\">&amp;&lt;&#233;<![CDATA[a<b]]></p>", {{0, "&<\xE9" "a<b"}}},
        {"fillers count characters, not bytes",
         "<p offset=\"0\"><r hidden=\"on\">\xC3\xA9\xE2\x80\x9C</r>z</p>", {{0, F + F + "z"}}},
    };
    for (const SRow& row : rows) {
        SCOPED_TRACE(row.name);
        const auto file = XmlFile(Doc(row.xml));
        CViewerTechWordInfoParser parser;
        ASSERT_TRUE(parser.Open(file->Path(), false));
        EXPECT_TRUE(parser.IsOpen());
        EXPECT_EQ(EntriesOf(parser), row.entries);
    }
}

// Every failure is the invalid-data exception; what closed before stays.
TEST(WordInfoParser, FailuresRaise)
{
    const SRow rows[] = {
        {"malformed", "<p offset=\"1\">a</p><p offset=\"2\">b", {{1, "a"}}},
        {"a paragraph without its offset", "<p offset=\"1\">a</p><p id=\"x\">b</p>", {{1, "a"}}},
        {"a marker without its value", "<p offset=\"1\">a<offset at=\"3\"/></p>", {}},
        {"a field without its type", "<p offset=\"1\">a<begin_tag kind=\"x\"/>b<end_tag/></p>", {}},
        {"a field left open fails at the next closing element",
         "<p offset=\"0\">a<begin_tag type=\"x\"/>b</p><p offset=\"9\">c</p>", {{0, "ab"}, {9, "c"}}},
        {"an undeclared entity", "<p offset=\"1\">&nbsp;</p>", {}},
        {"a marker far ahead", "<p offset=\"0\">a<offset value=\"4000000000\"/></p>", {}},
        {"a marker past the bound", "<p offset=\"0\">a<offset value=\"268435458\"/></p>", {}},
        {"a negative marker", "<p offset=\"0\">a<offset value=\"-1\"/></p>", {}},
    };
    for (const SRow& row : rows) {
        SCOPED_TRACE(row.name);
        const auto file = XmlFile(Doc(row.xml));
        CViewerTechWordInfoParser parser;
        const auto raised = vttest::Raised([&] { parser.Open(file->Path(), false); });
        ASSERT_TRUE(raised);
        EXPECT_EQ(raised->type, kSDErrorInvalidData);
        EXPECT_NE(raised->text.find(file->Path()), std::string::npos);
        EXPECT_FALSE(parser.IsOpen());
        EXPECT_EQ(EntriesOf(parser), row.entries);
    }
    CViewerTechWordInfoParser parser;
    const auto missing = vttest::Raised([&] { parser.Open("/nonexistent/words.xml", false); });
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->type, kSDErrorInvalidData);
}

// No entity is expanded: a definition in the document's own subset is
// never used, and nothing outside is read.
TEST(WordInfoParser, DeclaredEntitiesAreNotExpanded)
{
    const auto secret = XmlFile("outside text");
    const auto file = XmlFile("<?xml version=\"1.0\"?><!DOCTYPE document [<!ENTITY e SYSTEM \"file://" +
                              secret->Path() + "\"><!ENTITY i \"inner\">]><document><p offset=\"0\">a&e;&i;</p>"
                              "</document>");
    CViewerTechWordInfoParser parser;
    try {
        parser.Open(file->Path(), false);
    } catch (CSDException* caught) {
        TakeException(caught);
    }
    for (const SViewerTechWord& w : parser.GetWordList()) {
        EXPECT_EQ(w.text.find("outside"), std::string::npos);
        EXPECT_EQ(w.text.find("inner"), std::string::npos);
    }
}

// A new open starts from an empty list; Close deletes only when asked and
// keeps the list.
TEST(WordInfoParser, ReopenCloseAndTheDeleteFlag)
{
    const auto a = XmlFile(Doc("<p offset=\"1\">a</p>"));
    const auto b = XmlFile(Doc("<p offset=\"2\">b</p>"));
    CViewerTechWordInfoParser parser;
    ASSERT_TRUE(parser.Open(a->Path(), false));
    ASSERT_TRUE(parser.Open(b->Path(), true));
    EXPECT_EQ(EntriesOf(parser), (Entries{{2, "b"}}));
    parser.Close();
    EXPECT_FALSE(parser.IsOpen());
    EXPECT_FALSE(std::filesystem::exists(b->Path()));
    EXPECT_EQ(parser.GetWordList().size(), 1u);
    ASSERT_TRUE(parser.Open(a->Path(), false));
    parser.Close();
    EXPECT_TRUE(std::filesystem::exists(a->Path()));

    // The destructor deletes a file opened with the flag.
    const auto c = XmlFile(Doc("<p offset=\"3\">c</p>"));
    {
        CViewerTechWordInfoParser other;
        ASSERT_TRUE(other.Open(c->Path(), true));
        EXPECT_TRUE(std::filesystem::exists(c->Path()));
    }
    EXPECT_FALSE(std::filesystem::exists(c->Path()));
}

// Without a SAX reader: the tree's texts, no fillers, no padding, hidden
// openings and linked objects left out, parents before nested paragraphs.
TEST(WordInfoParser, DocumentFallback)
{
    const SRow rows[] = {
        {"a hidden opening run leaves the paragraph out",
         "<p offset=\"1\"><r hidden=\"on\">gone</r>x</p><p offset=\"2\">a<r hidden=\"on\">b</r>c</p>",
         {{2, "abc"}}},
        {"no padding at markers", "<p offset=\"100\">Hello<offset value=\"106\"/>world</p>", {{100, "Helloworld"}}},
        {"a linked object opening leaves the paragraph out",
         "<p offset=\"1\"><begin_tag type=\"linked_object\"/>x</p><p offset=\"3\"><begin_tag type=\"x\"/>y</p>",
         {{3, "y"}}},
        {"parents first, offsets default to 0", "<p>A<p offset=\"20\">B</p>C</p>", {{0, "ABC"}, {20, "B"}}},
        {"Windows-1252", "<p offset=\"0\">caf\xC3\xA9</p>", {{0, "caf\xE9"}}},
    };
    CVTScopedNoSaxReader noSax;
    for (const SRow& row : rows) {
        SCOPED_TRACE(row.name);
        const auto file = XmlFile(Doc(row.xml));
        CViewerTechWordInfoParser parser;
        qvtest::LogWatch log;
        ASSERT_TRUE(parser.Open(file->Path(), false));
        EXPECT_EQ(EntriesOf(parser), row.entries);
        EXPECT_NE(log.Text().find("CViewerTechWordInfoParser unable to use SAX parser on xml file '" + file->Path() +
                                  "'."),
                  std::string::npos);
    }

    // The fallback appends to what is there.
    const auto file = XmlFile(Doc("<p offset=\"1\">a</p>"));
    CViewerTechWordInfoParser parser;
    ASSERT_TRUE(parser.Open(file->Path(), false));
    ASSERT_TRUE(parser.Open(file->Path(), false));
    EXPECT_EQ(EntriesOf(parser), (Entries{{1, "a"}, {1, "a"}}));
}

// A file the fallback cannot load: false, logged, deleted when asked.
TEST(WordInfoParser, FallbackThatCannotLoad)
{
    CVTScopedNoSaxReader noSax;
    const auto file = XmlFile("<document><p offset=\"1\">a");
    CViewerTechWordInfoParser parser;
    qvtest::LogWatch log;
    EXPECT_FALSE(parser.Open(file->Path(), true));
    EXPECT_FALSE(parser.IsOpen());
    EXPECT_FALSE(std::filesystem::exists(file->Path()));
    EXPECT_NE(log.Text().find("CViewerTechWordInfoParser unable to open xml file '" + file->Path() + "'."),
              std::string::npos);
}
