// The open bundle: records, rebuilding and saving bundle.xml, the events of
// transcript changes, removals with their files, and failed saves.
#include "bundle/pubbundle.h"

#include "bundle/tests/bundletestutil.h"
#include "platform/fs/faultfs.h"
#include "util/xerr.h"

#include <gtest/gtest.h>

#include <optional>

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>

namespace {

using bundletest::Exists;
using bundletest::IsGuidText;
using bundletest::ReadText;
using bundletest::WriteText;
using bundletest::XmllintValid;

const char kGuidA[] = "0a000000-0000-4000-8000-00000000000a";
const char kGuidB[] = "0b000000-0000-4000-8000-00000000000b";
const char kGuidC[] = "0c000000-0000-4000-8000-00000000000c";

// What a receiver saw of one event.
struct Seen {
    int32_t type = 0;
    int32_t code = 0;
    int32_t itemNumber = 0;
    int32_t dataType = 0;
    std::string itemId;
    std::string itemName;
    bool fileThere = false;  // the watched file existed during delivery
};

class BundleItemRecorder : public CEventConsumer {
public:
    BundleItemRecorder()
    {
        for (int32_t code : {BundleEvent::kTranscriptAdded, BundleEvent::kTranscriptChanged,
                             BundleEvent::kTranscriptRemoved})
            Subscribe(BundleEvent::kSourceBundle, code);
        Subscribe(BundleEvent::kSourceItemCloser, BundleEvent::kCloseItem);
    }
    std::string ConsumerName() const override { return "BundleItemRecorder"; }
    void Consume(CDrxEvent* event) override
    {
        auto* bundleEvent = dynamic_cast<CPubBundleEvent*>(event);
        ASSERT_NE(bundleEvent, nullptr);
        seen.push_back({event->GetType(), event->GetCode(), bundleEvent->nItemNumber, bundleEvent->nDataType,
                        bundleEvent->strItemId, bundleEvent->strItemName,
                        !watched.empty() && Exists(watched)});
    }

    std::vector<Seen> seen;
    std::string watched;
};

class PubBundleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_dir.Path().empty());
        ASSERT_EQ(::mkdir(Work().c_str(), 0700), 0);
        XErrClear();
    }

    std::string Work() const { return m_dir.Path() + "/work"; }
    std::string BundlePath() const { return Work() + "/bundle.xml"; }
    // A new bundle given its working folder, as the bundle manager does.
    std::unique_ptr<CPubBundle> NewBundle() const
    {
        auto bundle = std::make_unique<CPubBundle>();
        EXPECT_TRUE(bundle->SetDocumentPath(BundlePath()));
        return bundle;
    }
    static CPubBundleTranscript Transcript(const std::string& guid, int32_t pid, const std::string& name)
    {
        CPubBundleTranscript record;
        record.strGuid = guid;
        record.nPID = pid;
        record.strName = name;
        record.strType = "Deposition";
        record.strPath = ".\\Transcripts\\" + guid + "\\" + name + ".ptx";
        record.strPathType = "RELATIVE";
        record.strLocatorId = "L-99";
        return record;
    }
    static CPubBundleExhibit Exhibit(const std::string& guid, std::vector<std::string> locatorIds)
    {
        CPubBundleExhibit record;
        record.strGuid = guid;
        record.strExhibitName = "Ex";
        record.strExhibitTitle = "Letter";
        for (size_t i = 0; i < locatorIds.size(); ++i) {
            CPubBundleLocator locator;
            locator.strGuid = guid.substr(0, 2) + "-loc-" + std::to_string(i);
            locator.strId = locatorIds[i];
            locator.strPath = ".\\Exhibits\\" + std::to_string(i) + ".pex";
            locator.strPathType = "RELATIVE";
            record.locators.emplace(locator.strGuid, locator);
        }
        return record;
    }
    void ExpectValid(const std::string& path) const
    {
        if (qvtest::ToolOrSkip("xmllint")) {
            EXPECT_TRUE(XmllintValid(path)) << ReadText(path);
        }
    }
    static void MakeFile(const std::string& path)
    {
        const std::string folder = path.substr(0, path.find_last_of('/'));
        ASSERT_EQ(std::system(("mkdir -p '" + folder + "'").c_str()), 0);
        WriteText(path, "x");
    }

    qvtest::TempDir m_dir{"pubbundle-"};
    bundletest::XmlEnvironment m_env{m_dir.Path() + "/data-home"};
};

