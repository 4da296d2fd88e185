// Copy with citation: the star-page citation of a selection over a research
// document's star annotations, the parsing of citation marks, the page
// columns, and the plain page citation a copy falls back on.
#include "docviewer/copywithreference.h"
#include "docviewer/viewertechpageinfo.h"

#include "vtfixture.h"
#include "vttest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cwrtest {

constexpr const char* kTitle = "12 A.B. 345";
constexpr const char* kData = "(Ct. App. 1999)";

// A research document: its own citation at 0-10, then star marks at 100,
// 200 and 300 (each 10 characters long).
CStarAnnotationList Stars(const std::vector<std::string>& marks)
{
    CStarAnnotationList list;
    list.push_back(std::make_unique<CStarAnnotation>(0, 10, 0, 1, "copywithreference:(Cite+as:+12+A.B.+345)"));
    uint32_t at = 100;
    for (const std::string& mark : marks) {
        list.push_back(std::make_unique<CStarAnnotation>(at, at + 10, 0, 1, "copywithreference:" + mark));
        at += 100;
    }
    return list;
}

std::string Citation(const CStarAnnotationList& stars, uint32_t start, uint32_t end)
{
    CVtCopyWithReferenceImpl reference(&stars, true, kTitle, kData);
    std::string text = "untouched";
    EXPECT_TRUE(reference.BuildCitationText(text, start, end));
    return text;
}

// The worked citation: a selection starting after one mark and holding the
// next names both reports with their page ranges.
TEST(CopyWithReference, WorkedCitation)
{
    const CStarAnnotationList stars = Stars({"12+A.B.+345,*346,99+C.D.+10,**11", "12+A.B.+345,*347,99+C.D.+10,**12"});
    EXPECT_EQ(Citation(stars, 150, 250), "12 A.B. 345 346-347, 99 C.D. 10, 11-12 (Ct. App. 1999)");
}

// Where the selection lies among the marks decides which marks count.
TEST(CopyWithReference, SelectionsAmongTheMarks)
{
    const CStarAnnotationList stars = Stars({"12+A.B.+345,*346", "12+A.B.+345,*347", "12+A.B.+345,*348"});
    const struct {
        uint32_t start, end;
        const char* citation;
    } rows[] = {
        {150, 190, "12 A.B. 345 346 (Ct. App. 1999)"},      // wholly between two marks: one page
        {150, 310, "12 A.B. 345 346-347 (Ct. App. 1999)"},  // the mark ending at 310 is not inside
        {150, 311, "12 A.B. 345 346-348 (Ct. App. 1999)"},
        {350, 400, "12 A.B. 345 (Ct. App. 1999)"},          // after the last mark: the first annotation
        {0, 5, "12 A.B. 345 (Ct. App. 1999)"},              // before every mark: the first annotation
        {0, 150, "12 A.B. 345 346 (Ct. App. 1999)"},        // starts at the first: the marks inside
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.start) + "-" + std::to_string(row.end));
        EXPECT_EQ(Citation(stars, row.start, row.end), row.citation);
    }
}

// Without star annotations, or switched off, there are no pages; switched
// off there is no citation at all.
TEST(CopyWithReference, NoStarsOrSwitchedOff)
{
    const CStarAnnotationList none;
    EXPECT_EQ(Citation(none, 0, 10), "12 A.B. 345 (Ct. App. 1999)");
    CVtCopyWithReferenceImpl off(&none, false, kTitle, kData);
    std::string text = "untouched";
    EXPECT_FALSE(off.BuildCitationText(text, 0, 10));
    EXPECT_EQ(text, "untouched");
    // A mark without a single piece spoils the pages of the whole selection.
    const CStarAnnotationList stars = Stars({",,", "12+A.B.+345,*347"});
    EXPECT_EQ(Citation(stars, 150, 311), "12 A.B. 345 (Ct. App. 1999)");
}

std::string Parts(const std::string& mark)
{
    CCitationParts parts;
    if (!CHSCopyWithReference::ParseCitationMark(mark, parts))
        return "fails";
    std::string text;
    for (const SCitationPart& p : parts)
        text += "(" + p.reporter + "|" + std::to_string(p.page) + "|" + std::to_string(p.ordinal) + "|" +
                p.remainder + ")";
    return text;
}

