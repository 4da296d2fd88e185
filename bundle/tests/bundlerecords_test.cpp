// The records of bundle.xml: readers, writers, and the merging assignment.
#include "bundle/bundlerecords.h"

#include "bundle/tests/bundletestutil.h"

#include <gtest/gtest.h>


namespace {

using bundletest::IsGuidText;
using bundletest::ReadText;
using bundletest::XmllintValid;

// Tests fill a bundle record or parse it from a small piece of XML, write it with ToXMLNode and
// compare the fields, the element or the saved file. Parse keeps its document in the fixture so
// that the nodes it answers stay usable, while ToXMLNode answers an element that brings a document
// of its own. ExpectValid saves that second document into the temporary directory and has xmllint
// check it. The later tests leave the round trip and pin the locator operations, the merging
// assignment, the display name and the number reading.
class BundleRecordsTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running; with an empty directory path,
    // ExpectValid would build names such as "/transcript.xml" at the file system root.
    void SetUp() override { ASSERT_FALSE(m_dir.Path().empty()); }

    // Parses an element's text into m_doc and answers its root.
    XMLNodePtr Parse(const std::string& text)
    {
        // Each call replaces the document of the call before, so a node from an earlier Parse must
        // not be used afterwards. Records already built from it may be.
        m_doc = std::make_unique<CBundleXMLDoc>();
        // EXPECT, because the ASSERT macros return without a value and do not compile in a
        // function that answers a node.
        EXPECT_TRUE(m_doc->LoadXML(text)) << text;
        return m_doc->GetRootElement();
    }
    // Saves the element's own document and checks it against its DOCTYPE.
    void ExpectValid(CBundleXMLElement& element, const char* name)
    {
        const std::string path = m_dir.Path() + "/" + name;
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_TRUE(element.GetDocument().SaveAs(path));
        // The opening bracket means the DTD rules stand inside the saved file itself, so the file
        // can be validated without a DTD beside it.
        EXPECT_NE(ReadText(path).find("<!DOCTYPE Bundle ["), std::string::npos);
        if (qvtest::ToolOrSkip("xmllint")) {
            EXPECT_TRUE(XmllintValid(path)) << ReadText(path);
        }
    }

    // Must stay declared before m_env, whose initializer calls m_dir.Path(); members are built in
    // declaration order and destroyed in reverse.
    qvtest::TempDir m_dir{"bundlerecords-"};
    bundletest::XmlEnvironment m_env{m_dir.Path() + "/data-home"};
    std::unique_ptr<CBundleXMLDoc> m_doc;
};

TEST_F(BundleRecordsTest, NewRecords)
{
    const CPubBundleTranscript transcript;
    // A new record starts at -1, whereas one read from an element without the attribute gets 0, as
    // TranscriptFlagsReadYesInAnyCase expects.
    EXPECT_EQ(transcript.nPID, -1);
    EXPECT_EQ(transcript.date.GetStatus(), COleDateTime::valid);
    EXPECT_GT(transcript.date.GetYear(), 2000);
    const CPubBundleExhibit exhibit;
    EXPECT_TRUE(IsGuidText(exhibit.strGuid)) << exhibit.strGuid;
    EXPECT_EQ(exhibit.nVersion, 1);
    EXPECT_EQ(exhibit.date.GetDate(), 0.0);
    EXPECT_TRUE(IsGuidText(CPubBundleLocator().GetGuid()));
    // Two separate temporaries: every default construction has to make a fresh GUID, since
    // exhibits key their locators by it.
    EXPECT_NE(CPubBundleLocator().GetGuid(), CPubBundleLocator().GetGuid());
    EXPECT_TRUE(IsGuidText(CreateNewGuidString()));
}