// A new bundle has its identity and template values, but no folder: nothing
// can be added to it, and the attempt leaves it unmodified.
TEST_F(PubBundleTest, NewBundleWithoutFolder)
{
    CPubBundle bundle;
    ASSERT_TRUE(bundle.IsLoaded());
    EXPECT_EQ(bundle.ProducerName(), "CPubBundle");
    EXPECT_TRUE(IsGuidText(bundle.GetGuid())) << bundle.GetGuid();
    EXPECT_EQ(bundle.GetVersion(), 1);
    EXPECT_EQ(bundle.GetDateTime().GetStatus(), COleDateTime::invalid);
    EXPECT_EQ(bundle.GetDocumentPath(), "");
    CPubBundleTranscript record = Transcript(kGuidA, 0, "Smith");
    EXPECT_FALSE(bundle.AddTranscript(record));
    EXPECT_FALSE(bundle.AddExhibit(Exhibit(kGuidB, {"x"})));
    EXPECT_FALSE(bundle.IsModified());
    EXPECT_TRUE(bundle.GetTranscripts().empty());
    EXPECT_FALSE(bundle.SaveXML());
    bundle.GetBundleSet().First();
    EXPECT_TRUE(bundle.GetBundleSet().IsEnd());
}

// Added transcripts are numbered, saved at once, announced with their data
// and read back by a bundle loaded from the file. The unassigned PID -1 of a
// stored record does not make the numbering wrap round to 0.
TEST_F(PubBundleTest, AddTranscriptNumbersSavesAndAnnounces)
{
    BundleItemRecorder recorder;
    auto bundle = NewBundle();
    CPubBundleTranscript unnumbered = Transcript(kGuidC, -1, "Unnumbered");
    ASSERT_TRUE(bundle->AddTranscript(unnumbered));
    CPubBundleTranscript first = Transcript(kGuidB, 0, "Smith");
    CPubBundleTranscript second = Transcript(kGuidA, 0, "Jones");
    ASSERT_TRUE(bundle->AddTranscript(first));
    ASSERT_TRUE(bundle->AddTranscript(second));
    EXPECT_EQ(first.nPID, 1);
    EXPECT_EQ(second.nPID, 2);
    EXPECT_TRUE(bundle->IsModified());
    CPubBundleTranscript again = Transcript(kGuidA, 0, "Twice");
    EXPECT_FALSE(bundle->AddTranscript(again));

    ASSERT_EQ(recorder.seen.size(), 3u);
    const Seen& event = recorder.seen[2];
    EXPECT_EQ(event.type, 25000);
    EXPECT_EQ(event.code, 11);
    EXPECT_EQ(event.itemNumber, 2);
    EXPECT_EQ(event.dataType, 0);
    EXPECT_EQ(event.itemId, kGuidA);
    EXPECT_EQ(event.itemName, "Jones");

    ExpectValid(BundlePath());
    CPubBundle loaded(BundlePath());
    ASSERT_TRUE(loaded.IsLoaded());
    EXPECT_EQ(loaded.GetGuid(), bundle->GetGuid());
    EXPECT_EQ(loaded.GetTranscriptCount(), 3);
    CPubBundleTranscript read;
    ASSERT_TRUE(loaded.GetTranscript(CContentId(0, kGuidB), read));
    // The number takes no part in finding the record.
    ASSERT_TRUE(loaded.GetTranscript(CContentId(-1, kGuidB), read));
    EXPECT_EQ(read.nPID, 1);
    EXPECT_EQ(read.strName, "Smith");
    EXPECT_EQ(read.strPath, first.strPath);
    EXPECT_FALSE(loaded.GetTranscript(CContentId(0, "0A000000-0000-4000-8000-00000000000A"), read));
}

