// The online case against a fake remote access server over a SQLite case
// and a folder: binderdb's own stand-in's refusal, the package readers the
// client gives, opening (another case, the server's
// error 519, a GUID that is no file name), the private cache and what
// closing removes, fetching files once, markers, removal, star annotations
// and the report navigation requests.
#include "binderdb/rasbinderdb.h"

#include "binderdb/schemaddl.h"
#include "base/sdexception.h"
#include "bundle/pexfile.h"
#include "testsupport/files.h"
#include "testsupport/rasfake.h"
#include "testsupport/tool.h"
#include "util/xmldoc.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

namespace rasbinderdb_unit {

// Gives each test its own temporary folder with a SQLite case numbered 7, a fake server over that
// case, and a project folder that already holds a user's file. Tests change the server's side
// through m_server and look at the client's side through a CRASBinderDB.
class RASBinderDBTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string connection = "Provider=SQLite;Data Source=" + m_dir.Path() + "/server.mdf;Create=True";
        {
            // This connection lives in its own block and is closed before the fake server opens
            // the same database file.
            CSandorianDB db;
            std::string error;
            ASSERT_TRUE(db.OpenGeneric(connection.c_str(), &error)) << error;
            ASSERT_TRUE(bndSchema::CreateCaseSchema(db, &error)) << error;
            // The id must match the 7 given to the fake server and to OpenRemote. The GUID becomes
            // part of the cache's file names, which the tests spell out.
            ASSERT_TRUE(db.RunStatement("UPDATE \"CaseInfo\" SET \"CaseId\" = 7, \"GUID\" = '" + m_guid + "'", &error))
                << error;
            ASSERT_TRUE(db.Close());
        }
        m_server = std::make_unique<qvtest::CFakeRASServer>(connection, m_dir.Path() + "/files", 7);
        ASSERT_TRUE(m_server->IsConnected());
        // Must come before a test constructs its CRASBinderDB, because the object gets its client
        // when it is made, not when it opens.
        m_server->Install();
        m_project = m_dir.Path() + "/project";
        ASSERT_EQ(::mkdir(m_project.c_str(), 0700), 0);
        // Stands for content the case does not own: opening, refusing and closing must all leave
        // it in place.
        qvtest::WriteText(m_project + "/keep.txt", "the user's own file");
    }
    // Uses EXPECT because gtest's ASSERT macros cannot return from a function with a result. After
    // a failed open the caller therefore still gets an object, never null, but one that is not
    // open.
    std::unique_ptr<CRASBinderDB> Opened() {
        auto db = std::make_unique<CRASBinderDB>(CRASConnectionInfo{}, m_project, CBinderDBConstruct{});
        std::string error;
        EXPECT_TRUE(db->OpenRemote(7, error)) << error;
        return db;
    }
    // Writes straight into the fake's folder, so the file appears on the server without passing
    // through the client under test.
    void ServerHas(int32_t type, const std::string& name, const std::string& text) {
        qvtest::WriteText(m_server->ServerFile(type, name), text);
    }

    // Declared first and so destroyed last: the folder outlives the server that works on files
    // inside it.
    qvtest::TempDir m_dir{"qvras-"};
    std::string m_guid = "0f8fad5b-d9cb-469f-a165-70867728950e";
    std::unique_ptr<qvtest::CFakeRASServer> m_server;
    std::string m_project;
};


// binderdb's own fallback, for a program that does not load the case
// library (which installs the real client): every request fails with the
// version's text, and no package reader is installed.
TEST(RASBinderDBStandIn, EveryRequestFailsWithTheVersionsText) {
    // Clears any client factory set earlier in the process, so the result does not depend on the
    // order of the tests.
    SetRASClientFactory({});
    qvtest::TempDir dir("qvrasstandin-");
    CRASBinderDB db(CRASConnectionInfo{}, dir.Path(), CBinderDBConstruct{});
    EXPECT_EQ(GetPEXReaderFactory(), nullptr);
    std::string error;
    EXPECT_FALSE(db.OpenRemote(1, error));
    EXPECT_EQ(error, "The remote access server is not available in this version.");
    EXPECT_FALSE(db.IsOpen());
    // Being remote is a property of the object, not of an open connection, so it holds even after
    // the failed open.
    EXPECT_TRUE(db.IsRemoteAccess());
    EXPECT_TRUE(qvtest::FolderNames(dir.Path()).empty());
}

