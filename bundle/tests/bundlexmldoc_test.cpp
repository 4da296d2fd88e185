// Bundle XML documents: kinds and refused formats, DTD folders and
// embedding, the repaired load, templates, the root operations and the
// publisher record.
#include "bundle/bundlexmldoc.h"

#include "bundle/bundlemanager.h"
#include "bundle/datafolder.h"
#include "bundle/pexfile.h"
#include "bundle/tests/bundletestutil.h"
#include "platform/fs/faultfs.h"
#include "util/xerr.h"
#include "util/xfile.h"

#include <gtest/gtest.h>

#include <optional>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using bundletest::Exists;
using bundletest::ReadText;
using bundletest::WriteText;
using bundletest::XmllintValid;

class BundleXMLDocTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_dir.Path().empty());
        XErrClear();
    }
    std::string PathOf(const std::string& name) const { return m_dir.Path() + "/" + name; }
    std::string Write(const std::string& name, const std::string& text) const
    {
        WriteText(PathOf(name), text);
        return PathOf(name);
    }

    qvtest::TempDir m_dir{"bundlexmldoc-"};
    bundletest::XmlEnvironment m_env{m_dir.Path() + "/data-home"};
};

// Sets the bundle data folder for one test.
class DataFolderScope {
public:
    explicit DataFolderScope(const std::string& folder) { SetBundleDataFolder(folder); }
    ~DataFolderScope() { SetBundleDataFolder(std::string()); }
};

// A document whose DTD folder the test chooses.
template <class Base>
class FolderDoc : public Base {
public:
    explicit FolderDoc(std::string folder) : m_folder(std::move(folder)) {}
    std::string GetDTDFolder() override { return m_folder; }

private:
    std::string m_folder;
};

const char kBundleWithIds[] =
    "<?xml version=\"1.0\"?>\n"
    "<!DOCTYPE Bundle SYSTEM \"bundle2003_07_25.dtd\">\n"
    "<Bundle GUID=\"g\" Version=\"5\" ShowCoverPage=\"TRUE\">\n"
    "<DateTime Year=\"2024\" Month=\"3\" Day=\"9\" Hour=\"14\" Minute=\"5\" Second=\"6\"/>\n"
    "<Case><BundleSet>\n"
    "<BundleTranscript GUID=\"t1\"><Locator ID=\"L-1\"><Path Type=\"RELATIVE\">a.ptx</Path></Locator></BundleTranscript>\n"
    "<BundleTranscript GUID=\"t2\"><Locator ID=\"L-2\"><Path Type=\"RELATIVE\">b.ptx</Path></Locator></BundleTranscript>\n"
    "<BundlePortableExhibit GUID=\"e1\"/>\n"
    "</BundleSet></Case>\n"
    "</Bundle>\n";

// ---------------------------------------------------------------- kinds

// The kind comes from the DOCTYPE name, case ignored; names outside the
// table (and no DOCTYPE) load and keep the kind.
TEST_F(BundleXMLDocTest, KindFromDocTypeName)
{
    const struct {
        const char* name;
        const char* text;
        int32_t kind;
    } cases[] = {
        {"Bundle", "<!DOCTYPE Bundle [<!ELEMENT Bundle ANY>]><Bundle/>", kBundleDocBundle},
        {"lower case", "<!DOCTYPE bundle [<!ELEMENT bundle ANY>]><bundle/>", kBundleDocBundle},
        {"BundleIndex", "<!DOCTYPE BundleIndex [<!ELEMENT BundleIndex ANY>]><BundleIndex/>", kBundleDocBundleIndex},
        {"Summaries", "<!DOCTYPE SUMMARIES [<!ELEMENT SUMMARIES ANY>]><SUMMARIES/>", kBundleDocSummaries},
        {"Transcript", "<!DOCTYPE Transcript [<!ELEMENT Transcript ANY>]><Transcript/>", kBundleDocTranscript},
        {"link data has no kind",
         "<!DOCTYPE TranscriptLinkData [<!ELEMENT TranscriptLinkData ANY>]><TranscriptLinkData/>", kBundleDocNone},
        {"no DOCTYPE", "<Bundle/>", kBundleDocNone},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CPubBundleXMLDoc doc;
        ASSERT_TRUE(doc.Load(Write("kind.xml", c.text)));
        EXPECT_EQ(doc.GetKind(), c.kind);
    }
}