// The rebuilt document: root children in save order, first locators
// numbered L-1... over transcripts then exhibits whatever they held; a
// further locator's empty ID left out and a clashing one given a fresh
// number, so that the file is valid and every ID finds its locator.
TEST_F(PubBundleTest, RebuildNumbersLocatorsAndStaysValid)
{
    auto bundle = NewBundle();
    CPubBundleTranscript t1 = Transcript(kGuidB, 4, "B");
    CPubBundleTranscript t2 = Transcript(kGuidA, 5, "A");
    ASSERT_TRUE(bundle->AddTranscript(t1));
    ASSERT_TRUE(bundle->AddTranscript(t2));
    ASSERT_TRUE(bundle->AddExhibit(Exhibit(kGuidC, {"L-7", "", "L-1", "keep-me"})));
    ASSERT_TRUE(bundle->AddExhibit(Exhibit("0d", {})));
    ExpectValid(BundlePath());

    XMLNodePtr root = bundle->GetRootElement();
    std::vector<std::string> names;
    for (XMLNodePtr child : bundle->SelectNodes(root, "*"))
        names.push_back(bundle->GetNodeName(child));
    EXPECT_EQ(names, (std::vector<std::string>{"DateTime", "Case", "CaseDescriptor", "Rariduvuv"}));

    CPubBundle loaded(BundlePath());
    XMLNodePtr node = nullptr;
    ASSERT_TRUE(loaded.FindElementByID("L-1", node));
    const auto owner = [&loaded](XMLNodePtr locator) {
        const XMLNodeList up = loaded.SelectNodes(locator, "..");
        return up.empty() ? nullptr : up[0];
    };
    EXPECT_EQ(loaded.GetAttributeValue(owner(node), "GUID"), kGuidA);
    ASSERT_TRUE(loaded.FindElementByID("L-2", node));
    EXPECT_EQ(loaded.GetAttributeValue(owner(node), "GUID"), kGuidB);
    ASSERT_TRUE(loaded.FindElementByID("L-3", node));
    EXPECT_EQ(loaded.GetAttributeValue(owner(node), "GUID"), kGuidC);
    const XMLNodeList locators = loaded.SelectNodes(owner(node), "Locator");
    ASSERT_EQ(locators.size(), 4u);
    EXPECT_FALSE(loaded.HasAttribute(locators[1], "ID"));
    EXPECT_EQ(loaded.GetAttributeValue(locators[2], "ID"), "L-4");  // clashed with the first transcript's
    EXPECT_EQ(loaded.GetAttributeValue(locators[3], "ID"), "keep-me");
    EXPECT_FALSE(loaded.FindElementByID("L-5", node));
    EXPECT_EQ(loaded.NextLocatorId(), 5);
}

// Reading: the case descriptor under the root wins over the one in Case; a
// Rariduvuv without Client leaves publisher and client at their defaults,
// and the save writes both back; a GUID met twice keeps its first record.
TEST_F(PubBundleTest, LoadFromXML)
{
    const std::string text =
        "<?xml version=\"1.0\" standalone=\"no\" ?>\n"
        "<!DOCTYPE Bundle SYSTEM \"bundle2003_07_25.dtd\">\n"
        "<Bundle GUID=\"g-1\" Version=\"5\" ShowCoverPage=\"TRUE\">\n"
        "<Rariduvuv><CompanyName>Acme</CompanyName></Rariduvuv>\n"
        "<DateTime Year=\"2004\" Month=\"3\" Day=\"1\" Hour=\"0\" Minute=\"0\" Second=\"0\"/>\n"
        "<Case><CaseDescriptor Plaintiff=\"Inner\" Number=\"1\">Inner v. X</CaseDescriptor>\n"
        "<BundleSet>\n"
        "<BundleTranscript PID=\"3\" GUID=\"t\"><Name>First</Name></BundleTranscript>\n"
        "<BundleTranscript PID=\"4\" GUID=\"t\"><Name>Second</Name></BundleTranscript>\n"
        "</BundleSet></Case>\n"
        "<CaseDescriptor Plaintiff=\"Outer\" Defendant=\"Y\" Number=\"2\" Type=\"Civil\">Outer v. Y</CaseDescriptor>\n"
        "</Bundle>\n";
    WriteText(BundlePath(), text);
    CPubBundle bundle(BundlePath());
    ASSERT_TRUE(bundle.IsLoaded());
    EXPECT_EQ(bundle.GetCaseDescriptor().strPlaintiff, "Outer");
    EXPECT_EQ(bundle.GetCaseDescriptor().strCaseName, "Outer v. Y");
    EXPECT_EQ(bundle.GetCaseDescriptor().strType, "Civil");
    EXPECT_EQ(bundle.GetPublisher(), CPubBundlePublisher());
    EXPECT_EQ(bundle.GetClient(), CPubBundleClient());
    ASSERT_EQ(bundle.GetTranscripts().size(), 1u);
    EXPECT_EQ(bundle.GetTranscripts().at("t").strName, "First");

    ASSERT_TRUE(bundle.SaveXML());
    EXPECT_FALSE(bundle.IsModified());  // bundle.xml only; the package is another matter
    ExpectValid(BundlePath());
    CPubBundle saved(BundlePath());
    EXPECT_EQ(saved.GetGuid(), "g-1");
    EXPECT_EQ(saved.GetVersion(), 5);
    EXPECT_TRUE(saved.GetShowCoverPage());
    EXPECT_EQ(saved.GetDateTime().GetYear(), 2004);
    EXPECT_EQ(saved.GetCaseDescriptor(), bundle.GetCaseDescriptor());
    XMLNodePtr client = saved.FindChildElement(saved.FindRootChild("Rariduvuv"), "Client");
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(saved.GetElementText(client), "");
    EXPECT_EQ(saved.GetPublisher().strCompanyName, "");
}