TEST_F(RASBinderDBTest, OpensTheCaseAndKeepsItsCacheInAPrivateFolder) {
    auto db = Opened();
    ASSERT_TRUE(db->IsOpen());
    EXPECT_EQ(db->GetConnected(), 1);
    EXPECT_EQ(db->GetCaseId(), 7);
    EXPECT_EQ(db->GetGuid(), m_guid);
    EXPECT_FALSE(db->IsAttached());
    const std::string cache = db->GetCacheFolder();
    // rfind with position 0 matches only at the start, so this checks that the cache lies below
    // the project folder.
    ASSERT_EQ(cache.rfind(m_project + "/", 0), 0u) << cache;
    struct stat st {};
    ASSERT_EQ(::stat(cache.c_str(), &st), 0);
    // The mask drops the file type bits from st_mode; what remains must be access for the owner
    // alone.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(db->GetProjectPath(), cache + "/" + m_guid + ".ras");
    EXPECT_GE(m_server->CountRequests("SqlCmd SELECT"), 1u) << "the case information came from the server";

    // Type 0 with the name tx1 maps to Transcripts/tx1.ptx below the folder named by the GUID. The
    // first call downloads the file; the second must return the same path while the request count
    // stays at 1.
    ServerHas(0, "tx1", "transcript");
    const std::string path = db->GetTranscriptPath("tx1", false);
    EXPECT_EQ(path, cache + "/" + m_guid + ".dir/Transcripts/tx1.ptx");
    EXPECT_EQ(qvtest::ReadText(path), "transcript");
    EXPECT_EQ(db->GetTranscriptPath("tx1", false), path);
    EXPECT_EQ(m_server->CountRequests("GetFile 0 tx1"), 1u) << "a cached transcript is not fetched again";

    // Drops the requests of opening and fetching, so the comparison with the whole list proves
    // that closing sends CloseCase and nothing else.
    m_server->ClearRequests();
    ASSERT_TRUE(db->Close());
    EXPECT_EQ(m_server->Requests(), std::vector<std::string>{"CloseCase"});
    EXPECT_FALSE(qvtest::Exists(cache)) << "the cache goes with the files fetched";
    EXPECT_EQ(qvtest::FolderNames(m_project), std::vector<std::string>{"keep.txt"});
    EXPECT_EQ(qvtest::ReadText(m_project + "/keep.txt"), "the user's own file");
}

TEST_F(RASBinderDBTest, RefusedOpens) {
    // The same object tries both opens, so the upgrade flag is seen to stay false for a missing
    // case and to turn true for the server's upgrade error.
    CRASBinderDB other(CRASConnectionInfo{}, m_project, CBinderDBConstruct{});
    std::string error;
    EXPECT_FALSE(other.OpenRemote(8, error));
    EXPECT_EQ(error, "There is no case 8 on the server.");
    EXPECT_FALSE(other.HasUpgradeIssue());

    m_server->SetUpgradeCase(9);
    EXPECT_FALSE(other.OpenRemote(9, error));
    EXPECT_TRUE(other.HasUpgradeIssue()) << "the server's own message is the user's";

    // A GUID from the server that is no file name opens nothing.
    for (const char* guid : {"../escape", "a/b", "..", ""}) {
        SCOPED_TRACE(guid);
        // The GUID is changed in the server's database, so the client meets it only as an answer
        // during opening. That is why the refusal comes after contact with the server.
        ASSERT_TRUE(m_server->Database().RunStatement(std::string("UPDATE \"CaseInfo\" SET \"GUID\" = '") + guid + "'"));
        CRASBinderDB db(CRASConnectionInfo{}, m_project, CBinderDBConstruct{});
        EXPECT_FALSE(db.OpenRemote(7, error));
        EXPECT_EQ(db.GetConnected(), 22);
        EXPECT_FALSE(db.IsOpen());
        // Both levels are listed because a joined path can climb: "../escape" appended to a cache
        // folder lands in the project folder, and appended to the project folder it lands in
        // m_dir. Neither may gain an entry, and the cache folder itself must not stay behind.
        EXPECT_EQ(qvtest::FolderNames(m_project), std::vector<std::string>{"keep.txt"});
        EXPECT_EQ(qvtest::FolderNames(m_dir.Path()), (std::vector<std::string>{"files", "project", "server.mdf"}));
    }
}