// Every field written and read back; the history comes back in ascending
// order; markup in the values stays text.
TEST_F(BundleRecordsTest, TranscriptRoundTrip)
{
    CPubBundleTranscript record;
    record.strType = "Deposition";
    record.nPID = -7;
    record.strGuid = "5f0c1d2e-0000-4000-8000-00000000000a";
    // Angle brackets, ampersand and quotes all need escaping in XML, so an unescaped write would
    // spoil the file that ExpectValid checks.
    record.strName = "Smith <Vol. 1> & \"Jones\"";
    record.strLocatorId = "L-1";
    record.date = COleDateTime(2023, 11, 5, 9, 30, 15);
    record.bIsDraft = true;
    record.bIsMediaPresent = true;
    record.strPath = "Transcripts\\smith.ptx";
    record.strPathType = "RELATIVE";
    // Given out of order on purpose: the std::set sorts them, so item 0 below is "a-guid" and not
    // "c-guid".
    record.guidHistory = {"c-guid", "a-guid", "b-guid"};

    CBundleXMLElementPtr element = record.ToXMLNode();
    ASSERT_NE(element, nullptr);
    // A reference into the element's document, so element has to stay alive for as long as doc and
    // its nodes are used.
    const XMLDoc& doc = element->GetDocument();
    XMLNodePtr list = doc.FindChildElement(element->GetNode(), "GuidHistoryList");
    ASSERT_EQ(doc.SelectNodes(list, "GuidHistoryItem").size(), 3u);
    EXPECT_EQ(doc.GetNodeText(doc.FindChildElement(list, "GuidHistoryItem", 0)), "a-guid");
    EXPECT_EQ(doc.GetAttributeValue(doc.FindChildElement(element->GetNode(), "Flags"), "IsDraft"), "Yes");

    // Reads the tree in memory, with no save and parse in between; the text form is covered only
    // by ExpectValid at the end.
    const CPubBundleTranscript back(doc, element->GetNode());
    EXPECT_EQ(back.strType, record.strType);
    EXPECT_EQ(back.nPID, -7);
    EXPECT_EQ(back.strGuid, record.strGuid);
    EXPECT_EQ(back.strName, record.strName);
    EXPECT_EQ(back.strLocatorId, "L-1");
    EXPECT_EQ(back.date, record.date);
    EXPECT_TRUE(back.bIsDraft);
    // The one flag left unset in the record; it would catch a reader or writer that mixes up the
    // three flags.
    EXPECT_FALSE(back.bIsSigned);
    EXPECT_TRUE(back.bIsMediaPresent);
    EXPECT_EQ(back.strPath, record.strPath);
    EXPECT_EQ(back.strPathType, "RELATIVE");
    EXPECT_EQ(back.guidHistory, (std::set<std::string>{"a-guid", "b-guid", "c-guid"}));
    ExpectValid(*element, "transcript.xml");
}