// The client and publisher travel through a save; the case descriptor is
// replaced and marks the bundle modified; the publisher only when asked.
TEST_F(PubBundleTest, CaseClientAndPublisherRoundTrip)
{
    auto bundle = NewBundle();
    CPubBundlePublisher publisher;
    publisher.strCompanyName = "Acme Reporting";
    publisher.strPhone = "555(212)1234";
    EXPECT_TRUE(bundle->SetPublisher(publisher, false));
    EXPECT_FALSE(bundle->IsModified());
    CPubBundleClient client;
    client.strClientName = "Dewey & Co";
    client.strReference = "R-7";
    EXPECT_TRUE(bundle->SetClient(client));
    CCaseDescriptor descriptor;
    descriptor.strCaseName = "Smith v. Jones";
    descriptor.strNumber = "42";
    EXPECT_TRUE(bundle->SetCaseDescriptor(descriptor));
    EXPECT_TRUE(bundle->IsModified());
    ASSERT_TRUE(bundle->SaveXML());
    ExpectValid(BundlePath());

    CPubBundle loaded(BundlePath());
    EXPECT_EQ(loaded.GetPublisher().strCompanyName, "Acme Reporting");
    EXPECT_EQ(loaded.GetPublisher().strPhone, "555(212)1234");
    EXPECT_EQ(loaded.GetClient(), client);
    EXPECT_EQ(loaded.GetCaseDescriptor(), descriptor);
}

// A removal asks the views to close, then announces the removal, both while
// the files are still there, then deletes the .ptx, the link and the video
// document, also when the stored path spells the folder in other letters.
TEST_F(PubBundleTest, RemoveTranscriptClosesAnnouncesAndDeletes)
{
    auto bundle = NewBundle();
    CPubBundleTranscript record = Transcript(kGuidA, 3, "Smith");
    record.strPath = std::string(".\\TRANSCRIPTS\\") + kGuidA + "\\Smith.PTX";
    ASSERT_TRUE(bundle->AddTranscript(record));
    const std::string ptx = Work() + "/Transcripts/" + kGuidA + "/Smith.PTX";
    const std::string links = Work() + "/Links/" + kGuidA + "/Smith.xml";
    const std::string video = Work() + "/Video/" + kGuidA + "/Smith.xml";
    const std::string other = Work() + "/Links/" + kGuidA + "/Other.xml";
    for (const std::string& path : {ptx, links, video, other})
        MakeFile(path);

    BundleItemRecorder recorder;
    recorder.watched = ptx;
    ASSERT_TRUE(bundle->RemoveTranscript(CContentId(0, kGuidA)));
    ASSERT_EQ(recorder.seen.size(), 2u);
    EXPECT_EQ(recorder.seen[0].type, 25500);
    EXPECT_EQ(recorder.seen[0].code, 28);
    EXPECT_EQ(recorder.seen[0].itemId, kGuidA);
    EXPECT_EQ(recorder.seen[0].dataType, 0);
    EXPECT_EQ(recorder.seen[1].type, 25000);
    EXPECT_EQ(recorder.seen[1].code, 9);
    EXPECT_EQ(recorder.seen[1].itemNumber, 3);
    EXPECT_TRUE(recorder.seen[0].fileThere && recorder.seen[1].fileThere);
    EXPECT_FALSE(Exists(ptx));
    EXPECT_FALSE(Exists(links));
    EXPECT_FALSE(Exists(video));
    EXPECT_TRUE(Exists(other));
    EXPECT_EQ(CPubBundle(BundlePath()).GetTranscriptCount(), 0);
    EXPECT_FALSE(bundle->RemoveTranscript(CContentId(0, kGuidA)));
    EXPECT_EQ(recorder.seen.size(), 2u);
}

