// The word information: its guards, the line words under the text
// operations (searched, with the answers of a walk from the start index),
// words with their punctuation, context and clean text.
#include "docviewer/viewertechwordinfo.h"
#include "testsupport/logwatch.h"
#include "vtfixture.h"
#include "vttest.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using vttest::XmlFile;

// Word information over the fixture's two files.
struct SOpen {
    explicit SOpen(const vtfixture::SDocument& doc) : pageFile(XmlFile(doc.pageXml)), wordFile(XmlFile(doc.wordXml))
    {
        pages.Open(pageFile->Path(), false);
        EXPECT_TRUE(words.OpenOffsetXML(wordFile->Path(), &pages, false));
    }
    explicit SOpen(const std::string& wordXml) : pageFile(XmlFile("<pages/>")), wordFile(XmlFile(wordXml))
    {
        pages.Open(pageFile->Path(), false);
        EXPECT_TRUE(words.OpenOffsetXML(wordFile->Path(), &pages, false));
    }
    std::unique_ptr<qvtest::TempFile> pageFile, wordFile;
    CViewerTechPageInfo pages;
    CViewerTechWordInfo words;
};

// The walk from the start index, entry after entry, as the search must
// answer.
void WalkLineWords(const CViewerTechWordList& list, uint32_t start, uint32_t end, uint32_t& lineStart,
                   std::string& words, uint32_t startIndex, bool lineBreaks)
{
    words.clear();
    const size_t n = list.size();
    const uint32_t first = n ? list[0].offset : 0xFFFFFFFFu;
    const uint64_t lastEnd = n ? uint64_t{list[n - 1].offset} + list[n - 1].text.size() : 0;
    if (start < first || start > lastEnd)
        return;
    size_t i = startIndex;
    uint32_t previous = 0;
    while (i < n && list[i].offset < start)
        previous = list[i++].offset;
    if (i >= n)
        i = n - 1;
    if (i != 0 && start > previous && list[i].offset != start)
        --i;
    lineStart = list[i].offset;
    size_t j = i + 1;
    while (j < n && list[j].offset <= end)
        ++j;
    for (size_t k = i; k < j; ++k) {
        for (const char c : list[k].text)
            if (c != CViewerTechWordInfoParser::kFillerChar)
                words += c;
        if (lineBreaks)
            words += '\n';
    }
}

const vtfixture::SDocument& Sample()
{
    static const vtfixture::SDocument doc = vtfixture::MakeDocument(
        {{{"Alpha beta (gamma), delta. ", "Epsilon don't well-known zeta. "}, "", ""},
         {{"Eta theta iota kappa lambda mu nu. "}, "", ""},
         {{"Omicron pi. "}, "", ""}});
    return doc;
}

uint32_t OffsetOf(const vtfixture::SDocument& doc, const std::string& needle)
{
    for (const auto& [offset, text] : doc.paragraphs)
        if (const size_t at = text.find(needle); at != std::string::npos)
            return offset + static_cast<uint32_t>(at);
    ADD_FAILURE() << needle;
    return 0;
}

}  // namespace

