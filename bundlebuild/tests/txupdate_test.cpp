// Updating a bundle transcript by a new version whose lines moved: through
// the import library's callbacks (a scripted wizard stands in for the
// import wizard) and from one file as the transcript manager's update does.
// Links and video line ids follow the text; a link whose text is gone is
// dropped; a copy that fails leaves the old transcript with its links and
// video; the lock file refuses a second update.
#include "bundlebuild/tximportui.h"

#include "bundlebuild/buildservices.h"
#include "bundlebuild/tests/ctlrfixture.h"
#include "bundlebuild/txctlr.h"
#include "import/tximpexports.h"
#include "transcript/stream/auxdata.h"
#include "transcript/shellservices.h"
#include "transcript/txcompare.h"
#include "transcript/txfile.h"
#include "transcript/txpage.h"
#include "transcript/txwriter.h"
#include "util/guid.h"
#include "util/xmldoc.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

using ctlrtest::BundleFixture;

constexpr char kOld[] = "1b2c3d4e-0000-4000-8000-00000000a001";
constexpr char kNew[] = "1b2c3d4e-0000-4000-8000-00000000b002";
constexpr char kExhibit[] = "6f9619ff-8b86-d011-b42d-00c04fc964ff";

// Lines of testimony, each its own words, so that every line is an anchor.
std::string OldLine(int n)
{
    return "Q.  Statement " + std::to_string(1000 + n) + " about freight item " + std::to_string(5000 + n);
}

// Writes the transcript: the texts in order, 25 lines a page.
bool WriteTranscript(const std::string& tmp, const std::string& path, const std::vector<std::string>& texts,
                     const char* guid)
{
    const std::string lumps = tmp + "/lumps.tmp";
    {
        CTXWriteFile writer;
        if (!writer.Create(lumps))
            return false;
        for (size_t at = 0, p = 0; at < texts.size(); ++p) {
            CTranscriptPage page(0, uint32_t(p + 1));
            for (uint8_t n = 1; n <= 25 && at < texts.size(); ++n)
                page.AddLine(n, texts[at++], "");
            if (!writer.WritePage(page))
                return false;
        }
    }
    CTXAuxData aux;
    GUID id{};
    if (!ParseGuid(guid, id))
        return false;
    aux.TxGuid = id;
    const bool written = WriteFinalFile(lumps, path, false, 1, aux, 0, "", false);
    std::remove(lumps.c_str());
    return written;
}

bool ReadAux(const std::string& path, CTXAuxData& aux)
{
    CTXFile* file = GetSessionManager()->OpenSession(path);
    if (file == nullptr)
        return false;
    uint16_t option = 0;
    const bool read = file->ReadHeader(aux, option, true);
    (void)GetSessionManager()->CloseSession(file);  // closing a session cannot fail
    return read;
}

// A wizard in the import wizard's place: it keeps what it was given and
// plays a run on demand.
struct ScriptedWizard {
    static STXPubImportWizardArgs args;
    static int made;
    struct Object : ITXImportWizard {
        ~Object() override { ++freed; }
        static int freed;
    };
};
STXPubImportWizardArgs ScriptedWizard::args;
int ScriptedWizard::made = 0;
int ScriptedWizard::Object::freed = 0;

