// The read-only bundle view: item counts and gets, the element accessors
// with their missing-part answers, the copies outliving the bundle, the
// save at destruction, and the locator path functions.
#include "bundle/bundleview.h"

#include "bundle/tests/bundletestutil.h"
#include "platform/fs/faultfs.h"
#include "util/xerr.h"

#include <gtest/gtest.h>

#include <optional>

#include <cerrno>

namespace {

using bundletest::ReadText;
using bundletest::WriteText;

// Two transcripts, two exhibits of three and five locators, one portable
// exhibit; the parts the accessors read, some of them missing.
const char kBundleXml[] =
    "<?xml version=\"1.0\"?>\n"
    "<!DOCTYPE Bundle SYSTEM \"bundle2003_07_25.dtd\">\n"
    "<Bundle GUID=\"b\" Version=\"1\">\n"
    "<Case><BundleSet>\n"
    "<BundleTranscript GUID=\"t1\" Type=\"Deposition\"><Name>Smith day 1</Name>\n"
    "  <DateTime Year=\"2004\" Month=\"3\" Day=\"1\" Hour=\"0\" Minute=\"0\" Second=\"0\"/>\n"
    "  <Locator ID=\"L-1\"><Path Type=\"RELATIVE\">.\\Transcripts\\t1.ptx</Path></Locator>\n"
    "  <Flags IsDraft=\"YES\" IsSigned=\"Y\" IsMediaPresent=\"yes\"/></BundleTranscript>\n"
    "<BundleTranscript GUID=\"t2\"/>\n"
    "<BundleExhibit GUID=\"x1\" Number=\"12\" OCR=\"Tx\"><Name>Contract</Name>\n"
    "  <Locator ID=\"L-2\"><Path Type=\"FULL\">C:\\a.tif</Path></Locator>\n"
    "  <Locator ID=\"L-3\"><Path Type=\"RELATIVE\">.\\b.tif</Path><PathV2 Type=\"Relative\">.\\v2\\b.tif</PathV2></Locator>\n"
    "  <Locator ID=\"L-4\"/></BundleExhibit>\n"
    "<BundleExhibit GUID=\"x2\"><Locator/><Locator/><Locator/><Locator/><Locator/></BundleExhibit>\n"
    "<BundlePortableExhibit GUID=\"p1\" ExhibitName=\"Ex 1\" ExhibitTitle=\"Title\" ExhibitNum=\"1\" OCR=\"true\">\n"
    "  <Locator ID=\"L-5\"><Path Type=\"RELATIVE\">.\\Exhibits\\p1.pex</Path></Locator></BundlePortableExhibit>\n"
    "</BundleSet></Case>\n"
    "</Bundle>\n";

class BundleViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_dir.Path().empty());
        XErrClear();
    }
    std::string Write(const std::string& name, const std::string& text) const
    {
        WriteText(m_dir.Path() + "/" + name, text);
        return m_dir.Path() + "/" + name;
    }

    qvtest::TempDir m_dir{"bundleview-"};
    bundletest::XmlEnvironment m_env{m_dir.Path() + "/data-home"};
};

// An element of its own, for the accessor and path tables.
class Element {
public:
    explicit Element(const std::string& xml) { EXPECT_TRUE(m_doc.LoadXML(xml)) << xml; }
    XMLNodePtr Node() const { return m_doc.GetRootElement(); }

private:
    XMLDoc m_doc;
};

// Counts and the item count; gets out of range answer nothing.
TEST_F(BundleViewTest, CountsItemsAndRefusesIndexesOutOfRange)
{
    CBundle bundle(Write("bundle.xml", kBundleXml), true);
    ASSERT_TRUE(bundle.IsLoaded());
    EXPECT_EQ(bundle.GetKind(), kBundleDocBundle);
    EXPECT_EQ(bundle.GetTranscriptCount(), 2);
    EXPECT_EQ(bundle.GetExhibitCount(), 2);
    EXPECT_EQ(bundle.GetPortableExhibitCount(), 1);
    EXPECT_EQ(bundle.GetItemCount(), 2 + 3 + 5);

    EXPECT_EQ(bundle.GetTranscript(2), nullptr);
    EXPECT_EQ(bundle.GetTranscript(-1), nullptr);
    EXPECT_EQ(bundle.GetExhibit(2), nullptr);
    EXPECT_EQ(bundle.GetPortableExhibit(1), nullptr);
    auto exhibit = bundle.GetExhibit(1);
    ASSERT_NE(exhibit, nullptr);
    EXPECT_EQ(exhibit->GetLocatorCount(), 5);
    EXPECT_NE(exhibit->GetLocator(4), nullptr);
    EXPECT_EQ(exhibit->GetLocator(5), nullptr);
    EXPECT_EQ(exhibit->GetLocator(-1), nullptr);
}

