// The page table: pages, names and range groups read from page XML, the
// look-ups by offset and ordinal, and what a damaged file does.
#include "docviewer/viewertechpages.h"
#include "vtfixture.h"
#include "vttest.h"

#include <gtest/gtest.h>

namespace {

using vttest::XmlFile;

constexpr uint32_t kNoPage = CViewerTechPageEntry::kNoPage;

std::string Pages(const std::string& inner)
{
    return "<?xml version=\"1.0\"?><pages>" + inner + "</pages>";
}

std::string Range(uint32_t start, uint32_t end)
{
    return "<r startoffset=\"" + std::to_string(start) + "\" endoffset=\"" + std::to_string(end) + "\"/>";
}

}  // namespace

// Groups by position whatever their names, ranges needing both ends, names
// carried from the page before.
TEST(ViewerTechPages, ReadsPagesGroupsAndNames)
{
    const auto file = XmlFile(Pages(
        "<page ordinal=\"1\" name=\"7\"><body>" + Range(10, 20) +
        "<r startoffset=\"21\"/><r endoffset=\"22\"/>" + Range(30, 40) + "</body><hd>" + Range(0, 9) +
        "</hd><ft>" + Range(41, 45) + "</ft><extra>" + Range(50, 60) + "</extra></page>"
        "<wrapper><page ordinal=\" +2\"><x>" + Range(46, 49) + "</x></page></wrapper>"));
    CViewerTechPages pages;
    pages.LoadPageXml(file->Path());
    ASSERT_EQ(pages.GetPageCount(), 2u);
    const CViewerTechPageEntry& first = pages.GetPages()[0];
    EXPECT_EQ(first.ordinal, 1u);
    EXPECT_EQ(first.name, 7u);
    EXPECT_EQ(first.groups[0], (CViewerTechPageEntry::Group{{10, 20}, {30, 40}}));
    EXPECT_EQ(first.groups[1], (CViewerTechPageEntry::Group{{0, 9}}));
    EXPECT_EQ(first.groups[2], (CViewerTechPageEntry::Group{{41, 45}}));
    const CViewerTechPageEntry& second = pages.GetPages()[1];
    EXPECT_EQ(second.ordinal, 2u);  // white space and a sign are read
    EXPECT_EQ(second.name, 7u);     // the previous page's name
    EXPECT_TRUE(second.groups[1].empty());
    EXPECT_EQ(pages.FindPageByOffset(55).ordinal, kNoPage);  // a fourth child is no group
}

TEST(ViewerTechPages, FirstPageWithoutANameIsNamedZero)
{
    const auto file = XmlFile(Pages("<page ordinal=\"3\"><body>" + Range(1, 5) + "</body></page>"));
    CViewerTechPages pages;
    pages.LoadPageXml(file->Path());
    ASSERT_EQ(pages.GetPageCount(), 1u);
    EXPECT_EQ(pages.GetPages()[0].name, 0u);
}

// Inclusive ends, file order winning over overlaps, the no-page entry, and
// groups 2 and 3 counting for the look-up but not for start and end.
TEST(ViewerTechPages, FindsPagesByOffset)
{
    const auto file = XmlFile(Pages(
        "<page ordinal=\"1\"><body>" + Range(10, 20) + "</body><h>" + Range(5, 9) + "</h><f>" + Range(21, 22) +
        "</f></page><page ordinal=\"2\"><body>" + Range(15, 30) + "</body></page>"));
    CViewerTechPages pages;
    pages.LoadPageXml(file->Path());
    struct {
        uint32_t offset;
        uint32_t ordinal;
    } rows[] = {{10, 1}, {20, 1}, {15, 1}, {25, 2}, {30, 2}, {5, 1}, {22, 1}, {4, kNoPage}, {31, kNoPage}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.offset);
        EXPECT_EQ(pages.FindPageByOffset(row.offset).ordinal, row.ordinal);
    }
    const CViewerTechPageEntry& none = pages.FindPageByOffset(1000);
    EXPECT_EQ(&none, &CViewerTechPages::NoPage());
    EXPECT_EQ(none.name, kNoPage);
    const CViewerTechPageEntry& first = pages.GetPages()[0];
    EXPECT_TRUE(first.IsInSecondGroup(7));
    EXPECT_FALSE(first.IsInSecondGroup(21));
    EXPECT_TRUE(first.IsInThirdGroup(21));
    EXPECT_FALSE(first.IsInThirdGroup(12));
    EXPECT_EQ(pages.GetPageStartOffset(1), 10u);
    EXPECT_EQ(pages.GetPageEndOffset(1), 20u);
    EXPECT_EQ(pages.GetPageStartOffset(9), kNoPage);
    EXPECT_EQ(pages.GetPageEndOffset(9), kNoPage);
}