TEST_F(RASBinderDBTest, UnsafeContentNamesGiveNoPathAndSendNothing) {
    auto db = Opened();
    // Without this the requests made by opening would still be listed, and the final check for an
    // empty list could not hold.
    m_server->ClearRequests();
    // The explicit length 3 keeps the NUL inside the name; built from the literal alone, the
    // string would end at "a" and be an ordinary name.
    for (const std::string& name : std::vector<std::string>{"../../keep", "a/b", "..", std::string("a\0b", 3), ""}) {
        EXPECT_EQ(db->GetTranscriptPath(name, false), "");
        EXPECT_EQ(db->GetStarAnnotationPath(name), "");
        EXPECT_EQ(db->GetExhibitPath(name, true, 1), "");
        EXPECT_EQ(db->GetExhibitPath(name), "");
        EXPECT_FALSE(db->DeleteContentFile(0, name));
        EXPECT_FALSE(db->ContentFileExists(0, name));
    }
    EXPECT_TRUE(m_server->Requests().empty());
}

TEST_F(RASBinderDBTest, PackagesMarkersAndRemoval) {
    auto db = Opened();
    const std::string root = db->GetProjectFolder();
    ServerHas(12, "ex1", "package");
    EXPECT_EQ(qvtest::ReadText(db->GetExhibitPath("ex1", true, 1)), "package");
    EXPECT_EQ(db->GetExhibitPath("missing", true, 1), "") << "a failed download gives no path";

    // Nothing named pl1 was put on the server, so this path does not depend on a download. The
    // marker is a small local file whose text is its own path.
    const std::string marker = db->GetPathToContent("pl1", "Pleadings", true, false);
    EXPECT_EQ(marker, root + "/Pleadings/pl1/RAS.pex");
    EXPECT_EQ(qvtest::ReadText(marker), marker);
    EXPECT_EQ(db->GetTempPackagePath("ex1"), db->GetCacheFolder() + "/ex1.pex") << "never the shared /tmp";

    m_server->ClearRequests();
    // Star annotations are uploaded under kind 23, yet removal refuses that kind before any
    // request goes out.
    EXPECT_FALSE(db->DeleteContentFile(23, "stars")) << "an unknown kind";
    EXPECT_TRUE(m_server->Requests().empty());
    ServerHas(0, "tx2", "t");
    const std::string local = db->GetTranscriptPath("tx2", false);
    ASSERT_TRUE(qvtest::Exists(local));
    // One call removes both copies, the cached file and the server's, with a single request.
    EXPECT_TRUE(db->DeleteContentFile(0, "tx2"));
    EXPECT_FALSE(qvtest::Exists(local));
    EXPECT_FALSE(qvtest::Exists(m_server->ServerFile(0, "tx2")));
    EXPECT_EQ(m_server->CountRequests("RemoveFile 0 tx2"), 1u);

    qvtest::WriteText(m_dir.Path() + "/up.ptx", "uploaded");
    EXPECT_TRUE(db->PutFile(0, m_dir.Path() + "/up.ptx", "tx3"));
    EXPECT_EQ(qvtest::ReadText(m_server->ServerFile(0, "tx3")), "uploaded");
    EXPECT_TRUE(db->ContentFileExists(0, "tx3"));
    // Only the stem of the target path counts: "/anywhere/tx4.ptx" is stored as tx4, and the
    // folder need not exist.
    EXPECT_TRUE(db->CopyContentFile(0, m_dir.Path() + "/up.ptx", "/anywhere/tx4.ptx"));
    EXPECT_EQ(qvtest::ReadText(m_server->ServerFile(0, "tx4")), "uploaded");
    ASSERT_TRUE(db->Close());
}