class TxUpdateTest : public BundleFixture {
protected:
    void SetUp() override
    {
        BundleFixture::SetUp();
        if (GetSessionManager() == nullptr)
            m_previousSessions = SetSessionManager(&m_sessions), m_ownSessions = true;
        ASSERT_EQ(mkdir(P("tmp").c_str(), 0700), 0);
        ASSERT_NE(cui::CTxCtlr::GetInstance(), nullptr);

        // The old version: two pages of lines, its record, a link document
        // with two links and the video data of two sources' offsets.
        for (int n = 0; n < 50; ++n)
            m_oldLines.push_back(OldLine(n));
        m_oldPath = m_manager->GetTranscriptsFolder() + kOld + ".ptx";
        ASSERT_TRUE(WriteTranscript(P("tmp"), m_oldPath, m_oldLines, kOld));
        CPubBundleTranscript record;
        record.strGuid = kOld;
        record.strName = "Deposition of A. Witness";
        record.strType = "Deposition";
        record.strPath = std::string(".\\Transcripts\\") + kOld + ".ptx";
        record.strPathType = "RELATIVE";
        record.bIsMediaPresent = true;
        ASSERT_TRUE(Bundle().AddTranscript(record));
        AddDocument(kExhibit, "Exhibit 1");

        ASSERT_FALSE(m_manager->GetLinksFolder().empty());
        ASSERT_FALSE(m_manager->GetVideoFolder().empty());
        qvtest::WriteText(LinkPath(kOld), LinkDocument(kOld));
        qvtest::WriteText(VideoPath(kOld),
                          "<BinderTranscriptInfo><VideoEx><VideoSources>"
                          "<VideoSource ID=\"V1\" Type=\"Video\" Format=\"mpg\" Source=\"tape1.mpg\">"
                          "<MediaLabel>Tape 1</MediaLabel>"
                          "<Offsets StartID=\"Off-Line005-0\" EndID=\"Off-Line102-0\">"
                          "<Offset ID=\"Off-Line005-0\" Off=\"100\"/>"
                          "<Offset ID=\"Off-Line102-0\" Off=\"200\"/>"
                          "<Offset ID=\"Off-Line102-1\" Off=\"210\"/>"
                          "</Offsets></VideoSource></VideoSources></VideoEx></BinderTranscriptInfo>");

        // The new version: three lines in front, old line 10 (page 0,
        // line 10) gone; every later line moves.
        std::vector<std::string> lines = {"Q.  Counsel 777 opened the record", "A.  Noted 778 for the record",
                                          "Q.  Begin 779 again now"};
        for (int n = 0; n < 50; ++n)
            if (n != 9)
                lines.push_back(m_oldLines[size_t(n)]);
        m_newPath = P("tmp") + "/converted.ptx";
        ASSERT_TRUE(WriteTranscript(P("tmp"), m_newPath, lines, kNew));

        SetPubImportWizardFactory([](const STXPubImportWizardArgs& args) {
            ScriptedWizard::args = args;
            ++ScriptedWizard::made;
            return std::make_unique<ScriptedWizard::Object>();
        });
        ScriptedWizard::made = 0;
        ScriptedWizard::Object::freed = 0;
    }
    void TearDown() override
    {
        SetPubImportWizardFactory({});
        cui::CTxImportUI::DestroyInstance();
        cui::CTxCtlr::DestroyInstance();
        if (m_ownSessions)
            SetSessionManager(m_previousSessions);
        BundleFixture::TearDown();
    }

    std::string LinkPath(const std::string& id) const { return m_folder + "/Links/" + id + ".xml"; }
    std::string VideoPath(const std::string& id) const { return m_folder + "/Video/" + id + ".xml"; }

    // Links from (page 0, line 5) and from a place the old text does not
    // have (page 3), which no version can carry.
    static std::string LinkDocument(const std::string& id)
    {
        auto link = [](int page, int line, int from, int to) {
            auto point = [](const char* name, int page, int line, int pos) {
                return std::string("<") + name + " Page=\"" + std::to_string(page) + "\" Line=\"" +
                       std::to_string(line) + "\" Pos=\"" + std::to_string(pos) + "\" RawPoint=\"" +
                       std::to_string((page << 16) | (line << 8) | pos) + "\"/>";
            };
            return std::string("<TranscriptLink ExhibitID=\"") + kExhibit +
                   "\" ExhibitFile=\"x.pex\" Action=\"Open\">" + point("StartPoint", page, line, from) +
                   point("EndPoint", page, line, to) + "<Title>t</Title><Test>x</Test></TranscriptLink>";
        };
        return "<?xml version=\"1.0\"?>\n<TranscriptLinkData><Transcript GUID=\"" + id + "\">" + link(0, 5, 0, 10) +
               link(3, 10, 0, 10) + "</Transcript></TranscriptLinkData>";
    }

    // The links of id as (line, start pos) of their start points.
    std::vector<std::pair<uint32_t, uint32_t>> LinkStarts(const std::string& id)
    {
        std::vector<std::pair<uint32_t, uint32_t>> starts;
        CTranscriptLinkList list(LinkPath(id));
        std::unique_ptr<CTranscriptLinks> links = list.GetTranscriptLinks(id);
        for (int32_t i = 0; links && i < links->GetLinkCount(); ++i) {
            std::unique_ptr<CTranscriptLink> link = links->GetLink(i);
            const CTranscriptPoint start = link->GetStartPoint();
            starts.push_back({start.GetPage() * 100 + start.GetLine(), start.GetColumn()});
        }
        return starts;
    }