TEST(ViewerTechPages, MainRangeRules)
{
    struct {
        const char* name;
        CViewerTechPageEntry::Group body;
        SViewerTechOffsetRange main;
    } rows[] = {
        {"empty body", {}, {1, 0}},
        {"start 0 replaced by the next", {{0, 5}, {3, 9}}, {3, 9}},
        {"every start 0", {{0, 5}, {0, 2}}, {1, 5}},
        {"smallest start, largest end", {{20, 30}, {10, 15}, {40, 35}}, {10, 35}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        CViewerTechPageEntry entry(1, 1);
        entry.groups[0] = row.body;
        EXPECT_EQ(entry.GetMainRange(), row.main);
    }
}

// A page without an ordinal stops the reading with the invalid-data
// exception; the pages before it stay.
TEST(ViewerTechPages, PageWithoutOrdinalRaises)
{
    const auto file = XmlFile(Pages("<page ordinal=\"1\"><body>" + Range(1, 5) + "</body></page><page name=\"2\"/>"
                                    "<page ordinal=\"3\"/>"));
    CViewerTechPages pages;
    const auto raised = vttest::Raised([&] { pages.LoadPageXml(file->Path()); });
    ASSERT_TRUE(raised);
    EXPECT_EQ(raised->type, kSDErrorInvalidData);
    EXPECT_EQ(pages.GetPageCount(), 1u);
}

// Missing and malformed files add nothing; a second file appends.
TEST(ViewerTechPages, UnreadableFilesAddNothingAndLoadsAppend)
{
    const auto good = XmlFile(Pages("<page ordinal=\"1\"><body>" + Range(1, 5) + "</body></page>"));
    const auto broken = XmlFile("<pages><page ordinal=\"2\">");
    CViewerTechPages pages;
    pages.LoadPageXml("/nonexistent/page.xml");
    pages.LoadPageXml(broken->Path());
    EXPECT_EQ(pages.GetPageCount(), 0u);
    pages.LoadPageXml(good->Path());
    pages.LoadPageXml(good->Path());
    EXPECT_EQ(pages.GetPageCount(), 2u);
}


// The fixture's layout: each page's body, header and footer as the kit
// writes them.
TEST(ViewerTechPages, ReadsTheWrittenLayout)
{
    const vtfixture::SDocument doc = vtfixture::MakeDocument(
        {{{"One. ", "Two. "}, "Head ", "Foot "}, {{"Three. "}, "", ""}});
    const auto file = XmlFile(doc.pageXml);
    CViewerTechPages pages;
    pages.LoadPageXml(file->Path());
    ASSERT_EQ(pages.GetPageCount(), 2u);
    for (uint32_t p = 0; p < 2; ++p) {
        EXPECT_EQ(pages.GetPageStartOffset(p + 1), doc.bodies[p].first);
        EXPECT_EQ(pages.GetPageEndOffset(p + 1), doc.bodies[p].second);
    }
    EXPECT_TRUE(pages.GetPages()[0].IsInSecondGroup(1));                          // "Head "
    EXPECT_TRUE(pages.GetPages()[0].IsInThirdGroup(doc.bodies[0].second + 1));  // "Foot "
}
