// Issues and annotations on a real engine: the issue writer's one
// transaction, the issue tree, the annotation insert batch (also from two
// connections at once), the row load that keeps what the write writes, the
// joined sets and the issue-name cache with its progress.
#include "binderengine.h"

#include "binderdb/annotationsets.h"
#include "binderdb/binderschema.h"
#include "binderdb/issuesets.h"
#include "binderdb/schemaddl.h"

#include <atomic>
#include <thread>

namespace bindertest {
namespace {

// A case with one user, two transcripts and a document.
void SeedCase(CBinderDB& db) {
    std::string error;
    ASSERT_TRUE(bndSchema::CreateCaseSchema(db, &error)) << error;
    for (const char* sql : {
             "INSERT INTO \"QvUser\" VALUES (1, 1, 'Doe', 'Jo', 'jdoe', '', 'g')",
             "INSERT INTO \"Transcript\" (\"TranscriptId\", \"GUID\", \"DocumentType\", \"Name\", \"Comment\", "
             "\"Deponent\", \"DepoAttorney\", \"DepoParty\", \"Volume\", \"Defendant\", \"Plaintiff\", \"CaseNumber\") "
             "VALUES (1, 't1', 0, 'Smith', '', '', '', '', '', '', '', '')",
             "INSERT INTO \"Transcript\" (\"TranscriptId\", \"GUID\", \"DocumentType\", \"Name\", \"Comment\", "
             "\"Deponent\", \"DepoAttorney\", \"DepoParty\", \"Volume\", \"Defendant\", \"Plaintiff\", \"CaseNumber\") "
             "VALUES (2, 't2', 0, 'Jones', '', '', '', '', '', '', '', '')",
             "INSERT INTO \"Document\" (\"DocumentId\", \"GUID\", \"Name\", \"Type\", \"Author\", \"Recipient\", "
             "\"BeginBates\", \"EndBates\", \"Flags\", \"NumImages\", \"IsImage\", \"HasOCR\") VALUES (1, 'd1', "
             "'Exhibit 1', '', '', '', '', '', 0, 1, TRUE, FALSE)",
         })
        ASSERT_TRUE(db.RunStatement(sql, &error)) << sql << ": " << error;
}

CIssueDataPtr NewIssue(const std::string& name, int32_t rank, CIssueDataPtr parent = nullptr, int32_t color = 7) {
    auto d = std::make_shared<CIssueData>();
    d->IssueId = CIssueData::kNewIssue;
    d->Name = name;
    d->Rank = rank;
    d->Parent = std::move(parent);
    d->Color = color;
    d->Numbering = d->GetOutlineNumber();
    return d;
}

// Inserts an annotation on transcript tx at (start, end) with its issues.
uint32_t Annotate(CBinderDB& db, uint32_t tx, uint32_t start, uint32_t end, const std::vector<int32_t>& issues,
                  bool* existed = nullptr, int32_t primary = -1) {
    CInsertAnnotProc proc(&db, false);
    proc.Record().SetContentId(CBinderDataTypes::eTranscript, tx);
    proc.Record().SetRawLocation(1, start);
    proc.Record().SetRawLocation(2, end);
    proc.Record().SetDisplayLocation((3u << 16) | (5u << 8));
    proc.Record().UserId = 1;
    proc.Record().Comments = "note " + std::to_string(start);
    proc.Record().PrimaryIssue = primary;
    proc.Record().DateTime = COleDateTime(2024, 3, 4, 10, 11, 12);
    proc.SetIssues(issues.empty() ? nullptr : &issues);
    proc.SetKeyFacts(nullptr);
    if (!proc.Execute())
        return 0;
    if (existed)
        *existed = proc.GetResultBool("AnnotExists");
    return static_cast<uint32_t>(proc.GetResultLong("NewAnnotId"));
}

class CAfterUpdateCounter : public CEventConsumer {
public:
    explicit CAfterUpdateCounter(int32_t type) { Subscribe(type, BinderDBEvent::kAfterUpdate); }
    std::string ConsumerName() const override { return "CAfterUpdateCounter"; }
    void Consume(CDrxEvent* event) override { updates += event->GetFlag() ? 1 : 0; }
    int updates = 0;
};

class CRecordingProgress : public IAnnotationProgress {
public:
    void Report(int32_t code, int32_t value, const std::string& main, const std::string& detail) override {
        codes.push_back(code);
        values.push_back(value);
        if (code == 7)
            texts.push_back(main + "|" + detail);
    }
    std::vector<int32_t> codes, values;
    std::vector<std::string> texts;
};

}  // namespace

TEST_P(BinderEngineTest, IssueWriterStoresTheTreeInOneTransaction) {
    CBinderDB db;
    std::string error;
    ASSERT_TRUE(db.ConnectString(GetParam().connectionString(), &error)) << error;
    SeedCase(db);

    CIssueDataPtr root = NewIssue("Damages", 3), child = NewIssue("O'Brien's claim", 2, root);
    CIssueDbWriter writer;
    CIssueIDList modified{99};
    ASSERT_TRUE(writer.WriteIssues(&db, {root, child}, {}, {}, modified)) << writer.GetError();
    EXPECT_TRUE(modified.empty());
    ASSERT_NE(root->IssueId, CIssueData::kNewIssue);
    ASSERT_NE(child->IssueId, CIssueData::kNewIssue);
    const auto rows = Client(IsPostgres()
                                 ? "SELECT i.\"Name\", i.\"Numbering\", i.\"SortOrder\", COALESCE(r.\"ParentIssueId\", 0) "
                                   "FROM \"Issue\" i JOIN \"IssueRelationship\" r ON r.\"IssueId\" = i.\"IssueId\" "
                                   "ORDER BY i.\"IssueId\";"
                                 : "SELECT i.Name, i.Numbering, i.SortOrder, COALESCE(r.ParentIssueId, 0) FROM Issue i "
                                   "JOIN IssueRelationship r ON r.IssueId = i.IssueId ORDER BY i.IssueId;");
    ASSERT_TRUE(rows);
    EXPECT_EQ(*rows, "Damages|3.0|003000000|0\nO'Brien's claim|3.2|003002000|" + std::to_string(root->IssueId) + "\n");

    // A new parent this batch does not store fails the whole batch.
    CIssueDataPtr lost = NewIssue("lost parent", 1), third = NewIssue("Third", 1), orphan = NewIssue("x", 1, lost);
    CIssueIDList none;
    EXPECT_FALSE(writer.WriteIssues(&db, {third, orphan}, {}, {}, none));
    EXPECT_EQ(third->IssueId, CIssueData::kNewIssue);
    const auto count = Client(IsPostgres() ? "SELECT COUNT(*) FROM \"Issue\";" : "SELECT COUNT(*) FROM Issue;");
    ASSERT_TRUE(count);
    EXPECT_EQ(*count, "2\n");

    // The tree reads back with its parents.
    CHierarchicalIssueQuerySet tree(&db);
    CCIssueDataVector issues;
    ASSERT_TRUE(tree.GetIssues(issues, true));
    ASSERT_EQ(issues.size(), 2u);
    EXPECT_EQ(issues[0]->Name, "Damages");
    ASSERT_TRUE(issues[1]->Parent);
    EXPECT_EQ(issues[1]->Parent, issues[0]);
    EXPECT_EQ(issues[1]->GetOutlineNumber(), "3.2");
    EXPECT_EQ(GetIssueNameById(&db, child->IssueId), "O'Brien's claim");
    EXPECT_EQ(GetIssueNameById(&db, 9999), "");

    // Annotations of both issues: deleting the child moves their primary
    // issue to the smallest remaining one, or NULL.
    const uint32_t both = Annotate(db, 1, 10, 20, {static_cast<int32_t>(root->IssueId), static_cast<int32_t>(child->IssueId)},
                                   nullptr, static_cast<int32_t>(child->IssueId));
    const uint32_t only = Annotate(db, 1, 30, 40, {static_cast<int32_t>(child->IssueId)}, nullptr,
                                   static_cast<int32_t>(child->IssueId));
    ASSERT_NE(both, 0u);
    ASSERT_NE(only, 0u);
    root->Name = "Damages (all)";
    root->Rank = 4;  // moved; its Numbering member still says 3.0
    CIssueIDList changed;
    ASSERT_TRUE(writer.WriteIssues(&db, {}, {root}, {child->IssueId}, changed)) << writer.GetError();
    EXPECT_EQ(changed, (CIssueIDList{both, only}));
    CAnnotationData data;
    ASSERT_TRUE(LoadAnnotationById(&db, both, data));
    EXPECT_EQ(data.PrimaryIssue, static_cast<int32_t>(root->IssueId));
    EXPECT_EQ(data.IssueIds, (CIssueIDList{root->IssueId}));
    ASSERT_TRUE(LoadAnnotationById(&db, only, data));
    EXPECT_EQ(data.PrimaryIssue, -1);
    EXPECT_TRUE(data.IssueIds.empty());
    EXPECT_EQ(GetIssueNameById(&db, root->IssueId), "Damages (all)");
    const auto moved = Client(IsPostgres() ? "SELECT \"Numbering\", \"SortOrder\" FROM \"Issue\";"
                                           : "SELECT Numbering, SortOrder FROM Issue;");
    EXPECT_EQ(moved.value_or("?"), "4.0|004000000\n");  // the stored number and its key agree
    const auto check = Client(IsPostgres() ? "SELECT COUNT(*) FROM \"Issue\";" : "PRAGMA foreign_key_check;\nPRAGMA integrity_check;");
    ASSERT_TRUE(check);
    EXPECT_EQ(*check, IsPostgres() ? "1\n" : "ok\n");
}

TEST_P(BinderEngineTest, IssueSetsReadTheTreeAndOrphans) {
    CBinderDB db;
    std::string error;
    ASSERT_TRUE(db.ConnectString(GetParam().connectionString(), &error)) << error;
    SeedCase(db);
    for (const char* sql : {"INSERT INTO \"Issue\" (\"Color\", \"Name\", \"Numbering\", \"SortOrder\") VALUES (1, 'B', "
                            "'2.0', '002000000')",
                            "INSERT INTO \"Issue\" (\"Color\", \"Name\", \"Numbering\", \"SortOrder\") VALUES (2, 'A', "
                            "'1.0', '001000000')",
                            "INSERT INTO \"Issue\" (\"Color\", \"Name\", \"Numbering\", \"SortOrder\") VALUES (3, 'C', "
                            "'3.0', '003000000')",
                            "INSERT INTO \"IssueRelationship\" VALUES (1, NULL, 2)",
                            "INSERT INTO \"IssueRelationship\" VALUES (2, 3, 1)"})
        ASSERT_TRUE(db.RunStatement(sql, &error)) << sql << ": " << error;
    // Issue 3 has no relationship row: present in the plain set only, so 2
    // is orphaned in the tree.
    CBasicIssueQuerySet all(&db);
    std::vector<std::string> names;
    ASSERT_TRUE(all.Open());
    for (bool ok = all.MoveFirst(); ok && !all.IsEOF(); ok = all.MoveNext())
        names.push_back(all.m_strName);
    EXPECT_EQ(names, (std::vector<std::string>{"A", "B", "C"}));
    CHierarchicalIssueQuerySet tree(&db);
    CCIssueDataVector issues;
    ASSERT_TRUE(tree.GetIssues(issues, true));
    ASSERT_EQ(issues.size(), 2u);
    EXPECT_EQ(issues[0]->Name, "A");
    EXPECT_FALSE(issues[0]->Parent);
    EXPECT_EQ(issues[0]->Rank, 1);

    // Two issues naming each other as parent: one stays a root, no loop.
    for (const char* sql : {"INSERT INTO \"Issue\" (\"Color\", \"Name\") VALUES (4, 'D')",
                            "INSERT INTO \"Issue\" (\"Color\", \"Name\") VALUES (5, 'E')",
                            "INSERT INTO \"IssueRelationship\" VALUES (4, 5, 1)",
                            "INSERT INTO \"IssueRelationship\" VALUES (5, 4, 1)"})
        ASSERT_TRUE(db.RunStatement(sql, &error)) << sql << ": " << error;
    CHierarchicalIssueQuerySet looped(&db);
    CCIssueDataVector withLoop;
    ASSERT_TRUE(looped.GetIssues(withLoop, true));
    ASSERT_EQ(withLoop.size(), 4u);
    int roots = 0;
    for (const CIssueDataPtr& issue : withLoop) {
        int depth = 0;
        for (const CIssueData* p = issue.get(); p && depth < 10; p = p->Parent.get())
            ++depth;
        EXPECT_LT(depth, 10) << issue->Name;
        roots += issue->Parent ? 0 : 1;
    }
    EXPECT_EQ(roots, 3);  // A, the orphan B, and one of D and E

    // The upgrade's rewrite numbers the tree and keeps its parents.
    ASSERT_TRUE(db.RunStatement("DELETE FROM \"IssueRelationship\" WHERE \"IssueId\" IN (4, 5)"));
    ASSERT_TRUE(db.RunStatement("UPDATE \"IssueRelationship\" SET \"ParentIssueId\" = 1 WHERE \"IssueId\" = 2"));
    ASSERT_TRUE(RewriteIssueTree(db));
    const auto rewritten = Client(IsPostgres()
                                      ? "SELECT i.\"Name\", i.\"Numbering\", i.\"SortOrder\", r.\"ParentIssueId\" FROM "
                                        "\"Issue\" i JOIN \"IssueRelationship\" r ON r.\"IssueId\" = i.\"IssueId\" ORDER BY 1;"
                                      : "SELECT i.Name, i.Numbering, i.SortOrder, r.ParentIssueId FROM Issue i JOIN "
                                        "IssueRelationship r ON r.IssueId = i.IssueId ORDER BY 1;");
    EXPECT_EQ(rewritten.value_or("?"), "A|2.1|002001000|1\nB|2.0|002000000|\n");

    // The issues of an annotation, by the issues' order; names by name.
    const uint32_t a = Annotate(db, 1, 1, 2, {1, 2, 3});
    ASSERT_NE(a, 0u);
    CBasicIssueAnnotationQuerySet ofAnnotation(&db, a);
    ASSERT_TRUE(ofAnnotation.Open());
    std::vector<uint32_t> ids;
    for (bool ok = ofAnnotation.MoveFirst(); ok && !ofAnnotation.IsEOF(); ok = ofAnnotation.MoveNext())
        ids.push_back(ofAnnotation.m_nIssueId);
    EXPECT_EQ(ids, (std::vector<uint32_t>{1, 2, 3}));  // B 2.0, A 2.1, C 3.0 since the rewrite
    std::vector<int32_t> annotations;
    ASSERT_TRUE(GetAnnotationIdsOfIssue(&db, 3, annotations));
    EXPECT_EQ(annotations, (std::vector<int32_t>{static_cast<int32_t>(a)}));
    EXPECT_FALSE(GetAnnotationIdsOfIssue(nullptr, 3, annotations));
}

TEST_P(BinderEngineTest, AnnotationInsertTestsThePlaceOnce) {
    CBinderDB db;
    std::string error;
    ASSERT_TRUE(db.ConnectString(GetParam().connectionString(), &error)) << error;
    SeedCase(db);
    ASSERT_TRUE(db.RunStatement("INSERT INTO \"Issue\" (\"Color\", \"Name\") VALUES (255, 'Damages')"));

    bool existed = true;
    const uint32_t first = Annotate(db, 1, 100, 200, {1}, &existed, 1);
    ASSERT_NE(first, 0u);
    EXPECT_FALSE(existed);
    // The same place of the same transcript: nothing inserted.
    EXPECT_EQ(Annotate(db, 1, 100, 200, {1}, &existed), first);
    EXPECT_TRUE(existed);
    // Another transcript, and the alternative batch: inserted.
    const uint32_t other = Annotate(db, 2, 100, 200, {}, &existed);
    EXPECT_FALSE(existed);
    EXPECT_NE(other, first);
    CInsertAnnotProc anyway(&db, true);
    anyway.Record().SetContentId(CBinderDataTypes::eTranscript, 1);
    anyway.Record().SetRawLocation(1, 100);
    anyway.Record().SetRawLocation(2, 200);
    anyway.Record().UserId = 1;
    ASSERT_TRUE(anyway.Execute()) << anyway.GetError();
    EXPECT_FALSE(anyway.GetResultBool("AnnotExists"));

    // A failed insert lands nothing: an unknown user breaks its key.
    CInsertAnnotProc broken(&db, false);
    broken.Record().SetContentId(CBinderDataTypes::eTranscript, 1);
    broken.Record().SetRawLocation(1, 7);
    broken.Record().UserId = 42;
    const std::vector<int32_t> issue{1};
    broken.SetIssues(&issue);
    EXPECT_FALSE(broken.Execute());
    const auto counts = Client(IsPostgres() ? "SELECT COUNT(*) FROM \"Annotation\"; SELECT COUNT(*) FROM \"IssueAnnotation\";"
                                            : "SELECT COUNT(*) FROM Annotation; SELECT COUNT(*) FROM IssueAnnotation;");
    ASSERT_TRUE(counts);
    EXPECT_EQ(*counts, "3\n1\n");

    // Stored as written: the date to the second, the primary issue.
    CAnnotationData data;
    ASSERT_TRUE(LoadAnnotationById(&db, first, data));
    EXPECT_EQ(data.ContentName, "Smith");
    EXPECT_EQ(data.UserName, "jdoe");
    EXPECT_EQ(data.Comments, "note 100");
    EXPECT_EQ(data.PrimaryIssue, 1);
    EXPECT_EQ(data.DateTime.GetSecond(), 12);
    EXPECT_EQ(data.IssueIds, (CIssueIDList{1}));
    EXPECT_EQ(data.GetDisplayLocationText(), "3:5");
    EXPECT_FALSE(LoadAnnotationById(&db, 999, data));
    if (!IsPostgres()) {
        EXPECT_EQ(Client("PRAGMA foreign_key_check;\nPRAGMA integrity_check;").value_or("?"), "ok\n");
    }
}

TEST_P(BinderEngineTest, AnnotationInsertsFromTwoConnectionsLandOncePerPlace) {
    CBinderDB setup;
    std::string error;
    ASSERT_TRUE(setup.ConnectString(GetParam().connectionString(), &error)) << error;
    SeedCase(setup);
    constexpr int kPlaces = 15;
    std::atomic<int> failures{0};
    auto worker = [&] {
        CBinderDB db;
        std::string e;
        if (!db.ConnectString(GetParam().connectionString(), &e)) {
            ++failures;
            return;
        }
        for (int p = 0; p < kPlaces; ++p)
            if (Annotate(db, 1, 1000 + p, 2000 + p, {}) == 0)
                ++failures;
    };
    std::thread a(worker), b(worker);
    a.join();
    b.join();
    EXPECT_EQ(failures.load(), 0);
    const auto rows = Client(IsPostgres() ? "SELECT COUNT(*), COUNT(DISTINCT \"RawLocation1\") FROM \"Annotation\";"
                                          : "SELECT COUNT(*), COUNT(DISTINCT RawLocation1) FROM Annotation;");
    ASSERT_TRUE(rows);
    EXPECT_EQ(*rows, std::to_string(kPlaces) + "|" + std::to_string(kPlaces) + "\n");
}

TEST_P(BinderEngineTest, AnnotationUpdateKeepsWhatTheLoadDoesNotShow) {
    CBinderDB db;
    std::string error;
    ASSERT_TRUE(db.ConnectString(GetParam().connectionString(), &error)) << error;
    SeedCase(db);
    const uint32_t id = Annotate(db, 1, 5, 6, {});
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(db.RunStatement("UPDATE \"Annotation\" SET \"RawLocation5\" = 77, \"RepresentativeTextCache\" = 'the "
                                "passage', \"AutoTagId\" = NULL"));
    CBasicAnnotationByIdQuerySet set(&db, id);
    ASSERT_TRUE(set.Open() && set.MoveFirst());
    EXPECT_EQ(set.Record().GetRawLocation(5), 77u);
    set.Record().Comments = "edited";
    set.Record().FollowUpFlag = true;
    ASSERT_TRUE(set.UpdateCurrentRecord());
    const auto row = Client(IsPostgres() ? "SELECT \"RawLocation5\", \"RepresentativeTextCache\", \"Comments\", "
                                           "\"FollowUpFlag\"::int FROM \"Annotation\";"
                                         : "SELECT RawLocation5, RepresentativeTextCache, Comments, FollowUpFlag FROM "
                                           "Annotation;");
    ASSERT_TRUE(row);
    EXPECT_EQ(*row, "77|the passage|edited|1\n");

    // The comment text alone; the read-only sets refuse writes.
    CAnnotTextOnlyQuerySet text(&db, id);
    ASSERT_TRUE(text.Open() && text.MoveFirst());
    EXPECT_EQ(text.m_strComments, "edited");
    EXPECT_FALSE(text.UpdateCurrentRecord());
}

TEST_P(BinderEngineTest, AnnotationLookupsByPlaceAndContent) {
    CBinderDB db;
    std::string error;
    ASSERT_TRUE(db.ConnectString(GetParam().connectionString(), &error)) << error;
    SeedCase(db);
    ASSERT_TRUE(db.RunStatement("INSERT INTO \"Issue\" (\"Color\", \"Name\") VALUES (4660, 'Damages')"));
    const uint32_t late = Annotate(db, 1, 50, 60, {1}, nullptr, 1);
    const uint32_t early = Annotate(db, 1, 10, 20, {});
    ASSERT_NE(late, 0u);
    ASSERT_NE(early, 0u);
    ASSERT_TRUE(db.RunStatement("UPDATE \"Annotation\" SET \"Attachment\" = 'file.pdf', \"DisplayLocationCache\" = "
                                "65536 WHERE \"AnnotationId\" = " + std::to_string(late)));

    bnd::CAnnotCaseOps ctlr(&db);
    CContentLocatableItem at;
    at.SetRawLocation(1, 50);
    at.SetRawLocation(2, 60);
    uint32_t user = 0;
    std::string attachment;
    EXPECT_EQ(ctlr.FindAnnotationAtLocation(CBinderDataTypes::eTranscript, 1, at, user, attachment), late);
    EXPECT_EQ(user, 1u);
    EXPECT_EQ(attachment, "file.pdf");
    EXPECT_EQ(ctlr.FindAnnotationAtLocation(CBinderDataTypes::eTranscript, 2, at, user, attachment), 0u);
    // Another data type has no content condition.
    EXPECT_EQ(ctlr.FindAnnotationAtLocation(99, 2, at, user, attachment), late);
    CContentLocatableItem rectangle = at;
    rectangle.SetRawLocation(3, 1);
    EXPECT_EQ(ctlr.FindAnnotationAtLocation(CBinderDataTypes::eTranscript, 1, rectangle, user, attachment), 0u);

    // By content: ordered by display location, with the primary colour.
    CAnnotationsByContentQuerySet byContent(&db, 1, CBinderDataTypes::eTranscript);
    ASSERT_TRUE(byContent.Open());
    std::vector<uint32_t> order;
    for (bool ok = byContent.MoveFirst(); ok && !byContent.IsEOF(); ok = byContent.MoveNext())
        order.push_back(byContent.m_nAnnotationId);
    EXPECT_EQ(order, (std::vector<uint32_t>{late, early}));  // 65536 before 3:5
    CAnnotationsByContentQuerySet invalid(&db, 1, 5);
    EXPECT_FALSE(invalid.Open());

    CAnnotWithPrimaryColorQuerySet colours(&db, {static_cast<int32_t>(early), static_cast<int32_t>(late)});
    ASSERT_TRUE(colours.Open());
    std::vector<uint32_t> got;
    for (bool ok = colours.MoveFirst(); ok && !colours.IsEOF(); ok = colours.MoveNext())
        got.push_back(colours.GetPrimaryColor());
    EXPECT_EQ(got, (std::vector<uint32_t>{4660u, 0xFFFF00u}));  // by AnnotationId: late first
    CAnnotWithPrimaryColorQuerySet empty(&db, {});
    ASSERT_TRUE(empty.Open());
    EXPECT_TRUE(empty.IsEmpty());

    // One row per issue of an annotation, one with NULL issue columns.
    CAnnotationResultItemQuerySet items(&db, early);
    ASSERT_TRUE(items.Open() && items.MoveFirst());
    EXPECT_FALSE(items.HasIssue());
    EXPECT_FALSE(items.HasPrimaryIssue());
    EXPECT_EQ(items.m_strUserName, "jdoe");
    CAnnotationResultItemQuerySet tagged(&db, late);
    ASSERT_TRUE(tagged.Open() && tagged.MoveFirst());
    EXPECT_TRUE(tagged.HasIssue());
    EXPECT_EQ(tagged.m_strIssueName, "Damages");
    EXPECT_EQ(tagged.m_nIssueColor, 4660u);
}

TEST_P(BinderEngineTest, IssueNameCacheReportsEachAnnotation) {
    CBinderDB db;
    std::string error;
    ASSERT_TRUE(db.ConnectString(GetParam().connectionString(), &error)) << error;
    SeedCase(db);
    ASSERT_TRUE(db.RunStatement("INSERT INTO \"Issue\" (\"Color\", \"Name\") VALUES (1, 'Beta')"));
    ASSERT_TRUE(db.RunStatement("INSERT INTO \"Issue\" (\"Color\", \"Name\") VALUES (2, 'Alpha')"));
    std::vector<int32_t> ids;
    for (uint32_t p = 0; p < 5; ++p)
        ids.push_back(static_cast<int32_t>(Annotate(db, 1, p, p, p == 0 ? std::vector<int32_t>{1, 2} : std::vector<int32_t>{})));

    CAfterUpdateCounter counter(BinderDBEvent::TypeOfTable(bndSchema::kAnnotation));
    CRecordingProgress progress;
    ASSERT_TRUE(UpdateAnnotationIssueNameCache(&db, ids, &progress));
    EXPECT_EQ(counter.updates, 5);
    ASSERT_GE(progress.codes.size(), 2u);
    EXPECT_EQ(progress.codes[0], 1);
    EXPECT_EQ(progress.codes[1], 3);
    EXPECT_EQ(progress.values[1], 5);
    ASSERT_FALSE(progress.texts.empty());
    EXPECT_EQ(progress.texts[0], "Updating Annotation 0 of 5|");
    EXPECT_EQ(progress.texts[1], "Updating Annotation 0 of 5|Issue 1 of 2");
    EXPECT_EQ(progress.codes.back(), 2);

    CRecordingProgress silent;
    EXPECT_TRUE(UpdateAnnotationIssueNameCache(&db, {}, &silent));
    EXPECT_TRUE(silent.codes.empty());
    EXPECT_TRUE(RefreshAnnotationsOfIssue(&db, 2));
    EXPECT_FALSE(UpdateAnnotationIssueNameCache(nullptr, ids));
}

}  // namespace bindertest