// While an online case object lives, the package reader factory its client
// gave at construction is the process-wide one: packages open through it,
// none is fetched whole. A client that gives none installs none, and one
// that another owner installed since is left to that owner.
TEST_F(RASBinderDBTest, TheClientsPackageReadersServeWhileTheCaseLives) {
    // The later checks for null mean something only if no factory was installed beforehand.
    ASSERT_EQ(GetPEXReaderFactory(), nullptr);
    const std::string package = m_dir.Path() + "/local.pex";
    qvtest::WriteText(m_dir.Path() + "/page.txt", "page");
    const std::vector<std::string> images{m_dir.Path() + "/page.txt"};
    CPexAuxData aux;
    ASSERT_EQ(CPEXFileFactory::ConstructImagePEXFile(package, &images, &aux, 1, {}), kPexBuildOk);
    {
        auto db = Opened();
        EXPECT_EQ(GetPEXReaderFactory(), nullptr) << "the fake's clients give no factory yet";
    }

    // Has to be set before Opened, since the client is asked for its factory during construction.
    m_server->SetPackageReaders(true);
    {
        m_server->ClearRequests();
        auto db = Opened();
        IPEXReaderFactory* installed = GetPEXReaderFactory();
        ASSERT_NE(installed, nullptr);
        EXPECT_EQ(m_server->CountRequests("CreatePEXReaderFactory"), 1u) << "asked once, when made";
        // Forgets the construction and opening, so the counts below belong to OpenPEXFile and the
        // reads that follow it.
        m_server->ClearRequests();
        auto file = CPEXFileFactory::OpenPEXFile(package);
        EXPECT_TRUE(file->IsImage());
        EXPECT_EQ(file->GetPageCount(), 1u);
        EXPECT_GE(m_server->CountRequests("PEXReader " + package), 1u) << "read by the client's readers";
        EXPECT_EQ(m_server->CountRequests("GetFile"), 0u) << "no package is fetched whole";
        // The file's reader came from the case's factory, so the file is released while that
        // factory still exists.
        file.reset();
        ASSERT_TRUE(db->Close());
        EXPECT_EQ(GetPEXReaderFactory(), installed) << "the object's life decides, not the open case";
    }
    EXPECT_EQ(GetPEXReaderFactory(), nullptr);

    // Declared outside the block, so it is still alive when the case object's destructor finds it
    // installed. The registration is a bare pointer and has to be cleared before this object goes
    // out of scope.
    struct CLocalReaders : IPEXReaderFactory {
        std::unique_ptr<IPEXReader> CreateReader() override { return std::make_unique<CReaderPEX>(); }
    } other;
    {
        auto db = Opened();
        ASSERT_NE(GetPEXReaderFactory(), nullptr);
        (void)SetPEXReaderFactory(&other);  // the case's own is the case's to delete
    }
    // The destructor withdraws only its own factory; clearing the slot regardless would leave null
    // here.
    EXPECT_EQ(GetPEXReaderFactory(), &other) << "another owner's factory is left in place";
    (void)SetPEXReaderFactory(nullptr);  // the test's own, put back
}

TEST_F(RASBinderDBTest, StarAnnotationsAreUploadedOnce) {
    auto db = Opened();
    CStarAnnotationList stars;
    ASSERT_TRUE(AddStarAnnotation(stars, 1, 5, 2, 3, "copywithreference:1"));
    // The first call writes the local XML file and uploads it as kind 23. The second also succeeds
    // but leaves the upload count at 1.
    ASSERT_TRUE(db->EnsureStarAnnotationFile("doc1", stars));
    EXPECT_EQ(m_server->CountRequests("PutFile 23 doc1"), 1u);
    EXPECT_TRUE(qvtest::Exists(m_server->ServerFile(23, "doc1")));
    EXPECT_TRUE(qvtest::Exists(db->GetProjectFolder() + "/StarAnnotations/doc1.xml"));
    ASSERT_TRUE(db->EnsureStarAnnotationFile("doc1", stars));
    EXPECT_EQ(m_server->CountRequests("PutFile 23 doc1"), 1u) << "the server has them";
    ASSERT_TRUE(db->Close());
}