    std::vector<std::string> OffsetIds(const std::string& path)
    {
        std::vector<std::string> ids;
        XMLDoc doc;
        if (!doc.Load(path))
            return ids;
        for (XMLNodePtr node :
             doc.SelectNodes(doc.GetRootElement(), "VideoEx/VideoSources/VideoSource/Offsets/Offset"))
            ids.push_back(doc.GetAttributeValue(node, "ID"));
        return ids;
    }

    cui::CTxImportUI& Front() { return *cui::CTxImportUI::GetInstance(); }

    // The program's definition files (the video document's DTD).
    qvtest::ScopedEnv m_xml{"QUOVELLA_XML_DIR", QV_XML_DIR};
    CBndSessionMgr m_sessions;
    CTXSessionMgr* m_previousSessions = nullptr;
    bool m_ownSessions = false;
    std::vector<std::string> m_oldLines;
    std::string m_oldPath;
    std::string m_newPath;
};

// Everything that hangs on the old transcript follows its lines into the
// new one; the old transcript leaves the bundle with its files.
void ExpectReplaced(TxUpdateTest& t, const std::string& newId, CPubBundle& bundle,
                    const std::function<std::vector<std::pair<uint32_t, uint32_t>>(const std::string&)>& links,
                    const std::function<std::vector<std::string>(const std::string&)>& offsets,
                    const std::function<std::string(const std::string&, bool)>& path)
{
    (void)t;
    CPubBundleTranscript record;
    EXPECT_FALSE(bundle.GetTranscript(CContentId(0, kOld), record));
    ASSERT_TRUE(bundle.GetTranscript(CContentId(0, newId), record));
    EXPECT_TRUE(record.bIsMediaPresent);
    EXPECT_FALSE(qvtest::Exists(path(kOld, false)));
    EXPECT_FALSE(qvtest::Exists(path(kOld, true)));
    // (0, 5) moved three lines down; the link to nowhere is gone.
    EXPECT_EQ(links(newId), (std::vector<std::pair<uint32_t, uint32_t>>{{8, 0}}));
    // Line 5 (zero-based) of page 0 is line 8; page 1's line 2 is its 4;
    // the second offset on that line keeps its own index.
    EXPECT_EQ(offsets(newId), (std::vector<std::string>{"Off-Line008-0", "Off-Line104-0", "Off-Line104-1"}));
}

TEST_F(TxUpdateTest, FromTheWizardLinksAndVideoFollowTheLines)
{
    ctlrtest::Recorder recorder;
    ASSERT_TRUE(Front().UpdateTranscript(nullptr, CContentId(0, kOld)));
    ASSERT_EQ(ScriptedWizard::made, 1);
    const std::string lock = m_folder + "/Transcripts/" + kOld + ".lck";
    EXPECT_TRUE(qvtest::Exists(lock));
    const STXPubImportWizardArgs args = ScriptedWizard::args;
    EXPECT_EQ(args.update, 1);
    ASSERT_NE(args.validate, nullptr);

    // The wizard's run: aux data read, validate, add-all, hidden, destroyed.
    CTXAuxData aux;
    EXPECT_NE(args.auxReader(nullptr, 0, m_newPath.c_str(), "", &aux, 1), 0);
    ASSERT_TRUE(args.validate(nullptr, m_newPath.c_str(), &aux, args.user));
    std::vector<STXImportSource> sources(1);
    sources[0].dwFlags = kTxImportReplaceText | kTxImportUpdateMode;
    sources[0].strGuid = kNew;
    sources[0].strOutputPath = m_newPath;
    sources[0].nKind = 5;
    EXPECT_EQ(args.addSources(nullptr, args.user, &sources), 1) << sources[0].strStatus;
    args.notify(kTxImportNotifyHidden, args.user);
    EXPECT_EQ(Front().GetComparer(), nullptr);
    args.notify(kTxImportNotifyDestroyed, args.user);
    EXPECT_EQ(ScriptedWizard::Object::freed, 1);
    EXPECT_FALSE(qvtest::Exists(lock));
    EXPECT_FALSE(Front().IsUpdateInProgress());

    ExpectReplaced(
        *this, kNew, Bundle(), [&](const std::string& id) { return LinkStarts(id); },
        [&](const std::string& id) { return OffsetIds(VideoPath(id)); },
        [&](const std::string& id, bool video) { return video ? VideoPath(id) : LinkPath(id); });
    // Added before the old one went.
    const std::vector<int32_t> codes = recorder.Codes();
    ASSERT_GE(codes.size(), 2u);
    EXPECT_EQ(codes.front(), 11);
}