// A document past the bound on bundle documents, in bytes or in the nodes
// its text could make, is refused before it is parsed (so a huge file
// costs neither the parser's memory nor a repaired copy), and the refusal
// names the file; one at the bound loads.
TEST_F(BundleXMLDocTest, OversizedDocumentsAreRefusedUnparsed)
{
    const std::string big = PathOf("big.xml");
    WriteText(big, "<Bundle/>");
    ASSERT_EQ(::truncate(big.c_str(), off_t(kBundleMaxXmlBytes) + 1), 0);  // sparse: nothing written
    CBundleXMLDoc doc;
    EXPECT_FALSE(doc.Load(big));
    EXPECT_EQ(doc.GetLoadRefusal(), "The bundle document " + big + " holds more than " +
                                        std::to_string(kBundleMaxXmlBytes) +
                                        " bytes, the most a bundle document may hold.");
    EXPECT_EQ(qvtest::FolderNames(doc.GetTempFolderPath()).size(), 0u);  // no repaired copy

    std::string many = "<Bundle>";
    for (uint64_t i = 0; i < kPexMaxXmlNodes; ++i) {
        many += "<a/>";
    }
    many += "</Bundle>";
    EXPECT_FALSE(doc.Load(Write("many.xml", many)));
    EXPECT_NE(doc.GetLoadRefusal().find("many.xml holds more than " + std::to_string(kPexMaxXmlNodes) + " elements"),
              std::string::npos)
        << doc.GetLoadRefusal();

    const std::string small = Write("small.xml", "<Bundle/>");
    const uint32_t before = SetBundleMaxXmlBytes(9);
    EXPECT_TRUE(doc.Load(small));
    EXPECT_TRUE(doc.GetLoadRefusal().empty());
    SetBundleMaxXmlBytes(8);
    EXPECT_FALSE(doc.Load(small));
    SetBundleMaxXmlBytes(before);
}

// The 2001 formats are refused by the writable documents only; the DOM is
// still there.
TEST_F(BundleXMLDocTest, OldFormatsRefusedByWritableDocuments)
{
    const std::string old = Write("bundle.xml",
                                  "<?xml version=\"1.0\"?>\n<!DOCTYPE Bundle SYSTEM \"BUNDLE2001_12_12.DTD\">\n"
                                  "<Bundle GUID=\"x\"/>\n");
    CPubBundleXMLDoc pub;
    EXPECT_FALSE(pub.Load(old));
    EXPECT_NE(pub.GetRootElement(), nullptr);
    EXPECT_EQ(pub.GetKind(), kBundleDocNone);

    CBundleXMLDoc plain;
    EXPECT_TRUE(plain.Load(old));
    EXPECT_EQ(plain.GetKind(), kBundleDocBundle);

    CPubBundleXMLDoc index;
    EXPECT_FALSE(index.Load(Write("index.xml", "<!DOCTYPE BundleIndex SYSTEM \"bundleindex2001_12_11.dtd\">\n"
                                               "<BundleIndex/>\n")));
    // Without a DTD to embed, the repaired copy has no DOCTYPE left; the
    // file's own declaration still refuses it.
    FolderDoc<CPubBundleXMLDoc> bare(PathOf("no-dtds"));
    EXPECT_FALSE(bare.Load(old));
    // The current format loads.
    CPubBundleXMLDoc current;
    EXPECT_TRUE(current.Load(Write("now.xml", kBundleWithIds)));
    EXPECT_EQ(current.GetKind(), kBundleDocBundle);
}

// ---------------------------------------------------------------- DTD folders