TEST_F(RASBinderDBTest, ReportNavigationRequestsCarryTheirFields) {
    auto db = Opened();
    db->SetAutoTagColor(0x0000FF);
    XMLDoc doc;
    struct Case {
        const char* name;
        // Calls are stored as closures and run one at a time in the loop, because the fake hands
        // back only its latest request.
        std::function<bool()> call;
        SRASReportNavRequest want;
    };
    // Callers pass -1 for a document, issue or group that the request does not name.
    auto want = [](int32_t nav, int32_t type, int32_t docId, int32_t issue, int32_t group, int32_t annot,
                   int32_t conflate, int32_t numbering) {
        SRASReportNavRequest r;
        r.strReportGuid = "R";
        r.nReportNavType = nav;
        r.nDocumentType = type;
        r.nDocId = docId;
        r.nIssueId = issue;
        r.nGroupIndex = group;
        r.nAnnotType = annot;
        r.nConflateFlag = conflate;
        r.nShowIssueNumbering = numbering;
        return r;
    };
    // Annotation type 35 is expected wherever the call takes none; the two rows that pass 16 must
    // send 16. The argument 9 shows up in no compared field. An issue is repeated as the group
    // index in "issue group", "type issue" and "doc issue", but "group" and "issue" leave the
    // index at -1. "doc annot" takes numbering before conflation, so its trailing 1, 0 becomes
    // conflate 0 and numbering 1.
    const Case cases[] = {
        {"nav", [&] { return db->GetReportNavXML("R", doc, 1); }, want(0, 0, -1, -1, -1, 35, 1, 0)},
        {"group", [&] { return db->GetReportNavGroupXML("R", doc, 4, 0); }, want(0, 0, -1, 4, -1, 35, 0, 0)},
        {"issue", [&] { return db->GetReportNavIssueXML("R", doc, 4, 0); }, want(0, 0, -1, 4, -1, 35, 0, 0)},
        {"issue group", [&] { return db->GetReportNavIssueGroupXML("R", doc, 4, 1); }, want(0, 0, -1, 4, 4, 35, 1, 0)},
        {"type", [&] { return db->GetReportNavTypeXML("R", 2, 12, 9, doc, 0); }, want(2, 12, -1, -1, -1, 35, 0, 0)},
        {"type issue", [&] { return db->GetReportNavTypeIssueXML("R", 2, 12, 9, 5, doc, 0); },
         want(2, 12, -1, 5, 5, 35, 0, 0)},
        {"doc annot", [&] { return db->GetReportNavDocAnnotXML("R", 2, 12, 9, 77, 16, doc, 1, 0); },
         want(2, 12, 77, -1, -1, 16, 0, 1)},
        {"doc issue", [&] { return db->GetReportNavDocIssueXML("R", 2, 12, 9, 77, 5, 16, doc, 1); },
         want(2, 12, 77, 5, 5, 16, 1, 0)},
        {"doc", [&] { return db->GetReportNavDocXML("R", 2, 12, 9, 77, doc, 0); }, want(2, 12, 77, -1, -1, 35, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.call());
        const SRASReportNavRequest got = m_server->LastNavRequest();
        // Tying the nine fields compares them as one value; the colors are checked apart because
        // the expected requests do not set them.
        EXPECT_EQ(std::tie(got.strReportGuid, got.nReportNavType, got.nDocumentType, got.nDocId, got.nIssueId,
                           got.nGroupIndex, got.nAnnotType, got.nConflateFlag, got.nShowIssueNumbering),
                  std::tie(c.want.strReportGuid, c.want.nReportNavType, c.want.nDocumentType, c.want.nDocId,
                           c.want.nIssueId, c.want.nGroupIndex, c.want.nAnnotType, c.want.nConflateFlag,
                           c.want.nShowIssueNumbering));
        // The first two colors arrive without being set by the test, while the third must be the
        // value given to SetAutoTagColor above.
        EXPECT_EQ(got.nIssueColor, 0xFFFF00u);
        EXPECT_EQ(got.nQuickMarkColor, 0x00FFFFu);
        EXPECT_EQ(got.nAutoTagColor, 0x0000FF);
    }
    EXPECT_TRUE(db->GetKeyFactsXML(doc, nullptr));
    EXPECT_EQ(m_server->CountRequests("GetKeyFacts 0"), 1u);
    EXPECT_TRUE(db->GetTxExhibitLinksXML("tx1", doc, nullptr));
    EXPECT_EQ(m_server->CountRequests("GetFileTxExhibitNav 0 tx1"), 1u);
    std::string error;
    std::string task;
    // A refused request returns false with its text in error, and the case stays usable: the Close
    // that follows must still succeed.
    EXPECT_FALSE(db->UpdateRemoteSearchIndex("all", task, error));
    EXPECT_EQ(error, "indexing is busy");
    ASSERT_TRUE(db->Close());
}

}  // namespace rasbinderdb_unit
