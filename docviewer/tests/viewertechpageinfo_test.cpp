// The page information: pages from their body offsets, merged body ranges,
// the page look-up with its fallbacks (searched, with the walk's answers),
// entries by ordinal and the comparison of two page informations.
#include "docviewer/viewertechpageinfo.h"
#include "testsupport/logwatch.h"
#include "vtfixture.h"
#include "vttest.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using vttest::XmlFile;

// A page whose body holds the ranges given (pairs of start, end).
std::string Page(const std::string& attributes, std::initializer_list<std::pair<int, int>> ranges)
{
    std::string xml = "<page " + attributes + "><header><x startoffset=\"0\" endoffset=\"99999\"/></header><body>";
    for (const auto& [s, e] : ranges)
        xml += "<x startoffset=\"" + std::to_string(s) + "\" endoffset=\"" + std::to_string(e) + "\"/>";
    return xml + "</body></page>";
}

struct SOpened {
    std::unique_ptr<qvtest::TempFile> file;
    std::unique_ptr<CViewerTechPageInfo> info;
};

SOpened Open(const std::string& pages)
{
    SOpened o{XmlFile("<doc>\n" + pages + "\n</doc>"), std::make_unique<CViewerTechPageInfo>()};
    EXPECT_TRUE(o.info->Open(o.file->Path(), false));
    return o;
}

}  // namespace

// Body children only; first offset the smallest start, last the largest end.
TEST(ViewerTechPageInfo, PageFromItsBody)
{
    const auto o = Open(Page("ordinal=\"1\" name=\"3\"", {{10, 20}, {30, 45}}));
    ASSERT_EQ(o.info->GetPageCount(), 1u);
    const SPageInfoEntry e = o.info->GetPageEntry(1);
    EXPECT_EQ(e.name, 3);
    EXPECT_EQ(e.firstOffset, 10u);
    EXPECT_EQ(e.lastOffset, 45u);
    EXPECT_EQ(o.info->GetPage(25), 1);
    EXPECT_TRUE(o.info->IsOffsetInBody(25));
    EXPECT_TRUE(o.info->IsOffsetInBody(10));
    EXPECT_FALSE(o.info->IsOffsetInBody(45));  // the largest body offset itself
    EXPECT_FALSE(o.info->IsOffsetInBody(9));
    EXPECT_EQ(o.info->GetPage(45), 1);
    EXPECT_TRUE(o.info->IsOpen());
    EXPECT_EQ(o.info->GetSmallestBodyOffset(), 10u);
    EXPECT_EQ(o.info->GetLargestBodyOffset(), 45u);
}

// Pages without a usable body add nothing; missing attributes read as 0 and
// names are cut to 16 bits.
TEST(ViewerTechPageInfo, PagesThatAddNothingAndAttributeRules)
{
    const auto o = Open("<page ordinal=\"1\"/>" + Page("ordinal=\"2\"", {}) + Page("ordinal=\"3\"", {{50, 50}}) +
                        "<page ordinal=\"4\"><body><x startoffset=\"5\"/></body></page>" +
                        Page("name=\"70000\"", {{60, 70}}));
    ASSERT_EQ(o.info->GetPageCount(), 1u);
    EXPECT_EQ(o.info->GetEntries()[0].ordinal, 0);
    EXPECT_EQ(o.info->GetEntries()[0].name, 4464);
}

TEST(ViewerTechPageInfo, MergedRanges)
{
    struct {
        const char* name;
        std::string pages;
        std::vector<std::pair<uint32_t, uint32_t>> merged;
        uint32_t pageCount;
    } rows[] = {
        {"touching pages stay apart", Page("ordinal=\"1\"", {{0, 99}}) + Page("ordinal=\"2\"", {{100, 199}}),
         {{0, 99}, {100, 199}}, 2},
        {"overlapping pages merge", Page("ordinal=\"1\"", {{0, 120}}) + Page("ordinal=\"2\"", {{100, 199}}),
         {{0, 199}}, 2},
        {"the same range twice", Page("ordinal=\"1\"", {{5, 9}}) + Page("ordinal=\"2\"", {{5, 9}}), {{5, 9}}, 2},
        {"file order kept, first overlap widened",
         Page("ordinal=\"1\"", {{100, 199}}) + Page("ordinal=\"2\"", {{0, 50}}) + Page("ordinal=\"3\"", {{40, 150}}),
         {{40, 199}, {0, 50}}, 3},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto o = Open(row.pages);
        EXPECT_EQ(o.info->GetPageCount(), row.pageCount);
        ASSERT_EQ(o.info->GetMergedRangeCount(), row.merged.size());
        for (size_t i = 0; i < row.merged.size(); ++i) {
            EXPECT_EQ(o.info->GetMergedRange(i).startOffset, row.merged[i].first);
            EXPECT_EQ(o.info->GetMergedRange(i).endOffset, row.merged[i].second);
        }
    }
}

// The fallbacks: a gap answers the page before it without a log line;
// before every page the smallest name, logged; an empty table 0 or 0xFFFF.
TEST(ViewerTechPageInfo, PageLookUpFallbacks)
{
    const auto o = Open(Page("ordinal=\"1\" name=\"11\"", {{10, 20}}) + Page("ordinal=\"2\" name=\"12\"", {{30, 40}}) +
                        Page("ordinal=\"3\" name=\"13\"", {{50, 60}}));
    {
        qvtest::LogWatch log;
        EXPECT_EQ(o.info->GetPage(25), 1);
        EXPECT_EQ(o.info->GetPage(41), 2);
        EXPECT_EQ(o.info->GetPage(70), 3);
        EXPECT_EQ(log.Text().find("CViewerTechPageInfo::GetPage did not find"), std::string::npos);
    }
    {
        qvtest::LogWatch log;
        EXPECT_EQ(o.info->GetPage(5), 11);
        EXPECT_NE(log.Text().find("CViewerTechPageInfo::GetPage did not find page num for position 5. "
                                  "Returning interpolated page 11."),
                  std::string::npos);
    }
    CViewerTechPageInfo empty;
    EXPECT_EQ(empty.GetPage(5), 0);
    EXPECT_EQ(empty.GetPage(0), 0xFFFF);
    EXPECT_FALSE(empty.IsOffsetInBody(0));
    EXPECT_EQ(empty.GetLastPage(), 0);
    EXPECT_EQ(o.info->GetLastPage(), 3);
}