TEST_F(BundleRecordsTest, TranscriptFlagsReadYesInAnyCase)
{
    // Only the word yes counts for transcript flags, so "TRUE" reads as false. The exhibit flags
    // follow the opposite rule, tested in ExhibitFlagsAndVersion.
    const struct {
        const char* flags;
        bool draft;
    } cases[] = {
        {"", false},  // no Flags element
        {"<Flags IsDraft=\"yes\"/>", true},
        {"<Flags IsDraft=\"YES\"/>", true},
        {"<Flags IsDraft=\"Yes\"/>", true},
        {"<Flags IsDraft=\"TRUE\"/>", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        XMLNodePtr node = Parse(std::string("<BundleTranscript>") + c.flags + "</BundleTranscript>");
        const CPubBundleTranscript read(*m_doc, node);
        EXPECT_EQ(read.bIsDraft, c.draft);
        EXPECT_FALSE(read.bIsSigned);
        EXPECT_EQ(read.nPID, 0);
    }
}

// Empty date attributes read as an invalid date, written back as -1.
TEST_F(BundleRecordsTest, TranscriptInvalidDateWritesMinusOne)
{
    XMLNodePtr node = Parse(
        "<BundleTranscript GUID=\"g\"><DateTime Year=\"\" Month=\"\" Day=\"\" Hour=\"\" Minute=\"\" Second=\"\"/>"
        "<Locator ID=\"L-9\"/><GuidHistoryList><GuidHistoryItem/><GuidHistoryItem>h</GuidHistoryItem>"
        "</GuidHistoryList></BundleTranscript>");
    const CPubBundleTranscript read(*m_doc, node);
    EXPECT_EQ(read.date.GetStatus(), COleDateTime::invalid);
    EXPECT_EQ(read.strLocatorId, "");  // no Path: the ID is not read
    // The empty GuidHistoryItem adds no entry; otherwise the set would also hold an empty string.
    EXPECT_EQ(read.guidHistory, (std::set<std::string>{"h"}));

    CBundleXMLElementPtr element = read.ToXMLNode();
    ASSERT_NE(element, nullptr);
    XMLNodePtr when = element->GetDocument().FindChildElement(element->GetNode(), "DateTime");
    for (const char* part : {"Year", "Month", "Day", "Hour", "Minute", "Second"})
        EXPECT_EQ(element->GetDocument().GetAttributeValue(when, part), "-1") << part;
}

TEST_F(BundleRecordsTest, ExhibitFlagsAndVersion)
{
    // Exhibit flags accept true in any case and not yes: "True" sets bOCR, while "Yes" leaves the
    // image flag off.
    XMLNodePtr node = Parse("<BundlePortableExhibit GUID=\"\" OCR=\"True\" IsImage=\"Yes\" ExhibitName=\"12\"/>");
    const CPubBundleExhibit read(*m_doc, node);
    EXPECT_TRUE(read.bOCR);
    EXPECT_FALSE(read.IsImage());
    // A missing Version reads as 0 and does not keep the 1 of a newly made exhibit.
    EXPECT_EQ(read.nVersion, 0);
    EXPECT_TRUE(IsGuidText(read.strGuid));  // an empty GUID gets a new one

    // This drops the document that read came from. Writing read further down still works, because
    // the record holds its own values.
    node = Parse("<BundlePortableExhibit OCR=\"Yes\" IsImage=\"true\"/>");
    const CPubBundleExhibit other(*m_doc, node);
    EXPECT_FALSE(other.bOCR);
    EXPECT_TRUE(other.IsImage());

    // Written back: Version 1; the zero date keeps the template's DateTime.
    CBundleXMLElementPtr element = read.ToXMLNode();
    ASSERT_NE(element, nullptr);
    const XMLDoc& doc = element->GetDocument();
    EXPECT_EQ(doc.GetAttributeValue(element->GetNode(), "Version"), "1");
    EXPECT_EQ(doc.GetAttributeValue(element->GetNode(), "OCR"), "TRUE");
    EXPECT_EQ(doc.GetAttributeValue(element->GetNode(), "IsImage"), "FALSE");
    XMLNodePtr when = doc.FindChildElement(element->GetNode(), "DateTime");
    // COleDateTime counts 0.0 as 30 December 1899, so an empty Year shows that the zero date was
    // not written out as a real one.
    EXPECT_EQ(doc.GetAttributeValue(when, "Year"), "");
    EXPECT_EQ(doc.GetAttributeValue(when, "Day"), "");
    EXPECT_EQ(doc.GetAttributeValue(when, "Hour"), "0");
    EXPECT_EQ(doc.GetAttributeValue(when, "Second"), "0");
}

// PathV2 wins over Path when read; the writer puts the path into Path and
// writes no PathV2.
TEST_F(BundleRecordsTest, LocatorPathV2)
{
    XMLNodePtr node = Parse(
        "<Locator Page=\"3\" ID=\"L-4\" IDREF=\"x y\" GUID=\"lg\"><OriginalName>orig</OriginalName>"
        "<Path Type=\"FULL\">C:\\old\\e.pex</Path><ImageType Type=\"PEX\"/>"
        "<PathV2 Type=\"RELATIVE\">Exhibits\\e.pex</PathV2></Locator>");
    const CPubBundleLocator read(*m_doc, node);
    EXPECT_EQ(read.strPath, "Exhibits\\e.pex");
    EXPECT_EQ(read.strPathType, "RELATIVE");
    EXPECT_EQ(read.strImageType, "PEX");
    EXPECT_EQ(read.nPage, 3);
    EXPECT_EQ(read.strIdRef, "x y");
    // The input has an OriginalName element with the text "orig", but the field stays empty after
    // reading.
    EXPECT_EQ(read.strOriginalName, "");

    CBundleXMLElementPtr element = read.ToXMLNode();
    ASSERT_NE(element, nullptr);
    const XMLDoc& doc = element->GetDocument();
    EXPECT_EQ(doc.GetNodeName(element->GetNode()), "Locator");
    EXPECT_EQ(doc.FindChildElement(element->GetNode(), "PathV2"), nullptr);
    XMLNodePtr path = doc.FindChildElement(element->GetNode(), "Path");
    EXPECT_EQ(doc.GetNodeText(path), "Exhibits\\e.pex");
    EXPECT_EQ(doc.GetAttributeValue(path, "Type"), "RELATIVE");
    // The path moved from PathV2 to Path, yet reading the written element gives an equal record,
    // so nothing the comparison covers is lost.
    EXPECT_EQ(CPubBundleLocator(doc, element->GetNode()), read);
    ExpectValid(*element, "locator.xml");
}

// Locators: one per GUID (the first), in GUID order, written in that order.
TEST_F(BundleRecordsTest, ExhibitLocators)
{
    XMLNodePtr node = Parse(
        "<BundlePortableExhibit Version=\"1\" GUID=\"e\" ExhibitTitle=\"Letter\">"
        "<DateTime Year=\"2020\" Month=\"1\" Day=\"2\" Hour=\"3\" Minute=\"4\" Second=\"5\"/>"
        "<Locator GUID=\"b\" ID=\"L-2\" Page=\"2\"><Path Type=\"RELATIVE\">b.pex</Path></Locator>"
        "<Locator GUID=\"a\" ID=\"L-1\"><Path Type=\"RELATIVE\">a.pex</Path></Locator>"
        "<Locator GUID=\"b\" ID=\"L-3\"><Path Type=\"RELATIVE\">second-b.pex</Path></Locator>"
        "</BundlePortableExhibit>");
    const CPubBundleExhibit read(*m_doc, node);
    // Three locators come in as b, a, b. The second b (L-3) is dropped, which leaves a at index 0
    // and b at index 1.
    ASSERT_EQ(read.GetLocatorCount(), 2);
    CPubBundleLocator locator;
    ASSERT_TRUE(read.GetLocator(1, locator));
    EXPECT_EQ(locator.strPath, "b.pex");
    EXPECT_FALSE(read.GetLocator(2, locator));
    EXPECT_FALSE(read.GetLocator(-1, locator));

    CBundleXMLElementPtr element = read.ToXMLNode();
    ASSERT_NE(element, nullptr);
    const XMLDoc& doc = element->GetDocument();
    const XMLNodeList written = doc.SelectNodes(element->GetNode(), "Locator");
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(doc.GetAttributeValue(written[0], "GUID"), "a");
    EXPECT_EQ(doc.GetAttributeValue(written[1], "Page"), "2");
    XMLNodePtr found = nullptr;
    // The ID must be findable in the new document too. L-2 belongs to GUID b, which is written
    // second, hence written[1].
    EXPECT_TRUE(element->GetDocument().FindElementByID("L-2", found));
    EXPECT_EQ(found, written[1]);
    EXPECT_EQ(doc.GetAttributeValue(doc.FindChildElement(element->GetNode(), "DateTime"), "Year"), "2020");
    ExpectValid(*element, "exhibit.xml");
}

TEST_F(BundleRecordsTest, ExhibitLocatorOperations)
{
    CPubBundleExhibit exhibit;
    CPubBundleLocator a;
    a.strGuid = "a";
    a.strPath = "one";
    EXPECT_TRUE(exhibit.AddLocator(a));
    CPubBundleLocator again = a;
    again.strPath = "two";
    // True therefore does not mean that the argument was stored; a caller who wants to overwrite
    // needs ReplaceLocator.
    EXPECT_TRUE(exhibit.AddLocator(again));  // the present one stays
    EXPECT_EQ(exhibit.locators.at("a").strPath, "one");
    EXPECT_TRUE(exhibit.ReplaceLocator(again));
    EXPECT_EQ(exhibit.locators.at("a").strPath, "two");
    CPubBundleLocator missing;
    // A default locator carries a fresh GUID, which matches no entry, and ReplaceLocator does not
    // add what it cannot find.
    EXPECT_FALSE(exhibit.ReplaceLocator(missing));
}

// Assignment merges the containers; the target's entries stay.
TEST_F(BundleRecordsTest, AssignmentMergesContainers)
{
    CPubBundleLocator a, b, b2, c;
    a.strGuid = "A";
    b.strGuid = "B";
    b.strPath = "source";
    b2.strGuid = "B";
    b2.strPath = "target";
    c.strGuid = "C";
    CPubBundleExhibit source, target;
    source.AddLocator(a);
    source.AddLocator(b);
    source.strExhibitName = "12";
    target.AddLocator(b2);
    target.AddLocator(c);
    // Source holds A and B, target holds B and C. The result is A, B and C, with B still the
    // target's own, while plain fields such as strGuid are overwritten.
    target = source;
    EXPECT_EQ(target.GetLocatorCount(), 3);
    EXPECT_EQ(target.locators.at("B").strPath, "target");
    EXPECT_EQ(target.strGuid, source.strGuid);
    EXPECT_EQ(target.strExhibitName, "12");
    const CPubBundleExhibit copy(source);
    // The copy constructor starts with no entries to keep, so its result equals the source
    // exactly, unlike assignment to a filled record.
    EXPECT_EQ(copy.locators, source.locators);

    CPubBundleTranscript from, to;
    from.guidHistory = {"x"};
    to.guidHistory = {"y"};
    to = from;
    EXPECT_EQ(to.guidHistory, (std::set<std::string>{"x", "y"}));
    EXPECT_EQ(CPubBundleTranscript(from).guidHistory, from.guidHistory);
}

TEST_F(BundleRecordsTest, ExhibitDisplayName)
{
    // Equal name and title appear once, and an empty name leaves the title alone. An empty title
    // still gets the separator, so "12" becomes "12 " with a trailing space.
    const struct {
        const char* name;
        const char* title;
        const char* display;
    } cases[] = {
        {"12", "12", "12"},
        {"", "Letter", "Letter"},
        {"12", "Letter", "12 Letter"},
        {"12", "", "12 "},
    };
    for (const auto& c : cases) {
        CPubBundleExhibit exhibit;
        exhibit.strExhibitName = c.name;
        exhibit.strExhibitTitle = c.title;
        EXPECT_EQ(exhibit.GetDisplayName(), c.display) << c.name << "/" << c.title;
    }
}

TEST_F(BundleRecordsTest, CaseDescriptorAndClient)
{
    CCaseDescriptor descriptor;
    descriptor.strPlaintiff = "Smith";
    descriptor.strDefendant = "Jones & Co";
    descriptor.strCaseName = "Smith v. Jones";
    descriptor.strNumber = "CV-1";
    descriptor.strType = "Civil";
    CBundleXMLElementPtr element = descriptor.ToXMLNode();
    ASSERT_NE(element, nullptr);
    const XMLDoc& doc = element->GetDocument();
    EXPECT_EQ(doc.GetNodeName(element->GetNode()), "CaseDescriptor");
    // The case name is the element's text, while the defendant and the number are attributes.
    EXPECT_EQ(doc.GetNodeText(element->GetNode()), "Smith v. Jones");
    EXPECT_EQ(doc.GetAttributeValue(element->GetNode(), "Defendant"), "Jones & Co");
    EXPECT_EQ(doc.GetAttributeValue(element->GetNode(), "Number"), "CV-1");
    ExpectValid(*element, "case.xml");

    XMLNodePtr node = Parse("<Client Reference=\"R-9\">Acme Legal</Client>");
    const CPubBundleClient client(*m_doc, node);
    EXPECT_EQ(client.strReference, "R-9");
    EXPECT_EQ(client.strClientName, "Acme Legal");
    // A null node is accepted and gives the same record as default construction.
    EXPECT_EQ(CPubBundleClient(*m_doc, nullptr), CPubBundleClient());
}

// Numbers are read as the C library reads them, bounded to 32 bits.
TEST_F(BundleRecordsTest, DecimalReading)
{
    // Leading blanks and a sign are accepted and reading stops at the first character that is no
    // digit: "12abc" gives 12, "x1" gives 0. Values out of range stop at the limit instead of
    // wrapping, so 99999999999 becomes 2147483647.
    const struct {
        const char* text;
        int32_t value;
    } cases[] = {{"", 0}, {"12abc", 12}, {" -3", -3}, {"x1", 0}, {"99999999999", INT32_MAX}, {"-99999999999", INT32_MIN}};
    for (const auto& c : cases)
        EXPECT_EQ(BundleDecimal(c.text), c.value) << c.text;
}

}  // namespace