// Closed, or without page information: each operation's own text.
TEST(WordInfo, GuardsOfAClosedObject)
{
    CViewerTechWordInfo info;
    std::string text, before, after;
    uint32_t lineStart = 0;
    const struct {
        const char* name;
        std::function<void()> call;
        const char* text;
    } rows[] = {
        {"GetText", [&] { info.GetText(1, 2, text, 0, false, false); },
         "Call to GetWord made when word information is not available or open."},
        {"GetWord", [&] { info.GetWord(1, text); }, "Call to GetWord made when word information is not available or open."},
        {"GetWordWithContext", [&] { info.GetWordWithContext(1, 4, before, text, after); },
         "Call to GetWordWithContext made when word information is not available or open."},
        {"GetLineWords", [&] { info.GetLineWords(1, 2, lineStart, text, 0, false); },
         "Call to GetLineWords made when word information is not available or open."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto raised = vttest::Raised(row.call);
        ASSERT_TRUE(raised);
        EXPECT_EQ(raised->type, kSDErrorInvalidData);
        EXPECT_EQ(raised->text, row.text);
    }

    // No page information: refused and logged, the reader untouched.
    const auto file = XmlFile(Sample().wordXml);
    {
        qvtest::LogWatch log;
        EXPECT_FALSE(info.OpenOffsetXML(file->Path(), nullptr, true));
        EXPECT_NE(log.Text().find("CViewerTechWordInfoParser unable to open xml file."), std::string::npos);
    }
    EXPECT_FALSE(info.IsOpen());
    EXPECT_TRUE(info.GetWordList().empty());
    // The plain open does nothing.
    EXPECT_FALSE(info.Open(file->Path(), false));
    EXPECT_FALSE(info.IsOpen());

    // Close forgets the page information.
    CViewerTechPageInfo pages;
    ASSERT_TRUE(info.OpenOffsetXML(file->Path(), &pages, false));
    EXPECT_EQ(info.GetPageInfo(), &pages);
    info.Close();
    EXPECT_EQ(info.GetPageInfo(), nullptr);
    EXPECT_TRUE(vttest::Raised([&] { info.GetWord(1, text); }));
}

// The end of the text is accepted, one past it and one before the first
// entry are refused (logged, nothing given).
TEST(WordInfo, LineWordsBounds)
{
    SOpen o(Sample());
    const auto& list = o.words.GetWordList();
    const uint32_t end = list.back().offset + static_cast<uint32_t>(list.back().text.size());
    uint32_t lineStart = 77;
    std::string words;
    // Past every entry's start the walk steps back one: the entry before
    // the last starts the line, and the last is still taken.
    o.words.GetLineWords(end, end, lineStart, words, 0, false);
    EXPECT_EQ(lineStart, list[list.size() - 2].offset);
    EXPECT_EQ(words, list[list.size() - 2].text + list.back().text);
    for (const uint32_t bad : {end + 1, list.front().offset - 1}) {
        SCOPED_TRACE(bad);
        qvtest::LogWatch log;
        lineStart = 77;
        o.words.GetLineWords(bad, bad + 3, lineStart, words, 0, false);
        EXPECT_TRUE(words.empty());
        EXPECT_EQ(lineStart, 77u);
        EXPECT_NE(log.Text().find("CViewerTechWordInfo::GetLineWords unable to location dwStart."), std::string::npos);
    }
    // GetText raises for what cannot be found.
    std::string text;
    const auto raised = vttest::Raised([&] { o.words.GetText(end + 5, end + 9, text, 0, false, false); });
    ASSERT_TRUE(raised);
    EXPECT_EQ(raised->text, "Call to GetText failed: Unable to find test at position " + std::to_string(end + 5) + ". ()");
}

TEST(WordInfo, TextBetweenOffsets)
{
    SOpen o(Sample());
    const vtfixture::SDocument& doc = Sample();
    std::string text;
    const uint32_t beta = OffsetOf(doc, "beta");
    o.words.GetText(beta, beta + 4, text, 0, false, false);
    EXPECT_EQ(text, "beta");
    // Across paragraphs and pages.
    const uint32_t delta = OffsetOf(doc, "delta");
    o.words.GetText(delta, delta + 15, text, 0, false, false);
    EXPECT_EQ(text, "delta. Epsilon ");
    const uint32_t zeta = OffsetOf(doc, "zeta");
    o.words.GetText(zeta, zeta + 10, text, 0, false, false);
    EXPECT_EQ(text, "zeta. Eta ");
    // Line breaks after each entry.
    o.words.GetText(zeta, zeta + 10, text, 0, true, false);
    EXPECT_EQ(text, "zeta. \nEta");
    // Past the end of the text: what there is.
    const uint32_t nu = OffsetOf(doc, "nu.");
    o.words.GetText(nu, nu + 100, text, 0, false, false);
    EXPECT_EQ(text, "nu. Omicron pi. ");
}

TEST(WordInfo, WordsAndTheirPunctuation)
{
    SOpen o(Sample());
    const vtfixture::SDocument& doc = Sample();
    const struct {
        const char* at;
        const char* word;
    } rows[] = {
        {"(gamma)", "(gamma"}, {"gamma", "gamma"}, {"delta.", "delta"}, {"don't", "don't"},
        {"well-known", "well-known"}, {"lpha", "lpha"}, {"nu.", "nu"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.at);
        std::string word;
        o.words.GetWord(OffsetOf(doc, row.at), word);
        EXPECT_EQ(word, row.word);
        std::string same;
        o.words.GetWord(OffsetOf(doc, row.at), std::string("xyz"), same);
        EXPECT_EQ(same, row.word);
    }
}

// Hidden text is kept as fillers for the offsets but never shows.
TEST(WordInfo, FillersNeverShow)
{
    SOpen o("<document><p offset=\"10\"><r hidden=\"off\">see </r><r hidden=\"on\">HIDDEN</r>"
            "<r hidden=\"off\"> here</r><offset value=\"30\"/><r hidden=\"off\">end</r></p></document>");
    std::string text, before, word, after;
    o.words.GetText(10, 40, text, 0, false, false);
    EXPECT_EQ(text, "see  hereend");
    o.words.GetWord(10, word);
    EXPECT_EQ(word, "see");
    o.words.GetWordWithContext(10, 8, before, word, after);
    for (const std::string* s : {&text, &before, &word, &after})
        EXPECT_EQ(s->find(CViewerTechWordInfoParser::kFillerChar), std::string::npos);
}

TEST(WordInfo, WordWithContext)
{
    SOpen o(Sample());
    const vtfixture::SDocument& doc = Sample();
    const struct {
        const char* at;
        uint32_t count;
        const char* before;
        const char* word;
        const char* after;
    } rows[] = {
        // half of 1 is 0: nothing before; after up to the first counted blank
        {"iota", 1, "", "iota", " kappa "},
        {"lambda", 4, " iota kappa ", "lambda", " mu nu. "},
        {"theta", 8, "Eta ", "theta", " iota kappa lambda mu nu. "},
        // the second character of the line words: no walk back
        {"ta theta", 8, "", "ta", " theta iota kappa lambda mu nu. "},
        // in the last entry the line words start one entry earlier
        {"pi.", 2, " Omicron ", "pi", ". "},
        {"cron", 4, " nu. Omi", "cron", " pi. "},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.at);
        std::string before, word, after;
        o.words.GetWordWithContext(OffsetOf(doc, row.at), row.count, before, word, after);
        EXPECT_EQ(before, row.before);
        EXPECT_EQ(word, row.word);
        EXPECT_EQ(after, row.after);
    }
}