// Searching gives the walk's answers, in order and out of it: every offset
// of a document checked against a walk over the entries in file order.
TEST(ViewerTechPageInfo, SearchAgreesWithAWalk)
{
    struct {
        const char* name;
        std::string pages;
    } rows[] = {
        {"ascending", Page("ordinal=\"1\"", {{10, 20}}) + Page("ordinal=\"2\"", {{21, 40}}) +
                          Page("ordinal=\"3\"", {{45, 60}})},
        {"overlapping", Page("ordinal=\"1\"", {{10, 30}}) + Page("ordinal=\"2\"", {{25, 40}}) +
                            Page("ordinal=\"3\"", {{45, 60}})},
        {"out of order", Page("ordinal=\"1\"", {{40, 50}}) + Page("ordinal=\"2\"", {{10, 20}}) +
                             Page("ordinal=\"3\"", {{15, 45}}) + Page("ordinal=\"4\"", {{70, 80}})},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto o = Open(row.pages);
        const auto& entries = o.info->GetEntries();
        for (uint32_t offset = 0; offset < 90; ++offset) {
            SCOPED_TRACE(offset);
            int expected = -1;
            for (const SPageInfoEntry& e : entries)
                if (expected < 0 && e.firstOffset <= offset && offset <= e.lastOffset)
                    expected = e.ordinal;
            const SPageInfoEntry* before = nullptr;
            for (const SPageInfoEntry& e : entries)
                if (e.lastOffset < offset && (!before || e.lastOffset >= before->lastOffset))
                    before = &e;
            if (expected < 0 && before)
                expected = before->ordinal;
            if (expected >= 0) {
                EXPECT_EQ(o.info->GetPage(offset), expected);
            }
            bool inBody = false;
            for (size_t i = 0; i < o.info->GetMergedRangeCount(); ++i)
                inBody = inBody || (o.info->GetMergedRange(i).startOffset <= offset &&
                                    offset < o.info->GetMergedRange(i).endOffset);
            inBody = inBody && offset >= o.info->GetSmallestBodyOffset() && offset < o.info->GetLargestBodyOffset();
            EXPECT_EQ(o.info->IsOffsetInBody(offset), inBody);
        }
    }
}

TEST(ViewerTechPageInfo, MissingEntryRaisesWithThePath)
{
    const auto o = Open(Page("ordinal=\"1\"", {{10, 20}}));
    const auto raised = vttest::Raised([&] { (void)o.info->GetPageEntry(7); });
    ASSERT_TRUE(raised);
    EXPECT_EQ(raised->type, kSDErrorInvalidData);
    EXPECT_EQ(raised->text, "Unable to locate page number 7 in " + o.file->Path() + ".");
}

// Ordinals are not compared; ranges and names are.
TEST(ViewerTechPageInfo, Equality)
{
    const auto a = Open(Page("ordinal=\"1\" name=\"1\"", {{10, 20}}) + Page("ordinal=\"2\" name=\"2\"", {{30, 40}}));
    const auto b = Open(Page("ordinal=\"8\" name=\"1\"", {{10, 20}}) + Page("ordinal=\"9\" name=\"2\"", {{30, 40}}));
    const auto c = Open(Page("ordinal=\"1\" name=\"1\"", {{10, 20}}) + Page("ordinal=\"2\" name=\"2\"", {{30, 41}}));
    const auto d = Open(Page("ordinal=\"1\" name=\"1\"", {{10, 20}}) + Page("ordinal=\"2\" name=\"3\"", {{30, 40}}));
    EXPECT_TRUE(a.info->IsEqual(*b.info));
    EXPECT_FALSE(a.info->IsEqual(*c.info));
    EXPECT_FALSE(a.info->IsEqual(*d.info));
}

// The delete flag removes the file, even one without pages; Close empties
// and a later Open fills again.
TEST(ViewerTechPageInfo, DeleteAfterLoadAndClose)
{
    auto file = XmlFile("<doc/>");
    CViewerTechPageInfo info;
    EXPECT_TRUE(info.Open(file->Path(), true));
    EXPECT_FALSE(std::filesystem::exists(file->Path()));
    EXPECT_TRUE(info.Open("/nonexistent/pages.xml", false));
    EXPECT_TRUE(info.IsOpen());
    EXPECT_EQ(info.GetPageCount(), 0u);

    const vtfixture::SDocument doc = vtfixture::MakeLongDocument(3, 2);
    const auto pages = XmlFile(doc.pageXml);
    info.Open(pages->Path(), false);
    EXPECT_EQ(info.GetPageCount(), 3u);
    info.Close();
    EXPECT_FALSE(info.IsOpen());
    EXPECT_EQ(info.GetPageCount(), 0u);
    EXPECT_EQ(info.GetMergedRangeCount(), 0u);
    EXPECT_EQ(info.GetSmallestBodyOffset(), CViewerTechPageInfo::kNoSmallestOffset);
    EXPECT_TRUE(std::filesystem::exists(pages->Path()));
    info.Open(pages->Path(), false);
    EXPECT_EQ(info.GetPageCount(), 3u);
}