TEST_F(TxUpdateTest, FromOneFileAndTheSameGuidGetsAFreshOne)
{
    // The new version carries the old one's GUID: it gets a fresh one, and
    // the file given is left as it was.
    std::vector<std::string> lines = {"Q.  Counsel 777 opened the record", "A.  Noted 778 for the record",
                                      "Q.  Begin 779 again now"};
    for (int n = 0; n < 50; ++n)
        if (n != 9)
            lines.push_back(m_oldLines[size_t(n)]);
    ASSERT_TRUE(WriteTranscript(P("tmp"), m_newPath, lines, kOld));
    const std::string before = qvtest::ReadText(m_newPath);
    CTXAuxData aux;
    ASSERT_TRUE(ReadAux(m_newPath, aux));

    Front().SetTarget(CContentId(0, kOld));
    EXPECT_TRUE(Front().UpdateTranscriptFromFile(m_newPath, aux, true));
    EXPECT_EQ(qvtest::ReadText(m_newPath), before);
    ASSERT_EQ(Bundle().GetTranscripts().size(), 1u);
    const std::string newId = Bundle().GetTranscripts().begin()->first;
    EXPECT_NE(newId, kOld);
    ExpectReplaced(
        *this, newId, Bundle(), [&](const std::string& id) { return LinkStarts(id); },
        [&](const std::string& id) { return OffsetIds(VideoPath(id)); },
        [&](const std::string& id, bool video) { return video ? VideoPath(id) : LinkPath(id); });
}

// Two link documents of the new id, the same link in both: the merged one
// holds it once, then what only the second has; both inputs are gone.
TEST_F(TxUpdateTest, MergedLinksKeepALinkOfBothDocumentsOnce)
{
    const std::string first = m_manager->GetLinksFolder() + "first.xml";
    const std::string second = m_manager->GetLinksFolder() + "second.xml";
    qvtest::WriteText(first, LinkDocument(kNew));
    std::string other = LinkDocument(kNew);
    const size_t at = other.rfind("Pos=\"10\"");
    ASSERT_NE(at, std::string::npos);
    other.replace(at, 8, "Pos=\"9\"");
    qvtest::WriteText(second, other);
    const std::string output = LinkPath(kNew);
    EXPECT_EQ(Front().MergeLinkDocuments(first, second, output, kNew), 1);
    CTranscriptLinkList list(output);
    std::unique_ptr<CTranscriptLinks> links = list.GetTranscriptLinks(kNew);
    ASSERT_TRUE(links);
    std::vector<std::string> ends;
    for (int32_t i = 0; i < links->GetLinkCount(); ++i) {
        const std::unique_ptr<CTranscriptLink> link = links->GetLink(i);
        ASSERT_TRUE(link);
        ends.push_back(std::to_string(link->GetEndPage()) + ":" + std::to_string(link->GetEndLine()) + ":" +
                       std::to_string(link->GetEndPos()));
    }
    EXPECT_EQ(ends, (std::vector<std::string>{"0:5:10", "3:10:10", "3:10:9"}));
    EXPECT_FALSE(qvtest::Exists(first));
    EXPECT_FALSE(qvtest::Exists(second));
}

