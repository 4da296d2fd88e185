// Data groups on a real engine: the insert and update batches with their
// member rows and explicit lists, the name test inside the transaction (two
// connections inserting one name), the member sets and the group events.
#include "binderengine.h"

#include "base/caughtexception.h"
#include "base/sdexception.h"
#include "binderdb/binderschema.h"
#include "binderdb/groupsets.h"
#include "binderdb/schemaddl.h"

#include <atomic>
#include <thread>

namespace bindertest {
namespace {

// Ten documents (odd ones images with OCR), three transcripts, two
// pleadings (2 native), three characters (2 inactive).
void SeedGroupCase(CBinderDB& db) {
    std::string error;
    // The schema must exist before the inserts below can run. A failed ASSERT in this helper ends
    // only the helper, not the test that called it.
    ASSERT_TRUE(bndSchema::CreateCaseSchema(db, &error)) << error;
    std::vector<std::string> sql;
    for (int t = 1; t <= 3; ++t)
        sql.push_back("INSERT INTO \"Transcript\" (\"TranscriptId\", \"GUID\", \"DocumentType\", \"Name\", \"Comment\", "
                      "\"Deponent\", \"DepoAttorney\", \"DepoParty\", \"Volume\", \"Defendant\", \"Plaintiff\", "
                      "\"CaseNumber\") VALUES (" +
                      std::to_string(t) + ", 't" + std::to_string(t) + "', 0, 'T', '', '', '', '', '', '', '', '')");
    // Documents 1, 3, 5, 7 and 9 get both flags true and the even ones both false. The member sets
    // tested further down split a group's documents along this line.
    for (int d = 1; d <= 10; ++d) {
        const char* image = d % 2 ? "TRUE" : "FALSE";
        sql.push_back("INSERT INTO \"Document\" (\"DocumentId\", \"GUID\", \"Name\", \"Type\", \"Author\", "
                      "\"Recipient\", \"BeginBates\", \"EndBates\", \"Flags\", \"NumImages\", \"IsImage\", \"HasOCR\") "
                      "VALUES (" +
                      std::to_string(d) + ", 'd', 'D', '', '', '', '', '', 0, 0, " + image + ", " + image + ")");
    }
    for (int p = 1; p <= 2; ++p)
        sql.push_back("INSERT INTO \"Pleading\" (\"PleadingId\", \"GUID\", \"Name\", \"Type\", \"Author\", "
                      "\"Recipient\", \"Flags\", \"NumImages\", \"IsImage\", \"HasOCR\") VALUES (" +
                      std::to_string(p) + ", 'p', 'P', '', '', '', 0, 0, " + (p == 1 ? "TRUE" : "FALSE") + ", FALSE)");
    // Only character 1 is active, which is what lets a test tell an insert that filters by
    // activity from one that does not.
    for (int c = 1; c <= 3; ++c)
        sql.push_back("INSERT INTO \"Character\" (\"CharacterId\", \"Type\", \"FirstName\", \"LastName\", \"Role\", "
                      "\"Organization\", \"Phone\", \"Fax\", \"Cell\", \"Email\", \"StreetAddress\", \"City\", "
                      "\"StateProvince\", \"PostalCode\", \"CountryRegion\", \"Comments\", \"Active\") VALUES (" +
                      std::to_string(c) + ", 0, '', '', '', '', '', '', '', '', '', '', '', '', '', '', " +
                      (c == 1 ? "1" : "0") + ")");
    for (const std::string& s : sql)
        ASSERT_TRUE(db.RunStatement(s, &error)) << s << ": " << error;
}

class GroupEventLog : public CEventConsumer {
public:
    GroupEventLog() {
        // Each code is subscribed for both tables, so one log sees group events and member events
        // alike. Codes outside this list do not reach Consume.
        for (int32_t code : {8, 9, 10, 11, 12, 13}) {
            Subscribe(BinderDBEvent::TypeOfTable(bndSchema::kQvGroup), code);
            Subscribe(BinderDBEvent::TypeOfTable(bndSchema::kGroupMembers), code);
        }
    }
    std::string ConsumerName() const override { return "GroupEventLog"; }
    void Consume(CDrxEvent* event) override {
        // The event's class decides which list it joins. A group entry reads code:name, so "8:two"
        // is code 8 for the group named two.
        if (auto* g = dynamic_cast<CBinderDBGroupEvent*>(event))
            groups.push_back(std::to_string(event->GetCode()) + ":" + g->m_strGroupName);
        // A member entry reads code:group/content type/content id, so "10:2/12/3" is code 10 for
        // document 3 in group 2.
        if (auto* m = dynamic_cast<CBinderDBGroupMemberEvent*>(event))
            members.push_back(std::to_string(event->GetCode()) + ":" + std::to_string(m->m_nGroupId) + "/" +
                              std::to_string(m->m_nContentType) + "/" + std::to_string(m->m_nContentId));
    }
    std::vector<std::string> groups, members;
};

// Makes inserts into table fail when column equals value (a statement
// failing midway through a batch).
void FailInsertsOf(BinderEngineTest& test, CBinderDB& db, bool postgres, const char* table, const char* column,
                   int value) {
    (void)test;
    std::string error;
    const std::string v = std::to_string(value);
    // PostgreSQL needs the function before the trigger that calls it, and RETURN NEW lets every
    // other row through. A row whose column is NULL passes on both engines, because NULL = value
    // is not true; member rows of another content kind are therefore untouched.
    if (postgres) {
        ASSERT_TRUE(db.RunStatement("CREATE FUNCTION qv_refuse() RETURNS trigger AS $$ BEGIN IF NEW.\"" +
                                        std::string(column) + "\" = " + v +
                                        " THEN RAISE EXCEPTION 'refused'; END IF; RETURN NEW; END $$ LANGUAGE plpgsql",
                                    &error))
            << error;
        ASSERT_TRUE(db.RunStatement("CREATE TRIGGER qv_refuse BEFORE INSERT OR UPDATE ON \"" + std::string(table) +
                                        "\" FOR EACH ROW EXECUTE FUNCTION qv_refuse()",
                                    &error))
            << error;
    } else {
        // A SQLite trigger serves one kind of statement, hence two triggers with two names.
        // RAISE(ABORT) undoes only the failing statement and leaves the transaction open, so
        // earlier rows disappear only if the batch itself rolls back.
        for (const char* when : {"INSERT", "UPDATE"})
            ASSERT_TRUE(db.RunStatement("CREATE TRIGGER qv_refuse_" + std::string(when) + " BEFORE " + when + " ON " +
                                            table + " WHEN NEW." + column + " = " + v +
                                            " BEGIN SELECT RAISE(ABORT, 'refused'); END",
                                        &error))
                << error;
    }
}

}  // namespace

TEST_P(BinderEngineTest, DataGroupBatchFailingMidwayLeavesNothing) {
    CBinderDB db;
    std::string error;
    ASSERT_TRUE(db.ConnectString(GetParam().connectionString(), &error)) << error;
    SeedGroupCase(db);
    // Of the documents listed below, 3 is accepted and 7 refused, so the batch holds good member
    // rows as well as the one that stops it.
    FailInsertsOf(*this, db, IsPostgres(), "GroupMembers", "DocumentId", 7);
    CDataGroup group("Doomed");
    group.SelectAllTypes(false);
    group.GetContentSet(EGroupCategory::eTranscripts, &db, true)->SetExplicit({1, 2});
    group.GetContentSet(EGroupCategory::eDocuments, &db, true)->SetExplicit({3, 7});
    CInsertDataGroupProc insert(&group, &db);
    // A statement that fails makes Execute answer false, whereas a name already taken is thrown as
    // an exception. Callers have to handle both.
    EXPECT_FALSE(insert.Execute());
    EXPECT_EQ(insert.GetNewGroupId(), 0xFFFFFFFFu);
    const auto left = Client(IsPostgres() ? "SELECT COUNT(*) FROM \"GroupMembers\"; SELECT COUNT(*) FROM \"QvGroup\";"
                                          : "SELECT COUNT(*) FROM GroupMembers; SELECT COUNT(*) FROM QvGroup;");
    // Each COUNT prints its own line, so this reads as no members and no group. The "?" stands in
    // when the client gives no result, which keeps a failed query from passing as an empty one.
    EXPECT_EQ(left.value_or("?"), "0\n0\n");
    // Without the refused member the same name goes in: the failed insert left no name behind.
    group.GetContentSet(EGroupCategory::eDocuments, &db, true)->SetExplicit({3});
    // The refusing trigger is still in place, but document 3 does not trip it. The same group
    // object and the same connection are used again, so both have to survive the failed batch.
    CInsertDataGroupProc again(&group, &db);
    EXPECT_TRUE(again.Execute()) << again.GetError();
}

TEST_P(BinderEngineTest, DataGroupBatchesStoreMembersAndExplicitLists) {
    CBinderDB db;
    std::string error;
    ASSERT_TRUE(db.ConnectString(GetParam().connectionString(), &error)) << error;
    SeedGroupCase(db);

    CDataGroup group("Trial");
    group.SelectAllTypes(false);
    group.GetContentSet(EGroupCategory::eTranscripts, &db, true)->SelectAll();  // all, no rows
    CGroupContentSet* docs = group.GetContentSet(EGroupCategory::eDocuments, &db, true);
    // Everything is selected and then two are taken out, which no longer fits an "all" flag. The
    // insert has to turn it into the list of the remaining ids: ten documents less 4 and 9 leaves
    // eight.
    docs->SelectAll();
    docs->SetSelected(4, false);
    docs->SetSelected(9, false);
    // Pleadings: an explicit empty set. Characters: 1 and 2, only 1 active.
    group.GetContentSet(EGroupCategory::eCharacters, &db, true)->SetExplicit({1, 2});
    CInsertDataGroupProc insert(&group, &db);
    // With this set, the insert drops character 2 from the list {1, 2} because it is not active.
    insert.SetUseOnlyActiveCharacters(1);
    ASSERT_TRUE(insert.Execute()) << insert.GetError();
    const uint32_t id = insert.GetNewGroupId();
    ASSERT_NE(id, 0xFFFFFFFFu);
    // Execute also changes the group object in memory: the document set has lost its all flag and
    // now lists its ids. The transcript set, selected whole, keeps its flag.
    EXPECT_FALSE(docs->GetAllFlag());
    EXPECT_EQ(docs->GetIncluded(), (std::set<int32_t>{1, 2, 3, 5, 6, 7, 8, 10}));
    EXPECT_TRUE(group.GetContentSet(EGroupCategory::eTranscripts, &db, false)->GetAllFlag());
    // PostgreSQL folds unquoted names to lower case, so the mixed-case names must be quoted there;
    // SQLite matches them whatever their case.
    const std::string q = IsPostgres() ? "\"" : "";
    // The IS NOT NULL test picks the rows of one content kind, since a member row fills the column
    // of its own kind. The ORDER BY makes the text comparable.
    auto members = [&](const char* column) {
        return Client("SELECT " + q + column + q + " FROM " + q + "GroupMembers" + q + " WHERE " + q + "GroupId" + q +
                      " = " + std::to_string(id) + " AND " + q + column + q + " IS NOT NULL ORDER BY 1;");
    };
    EXPECT_EQ(members("DocumentId").value_or("?"), "1\n2\n3\n5\n6\n7\n8\n10\n");
    // Empty text means the query ran and found no rows. Transcripts have none because the flag
    // covers them, pleadings because their set is empty.
    EXPECT_EQ(members("TranscriptId").value_or("?"), "");
    EXPECT_EQ(members("PleadingId").value_or("?"), "");
    EXPECT_EQ(members("CharacterId").value_or("?"), "1\n");
    // The cast makes PostgreSQL print 1 and 0 where a boolean would print t and f, so one expected
    // text serves both engines.
    const auto flags = Client(IsPostgres() ? "SELECT \"AllTx\"::int, \"AllDoc\"::int FROM \"QvGroup\";"
                                           : "SELECT AllTx, AllDoc FROM QvGroup;");
    EXPECT_EQ(flags.value_or("?"), "1|0\n");

    // The update stores every listed character, active or not.
    CDataGroup stored(static_cast<int32_t>(id), "Trial", nullptr);
    // This object knows only its id and name, so its sets are filled again before the update. The
    // documents are passed as the explicit list that the insert worked out.
    stored.GetContentSet(EGroupCategory::eTranscripts, &db, true)->SelectAll();
    stored.GetContentSet(EGroupCategory::eDocuments, &db, true)->SetExplicit(docs->GetIncluded());
    stored.GetContentSet(EGroupCategory::eCharacters, &db, true)->SetExplicit({1, 2});
    CUpdateDataGroupProc update(&stored, &db);
    // The same setting as for the insert, yet character 2 is stored this time: the update does not
    // filter by it.
    update.SetUseOnlyActiveCharacters(1);
    ASSERT_TRUE(update.Execute()) << update.GetError();
    EXPECT_EQ(members("CharacterId").value_or("?"), "1\n2\n");
    EXPECT_EQ(members("DocumentId").value_or("?"), "1\n2\n3\n5\n6\n7\n8\n10\n");

    // The member sets pick the group's image and native items.
    auto ids = [](CBasicGroupMemberQuerySet& set, uint32_t CBasicGroupMemberData::*column) {
        // No seeded item has the id 999, so a set that fails to open matches neither an expected
        // list nor an expected empty result.
        std::vector<uint32_t> out;
        if (!set.Open())
            return std::vector<uint32_t>{999};
        for (bool ok = set.MoveFirst(); ok && !set.IsEOF(); ok = set.MoveNext())
            out.push_back(set.Record().*column);
        return out;
    };
    CBasicGroupMemberByIdOnlyExOnlyOCRQuerySet ocr(&db, id);
    // The group holds 1, 2, 3, 5, 6, 7, 8 and 10. The odd ones are the images with OCR; 9 is
    // missing because it was deselected.
    EXPECT_EQ(ids(ocr, &CBasicGroupMemberData::DocumentId), (std::vector<uint32_t>{1, 3, 5, 7}));
    CBasicGroupMemberByIdOnlyExOnlyVTQuerySet native(&db, id);
    // The even documents of the group, without the deselected 4.
    EXPECT_EQ(ids(native, &CBasicGroupMemberData::DocumentId), (std::vector<uint32_t>{2, 6, 8, 10}));
    CBasicGroupMemberByIdOnlyTxQuerySet none(&db, id);
    // All transcripts belong to the group, but through its flag. A set that reads member rows
    // therefore finds none.
    EXPECT_TRUE(ids(none, &CBasicGroupMemberData::TranscriptId).empty());

    // A loaded member row has no id: an update writes nothing, answers true.
    CBasicGroupMemberByIdOnlyExQuerySet members2(&db, id);
    ASSERT_TRUE(members2.Open() && members2.MoveFirst());
    // Document 4 is not in the group, so a write that did go through would show in the list read
    // back below.
    members2.Record().DocumentId = 4;
    EXPECT_TRUE(members2.UpdateCurrentRecord());
    EXPECT_EQ(members("DocumentId").value_or("?"), "1\n2\n3\n5\n6\n7\n8\n10\n");

    // The delete batch takes the group and its members.
    RegisterDataGroupBatches();
    CSqlProc del(&db, kDeleteDataGroupBatch);
    del.AddLong("GroupId", static_cast<int32_t>(id));
    ASSERT_TRUE(del.Execute()) << del.GetError();
    const auto left = Client(IsPostgres() ? "SELECT COUNT(*) FROM \"GroupMembers\"; SELECT COUNT(*) FROM \"QvGroup\";"
                                          : "SELECT COUNT(*) FROM GroupMembers; SELECT COUNT(*) FROM QvGroup;");
    EXPECT_EQ(left.value_or("?"), "0\n0\n");
    if (!IsPostgres()) {
        // The foreign key check prints a row only for a violation and the integrity check prints
        // ok, so a single "ok" line means that both passed.
        EXPECT_EQ(Client("PRAGMA foreign_key_check;\nPRAGMA integrity_check;").value_or("?"), "ok\n");
    }
}

TEST_P(BinderEngineTest, DataGroupNameTestHoldsAcrossConnections) {
    CBinderDB db;
    std::string error;
    ASSERT_TRUE(db.ConnectString(GetParam().connectionString(), &error)) << error;
    SeedGroupCase(db);
    CDataGroup first("Witnesses");
    CInsertDataGroupProc insert(&first, &db);
    ASSERT_TRUE(insert.Execute());
    // The name test is the server's text comparison (case-insensitive).
    CDataGroup again("WITNESSES");
    CInsertDataGroupProc twice(&again, &db);
    // The clash has to arrive as an exception; if Execute returns at all, with either answer, the
    // next line records a failure.
    try {
        twice.Execute();
        ADD_FAILURE() << "a second group of one name was stored";
    } catch (CSDException* caught) {
        const auto e = TakeException(caught);
        // The message quotes the name as the second caller typed it, not the stored spelling
        // "Witnesses".
        EXPECT_EQ(e->GetError(), "The data group 'WITNESSES' already exists.");
        EXPECT_EQ(e->GetLineNum(), 100u);
    }
    EXPECT_EQ(twice.GetNewGroupId(), 0xFFFFFFFFu);

    // Two connections insert the same new names at once: each name lands once.
    constexpr int kNames = 12;
    // Both threads count into these, so they are atomic. The workers only count, and the results
    // are checked after the joins.
    std::atomic<int> stored{0}, refused{0}, failed{0};
    auto worker = [&] {
        // Each thread opens a connection of its own. A failed connect counts once and ends that
        // worker, which the check for zero failures then reports.
        CBinderDB other;
        std::string e;
        if (!other.ConnectString(GetParam().connectionString(), &e)) {
            ++failed;
            return;
        }
        // Both workers go through the same names in the same order, so they keep competing for one
        // name at a time.
        for (int n = 0; n < kNames; ++n) {
            CDataGroup g("Group " + std::to_string(n));
            CInsertDataGroupProc proc(&g, &other);
            try {
                if (proc.Execute())
                    ++stored;
                else
                    ++failed;
            } catch (CSDException* caught) {
                // A refusal is an expected outcome here. It must be caught inside the thread,
                // because an exception that leaves a thread's function ends the process.
                TakeException(caught);
                ++refused;
            }
        }
    };
    std::thread a(worker), b(worker);
    a.join();
    b.join();
    EXPECT_EQ(failed.load(), 0);
    // Two workers with 12 names each make 24 attempts: 12 stored, 12 refused, and none lost to
    // another error such as a busy database.
    EXPECT_EQ(stored.load(), kNames);
    EXPECT_EQ(refused.load(), kNames);
    const auto rows = Client(IsPostgres() ? "SELECT COUNT(*), COUNT(DISTINCT \"Name\") FROM \"QvGroup\";"
                                          : "SELECT COUNT(*), COUNT(DISTINCT Name) FROM QvGroup;");
    // The 12 new names and "Witnesses" give "13|13"; equal counts mean that no name is stored
    // twice.
    EXPECT_EQ(rows.value_or("?"), std::to_string(kNames + 1) + "|" + std::to_string(kNames + 1) + "\n");
}

TEST_P(BinderEngineTest, DataGroupSetsAndTheirEvents) {
    CBinderDB db;
    std::string error;
    ASSERT_TRUE(db.ConnectString(GetParam().connectionString(), &error)) << error;
    SeedGroupCase(db);
    // The log subscribes before the groups are added, so their events land in it as well.
    GroupEventLog log;
    for (const char* name : {"one", "two", "three", "four", "five", "six"}) {
        CBasicGroupQuerySet set(&db);
        ASSERT_TRUE(set.Open());
        set.ClearData();
        set.m_strName = name;
        set.m_bAllDoc = true;
        ASSERT_TRUE(set.AddNewRecord()) << name;
    }
    CGroupIdQuerySet ids(&db);
    ASSERT_TRUE(ids.Open());
    std::vector<uint32_t> got;
    for (bool ok = ids.MoveFirst(); ok && !ids.IsEOF(); ok = ids.MoveNext())
        got.push_back(ids.m_nGroupId);
    // The groups get ids 1 to 6 in the order added. The expected ids belong to two, three and six,
    // the three names that sort last, in descending order of name.
    EXPECT_EQ(got, (std::vector<uint32_t>{2, 3, 6}));

    // An apostrophe pasted raw into the statement would end the text literal early. The set must
    // open and simply find nothing.
    CFindGroupByNameQuerySet byName(&db, "Tw'o");
    ASSERT_TRUE(byName.Open());
    EXPECT_TRUE(byName.IsEmpty());
    CFindGroupByNameQuerySet two(&db, "two");
    ASSERT_TRUE(two.Open() && two.MoveFirst());
    EXPECT_EQ(two.m_nGroupId, 2u);
    EXPECT_TRUE(two.m_bAllDoc);
    // Nothing above assigns this field, so a group added without it is stored as visible.
    EXPECT_TRUE(two.m_bIsVisible);

    CBasicGroupMemberQuerySet member(&db);
    ASSERT_TRUE(member.Open());
    member.Record().GroupId = 2;
    member.Record().DocumentId = 3;
    ASSERT_TRUE(member.AddNewRecord());
    CBasicGroupMemberByIdQuerySet ofTwo(&db, 2);
    ASSERT_TRUE(ofTwo.Open() && ofTwo.MoveFirst());
    ASSERT_TRUE(ofTwo.DeleteCurrentRecord());
    // This drops the events of the six additions. The member list is left alone, because the
    // events of both adding and deleting the member are checked below.
    log.groups.clear();
    CBasicGroupByIdQuerySet doomed(&db, 2);
    ASSERT_TRUE(doomed.Open() && doomed.MoveFirst());
    ASSERT_TRUE(doomed.DeleteCurrentRecord());
    // A delete sends code 8 with the record's data and then code 9 with an empty name. A listener
    // that needs to know which group went must take it from code 8.
    EXPECT_EQ(log.groups, (std::vector<std::string>{"8:two", "9:"}));
    // Adding the member sends 10 and 11, both with its data. Deleting it sends 8 with the data and
    // 9 with zeros.
    EXPECT_EQ(log.members, (std::vector<std::string>{"10:2/12/3", "11:2/12/3", "8:2/12/3", "9:0/0/0"}));
}

}  // namespace bindertest
