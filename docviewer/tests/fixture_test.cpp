// The test documents themselves: well-formed for xmllint, and each page's
// body ranges cover exactly its paragraphs' offsets, as both readers see
// them, so that a reader fault and a fixture fault cannot cancel out.
#include "docviewer/viewertechpageinfo.h"
#include "docviewer/viewertechpages.h"
#include "docviewer/viewertechwordinfo.h"
#include "testsupport/tool.h"
#include "vtfixture.h"
#include "vttest.h"

#include <gtest/gtest.h>

#include <map>

namespace {

std::vector<vtfixture::SDocument> Documents()
{
    return {
        vtfixture::MakeDocument({{{"One & two < three. ", "Second \"line\". "}, "Header ", "Footer "},
                                 {{"Next page. "}, "", "Foot 2 "}}),
        vtfixture::MakeLongDocument(25, 4),
    };
}

}  // namespace

TEST(Fixtures, PassXmllint)
{
    if (!qvtest::ToolAvailable("xmllint"))
        GTEST_SKIP() << "xmllint is not installed";
    for (const vtfixture::SDocument& doc : Documents()) {
        for (const std::string* xml : {&doc.pageXml, &doc.wordXml}) {
            const auto file = vttest::XmlFile(*xml);
            EXPECT_TRUE(qvtest::RunTool({"xmllint", "--noout", "--nonet", file->Path()}).has_value());
        }
    }
}

TEST(Fixtures, BodyRangesCoverExactlyTheirOffsets)
{
    for (const vtfixture::SDocument& doc : Documents()) {
        const auto pageFile = vttest::XmlFile(doc.pageXml);
        const auto wordFile = vttest::XmlFile(doc.wordXml);
        CViewerTechPages table;
        table.LoadPageXml(pageFile->Path());
        CViewerTechPageInfo info;
        info.Open(pageFile->Path(), false);
        CViewerTechWordInfo words;
        ASSERT_TRUE(words.OpenOffsetXML(wordFile->Path(), &info, false));
        ASSERT_EQ(table.GetPageCount(), doc.bodies.size());
        ASSERT_EQ(info.GetPageCount(), doc.bodies.size());

        // Every offset of the text lies in exactly one range of one page's
        // groups; body offsets in group 1 of the page that holds them.
        std::map<uint32_t, int> cover;
        for (const CViewerTechPageEntry& page : table.GetPages())
            for (const auto& group : page.groups)
                for (const SViewerTechOffsetRange& r : group)
                    for (uint32_t o = r.start; o <= r.end; ++o)
                        ++cover[o];
        std::map<uint32_t, int> text;
        for (const SViewerTechWord& w : words.GetWordList())
            for (uint32_t o = w.offset; o < w.offset + w.text.size(); ++o)
                ++text[o];
        EXPECT_EQ(cover, text);
        for (const auto& [o, n] : cover)
            ASSERT_EQ(n, 1) << o;

        for (size_t p = 0; p < doc.bodies.size(); ++p) {
            const uint32_t ordinal = static_cast<uint32_t>(p + 1);
            EXPECT_EQ(table.GetPageStartOffset(ordinal), doc.bodies[p].first);
            EXPECT_EQ(table.GetPageEndOffset(ordinal), doc.bodies[p].second);
            const SPageInfoEntry e = info.GetPageEntry(static_cast<uint16_t>(ordinal));
            EXPECT_EQ(e.firstOffset, doc.bodies[p].first);
            EXPECT_EQ(e.lastOffset, doc.bodies[p].second);
            EXPECT_EQ(info.GetPage(doc.bodies[p].first), ordinal);
            EXPECT_EQ(table.FindPageByOffset(doc.bodies[p].second).ordinal, ordinal);
        }
        // The text of each body paragraph comes back from its offsets.
        for (const auto& [offset, paragraph] : doc.paragraphs) {
            std::string got;
            words.GetText(offset, offset + static_cast<uint32_t>(paragraph.size()), got, 0, false, false);
            EXPECT_EQ(got, paragraph);
        }
    }
}