// The new file cannot be copied into the bundle: the old transcript stays
// with its record, its links and its video, and nothing new is left.
TEST_F(TxUpdateTest, FailedCopyLeavesTheOldTranscriptAndItsLinks)
{
    const std::string links = qvtest::ReadText(LinkPath(kOld));
    const std::string video = qvtest::ReadText(VideoPath(kOld));
    CTXAuxData aux;
    ASSERT_TRUE(ReadAux(m_newPath, aux));
    Front().SetTarget(CContentId(0, kOld));
    const std::string transcripts = m_folder + "/Transcripts/";
    std::vector<std::string> reported;
    SDReportHook before = SetSDReportHook([&](const std::string& text, unsigned) {
        reported.push_back(text);
        return 1;
    });
    {
        platform::fs::FaultScope fault([transcripts](platform::fs::Op op, const std::string& path, int64_t, size_t) {
            return op == platform::fs::Op::Write && path.rfind(transcripts, 0) == 0 ? ENOSPC : 0;
        });
        EXPECT_FALSE(Front().UpdateTranscriptFromFile(m_newPath, aux, true));
    }
    SetSDReportHook(before);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_NE(reported[0].find("File Copy Error"), std::string::npos) << reported[0];
    CPubBundleTranscript record;
    EXPECT_TRUE(Bundle().GetTranscript(CContentId(0, kOld), record));
    EXPECT_EQ(Bundle().GetTranscripts().size(), 1u);
    EXPECT_EQ(qvtest::ReadText(LinkPath(kOld)), links);
    EXPECT_EQ(qvtest::ReadText(VideoPath(kOld)), video);
    EXPECT_FALSE(qvtest::Exists(LinkPath(kNew)));
    EXPECT_FALSE(qvtest::Exists(VideoPath(kNew)));
    EXPECT_EQ(qvtest::FolderNames(m_folder + "/Transcripts"), (std::vector<std::string>{std::string(kOld) + ".ptx"}));
}

// A source the wizard could not write comes with its status and without
// a file: the host leaves the status as it is (the summary then names the
// real cause) and the bundle as it was; a record without a file and
// without a status is refused as a file error. Import and update alike.
TEST_F(TxUpdateTest, MarkedSourcesKeepTheirStatusAndLeaveTheBundle)
{
    std::vector<STXImportSource> sources(3);
    sources[0].strStatus = "XERR_FILEGENERIC";
    sources[0].strSourcePath = "/cases/unwritten.txt";
    sources[1].strSourcePath = "/cases/nothing.txt";
    sources[2].strOutputPath = m_newPath;
    for (STXImportSource& source : sources)
        source.nKind = 5;
    EXPECT_EQ(Front().AddTranscripts(nullptr, sources), 1);
    EXPECT_EQ(sources[0].strStatus, "XERR_FILEGENERIC");
    EXPECT_EQ(sources[1].strStatus, "XERR_FILEGENERIC");
    EXPECT_EQ(sources[2].strStatus, "");
    EXPECT_EQ(Bundle().GetTranscripts().size(), 2u);  // the old one and the written one
    EXPECT_EQ(qvtest::FolderNames(m_folder + "/Transcripts").size(), 2u);

    ASSERT_TRUE(Front().UpdateTranscript(nullptr, CContentId(0, kOld)));
    const STXPubImportWizardArgs args = ScriptedWizard::args;
    CTXAuxData aux;
    ASSERT_NE(args.auxReader(nullptr, 0, m_newPath.c_str(), "", &aux, 1), 0);
    ASSERT_TRUE(args.validate(nullptr, m_newPath.c_str(), &aux, args.user));
    std::vector<STXImportSource> update(1);
    update[0].dwFlags = kTxImportReplaceText | kTxImportUpdateMode;
    update[0].strStatus = "Operation canceled";
    update[0].nKind = 5;
    EXPECT_EQ(args.addSources(nullptr, args.user, &update), 0);
    EXPECT_EQ(update[0].strStatus, "Operation canceled");
    CPubBundleTranscript record;
    EXPECT_TRUE(Bundle().GetTranscript(CContentId(0, kOld), record));
    EXPECT_EQ(Bundle().GetTranscripts().size(), 2u);
    args.notify(kTxImportNotifyHidden, args.user);
    args.notify(kTxImportNotifyDestroyed, args.user);
    EXPECT_FALSE(Front().IsUpdateInProgress());
}

