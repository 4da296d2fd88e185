// The two exports written from a stream made by hand: exact layout, the
// Windows-1252 characters and markup characters through the readers.
#include "kittest.h"

#include "docviewer/viewertechpageinfo.h"
#include "docviewer/viewertechpages.h"
#include "docviewer/viewertechwordinfo.h"
#include "testsupport/files.h"

#include <gtest/gtest.h>

namespace {

// A page of lines, each (text, group); separators as the kit puts them.
void AddPage(docview::TextStream& s, const std::vector<std::pair<std::string, uint8_t>>& lines)
{
    docview::StreamPage page;
    // Offsets count from 1, so EndOffset() of an empty stream is 1. It gives the offset after the
    // last character, and the same value serves as the end of one line and the start of the next.
    page.first = s.EndOffset();
    page.firstLine = static_cast<uint32_t>(s.lines.size());
    page.width = 612;
    page.height = 792.5;
    for (size_t i = 0; i < lines.size(); ++i) {
        docview::StreamLine line;
        line.first = s.EndOffset();
        s.text += lines[i].first + (i + 1 == lines.size() ? "\n" : " ");
        // resize() fills just the new elements, so the separator gets its line's group, earlier
        // characters keep theirs, and chars stays as long as text.
        s.chars.resize(s.text.size(), docview::StreamChar{0, 0, 0, 0, lines[i].second});
        line.end = s.EndOffset();
        s.lines.push_back(line);
    }
    page.end = s.EndOffset();
    page.endLine = static_cast<uint32_t>(s.lines.size());
    s.pages.push_back(page);
}

docview::TextStream HandMade()
{
    docview::TextStream s;
    // "Head " takes offsets 1 to 5, "A & B <c> " 6 to 15 and "Foot" with its line break 16 to 20.
    // The second page then runs from 21 to 29.
    AddPage(s, {{"Head", docview::kGroupHeader}, {"A & B <c>", docview::kGroupBody}, {"Foot", docview::kGroupFooter}});
    AddPage(s, {{"Caf\xe9 \x80 5", docview::kGroupBody}});
    AddPage(s, {});  // a page without text
    return s;
}

TEST(KitExports, PageXmlLayout)
{
    const std::string xml = docview::PageXmlOf(HandMade());
    // Stream ends are exclusive but endoffset is the last character itself: the header ends at 6
    // in the stream and at 5 here. Sizes are points times 20, so the half point in 792.5 shows up
    // as 15850.
    EXPECT_EQ(xml,
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<pages>\n"
              "<page ordinal=\"1\" name=\"1\" width=\"12240\" height=\"15850\"><body>"
              "<range startoffset=\"6\" endoffset=\"15\"/></body><header>"
              "<range startoffset=\"1\" endoffset=\"5\"/></header><footer>"
              "<range startoffset=\"16\" endoffset=\"20\"/></footer></page>\n"
              "<page ordinal=\"2\" name=\"2\" width=\"12240\" height=\"15850\"><body>"
              "<range startoffset=\"21\" endoffset=\"29\"/></body><header></header><footer></footer></page>\n"
              "<page ordinal=\"3\" name=\"3\" width=\"12240\" height=\"15850\"><body></body><header></header>"
              "<footer></footer></page>\n"
              "</pages>\n");
}

TEST(KitExports, WordOffsetXmlCarriesEveryCharacterBack)
{
    const docview::TextStream stream = HandMade();
    const std::string xml = docview::WordOffsetXmlOf(stream);
    EXPECT_NE(xml.find("<p offset=\"6\"><r hidden=\"off\">A &amp; B &lt;c&gt; </r></p>"), std::string::npos);
    EXPECT_NE(xml.find("Caf\xc3\xa9 \xe2\x82\xac 5\n</r>"), std::string::npos);  // UTF-8 in the file

    qvtest::TempDir dir("qvdvkit-");
    const std::string pagePath = dir.Path() + "/p.xml", wordPath = dir.Path() + "/w.xml";
    qvtest::WriteText(pagePath, docview::PageXmlOf(stream));
    qvtest::WriteText(wordPath, xml);
    CViewerTechPageInfo info;
    info.Open(pagePath, false);
    EXPECT_EQ(info.GetPageCount(), 2u);  // the empty page has no body range
    CViewerTechPages table;
    table.LoadPageXml(pagePath);
    EXPECT_EQ(table.GetPageCount(), 3u);
    EXPECT_TRUE(table.FindPageByOffset(3).IsInSecondGroup(3));
    EXPECT_TRUE(table.FindPageByOffset(18).IsInThirdGroup(18));
    // Page 1 starts at 6, its body range, although its header begins at 1.
    EXPECT_EQ(table.GetPageStartOffset(1), 6u);
    EXPECT_EQ(table.GetPageEndOffset(2), 29u);

    CViewerTechWordInfo words;
    ASSERT_TRUE(words.OpenOffsetXML(wordPath, &info, false));
    // Each stream line gives one word entry: three from the first page, one from the second, none
    // from the empty one.
    ASSERT_EQ(words.GetWordList().size(), stream.lines.size());
    for (const SViewerTechWord& w : words.GetWordList())
        EXPECT_EQ(w.text, stream.text.substr(w.offset - 1, w.text.size()));
    std::string text;
    // The eight characters compared are offsets 21 to 28; the line break at 29 is left out.
    words.GetText(21, 30, text, 0, false, false);
    EXPECT_EQ(text.substr(0, 8), "Caf\xe9 \x80 5");
}

}  // namespace