// Paths from the document never delete outside the bundle folder: a full
// path elsewhere, a relative path climbing out, a URL.
TEST_F(PubBundleTest, RemoveTranscriptDeletesNothingOutsideTheFolder)
{
    const std::string outside = m_dir.Path() + "/elsewhere/Transcripts/" + kGuidA + "/Smith.ptx";
    const std::string outsideLinks = m_dir.Path() + "/elsewhere/Links/" + kGuidA + "/Smith.xml";
    MakeFile(outside);
    MakeFile(outsideLinks);
    struct Row {
        const char* name;
        std::string path;
        const char* type;
    } rows[] = {
        {"full path elsewhere", outside, "FULL"},
        {"relative climbing out", std::string(".\\..\\elsewhere\\Transcripts\\") + kGuidA + "\\Smith.ptx", "RELATIVE"},
        {"url", outside, "URL"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto bundle = NewBundle();
        CPubBundleTranscript record = Transcript(kGuidA, 1, "Smith");
        record.strPath = row.path;
        record.strPathType = row.type;
        ASSERT_TRUE(bundle->AddTranscript(record));
        EXPECT_TRUE(bundle->RemoveTranscript(CContentId(0, kGuidA)));
        EXPECT_TRUE(Exists(outside));
        EXPECT_TRUE(Exists(outsideLinks));
    }
    // A full path inside the folder is the bundle's own file.
    auto bundle = NewBundle();
    CPubBundleTranscript record = Transcript(kGuidA, 1, "Smith");
    record.strPath = Work() + "/Transcripts/" + kGuidA + "/Smith.ptx";
    record.strPathType = "FULL";
    MakeFile(record.strPath);
    ASSERT_TRUE(bundle->AddTranscript(record));
    EXPECT_TRUE(bundle->RemoveTranscript(CContentId(0, kGuidA)));
    EXPECT_FALSE(Exists(record.strPath));
}

// The media flag: set and announced; cleared with the video document
// deleted (the link document stays).
TEST_F(PubBundleTest, MediaFlagAndVideo)
{
    auto bundle = NewBundle();
    CPubBundleTranscript record = Transcript(kGuidA, 1, "Smith");
    ASSERT_TRUE(bundle->AddTranscript(record));
    const std::string links = Work() + "/Links/" + kGuidA + "/Smith.xml";
    const std::string video = Work() + "/Video/" + kGuidA + "/Smith.xml";
    MakeFile(links);
    MakeFile(video);

    BundleItemRecorder recorder;
    ASSERT_TRUE(bundle->SetTranscriptMediaPresent(CContentId(0, kGuidA)));
    CPubBundleTranscript read;
    ASSERT_TRUE(CPubBundle(BundlePath()).GetTranscript(CContentId(0, kGuidA), read));
    EXPECT_TRUE(read.bIsMediaPresent);
    EXPECT_TRUE(Exists(video));

    ASSERT_TRUE(bundle->RemoveTranscriptVideo(CContentId(0, kGuidA)));
    ASSERT_TRUE(CPubBundle(BundlePath()).GetTranscript(CContentId(0, kGuidA), read));
    EXPECT_FALSE(read.bIsMediaPresent);
    EXPECT_FALSE(Exists(video));
    EXPECT_TRUE(Exists(links));
    ASSERT_EQ(recorder.seen.size(), 2u);
    EXPECT_EQ(recorder.seen[0].code, 16);
    EXPECT_EQ(recorder.seen[1].code, 16);
    EXPECT_FALSE(bundle->SetTranscriptMediaPresent(CContentId(0, kGuidB)));
    EXPECT_FALSE(bundle->RemoveTranscriptVideo(CContentId(0, kGuidB)));
}

// Exhibits: added with a fresh locator id, updated, removed; saved each
// time; no event; a removal deletes no file.
TEST_F(PubBundleTest, Exhibits)
{
    BundleItemRecorder recorder;
    auto bundle = NewBundle();
    ASSERT_TRUE(bundle->AddExhibit(Exhibit(kGuidA, {""})));
    EXPECT_FALSE(bundle->AddExhibit(Exhibit(kGuidA, {})));
    CPubBundleExhibit read;
    ASSERT_TRUE(bundle->GetExhibit(CContentId(0, kGuidA), read));
    ASSERT_EQ(read.GetLocatorCount(), 1);
    EXPECT_EQ(read.locators.begin()->second.strId.rfind("L-", 0), 0u);

    read.strExhibitTitle = "Contract";
    ASSERT_TRUE(bundle->UpdateExhibit(read));
    EXPECT_EQ(CPubBundle(BundlePath()).GetExhibits().at(kGuidA).strExhibitTitle, "Contract");
    EXPECT_FALSE(bundle->UpdateExhibit(Exhibit(kGuidB, {})));

    const std::string pex = Work() + "/Exhibits/0.pex";
    MakeFile(pex);
    ASSERT_TRUE(bundle->RemoveExhibit(CContentId(0, kGuidA)));
    EXPECT_FALSE(bundle->RemoveExhibit(CContentId(0, kGuidA)));
    EXPECT_EQ(CPubBundle(BundlePath()).GetPortableExhibitCount(), 0);
    EXPECT_TRUE(Exists(pex));
    EXPECT_TRUE(recorder.seen.empty());
}

// A save that fails midway is reported: the change is undone in memory,
// nothing is announced, the old bundle.xml stays byte for byte, and a
// removal deletes no file.
TEST_F(PubBundleTest, FailedSaveLeavesBundleAsItWas)
{
    auto bundle = NewBundle();
    CPubBundleTranscript record = Transcript(kGuidA, 1, "Smith");
    ASSERT_TRUE(bundle->AddTranscript(record));
    bundle->SetModified(false);
    const std::string ptx = Work() + "/Transcripts/" + kGuidA + "/Smith.ptx";
    MakeFile(ptx);
    const std::string before = ReadText(BundlePath());

    BundleItemRecorder recorder;
    XErrClear();
    std::optional<platform::fs::FaultScope> failWrites;
    failWrites.emplace([](platform::fs::Op op, const std::string&, int64_t, size_t) {
        if (op != platform::fs::Op::Write)
            return 0;
        return ENOSPC;
    });
    CPubBundleTranscript added = Transcript(kGuidB, 0, "Jones");
    EXPECT_FALSE(bundle->AddTranscript(added));
    EXPECT_EQ(added.nPID, 0);
    CPubBundleTranscript changed = record;
    changed.strName = "Renamed";
    EXPECT_FALSE(bundle->UpdateTranscript(changed));
    EXPECT_FALSE(bundle->RemoveTranscript(CContentId(0, kGuidA)));
    EXPECT_FALSE(bundle->AddExhibit(Exhibit(kGuidC, {})));
    failWrites.reset();

    EXPECT_NE(XErrGetCode(), "");
    EXPECT_EQ(ReadText(BundlePath()), before);
    EXPECT_TRUE(Exists(ptx));
    EXPECT_TRUE(recorder.seen.empty());
    EXPECT_FALSE(bundle->IsModified());
    CPubBundleTranscript read;
    ASSERT_TRUE(bundle->GetTranscript(CContentId(0, kGuidA), read));
    EXPECT_EQ(read.strName, "Smith");
    EXPECT_EQ(bundle->GetTranscripts().size(), 1u);
    EXPECT_TRUE(bundle->GetExhibits().empty());
    EXPECT_EQ(bundle->GetTranscriptCount(), 1);
}

// A record whose element cannot be built fails the save instead of going
// missing from bundle.xml (here: no temporary folder can be made for the
// element builders).
TEST_F(PubBundleTest, UnbuildableElementFailsTheSave)
{
    auto bundle = NewBundle();
    CPubBundleTranscript record = Transcript(kGuidA, 1, "Smith");
    ASSERT_TRUE(bundle->AddTranscript(record));
    const std::string before = ReadText(BundlePath());
    {
        qvtest::ScopedEnv tmp("TMPDIR", (m_dir.Path() + "/missing").c_str());
        CPubBundleTranscript second = Transcript(kGuidB, 2, "Jones");
        EXPECT_FALSE(bundle->AddTranscript(second));
        EXPECT_FALSE(bundle->SaveXML());
    }
    EXPECT_EQ(ReadText(BundlePath()), before);
    ASSERT_TRUE(bundle->SaveXML());
    EXPECT_EQ(CPubBundle(BundlePath()).GetTranscriptCount(), 1);
}

// The enumerators walk in plain byte order of the GUID texts (upper case
// before lower case) and survive the removal of the current record.
TEST_F(PubBundleTest, EnumeratorsWalkInByteOrder)
{
    auto bundle = NewBundle();
    for (const char* guid : {"b-guid", "B-guid", "a-guid"}) {
        CPubBundleTranscript record = Transcript(guid, 0, guid);
        ASSERT_TRUE(bundle->AddTranscript(record));
    }
    CPubBundleTranscriptSet& set = bundle->GetBundleSet();
    std::vector<std::string> order;
    for (CPubBundleTranscript record = set.First(); !set.IsEnd(); record = set.Next()) {
        order.push_back(record.strGuid);
        if (record.strGuid == "a-guid") {
            ASSERT_TRUE(bundle->RemoveTranscript(CContentId(0, "a-guid")));
        }
    }
    EXPECT_EQ(order, (std::vector<std::string>{"B-guid", "a-guid", "b-guid"}));
    EXPECT_EQ(set.Next().strGuid, "");

    ASSERT_TRUE(bundle->AddExhibit(Exhibit(kGuidB, {})));
    ASSERT_TRUE(bundle->AddExhibit(Exhibit(kGuidA, {})));
    CPubBundleExhibitSet& exhibits = bundle->GetPortableExhibits();
    EXPECT_EQ(exhibits.First().strGuid, kGuidA);
    EXPECT_EQ(exhibits.Next().strGuid, kGuidB);
    exhibits.Next();
    EXPECT_TRUE(exhibits.IsEnd());
}

// A working folder marked temporary goes with the bundle; an unmarked one
// stays.
TEST_F(PubBundleTest, DestructorRemovesOnlyAMarkedFolder)
{
    MakeFile(Work() + "/Transcripts/x.ptx");
    NewBundle().reset();
    EXPECT_TRUE(Exists(BundlePath()));
    {
        CPubBundle bundle(BundlePath());
        bundle.SetDeleteFolder(true);
    }
    EXPECT_FALSE(Exists(Work()));
}

// Documents of the 2001 format and files that do not parse stay unloaded
// and refuse to save.
TEST_F(PubBundleTest, UnloadableDocumentsRefuseToSave)
{
    struct Row {
        const char* name;
        const char* text;
    } rows[] = {
        {"2001 format",
         "<?xml version=\"1.0\"?>\n<!DOCTYPE Bundle SYSTEM \"bundle2001_12_12.dtd\">\n<Bundle GUID=\"g\"/>\n"},
        {"not XML", "<Bundle"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        WriteText(BundlePath(), row.text);
        CPubBundle bundle(BundlePath());
        EXPECT_FALSE(bundle.IsLoaded());
        EXPECT_FALSE(bundle.SaveXML());
        EXPECT_EQ(ReadText(BundlePath()), row.text);
        EXPECT_EQ(bundle.GetTranscriptCount(), 0);
    }
}

TEST(TranscriptCompanionPath, ReplacesTheTranscriptsStep)
{
    const std::string id = "0a-1";
    EXPECT_EQ(TranscriptCompanionPath("/w/Transcripts/0a-1/Smith.PTX", id, "Links"), "/w/Links/0a-1/Smith.xml");
    EXPECT_EQ(TranscriptCompanionPath("C:\\w\\transcripts\\0A-1.ptx", id, "Video"), "C:\\w\\Video\\0A-1.xml");
    EXPECT_EQ(TranscriptCompanionPath("/w/Other/0a-1/Smith.ptx", id, "Links"), "");
    EXPECT_EQ(TranscriptCompanionPath("/w/Transcripts/0a-1/Smith.ptx", "", "Links"), "");
}

}  // namespace