// The lock: a second update is refused while one runs, and a lock file
// left behind refuses the update before anything is announced.
TEST_F(TxUpdateTest, LockFileGuardsTheTranscript)
{
    std::vector<std::string> shown;
    SDReportHook before = SetSDReportHook([&](const std::string& text, unsigned) {
        shown.push_back(text);
        return 1;
    });
    ASSERT_TRUE(Front().UpdateTranscript(nullptr, CContentId(0, kOld)));
    EXPECT_FALSE(Front().UpdateTranscript(nullptr, CContentId(0, kOld)));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown.back(), cui::CTxImportUI::kUpdateInProgress);
    // The wizard closes without converting: the lock goes.
    ScriptedWizard::args.notify(kTxImportNotifyDestroyed, ScriptedWizard::args.user);
    EXPECT_FALSE(Front().IsUpdateInProgress());

    const std::string lock = m_folder + "/Transcripts/" + kOld + ".lck";
    qvtest::WriteText(lock, "");
    int announced = 0;
    struct Count : CEventConsumer {
        explicit Count(int& n) : n(n) { Subscribe(CBndCtrlEvent::kType, CBndCtrlEvent::kCode28); }
        std::string ConsumerName() const override { return "Count"; }
        void Consume(CDrxEvent*) override { ++n; }
        int& n;
    } count(announced);
    EXPECT_FALSE(Front().UpdateTranscript(nullptr, CContentId(0, kOld)));
    EXPECT_EQ(shown.back(), cui::CTxImportUI::kLockedByOther);
    EXPECT_EQ(announced, 0);
    EXPECT_EQ(ScriptedWizard::made, 1);
    EXPECT_TRUE(qvtest::Exists(lock));

    // A wizard that cannot be made: the user is told so and the lock goes.
    ::unlink(lock.c_str());
    SetPubImportWizardFactory([](const STXPubImportWizardArgs&) { return std::unique_ptr<ITXImportWizard>(); });
    EXPECT_FALSE(Front().UpdateTranscript(nullptr, CContentId(0, kOld)));
    EXPECT_EQ(shown.back(), cui::CTxImportUI::kWizardMissing);
    EXPECT_FALSE(qvtest::Exists(lock));
    SetSDReportHook(before);
}

// Below 30 per cent alike the user is asked; No stops before anything is
// copied.
TEST_F(TxUpdateTest, LargeDifferencesAskFirst)
{
    std::vector<std::string> lines;
    for (int n = 0; n < 50; ++n)
        lines.push_back("A.  Unrelated " + std::to_string(9000 + n) + " words entirely " + std::to_string(n));
    ASSERT_TRUE(WriteTranscript(P("tmp"), m_newPath, lines, kNew));
    std::vector<std::string> asked;
    SDReportHook before = SetSDReportHook([&](const std::string& text, unsigned) {
        asked.push_back(text);
        return 7;  // No
    });
    CTXAuxData aux;
    ASSERT_TRUE(ReadAux(m_newPath, aux));
    Front().SetTarget(CContentId(0, kOld));
    EXPECT_FALSE(Front().UpdateTranscriptFromFile(m_newPath, aux, true));
    SetSDReportHook(before);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], cu::CSyncTran::kLowMatchQuestion);
    EXPECT_EQ(qvtest::FolderNames(m_folder + "/Transcripts"), (std::vector<std::string>{std::string(kOld) + ".ptx"}));
}

}  // namespace

namespace {

// A source that is another bundle goes to the bundle importer; a source
// that does not open is reported to the wizard, and nothing of the bundle
// changes.
TEST_F(TxUpdateTest, ABundleSourceGoesToTheBundleImporter)
{
    std::vector<std::string> shown;
    cui::CTxImportUI::SServices services;
    services.showErrors = [&](const std::string& title, const std::string& message,
                              const std::vector<std::string>& errors) {
        shown.push_back(title + ": " + message + (errors.empty() ? "" : " - " + errors.front()));
    };
    cui::CTxImportUI::SetServices(services);
    Front().SetTarget(CContentId(0, kOld));
    CTXAuxData aux;
    ASSERT_TRUE(Front().ValidateUpdate(nullptr, m_newPath, &aux));
    std::vector<STXImportSource> sources(1);
    sources[0].dwFlags = kTxImportUpdateMode;
    sources[0].strGuid = kOld;
    sources[0].strSourcePath = P("nowhere/bundle.xml");
    sources[0].nKind = kTxSourceBundleXml;
    EXPECT_EQ(Front().UpdateTranscripts(nullptr, sources), 0);
    cui::CTxImportUI::SetServices({});
    // It could not open the source: the wizard is told, with no error list.
    EXPECT_EQ(sources[0].strStatus, "BADBUNDLE");
    EXPECT_TRUE(shown.empty()) << shown.front();
    CPubBundleTranscript record;
    EXPECT_TRUE(Bundle().GetTranscript(CContentId(0, kOld), record));
    EXPECT_TRUE(qvtest::Exists(LinkPath(kOld)));
}

}  // namespace
