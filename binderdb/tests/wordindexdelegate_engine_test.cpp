// The word index's bookkeeping on a real engine: builds and their folders,
// document rows and their statuses, search groups (one membership per
// item, also from two connections), scopes, the realtime owner's rows, the
// texts of annotations and key facts and the annotation remap.
#include "binderengine.h"

#include "binderdb/annotationsets.h"
#include "binderdb/binderschema.h"
#include "binderdb/contentdatalock.h"
#include "binderdb/schemaddl.h"
#include "binderdb/wordindexdelegate.h"
#include "testsupport/tool.h"

#include <sys/stat.h>

#include <memory>
#include <thread>

namespace bindertest {
namespace {

bool IsFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The WIDocId, Type and Status of every row, in WIDocId order.
std::vector<std::string> Rows(IDocumentsTableSet& set) {
    std::vector<std::string> out;
    for (bool ok = set.MoveFirst(); ok; ok = set.MoveNext())
        out.push_back(std::to_string(set.GetDocNumber()) + ":" + std::to_string(set.GetType()) + ":" +
                      std::to_string(set.GetDocStatus()));
    return out;
}

class PageFive : public ILocationMapper {
public:
    uint16_t GetPage(uint32_t location) override { return location == 500 ? 5 : 1; }
};

struct WordIndexCase {
    CBinderDB db;
    void Seed(BinderEngineTest& test, const std::string& connection) {
        std::string error;
        ASSERT_TRUE(db.ConnectString(connection, &error)) << error;
        ASSERT_TRUE(bndSchema::CreateCaseSchema(db, &error)) << error;
        (void)test;
        for (const char* sql : {
                 "INSERT INTO \"QvUser\" VALUES (1, 1, 'Doe', 'Jo', 'jdoe', '', 'g')",
                 "INSERT INTO \"Transcript\" (\"TranscriptId\", \"GUID\", \"DocumentType\", \"Name\", \"Comment\", "
                 "\"Deponent\", \"DepoAttorney\", \"DepoParty\", \"Volume\", \"Defendant\", \"Plaintiff\", "
                 "\"CaseNumber\", \"IsRealtime\") VALUES (1, 't1', 0, 'Smith', '', '', '', '', '', '', '', '', TRUE)",
                 "INSERT INTO \"Document\" (\"DocumentId\", \"GUID\", \"Name\", \"Type\", \"Author\", \"Recipient\", "
                 "\"BeginBates\", \"EndBates\", \"Flags\", \"NumImages\", \"IsImage\", \"HasOCR\") VALUES (1, 'd1', "
                 "'Exhibit 1', '', '', '', '', '', 0, 1, TRUE, FALSE)",
                 "INSERT INTO \"KeyFact\" (\"KeyFactId\", \"Title\", \"Description\", \"UserId\") VALUES (1, 'Met', "
                 "'At noon', 1)",
                 "INSERT INTO \"QvGroup\" (\"Name\", \"AllTx\", \"AllDoc\", \"AllPle\", \"AllRes\", \"AllKF\", "
                 "\"AllChar\", \"AllNotes\", \"IsVisible\", \"AllOutline\") VALUES ('g', FALSE, FALSE, FALSE, FALSE, "
                 "FALSE, FALSE, FALSE, TRUE, FALSE)",
             })
            ASSERT_TRUE(db.RunStatement(sql, &error)) << sql << ": " << error;
    }
};

}  // namespace

TEST_P(BinderEngineTest, WordIndexBuildsAndTheirFolders) {
    WordIndexCase c;
    c.Seed(*this, GetParam().connectionString());
    CQVWordIndexDBDelegate wi(&c.db);
    qvtest::TempDir dir("qvwi-");
    const std::string root = dir.Path() + "\\index\\";
    EXPECT_EQ(wi.Open(root, false), ESCR_NO_ACTIVE_BUILD);
    ASSERT_EQ(wi.Open(root, true), ESCR_OK);
    uint32_t id = 0, status = 0;
    ASSERT_EQ(wi.GetActiveBuildID(id, status, false), ESCR_OK);
    EXPECT_EQ(status, 4u);
    EXPECT_TRUE(IsFolder(dir.Path() + "/index/wheel"));
    EXPECT_TRUE(IsFolder(dir.Path() + "/index/" + std::to_string(id)));

    uint32_t second = 0;
    ASSERT_TRUE(wi.CreateBuildID(second, 0));
    ASSERT_TRUE(c.db.RunStatement("UPDATE \"WIBuildInfo\" SET \"Status\" = 1 WHERE \"BuildId\" = " +
                                  std::to_string(second)));
    ASSERT_EQ(wi.GetActiveBuildID(id, status, false), ESCR_OK);
    EXPECT_EQ(id, second);  // the higher of two candidates
    ASSERT_TRUE(wi.CommitBuildID(second));
    ASSERT_TRUE(wi.PurgeOldBuilds(root));  // the first build's folder and row go
    EXPECT_FALSE(IsFolder(dir.Path() + "/index/1"));
    const auto builds = Client(IsPostgres() ? "SELECT \"BuildId\", \"Status\" FROM \"WIBuildInfo\" ORDER BY 1;"
                                            : "SELECT BuildId, Status FROM WIBuildInfo ORDER BY 1;");
    EXPECT_EQ(builds.value_or("?"), std::to_string(second) + "|1\n");

    // A forced build id is inserted; the identity moves past it.
    ASSERT_TRUE(wi.ForceActiveBuildID(7, false, 0));
    uint32_t next = 0;
    ASSERT_TRUE(wi.CreateBuildID(next, 0));
    EXPECT_EQ(next, 8u);
    ASSERT_EQ(wi.GetActiveBuildID(id, status, false), ESCR_OK);
    EXPECT_EQ(id, 7u);

    uint32_t version = 9;
    EXPECT_EQ(wi.GetMajorVersion(version), ESCR_OK);
    EXPECT_EQ(version, 0u);  // no row
    ASSERT_TRUE(c.db.RunStatement("INSERT INTO \"WIVersion\" (\"Version\", \"Minor\") VALUES (1, 0)"));
    ASSERT_TRUE(wi.AddWIVersionMinor());
    EXPECT_EQ(wi.GetMajorVersion(version), ESCR_OK);
    EXPECT_EQ(version, 2u);
    EXPECT_EQ(wi.GetMinorVersion(version), ESCR_OK);
    EXPECT_EQ(version, 2u);

    CBinderDB closed;
    CQVWordIndexDBDelegate none(&closed);
    EXPECT_EQ(none.Open(root, true), ESCR_DATABASE_FAILED);
}

TEST_P(BinderEngineTest, WordIndexDocumentsGroupsAndScopes) {
    WordIndexCase c;
    c.Seed(*this, GetParam().connectionString());
    CQVWordIndexDBDelegate wi(&c.db);
    ASSERT_TRUE(wi.AddDocument(1, kDocTypeRealtime, "Smith's 'rough'"));
    ASSERT_TRUE(wi.AddDocument(1, kDocTypeImage, "Exhibit 1"));
    ASSERT_TRUE(wi.AddDocument(9, kDocTypeTranscript, "gone"));  // no such transcript
    EXPECT_TRUE(wi.HasDocument(1, kDocTypeImage));
    EXPECT_EQ(wi.GetWIDocId(1, kDocTypeImage), 2u);
    EXPECT_EQ(wi.GetWIDocId(5, kDocTypeImage), 0u);
    EXPECT_EQ(wi.GetMaxDocumentNumber(), 3u);
    const auto name = Client(IsPostgres() ? "SELECT \"Name\" FROM \"WIDocuments\" WHERE \"WIDocId\" = 1;"
                                          : "SELECT Name FROM WIDocuments WHERE WIDocId = 1;");
    EXPECT_EQ(name.value_or("?"), "Smith's 'rough'\n");

    // One membership per item, whoever adds it.
    std::thread a([&] {
        CBinderDB other;
        std::string e;
        ASSERT_TRUE(other.ConnectString(GetParam().connectionString(), &e)) << e;
        CQVWordIndexDBDelegate wi2(&other);
        for (int i = 0; i < 10; ++i)
            EXPECT_TRUE(wi2.AddGroupMember(1, 1, kDocTypeImage));
    });
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(wi.AddGroupMember(1, 1, kDocTypeImage));
    a.join();
    EXPECT_TRUE(wi.AddContentToSearchGroup(1, 1, CBinderDataTypes::eTranscript));  // realtime: 11
    EXPECT_FALSE(wi.AddContentToSearchGroup(1, 4, CBinderDataTypes::eDocument));
    std::vector<SGroupMember> members;
    ASSERT_TRUE(wi.GetGroupMembers(1, members));
    EXPECT_EQ(members, (std::vector<SGroupMember>{{1, kDocTypeRealtime}, {1, kDocTypeImage}}));
    std::vector<uint32_t> ids;
    ASSERT_TRUE(wi.GetGroupIds(ids));
    EXPECT_EQ(ids, (std::vector<uint32_t>{1}));

    // Statuses the engine sets land through UpdateDocumentsStatus only.
    std::unique_ptr<IDocumentsTableSet> set(wi.CreateDocumentsTableSet());
    ASSERT_TRUE(wi.GetDocumentsToIndex(*set, false));
    EXPECT_EQ(Rows(*set), (std::vector<std::string>{"1:11:1", "2:2:1", "3:1:1"}));
    ASSERT_TRUE(set->MoveFirst());
    do
        set->SetDocStatus(2);
    while (set->MoveNext());
    EXPECT_FALSE(set->IsOpen());
    EXPECT_TRUE(wi.HasDocument(1, kDocTypeImage));
    ASSERT_TRUE(wi.UpdateDocumentsStatus(*set));
    ASSERT_TRUE(set->Close());
    ASSERT_TRUE(wi.GetDocumentsToIndex(*set, false));
    EXPECT_EQ(set->GetCount(), 0u);

    // Scopes: the group with flags 63 is every indexed item; 0x40 alone is
    // the group's items without realtime transcripts.
    ASSERT_EQ(wi.GetDocumentsInScope(*set, nullptr, 1, nullptr, 63), ESCR_OK);
    EXPECT_EQ(set->GetCount(), 3u);
    ASSERT_EQ(wi.GetDocumentsInScope(*set, nullptr, 1, nullptr, 0x40), ESCR_OK);
    EXPECT_EQ(Rows(*set), (std::vector<std::string>{"2:0:0"}));
    const uint16_t image = kDocTypeImage;
    ASSERT_EQ(wi.GetDocumentsInScope(*set, nullptr, 0, &image, 0), ESCR_OK);
    EXPECT_EQ(set->GetCount(), 1u);
    EXPECT_EQ(wi.GetDocumentsInScope(*set, nullptr, 0, nullptr, 0), ESCR_DOCUMENTS_FAILED);

    // A replaced item keeps its groups under its new row.
    ASSERT_TRUE(wi.UpdateDocument(1, kDocTypeImage, ""));
    const uint32_t renewed = wi.GetWIDocId(1, kDocTypeImage);
    EXPECT_EQ(renewed, 4u);
    std::vector<uint32_t> images;
    ASSERT_TRUE(wi.GetGroupMembersOfType(1, kDocTypeImage, images));
    EXPECT_EQ(images, (std::vector<uint32_t>{1}));
    std::set<uint32_t> removed;
    ASSERT_TRUE(wi.GetDocumentsToRemove(*set, removed));
    EXPECT_EQ(removed, (std::set<uint32_t>{2}));

    // A replacement failing midway (its memberships cannot move) leaves the
    // item's live row as it was.
    std::string error;
    if (IsPostgres()) {
        ASSERT_TRUE(c.db.RunStatement("CREATE FUNCTION qv_refuse() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION "
                                      "'refused'; END $$ LANGUAGE plpgsql", &error)) << error;
        ASSERT_TRUE(c.db.RunStatement("CREATE TRIGGER qv_refuse BEFORE UPDATE ON \"WIGroupMembers\" FOR EACH ROW "
                                      "EXECUTE FUNCTION qv_refuse()", &error)) << error;
    } else {
        ASSERT_TRUE(c.db.RunStatement("CREATE TRIGGER qv_refuse BEFORE UPDATE ON WIGroupMembers BEGIN SELECT "
                                      "RAISE(ABORT, 'refused'); END", &error)) << error;
    }
    EXPECT_FALSE(wi.UpdateDocument(1, kDocTypeImage, "new name"));
    EXPECT_EQ(wi.GetWIDocId(1, kDocTypeImage), renewed);
    EXPECT_EQ(wi.GetMaxDocumentNumber(), 4u);
    ASSERT_TRUE(c.db.RunStatement(IsPostgres() ? "DROP TRIGGER qv_refuse ON \"WIGroupMembers\"" : "DROP TRIGGER qv_refuse"));

    // Clean-up: nothing without flags; the reset drops 3 and 4 and sets 2
    // back to 1; the orphan pass drops the missing transcript's row.
    ASSERT_TRUE(wi.PrepareReplicationTarget(false, false));
    ASSERT_TRUE(wi.GetAllDocuments(*set) == ESCR_OK);
    EXPECT_EQ(set->GetCount(), 4u);
    ASSERT_TRUE(wi.PrepareReplicationTarget(true, true));
    ASSERT_TRUE(wi.GetDocumentsToIndex(*set, true));
    EXPECT_EQ(Rows(*set), (std::vector<std::string>{"1:11:1", "4:2:1"}));
    ASSERT_TRUE(wi.RemoveDocument(1, kDocTypeImage));
    EXPECT_FALSE(wi.RemoveDocument(1, kDocTypeImage));
    ASSERT_TRUE(wi.GetGroupMembers(1, members));
    EXPECT_EQ(members, (std::vector<SGroupMember>{{1, kDocTypeRealtime}}));
    ASSERT_TRUE(set->Close());
    if (!IsPostgres()) {
        EXPECT_EQ(Client("PRAGMA foreign_key_check;\nPRAGMA integrity_check;").value_or("?"), "ok\n");
    }
}

TEST_P(BinderEngineTest, WordIndexRealtimeTextsAndRemaps) {
    WordIndexCase c;
    c.Seed(*this, GetParam().connectionString());
    CQVWordIndexDBDelegate wi(&c.db);
    ASSERT_TRUE(wi.AddDocument(1, kDocTypeRealtime, "rt"));
    std::unique_ptr<IDocumentsTableSet> set(wi.CreateDocumentsTableSet());
    ASSERT_TRUE(wi.GetRealtimeFilesToIndex(*set));
    EXPECT_EQ(set->GetCount(), 0u);  // not locked by this process
    ASSERT_TRUE(c.db.RunBoundStatement(
        "INSERT INTO \"ContentLocks\" (\"ContentId\", \"LockType\", \"Expiration\", \"LockOwner\", \"ContentType\") "
        "VALUES (1, 1, " + std::string(IsPostgres() ? "now()" : "datetime('now')") + ", " +
            c.db.GetDialect().Placeholder(1) + ", 0)",
        {ado::Variant(CContentDataLock::ProcessLockOwner())}));
    ASSERT_TRUE(wi.GetRealtimeFilesToIndex(*set));
    EXPECT_EQ(Rows(*set), (std::vector<std::string>{"1:11:1"}));
    ASSERT_TRUE(set->Close());

    ASSERT_TRUE(wi.SetDocumentStatus(1, 2));
    EXPECT_TRUE(wi.MarkRealtimeDocumentsForIndexing({}));
    EXPECT_TRUE(wi.MarkRealtimeDocumentsForIndexing({1, 5}));
    ASSERT_EQ(wi.GetDocumentByLocalId(*set, kDocTypeRealtime, 1), ESCR_OK);
    EXPECT_EQ(set->GetCount(), 0u);  // back to be indexed
    EXPECT_TRUE(wi.RemoveRealtimeDocumentsFromDatabase({1}));
    EXPECT_FALSE(wi.HasDocument(1, kDocTypeRealtime));

    // Texts of the items without files.
    CInsertAnnotProc note(&c.db, false);
    note.Record().SetContentId(CBinderDataTypes::eDocument, 1);
    note.Record().SetRawLocation(1, 500);
    note.Record().SetDisplayLocation(1u << 16);
    note.Record().UserId = 1;
    note.Record().Comments = "see page five";
    ASSERT_TRUE(note.Execute()) << note.GetError();
    const uint32_t annotation = static_cast<uint32_t>(note.GetResultLong("NewAnnotId"));
    std::string text;
    ASSERT_TRUE(wi.GetNonContentText(annotation, kDocTypeAnnotation, text));
    EXPECT_EQ(text, "see page five");
    ASSERT_TRUE(wi.GetNonContentText(1, kDocTypeKeyFact, text));
    EXPECT_EQ(text, "Met\nAt noon");
    EXPECT_FALSE(wi.GetNonContentText(1, kDocTypeImage, text));

    PageFive mapper;
    EXPECT_TRUE(wi.RemapAnnotationLocations(1, kDocTypeImage, mapper));
    CAnnotationData data;
    ASSERT_TRUE(LoadAnnotationById(&c.db, annotation, data));
    EXPECT_EQ(data.GetDisplayLocation(), (5u << 16) | 0xFFFFu);
    EXPECT_EQ(wi.GetViewerTechWindow(), nullptr);
}

}  // namespace bindertest