// Clean text: CR and LF each a blank, NBSP a blank, the left quotation
// marks plain; the right ones stay.
TEST(WordInfo, CleanText)
{
    SOpen o("<?xml version=\"1.0\" encoding=\"UTF-8\"?><document><p offset=\"1\">a&#13;&#10;b\xC2\xA0"
            "\xE2\x80\x9C" "c\xE2\x80\x9D \xE2\x80\x98" "d\xE2\x80\x99</p></document>");
    std::string text;
    o.words.GetText(1, 13, text, 0, false, true);
    EXPECT_EQ(text, "a  b \"c\x94 'd\x92");
    o.words.GetText(1, 13, text, 0, false, false);
    EXPECT_EQ(text, "a\r\nb\xA0\x93" "c\x94 \x91" "d\x92");
}

// The search answers as the walk does, for every offset and several start
// indexes, in a long document and in a list out of order.
TEST(WordInfo, SearchAgreesWithAWalk)
{
    const struct {
        const char* name;
        std::string wordXml;
    } rows[] = {
        {"ascending", vtfixture::MakeLongDocument(40, 3).wordXml},
        {"nested paragraphs out of order",
         "<document><p offset=\"1\">ab<p offset=\"10\">cdef</p>gh</p><p offset=\"5\">x</p><p offset=\"20\">yz</p>"
         "<p offset=\"20\">same</p></document>"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SOpen o(row.wordXml);
        const auto& list = o.words.GetWordList();
        const uint32_t last = list.back().offset + static_cast<uint32_t>(list.back().text.size()) + 2;
        for (uint32_t start = 0; start <= last; ++start) {
            for (const uint32_t startIndex : {0u, 1u, 3u, static_cast<uint32_t>(list.size()) + 1}) {
                for (const uint32_t span : {0u, 1u, 7u, 60u}) {
                    uint32_t expectedStart = 0xABCD, actualStart = 0xABCD;
                    std::string expected, actual;
                    WalkLineWords(list, start, start + span, expectedStart, expected, startIndex, false);
                    o.words.GetLineWords(start, start + span, actualStart, actual, startIndex, false);
                    ASSERT_EQ(actual, expected) << start << " " << startIndex << " " << span;
                    ASSERT_EQ(actualStart, expectedStart) << start << " " << startIndex << " " << span;
                }
            }
        }
    }
}