// Citation marks into their parts, row by row.
TEST(CopyWithReference, ParsesCitationMarks)
{
    const struct {
        const char* mark;
        const char* parts;
    } rows[] = {
        {"12 A.B. 345,*346,99 C.D. 10,**11", "(12 A.B. 345|346|1|)(99 C.D. 10|11|2|)"},
        {"12 A.B. 345", ""},                                           // the document citation: no part
        {"12 A.B. 345,99 C.D. 10,**11", "(12 A.B. 345|0|1|)(99 C.D. 10|11|2|)"},  // report after report
        {"A,*1,B,*2,C,*3,D,*4", "(A|1|1|)(B|2|2|)(C|3|3|)"},           // only three reports
        {"12 A.B. 345,*346n", "(12 A.B. 345|346|1|n)"},                // a page with a suffix
        {" A , *5 ,, B", "(A|5|1|)"},                                   // empty pieces dropped, a report left
        {"*5,A,*6", "(A|6|1|)"},                                        // a page before any report
        {"A,  ,*7", ""},                                                // a blank piece ends the report
        {",,,", "fails"},
        {"", "fails"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.mark);
        EXPECT_EQ(Parts(row.mark), row.parts);
    }
}

// The page columns: as many as the shortest group has; a first report equal
// to the title left out, a different one written; a single page with its
// remainder.
TEST(CopyWithReference, FormatsPageColumns)
{
    auto group = [](const std::string& mark) {
        CCitationParts parts;
        EXPECT_TRUE(CHSCopyWithReference::ParseCitationMark(mark, parts));
        return parts;
    };
    const struct {
        std::vector<std::string> marks;
        const char* title;
        const char* pages;
    } rows[] = {
        {{"12 A.B. 345,*346,99 C.D. 10,**11", "12 A.B. 345,*347"}, kTitle, "346-347"},
        {{"7 X.Y. 8,*9", "7 X.Y. 8,*12"}, kTitle, "7 X.Y. 8, 9-12"},
        {{"12 A.B. 345,*346n"}, kTitle, "346 n"},
        {{"12 A.B. 345,99 C.D. 10,**11"}, kTitle, "99 C.D. 10, 11"},
        {{}, kTitle, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.pages);
        CCitationGroups groups;
        for (const std::string& mark : row.marks)
            groups.push_back(group(mark));
        std::string pages;
        EXPECT_TRUE(CHSCopyWithReference::FormatPageGroups(pages, groups, row.title));
        EXPECT_EQ(pages, row.pages);
    }
}

// A copy's citation: the star-page citation when the switch is on, else the
// page citation of the selection's pages; the copied text with its
// citation between blank lines.
TEST(CopyWithReference, SelectionCitationOfACopy)
{
    const vtfixture::SDocument doc = vtfixture::MakeDocument(
        {{{"First page text."}, "", ""}, {{"Second page text."}, "", ""}, {{"Third page text."}, "", ""}});
    const auto file = vttest::XmlFile(doc.pageXml);
    ASSERT_NE(file, nullptr);
    CViewerTechPageInfo pages;
    pages.Open(file->Path(), false);
    const uint32_t second = doc.bodies[1].first;
    const uint32_t third = doc.bodies[2].first;

    EXPECT_EQ(GetSelectionCitation(second, second + 3, false, nullptr, "Exhibit 12", "", &pages),
              "(Exhibit 12 at 2.)");
    EXPECT_EQ(GetSelectionCitation(second, third + 3, false, nullptr, "Exhibit 12", "", &pages),
              "(Exhibit 12 at 2-3.)");
    // The end is not part of the selection: ending where page 3 starts is page 2.
    EXPECT_EQ(GetSelectionCitation(second, third, false, nullptr, "Exhibit 12", "", &pages),
              "(Exhibit 12 at 2.)");
    EXPECT_EQ(GetSelectionCitation(second, second + 3, false, nullptr, "", "", &pages), "");
    EXPECT_EQ(GetSelectionCitation(second, second + 3, false, nullptr, "Exhibit 12", "", nullptr), "");

    const CStarAnnotationList stars = Stars({"12+A.B.+345,*346", "12+A.B.+345,*347"});
    EXPECT_EQ(GetSelectionCitation(150, 160, true, &stars, kTitle, kData, &pages), "12 A.B. 345 346 (Ct. App. 1999)");

    EXPECT_EQ(AppendCitationToCopy("text", "(Exhibit 12 at 5.)"), "text\r\n\r\n(Exhibit 12 at 5.)\r\n\r\n");
    EXPECT_EQ(AppendCitationToCopy("text", ""), "text");
}

}  // namespace cwrtest