TEST_F(BundleXMLDocTest, DTDFolderFallsBackInOrder)
{
    const std::string program = PathOf("program");
    const std::string xml = program + "/xml";
    ::mkdir(program.c_str(), 0700);
    EXPECT_EQ(ChooseDTDFolder(program, xml), program + "/");
    ::mkdir((program + "/html").c_str(), 0700);
    EXPECT_EQ(ChooseDTDFolder(program, xml), program + "/html/");
    ::mkdir((program + "/data").c_str(), 0700);
    EXPECT_EQ(ChooseDTDFolder(program, xml), program + "/data/");
    ::mkdir(xml.c_str(), 0700);
    EXPECT_EQ(ChooseDTDFolder(program, xml), xml + "/");
    // The program's folder here is the tests' xml folder.
    EXPECT_EQ(CBundleXMLDoc().GetDTDFolder(), std::string(QV_XML_DIR) + "/");
}

TEST_F(BundleXMLDocTest, DTDFileNamesByRoot)
{
    CBundleXMLDoc doc;
    EXPECT_EQ(doc.GetDTDFileName("bundle"), "bundle2003_07_25.dtd");
    EXPECT_EQ(doc.GetDTDFileName("TranscriptLinkList"), "transcriptlinkdata2003_07_25.dtd");
    EXPECT_EQ(doc.GetDTDFileName("BinderTranscriptInfo"), "bndr2001_02_12.dtd");
    EXPECT_EQ(doc.GetDTDFileName("Unknown"), "");
    EXPECT_EQ(doc.GetDocTypeText("Unknown"), "");
}