// Bundles that read as empty: missing, not well-formed, BundleSet without
// Case above it.
TEST_F(BundleViewTest, UnreadableOrMisplacedBundlesCountNothing)
{
    const struct {
        const char* name;
        const char* text;  // nullptr: no file
        bool loaded;
    } cases[] = {
        {"missing", nullptr, false},
        {"broken", "<Bundle><Case>", false},
        {"no Case", "<Bundle><BundleSet><BundleTranscript/><BundleExhibit><Locator/></BundleExhibit>"
                    "</BundleSet></Bundle>", true},
        {"2001 format", "<!DOCTYPE Bundle SYSTEM \"bundle2001_12_12.dtd\"><Bundle><Case><BundleSet>"
                        "<BundleTranscript/></BundleSet></Case></Bundle>", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = c.text ? Write(std::string(c.name) + ".xml", c.text) : m_dir.Path() + "/none.xml";
        CBundle bundle(path, true);
        EXPECT_EQ(bundle.IsLoaded(), c.loaded);
        EXPECT_EQ(bundle.GetTranscriptCount(), 0);
        EXPECT_EQ(bundle.GetExhibitCount(), 0);
        EXPECT_EQ(bundle.GetItemCount(), 0);
        EXPECT_EQ(bundle.GetTranscript(0), nullptr);
    }
}

// The transcript's accessors, and what a transcript without parts answers.
TEST_F(BundleViewTest, TranscriptAccessors)
{
    CBundle bundle(Write("bundle.xml", kBundleXml), true);
    auto t1 = bundle.GetTranscript(0);
    ASSERT_NE(t1, nullptr);
    EXPECT_TRUE(t1->IsValid());
    EXPECT_EQ(t1->GetGuid(), "t1");
    EXPECT_EQ(t1->GetType(), "Deposition");
    EXPECT_EQ(t1->GetName(), "Smith day 1");
    std::string type;
    EXPECT_EQ(t1->GetPath(type), ".\\Transcripts\\t1.ptx");
    EXPECT_EQ(type, "RELATIVE");
    EXPECT_TRUE(t1->IsDraft());          // YES
    EXPECT_FALSE(t1->IsSigned());        // Y is not Yes
    EXPECT_TRUE(t1->IsMediaPresent());   // yes
    const COleDateTime date = t1->GetDateTime();
    ASSERT_EQ(date.GetStatus(), COleDateTime::valid);
    EXPECT_EQ(date, COleDateTime(2004, 3, 1, 0, 0, 0));

    auto t2 = bundle.GetTranscript(1);
    ASSERT_NE(t2, nullptr);
    EXPECT_EQ(t2->GetName(), "");
    type = "x";
    EXPECT_EQ(t2->GetPath(type), "");
    EXPECT_EQ(type, "");
    EXPECT_FALSE(t2->IsDraft());
    EXPECT_EQ(t2->GetDateTime().GetStatus(), COleDateTime::invalid);
}

// DateTime: all zero or all missing is no date; numbers that form no date
// are no date either.
TEST_F(BundleViewTest, TranscriptDates)
{
    const struct {
        const char* dateTime;
        bool valid;
    } cases[] = {
        {"<DateTime Year=\"0\" Month=\"0\" Day=\"0\" Hour=\"0\" Minute=\"0\" Second=\"0\"/>", false},
        {"<DateTime/>", false},
        {"<DateTime Year=\"x\" Month=\"\"/>", false},
        {"<DateTime Year=\"2004\" Month=\"13\" Day=\"1\"/>", false},
        {"<DateTime Year=\"99999999999\" Month=\"1\" Day=\"1\"/>", false},
        {"<DateTime Year=\"2010\" Month=\"12\" Day=\"31\" Hour=\"23\" Minute=\"59\" Second=\"58\"/>", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dateTime);
        Element element(std::string("<BundleTranscript>") + c.dateTime + "</BundleTranscript>");
        CBundleTranscript transcript(element.Node());
        EXPECT_EQ(transcript.GetDateTime().GetStatus() == COleDateTime::valid, c.valid);
    }
}

// The two OCR rules agree on TRUE and FALSE and part on T-words.
TEST_F(BundleViewTest, OcrRulesOfExhibitsAndPortableExhibits)
{
    const struct {
        const char* value;  // nullptr: no attribute
        bool exhibit;
        bool portable;
    } cases[] = {
        {"TRUE", true, true}, {"true", true, true}, {"T", true, false}, {"t", true, false},
        {"Tx", true, false},  {"FALSE", false, false}, {"", false, false}, {nullptr, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(none)");
        const std::string attr = c.value ? std::string(" OCR=\"") + c.value + "\"" : "";
        Element exhibitElement("<BundleExhibit" + attr + "/>");
        Element portableElement("<BundlePortableExhibit" + attr + "/>");
        EXPECT_EQ(CBundleExhibit(exhibitElement.Node()).IsOCR(), c.exhibit);
        EXPECT_EQ(CBundlePortableExhibit(portableElement.Node()).IsOCR(), c.portable);
    }
}

// Exhibits, portable exhibits and locators: PathV2 wins over Path.
TEST_F(BundleViewTest, ExhibitAndLocatorAccessors)
{
    CBundle bundle(Write("bundle.xml", kBundleXml), true);
    auto exhibit = bundle.GetExhibit(0);
    ASSERT_NE(exhibit, nullptr);
    EXPECT_EQ(exhibit->GetGuid(), "x1");
    EXPECT_EQ(exhibit->GetName(), "Contract");
    EXPECT_EQ(exhibit->GetNumber(), "12");
    ASSERT_EQ(exhibit->GetLocatorCount(), 3);

    auto full = exhibit->GetLocator(0);
    EXPECT_EQ(full->GetID(), "L-2");
    EXPECT_EQ(full->GetPath(), "C:\\a.tif");
    EXPECT_EQ(full->GetPathType(), "FULL");
    auto both = exhibit->GetLocator(1);
    EXPECT_EQ(both->GetPath(), ".\\v2\\b.tif");
    EXPECT_EQ(both->GetPathType(), "Relative");
    auto bare = exhibit->GetLocator(2);
    EXPECT_EQ(bare->GetID(), "L-4");
    EXPECT_EQ(bare->GetPath(), "");
    EXPECT_EQ(bare->GetPathType(), "");

    auto portable = bundle.GetPortableExhibit(0);
    ASSERT_NE(portable, nullptr);
    EXPECT_EQ(portable->GetGuid(), "p1");
    EXPECT_EQ(portable->GetExhibitName(), "Ex 1");
    EXPECT_EQ(portable->GetExhibitTitle(), "Title");
    EXPECT_EQ(portable->GetExhibitNum(), "1");
    ASSERT_EQ(portable->GetLocatorCount(), 1);
    EXPECT_EQ(portable->GetLocator(0)->GetPath(), ".\\Exhibits\\p1.pex");

    // An object made from nothing is invalid and answers the missing forms.
    CBundleExhibit none(nullptr);
    EXPECT_FALSE(none.IsValid());
    EXPECT_EQ(none.GetGuid(), "");
    EXPECT_EQ(none.GetLocatorCount(), 0);
    EXPECT_EQ(none.GetLocator(0), nullptr);
}

// Element objects are copies: they answer after the bundle is gone.
TEST_F(BundleViewTest, ElementsOutliveTheirBundle)
{
    std::unique_ptr<CBundleExhibit> exhibit;
    std::unique_ptr<CBundleLocator> locator;
    {
        CBundle bundle(Write("bundle.xml", kBundleXml), true);
        exhibit = bundle.GetExhibit(0);
        locator = bundle.GetPortableExhibit(0)->GetLocator(0);
    }
    ASSERT_NE(exhibit, nullptr);
    EXPECT_EQ(exhibit->GetName(), "Contract");
    EXPECT_EQ(exhibit->GetLocator(2)->GetID(), "L-4");
    EXPECT_EQ(locator->GetPath(), ".\\Exhibits\\p1.pex");
}

// The destructor writes only a modified, writable bundle; a failed write
// keeps the file and is reported in the error state.
TEST_F(BundleViewTest, DestructorSavesOnlyModifiedWritableBundles)
{
    const std::string path = Write("bundle.xml", kBundleXml);
    {
        CBundle bundle(path, true);
        bundle.SetVersion(7);
        bundle.SetModified(true);
    }
    EXPECT_EQ(ReadText(path), kBundleXml) << "read-only";
    {
        CBundle bundle(path, false);
        bundle.SetVersion(8);
    }
    EXPECT_EQ(ReadText(path), kBundleXml) << "not modified";
    {
        std::optional<platform::fs::FaultScope> failWrites;
        failWrites.emplace([](platform::fs::Op op, const std::string&, int64_t, size_t) {
            if (op != platform::fs::Op::Write)
                return 0;
            return ENOSPC;
        });
        CBundle bundle(path, false);
        bundle.SetVersion(9);
        bundle.SetModified(true);
    }
    EXPECT_EQ(ReadText(path), kBundleXml) << "failed save";
    EXPECT_FALSE(XErrGetCode().empty());
    {
        CBundle bundle(path, false);
        bundle.SetVersion(10);
        bundle.SetModified(true);
    }
    CBundle reread(path, true);
    EXPECT_EQ(reread.GetAttributeValue(reread.GetRootElement(), "Version"), "10");
    EXPECT_EQ(reread.GetItemCount(), 10);
    // The written file is still valid against the DTD it names.
    if (qvtest::ToolOrSkip("xmllint")) {
        WriteText(m_dir.Path() + "/" + kBundleDtdFile, ReadText(std::string(QV_XML_DIR) + "/" + kBundleDtdFile));
        EXPECT_TRUE(bundletest::XmllintValid(path)) << ReadText(path);
    }
}

// ---------------------------------------------------------------- paths

// A document remembering a stored file name (its load fails: no such file).
class NamedDoc : public CBundleXMLDoc {
public:
    explicit NamedDoc(const std::string& name) { Load(name); }
};

TEST_F(BundleViewTest, PathFunctions)
{
    const NamedDoc doc("C:\\w\\bundle.xml");
    ASSERT_EQ(doc.GetFileName(), "C:\\w\\bundle.xml");
    const struct {
        const char* path;
        const char* type;
        const char* resolved;  // ResolveBundlePath
        const char* full;      // GetLocatorFullPath
    } cases[] = {
        {".\\Exhibits\\a.pex", "RELATIVE", "C:\\w\\Exhibits\\a.pex", "C:\\w\\.\\Exhibits\\a.pex"},
        {".\\Exhibits\\a.pex", "relative", "C:\\w\\Exhibits\\a.pex", "C:\\w\\.\\Exhibits\\a.pex"},
        {".\\Exhibits\\a.pex", "FULL", ".\\Exhibits\\a.pex", ".\\Exhibits\\a.pex"},
        {".\\Exhibits\\a.pex", "", ".\\Exhibits\\a.pex", ".\\Exhibits\\a.pex"},
        {"\\\\srv\\share\\a.pex", "UNC", "\\\\srv\\share\\a.pex", "\\\\srv\\share\\a.pex"},
        // Stored without the leading dot: nothing of the name is cut.
        {"Exhibits\\a.pex", "RELATIVE", "C:\\w\\Exhibits\\a.pex", "C:\\w\\Exhibits\\a.pex"},
        {"x", "RELATIVE", "C:\\w\\x", "C:\\w\\x"},
        // Steps back that stay inside the folder are kept.
        {".\\a\\..\\b.pex", "RELATIVE", "C:\\w\\a\\..\\b.pex", "C:\\w\\.\\a\\..\\b.pex"},
        // Steps that leave the bundle folder name nothing of it.
        {".\\..\\secret.txt", "RELATIVE", "", ""},
        {"a/../../etc/passwd", "Relative", "", ""},
        {"..", "RELATIVE", "", ""},
        // A full path keeps its own rule.
        {"C:\\..\\x", "FULL", "C:\\..\\x", "C:\\..\\x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + c.type);
        EXPECT_EQ(ResolveBundlePath(c.path, c.type, &doc), c.resolved);
        Element element(std::string("<Locator><Path Type=\"") + c.type + "\">" + XMLEscape(c.path) +
                        "</Path></Locator>");
        const CBundleLocator locator(element.Node());
        EXPECT_EQ(GetLocatorFullPath(locator, &doc), c.full);
        // Without a document the stored path comes back.
        EXPECT_EQ(ResolveBundlePath(c.path, c.type, nullptr), c.path);
        EXPECT_EQ(GetLocatorFullPath(locator, nullptr), c.path);
    }

    // A document name without a separator gives no folder.
    const NamedDoc bare("bundle.xml");
    EXPECT_EQ(ResolveBundlePath(".\\a.pex", "RELATIVE", &bare), "a.pex");
    // Native names resolve at their last slash.
    const NamedDoc native("/tmp/w/bundle.xml");
    EXPECT_EQ(ResolveBundlePath(".\\a.pex", "RELATIVE", &native), "/tmp/w/a.pex");
}

}  // namespace
