// Content locations: the text form, parsing, the XML form and loading it
// back (with hilites), and the three location views.
#include "binderdb/contentlocation.h"

#include "base/caughtexception.h"
#include "base/sdexception.h"

#include <gtest/gtest.h>

namespace {

TEST(ContentLocation, TextFormParsesBack) {
    CContentLocation location;
    location.m_nRawLocation1 = 1;
    location.m_nRawLocation2 = 0xABCDEF01u;
    // Five numbers are written as eight lower-case hex digits each, with zeros in front.
    EXPECT_EQ(location.ToText(), "00000001-abcdef01-00000000-00000000-00000000");
    // A display location other than 0 adds a sixth number. Its page is the part above the low 16
    // bits: 0x30500 >> 16 is 3.
    location.m_nDisplayLocation = 0x30500;
    EXPECT_EQ(location.ToText(), "00000001-abcdef01-00000000-00000000-00000000-00030500");
    EXPECT_EQ(location.GetPage(), 3u);

    // One text with the expected return value and the first, fifth and display numbers after
    // parsing. The input is hex of either case, and five numbers are the least that counts as
    // valid.
    struct Case {
        const char* text;
        bool ok;
        uint32_t raw1, raw5, display;
    };
    const Case cases[] = {
        {"1-2-3-4-5", true, 1, 5, 0},
        {"A-b-C-d-FFFFFFFF-30500", true, 10, 0xFFFFFFFFu, 0x30500},
        {"1-2-3-4", false, 1, 0, 0},  // four numbers: the rest stay 0
        {"", false, 0, 0, 0},
        {"1-2-3-4-5-6-7", true, 1, 5, 6},  // the seventh is not read
        {"1-2-zz", false, 1, 0, 0},
        {"123456789-0-0-0-1", true, 0xFFFFFFFFu, 1, 0},  // too long for 32 bits: the largest
    };
    for (const Case& c : cases) {
        CContentLocation parsed;
        // Set beforehand to show that parsing clears the old display location, even when it fails.
        parsed.m_nDisplayLocation = 99;
        // A false result does not leave the object untouched: "1-2-zz" fails but has already
        // stored 1. Callers must check the result before using the numbers.
        EXPECT_EQ(parsed.FromText(c.text), c.ok) << c.text;
        EXPECT_EQ(parsed.m_nRawLocation1, c.raw1) << c.text;
        EXPECT_EQ(parsed.m_nRawLocation5, c.raw5) << c.text;
        EXPECT_EQ(parsed.m_nDisplayLocation, c.display) << c.text;
    }
}

TEST(ContentLocation, XmlFormLoadsBackWithHilites) {
    CContentLocation location;
    location.m_nRawLocation1 = 1;
    location.m_nRawLocation2 = 2;
    auto hilite = std::make_shared<CContentLocation>();
    hilite->m_nRawLocation1 = 10;
    location.AddHilite(hilite);
    // Hilites are nested inside the Location element after its own text, in the same form. The 10
    // set above appears as 0000000a.
    const std::string xml = location.Save();
    EXPECT_EQ(xml, "<Location>00000001-00000002-00000000-00000000-00000000<Hilite>0000000a-00000000-00000000-"
                   "00000000-00000000</Hilite></Location>");
    // A copy takes the numbers only.
    CContentLocation copy(location);
    EXPECT_TRUE(copy.GetHilites().empty());
    EXPECT_EQ(copy.Clone()->ToText(), location.ToText());

    XMLDoc doc;
    // The closing tag </Location> has 11 characters. Cutting it off makes room for a second
    // hilite, whose lower-case tag and short numbers must load as well.
    ASSERT_TRUE(doc.LoadXML("<Annot>" + xml.substr(0, xml.size() - 11) +
                            "<hilite>b-0-0-0-0-30500</hilite></Location></Annot>"));
    CContentLocation loaded;
    // Load is given the parent element and looks for the Location child itself.
    loaded.Load(doc, doc.GetRootElement());
    EXPECT_EQ(loaded.m_nRawLocation2, 2u);
    ASSERT_EQ(loaded.GetHilites().size(), 2u);
    EXPECT_EQ(loaded.GetHilites()[0]->m_nRawLocation1, 10u);
    EXPECT_EQ(loaded.GetHilites()[1]->m_nDisplayLocation, 0x30500u);

    // No Location child: all zeros, the hilites held stay.
    ASSERT_TRUE(doc.LoadXML("<Annot><Other>1-2-3-4-5</Other></Annot>"));
    // The same object is loaded again. The numbers are reset, but hilites from the earlier load
    // remain, so a caller who wants none must start with a new object.
    loaded.Load(doc, doc.GetRootElement());
    EXPECT_EQ(loaded.m_nRawLocation2, 0u);
    EXPECT_EQ(loaded.GetHilites().size(), 2u);

    // A hilite of three numbers throws; the hilites before it stay.
    ASSERT_TRUE(doc.LoadXML("<A><Location>1-2-3-4-5<Hilite>1-2-3-4-5</Hilite><Hilite>1-2-3</Hilite></Location></A>"));
    CContentLocation bad;
    try {
        // Three numbers are fewer than the five a location needs. The exception leaves the object
        // partly loaded.
        bad.Load(doc, doc.GetRootElement());
        ADD_FAILURE() << "no exception";
    } catch (CSDException* caught) {
        const auto e = TakeException(caught);
        EXPECT_EQ(e->GetType(), kSDErrorInvalidData);
        EXPECT_EQ(e->GetError(), "The XML node did not have a valid hilite");
    }
    EXPECT_EQ(bad.GetHilites().size(), 1u);
}

TEST(ContentLocation, ViewsOfTheRawNumbers) {
    CContentLocation l;
    l.m_nRawLocation1 = 10;
    l.m_nRawLocation2 = 20;
    l.m_nRawLocation3 = 30;
    l.m_nRawLocation4 = 5;
    l.m_nDisplayLocation = 0x30000;
    // The rectangle takes raw numbers 4, 1, 3 and 2 in that order. The four differ, so a swapped
    // pair would show.
    EXPECT_EQ(l.GetRect(), (LocationRect{5, 10, 30, 20}));
    EXPECT_EQ(l.GetPage(), 3u);
    // Pages count from 1 and the index from 0.
    EXPECT_EQ(l.GetPageIndex(), 2);
    // Start and end are the same first two raw numbers the rectangle used. Which reading applies
    // depends on the view, not on the stored data.
    EXPECT_EQ(l.GetStart(), 10u);
    EXPECT_EQ(l.GetEnd(), 20u);
    EXPECT_EQ(l.GetScore(), 0.0);

    // The first point lies after the second on purpose, to show that the range sorts them.
    l.m_nRawLocation1 = 0x20301;
    l.m_nRawLocation2 = 0x10000;
    const auto range = l.GetRange();
    EXPECT_EQ(range->GetStart().GetPacked(), 0x10000u);  // the range orders its points
    EXPECT_EQ(range->GetEnd().GetPacked(), 0x20301u);
    EXPECT_NE(l.GetRange(), range);  // a new range each time

    // No display location: no page, and the page index is below the first.
    l.m_nDisplayLocation = 0;
    // Page 0 less one gives -1, so code that uses the index must check for it first.
    EXPECT_EQ(l.GetPageIndex(), -1);
}

// A window is handed the base interface and finds the view it reads.
TEST(ContentLocation, ReachesEachViewThroughTheBaseInterface) {
    // One set of numbers serves all three views below: the raw numbers for transcript and native,
    // the display location for the image.
    auto made = std::make_shared<CContentLocation>();
    made->m_nRawLocation1 = 0x30500;
    made->m_nRawLocation2 = 0x30700;
    made->m_nDisplayLocation = 0x40000;
    made->AddHilite(std::make_shared<CContentLocation>());
    const std::shared_ptr<IContentLocation> location = made;

    // The cast goes sideways from the base interface to a view and gives null if the object lacks
    // it. The plain pointer owns nothing and is valid only while location keeps the object alive.
    const auto* transcript = dynamic_cast<const ITranscriptLocation*>(location.get());
    ASSERT_NE(transcript, nullptr);
    EXPECT_EQ(transcript->GetRange()->GetStart().GetPacked(), 0x30500u);
    const auto* native = dynamic_cast<const INativeLocation*>(location.get());
    ASSERT_NE(native, nullptr);
    EXPECT_EQ(native->GetEnd(), 0x30700u);
    const auto* image = dynamic_cast<const IImageLocation*>(location.get());
    ASSERT_NE(image, nullptr);
    // 0x40000 >> 16 is page 4, hence index 3.
    EXPECT_EQ(image->GetPageIndex(), 3);

    EXPECT_EQ(location->GetPage(), 4u);
    EXPECT_EQ(location->GetHilites().size(), 1u);
    // Cloning through the base interface also copies just the numbers: the original keeps its one
    // hilite and the clone has none.
    const CContentLocationPtr clone = location->Clone();
    EXPECT_EQ(clone->ToText(), made->ToText());
    EXPECT_TRUE(clone->GetHilites().empty());
}

}  // namespace