// The DTDs shipped for the bundle index and the link documents embed into
// documents of their shape that xmllint finds valid.
TEST_F(BundleXMLDocTest, ShippedDTDsEmbedAndValidate)
{
    const struct {
        const char* root;
        const char* body;
    } cases[] = {
        {"BundleIndex",
         "<BundleIndex UpgradeQueried=\"No\" Version=\"2\"><Rariduvuv><CompanyName/><Phone AreaCode=\"\" "
         "Prefix=\"\" Number=\"\"/><Fax AreaCode=\"\" Prefix=\"\" Number=\"\"/><Email/><SchedulingPage URL=\"\"/>"
         "</Rariduvuv><BundleIndexSet><BundleIndexItem ID=\"BI-1\" GUID=\"g\" MatterNumber=\"\" Published=\"No\">"
         "<Title/><Client Reference=\"\"/><DateTime Year=\"\" Month=\"\" Day=\"\" Hour=\"0\" Minute=\"0\" "
         "Second=\"0\"/><FileCount Files=\"\"/><Size Bytes=\"\"/><Locator><Path Type=\"\"/></Locator>"
         "</BundleIndexItem></BundleIndexSet></BundleIndex>"},
        {"TranscriptLinkData",
         "<TranscriptLinkData><Transcript GUID=\"\"><TranscriptLink ExhibitID=\"\" ExhibitFile=\"\" Action=\"\">"
         "<StartPoint Page=\"\" Line=\"\" Pos=\"\" RawPoint=\"\"/><EndPoint Page=\"\" Line=\"\" Pos=\"\" "
         "RawPoint=\"\"/><Title/><Test/></TranscriptLink></Transcript></TranscriptLinkData>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.root);
        CPubBundleXMLDoc doc;
        ASSERT_TRUE(doc.CreateFromTemplate(std::string("<?xml version=\"1.0\" standalone=\"no\" ?>\r\n%s\r\n") + c.body,
                                           c.root));
        const std::string path = PathOf(std::string(c.root) + ".xml");
        ASSERT_TRUE(doc.SaveAs(path));
        EXPECT_NE(ReadText(path).find(std::string("<!DOCTYPE ") + c.root + " ["), std::string::npos);
        if (qvtest::ToolOrSkip("xmllint")) {
            EXPECT_TRUE(XmllintValid(path));
        }
    }
}

// The writable documents prefer the data folder's copy; without one they
// take the program's DTDs, so a new bundle still has its DOCTYPE and IDs.
// The folder comes from below: asking for it never makes the bundle manager.
TEST_F(BundleXMLDocTest, WritableDocumentsPreferTheDataFolderCopy)
{
    ASSERT_EQ(CBundleManager::ExistingInstance(), nullptr);
    EXPECT_EQ(CPubBundleXMLDoc().GetDTDFolder(), std::string(QV_XML_DIR) + "/");
    EXPECT_EQ(CBundleManager::ExistingInstance(), nullptr);

    const std::string data = PathOf("data");
    ::mkdir(data.c_str(), 0700);
    DataFolderScope scope(data);
    EXPECT_EQ(CPubBundleXMLDoc().GetDTDFolder(), std::string(QV_XML_DIR) + "/");

    CPubBundleXMLDoc fresh;
    ASSERT_TRUE(fresh.CreateFromTemplate(std::string("%s<Bundle><Case><BundleSet><BundleTranscript>"
                                                     "<Locator ID=\"L-7\"/></BundleTranscript></BundleSet>"
                                                     "</Case></Bundle>"),
                                         "Bundle"));
    XMLNodePtr found = nullptr;
    EXPECT_TRUE(fresh.FindElementByID("L-7", found));

    WriteText(data + "/bundle2003_07_25.dtd", "<!ELEMENT Bundle ANY>\n<!-- data folder copy -->\n");
    EXPECT_EQ(CPubBundleXMLDoc().GetDTDFolder(), data);
    EXPECT_NE(CPubBundleXMLDoc().GetDocTypeText("Bundle").find("data folder copy"), std::string::npos);
    EXPECT_EQ(CBundleManager::ExistingInstance(), nullptr);
}

// ---------------------------------------------------------------- repair

// A DTD the catalog lacks: the document loads through a copy with the DTD
// embedded (its IDs work), keeps its own file name, and the copy is gone.
TEST_F(BundleXMLDocTest, MissingExternalDTDLoadsThroughRepairedCopy)
{
    std::string text = kBundleWithIds;
    text.replace(text.find("bundle2003_07_25.dtd"), 20, "C:\\Old\\bundle-gone.dtd");
    const std::string path = Write("bundle.xml", text);

    CPubBundleXMLDoc doc;
    ASSERT_TRUE(doc.Load(path));
    XMLNodePtr locator = nullptr;
    ASSERT_TRUE(doc.FindElementByID("L-2", locator));
    EXPECT_EQ(doc.GetNodeText(locator), "b.ptx");
    EXPECT_EQ(doc.GetFileName(), path);
    EXPECT_FALSE(Exists(doc.GetTempFolderPath() + "/bundle.xml"));
    EXPECT_TRUE(Exists(path));

    // Loaded again from a file whose DTD resolves: that file stays.
    const std::string good = Write("good.xml", kBundleWithIds);
    ASSERT_TRUE(doc.Load(good));
    EXPECT_TRUE(Exists(good));
    EXPECT_TRUE(doc.FindElementByID("L-1", locator));
}

// Only the DOCTYPE's first line is replaced: a declaration over two lines
// leaves a copy that does not parse, and the load fails.
TEST_F(BundleXMLDocTest, TwoLineDocTypeBreaksTheRepairedCopy)
{
    const std::string path = Write("two.xml",
                                   "<?xml version=\"1.0\"?>\n<!DOCTYPE Bundle SYSTEM\n"
                                   "  \"bundle-gone.dtd\">\n<Bundle/>\n");
    CPubBundleXMLDoc doc;
    EXPECT_FALSE(doc.Load(path));
    EXPECT_TRUE(Exists(path));
    EXPECT_FALSE(Exists(doc.GetTempFolderPath() + "/two.xml"));
}

// A copy that cannot be written leaves the document as the parser read it
// (without IDs); the original is untouched and the failure is in the
// error state.
TEST_F(BundleXMLDocTest, RepairCopyWriteFailureKeepsOriginal)
{
    std::string text = kBundleWithIds;
    text.replace(text.find("bundle2003_07_25.dtd"), 20, "bundle-gone.dtd");
    const std::string path = Write("bundle.xml", text);
    CPubBundleXMLDoc doc;
    {
        const std::string temp = doc.GetTempFolderPath();
        platform::fs::FaultScope fault([&temp](platform::fs::Op op, const std::string& native, int64_t, size_t) {
            return op == platform::fs::Op::Write && native.rfind(temp, 0) == 0 ? ENOSPC : 0;
        });
        EXPECT_TRUE(doc.Load(path));
    }
    XMLNodePtr locator = nullptr;
    EXPECT_FALSE(doc.FindElementByID("L-1", locator));
    EXPECT_NE(XErrGetCode(), "");
    EXPECT_EQ(ReadText(path), text);
}

// ---------------------------------------------------------------- templates

TEST_F(BundleXMLDocTest, TemplateRefusals)
{
    CBundleXMLDoc doc;
    EXPECT_FALSE(doc.CreateFromTemplate("<Bundle/>", "Bundle"));
    EXPECT_FALSE(doc.HasDocument());
    EXPECT_FALSE(doc.CreateFromTemplate("", "Bundle"));
    EXPECT_FALSE(doc.CreateFromTemplate("%s<Bundle/>", ""));
    EXPECT_FALSE(doc.CreateFromTemplate("%s<Bundle>", "Bundle"));  // does not parse
}

// The new-bundle template gives a valid document with the embedded DTD;
// nothing is left in the temporary folder and the kind is not set. The
// template's text passes through a file that is read back at once: nothing
// of it is flushed to the disk (a bundle's start waited on it).
TEST_F(BundleXMLDocTest, NewBundleTemplateIsValid)
{
    CPubBundleRootDoc doc;
    {
        platform::fs::FaultyFileSystem fs;
        ASSERT_TRUE(doc.CreateFromTemplate(kNewBundleTemplate, "Bundle"));
        for (const platform::fs::Call& call : fs.Calls())
            EXPECT_NE(call.op, platform::fs::Op::Flush) << call.path;
    }
    EXPECT_EQ(doc.GetKind(), kBundleDocNone);
    EXPECT_EQ(doc.GetNodeName(doc.GetRootElement()), "Bundle");
    EXPECT_FALSE(Exists(doc.GetTempFolderPath() + "/~temp.xml"));
    EXPECT_EQ(doc.GetVersion(), 1);
    EXPECT_EQ(doc.GetDateTime().GetStatus(), COleDateTime::invalid);

    const std::string saved = PathOf("new.xml");
    ASSERT_TRUE(doc.SaveAs(saved));
    const std::string text = ReadText(saved);
    EXPECT_NE(text.find("<!DOCTYPE Bundle ["), std::string::npos);
    if (qvtest::ToolOrSkip("xmllint")) {
        EXPECT_TRUE(XmllintValid(saved));
    }

    CPubBundleRootDoc rebuilt;
    ASSERT_TRUE(rebuilt.CreateFromTemplate(kRebuildBundleTemplate, "Bundle"));
    ASSERT_TRUE(rebuilt.SaveAs(PathOf("rebuilt.xml")));
    if (qvtest::ToolOrSkip("xmllint")) {
        EXPECT_TRUE(XmllintValid(PathOf("rebuilt.xml")));
    }
}

// Percent signs of a DTD reach the document as they stand; a missing DTD
// gives a document without DOCTYPE.
TEST_F(BundleXMLDocTest, DTDTextIsTakenLiterally)
{
    const std::string folder = PathOf("dtds");
    ::mkdir(folder.c_str(), 0700);
    WriteText(folder + "/bundle2003_07_25.dtd",
              "<!ENTITY % decls \"<!ELEMENT Bundle ANY>\">\n<!-- 100%s %d %% -->\n"
              "%decls;\n<!ATTLIST Bundle GUID CDATA #IMPLIED>\n");
    FolderDoc<CBundleXMLDoc> doc(folder);
    ASSERT_TRUE(doc.CreateFromTemplate("%s<Bundle GUID=\"\"/>", "Bundle"));
    ASSERT_TRUE(doc.SaveAs(PathOf("pct.xml")));
    const std::string text = ReadText(PathOf("pct.xml"));
    EXPECT_NE(text.find("100%s %d %%"), std::string::npos);
    EXPECT_NE(text.find("<!ENTITY % decls"), std::string::npos);
    EXPECT_NE(text.find("<!ELEMENT Bundle ANY>"), std::string::npos);

    FolderDoc<CBundleXMLDoc> none(PathOf("nowhere"));
    EXPECT_EQ(none.GetDocTypeText("Bundle"), "");
    ASSERT_TRUE(none.CreateFromTemplate("%s<Bundle/>", "Bundle"));
    ASSERT_TRUE(none.SaveAs(PathOf("plain.xml")));
    EXPECT_EQ(ReadText(PathOf("plain.xml")).find("DOCTYPE"), std::string::npos);
}

// The template's text cannot be written: false, and nothing is left.
TEST_F(BundleXMLDocTest, TemplateWriteFailureIsReported)
{
    CPubBundleXMLDoc doc;
    {
        platform::fs::FaultScope fault([](platform::fs::Op op, const std::string&, int64_t, size_t) {
            return op == platform::fs::Op::Write ? EIO : 0;
        });
        EXPECT_FALSE(doc.CreateFromTemplate(kNewBundleTemplate, "Bundle"));
    }
    EXPECT_NE(XErrGetCode(), "");
    EXPECT_EQ(doc.GetRootElement(), nullptr);
    EXPECT_FALSE(Exists(doc.GetTempFolderPath() + "/~temp.xml"));
}

// A bundle document whose save fails midway keeps the old file and says so.
TEST_F(BundleXMLDocTest, FailedSaveKeepsTheOldBundleDocument)
{
    const std::string path = Write("bundle.xml", kBundleWithIds);
    CPubBundleRootDoc doc;
    ASSERT_TRUE(doc.Load(path));
    doc.SetVersion(6);
    size_t written = 0;
    std::optional<platform::fs::FaultScope> failWrites;
    failWrites.emplace([&written](platform::fs::Op op, const std::string&, int64_t, size_t size) {
        if (op != platform::fs::Op::Write)
            return 0;
        written += size;
        return ENOSPC;
    });
    EXPECT_FALSE(doc.SaveAs(path));
    failWrites.reset();
    EXPECT_GT(written, 0u);
    EXPECT_EQ(ReadText(path), kBundleWithIds);
    EXPECT_NE(XErrGetCode(), "");
}

TEST_F(BundleXMLDocTest, EachDocumentOwnsATemporaryFolder)
{
    std::string kept;
    {
        CBundleXMLDoc a;
        CPubBundleXMLDoc b;
        ASSERT_FALSE(a.GetTempFolderPath().empty());
        EXPECT_NE(a.GetTempFolderPath(), b.GetTempFolderPath());
        kept = a.GetTempFolderPath();
        WriteText(kept + "/left.xml", "x");
    }
    EXPECT_FALSE(Exists(kept));
}

// ---------------------------------------------------------------- root

TEST_F(BundleXMLDocTest, RootAttributes)
{
    CPubBundleRootDoc doc;
    ASSERT_TRUE(doc.CreateFromTemplate(kNewBundleTemplate, "Bundle"));
    const std::string guid = doc.GetGuid();
    EXPECT_TRUE(bundletest::IsGuidText(guid)) << guid;
    EXPECT_EQ(doc.GetGuid(), guid);
    ASSERT_TRUE(doc.SetNewGuid());
    EXPECT_NE(doc.GetGuid(), guid);

    for (const char* text : {"true", "True", "TRUE"}) {
        doc.PutAttributeValue(doc.GetRootElement(), "ShowCoverPage", text);
        EXPECT_TRUE(doc.GetShowCoverPage()) << text;
    }
    for (const char* text : {"", "Yes", "1"}) {
        doc.PutAttributeValue(doc.GetRootElement(), "ShowCoverPage", text);
        EXPECT_FALSE(doc.GetShowCoverPage()) << text;
    }
    doc.SetShowCoverPage(true);
    EXPECT_EQ(doc.GetAttributeValue(doc.GetRootElement(), "ShowCoverPage"), "TRUE");
    doc.SetVersion(5);
    EXPECT_EQ(doc.GetVersion(), 5);
    doc.PutAttributeValue(doc.GetRootElement(), "Version", "x");
    EXPECT_EQ(doc.GetVersion(), 0);
}

TEST_F(BundleXMLDocTest, RootDateTime)
{
    CPubBundleRootDoc doc;
    ASSERT_TRUE(doc.CreateFromTemplate(kNewBundleTemplate, "Bundle"));
    XMLNodePtr when = doc.FindRootChild("DateTime");
    ASSERT_NE(when, nullptr);
    for (const char* part : {"Year", "Month", "Day", "Hour", "Minute", "Second"})
        doc.PutAttributeValue(when, part, "0");
    EXPECT_EQ(doc.GetDateTime().GetStatus(), COleDateTime::invalid);
    doc.PutAttributeValue(when, "Hour", "5");
    EXPECT_EQ(doc.GetDateTime().GetStatus(), COleDateTime::valid);

    // An invalid date writes nothing.
    COleDateTime bad;
    bad.SetStatus(COleDateTime::invalid);
    EXPECT_TRUE(doc.SetDateTime(bad));
    EXPECT_EQ(doc.GetAttributeValue(when, "Hour"), "5");

    ASSERT_TRUE(doc.SetDateTime(COleDateTime(2024, 2, 29, 23, 59, 58)));
    EXPECT_EQ(doc.GetAttributeValue(when, "Day"), "29");
    const COleDateTime back = doc.GetDateTime();
    EXPECT_EQ(back.GetYear(), 2024);
    EXPECT_EQ(back.GetSecond(), 58);
}

TEST_F(BundleXMLDocTest, CountsAndLocatorIds)
{
    CPubBundleRootDoc doc;
    ASSERT_TRUE(doc.Load(Write("bundle.xml", kBundleWithIds)));
    EXPECT_EQ(doc.GetTranscriptCount(), 2);
    EXPECT_EQ(doc.GetPortableExhibitCount(), 1);
    EXPECT_EQ(doc.NextLocatorId(), 3);
    EXPECT_EQ(doc.NextLocatorId(), 4);  // never handed out twice

    CPubBundleRootDoc empty;
    EXPECT_EQ(empty.GetTranscriptCount(), 0);
    ASSERT_TRUE(empty.Load(Write("nocase.xml", "<Bundle><Case/></Bundle>")));
    EXPECT_EQ(empty.GetPortableExhibitCount(), 0);
}

// ---------------------------------------------------------------- publisher

TEST_F(BundleXMLDocTest, PublisherPhoneAndRoundTrip)
{
    CBundleXMLDoc doc;
    ASSERT_TRUE(doc.LoadXML("<Rariduvuv><CompanyName>Acme &amp; Co</CompanyName><City>Boston</City>"
                            "<Phone AreaCode=\"212\" Prefix=\"555\" Number=\"1234\"/>"
                            "<Fax AreaCode=\"\" Prefix=\"\" Number=\"+1 555 9876\"/>"
                            "<SchedulingPage URL=\"https://acme.example/s\"/><Logo>logo.gif</Logo></Rariduvuv>"));
    const CPubBundlePublisher publisher(doc, doc.GetRootElement());
    EXPECT_EQ(publisher.strCompanyName, "Acme & Co");
    EXPECT_EQ(publisher.strPhone, "555(212)1234");
    EXPECT_EQ(publisher.strFax, "+1 555 9876");
    EXPECT_EQ(publisher.strSchedulingPage, "https://acme.example/s");
    EXPECT_EQ(publisher.strAddress, "");

    CBundleXMLElementPtr element = publisher.ToXMLNode();
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->GetDocument().GetNodeName(element->GetNode()), "Rariduvuv");
    EXPECT_EQ(CPubBundlePublisher(element->GetDocument(), element->GetNode()), publisher);
    ASSERT_TRUE(element->GetDocument().SaveAs(PathOf("publisher.xml")));
    if (qvtest::ToolOrSkip("xmllint")) {
        EXPECT_TRUE(XmllintValid(PathOf("publisher.xml")));
    }

    EXPECT_EQ(CPubBundlePublisher(doc, nullptr), CPubBundlePublisher());
}

}  // namespace
