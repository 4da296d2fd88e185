// Every writer batch of the library with each of its statements failed in
// turn: the batch answers false and the outside client sees every table as
// it was; with no statement failed it answers true and its rows are there.
#include "binderengine.h"
#include "keyfactfixture.h"

#include "binderdb/annotationsets.h"
#include "binderdb/binderschema.h"
#include "binderdb/contentdatalock.h"
#include "binderdb/groupsets.h"
#include "binderdb/issuesets.h"
#include "binderdb/wordindexdelegate.h"
#include "platform/ado/ado_testing.h"

#include <functional>

namespace bindertest {
namespace {

const char* const kMe = "0f0e0d0c-0000-4000-8000-000000000001";
const char* const kOther = "0f0e0d0c-0000-4000-8000-000000000002";

// Turns the statement failure off whatever the test does.
struct StatementFaultOff {
    // The countdown is global and outlives a test. A failed ASSERT returns past the line that
    // switches it off, and statements of later tests would then fail.
    ~StatementFaultOff() { ado::testing::FailStatementAfter(-1); }
};

// The rows of every permanent table, as the outside client prints them.
std::string Snapshot(const std::function<std::optional<std::string>(const std::string&)>& client) {
    // All tables are read by one run of the client. Each table's name is printed ahead of its
    // rows, so a row is never taken for one of a neighbouring table.
    std::string commands;
    for (int t = 0; t < bndSchema::kTableCount; ++t) {
        const std::string name = bndSchema::GetTableName(t);
        commands += "SELECT '" + name + "';\nSELECT * FROM \"" + name + "\" ORDER BY 1";
        // Sorting by every column position, 1, 2, 3 for a table of three, makes the text
        // independent of the order in which the engine stores rows. Two snapshots can then be
        // compared as strings.
        for (int c = 2; c <= bndSchema::GetColumnCount(t); ++c)
            commands += ", " + std::to_string(c);
        commands += ";\n";
    }
    return client(commands).value_or("client failed");
}

// A group of explicit members; id -1 for a new one.
CDataGroup Group(CBinderDB& db, const std::string& name, int32_t id = CDataGroup::kNewGroupId) {
    // The ids given below must exist as rows, which the test inserts before any case runs.
    CDataGroup group(id, name.c_str(), nullptr);
    group.SelectAllTypes(false);
    group.GetContentSet(EGroupCategory::eTranscripts, &db, true)->SetExplicit({1});
    group.GetContentSet(EGroupCategory::eDocuments, &db, true)->SetExplicit({1});
    group.GetContentSet(EGroupCategory::eCharacters, &db, true)->SetExplicit({1, 2});
    group.GetContentSet(EGroupCategory::eKeyFacts, &db, true)->SetExplicit({1});
    return group;
}

bool LockProc(CBinderDB& db, int number, const char* owner, int reacquire = 0) {
    // Registered on every call, so no case relies on an earlier one having done it.
    RegisterContentLockBatches();
    CSqlProc proc(&db, number);
    // Content 7 of type 0 is what the test's own lock rows are about, so each lock batch meets
    // existing locks.
    proc.AddLong("ContentId", 7);
    proc.AddLong("ContentType", 0);
    proc.AddText("LockOwner", owner);
    // These two take the content and the owner alone; the other lock batches also need a duration
    // and the reacquire mode.
    if (number != 1019 && number != 1026) {
        proc.AddLong("LockDuration", 5);
        proc.AddLong("ReAcquire", reacquire);
    }
    return proc.Execute();
}

struct BatchCase {
    // 0 marks the issue writer, which has no batch number here and is named in the trace instead.
    int number;
    // What the batch finds: run once, before the faults.
    std::function<void(CBinderDB&, KeyFactCase&)> setup;
    // Called once for every statement it executes and once more to completion, so it must build
    // its arguments anew each time and keep nothing between calls.
    std::function<bool(CBinderDB&)> run;
    // False for a batch that succeeds without changing a table, which skips the check that the
    // snapshot differs.
    bool writes = true;
};

const std::vector<BatchCase>& Cases() {
    static const std::vector<BatchCase> cases = {
        {102, {},
         [](CBinderDB& db) {
             CInsertAnnotProc proc(&db, false);
             proc.Record().SetContentId(CBinderDataTypes::eTranscript, 1);
             // The annotations already there begin at 0x10000, 0x20000 and 0x30000, so 0x50000 is
             // a free place.
             proc.Record().SetRawLocation(1, 0x50000);
             proc.Record().SetRawLocation(2, 0x50010);
             proc.Record().UserId = 1;
             proc.Record().Comments = "it's new";
             proc.Record().PrimaryIssue = 2;
             // The procedure is given the addresses of these vectors, so they must live until
             // Execute returns.
             const std::vector<int32_t> issues{1, 2}, keyFacts{1};
             proc.SetIssues(&issues);
             proc.SetKeyFacts(&keyFacts);
             return proc.Execute();
         }},
        {122, {},
         [](CBinderDB& db) {
             // At a place already annotated: the alternative inserts anyway.
             CInsertAnnotProc proc(&db, true);
             proc.Record().SetContentId(CBinderDataTypes::eTranscript, 1);
             proc.Record().SetRawLocation(1, 0x10000);
             proc.Record().SetRawLocation(2, 0x10001);
             proc.Record().UserId = 1;
             const std::vector<int32_t> issues{3};
             proc.SetIssues(&issues);
             proc.SetKeyFacts(nullptr);
             return proc.Execute();
         }},
        {1001,
         [](CBinderDB& db, KeyFactCase&) {
             CDataGroup group = Group(db, "Doomed");
             CInsertDataGroupProc insert(&group, &db);
             ASSERT_TRUE(insert.Execute()) << insert.GetError();
         },
         [](CBinderDB& db) {
             // Setup and run share no variables, so the group is found again as the one with the
             // highest id. If this lookup is the statement made to fail, false is the right answer
             // too.
             ado::Variant id;
             if (!db.ExecuteScalar("SELECT MAX(\"GroupId\") FROM \"QvGroup\"", id))
                 return false;
             RegisterDataGroupBatches();
             CSqlProc proc(&db, kDeleteDataGroupBatch);
             proc.AddLong("GroupId", static_cast<int32_t>(id.AsLong()));
             return proc.Execute();
         }},
        {1002, {},
         [](CBinderDB& db) {
             CDataGroup group = Group(db, "Trial");
             CInsertDataGroupProc insert(&group, &db);
             return insert.Execute();
         }},
        {1003,
         [](CBinderDB& db, KeyFactCase&) {
             CDataGroup group = Group(db, "Before");
             CInsertDataGroupProc insert(&group, &db);
             ASSERT_TRUE(insert.Execute()) << insert.GetError();
         },
         [](CBinderDB& db) {
             ado::Variant id;
             if (!db.ExecuteScalar("SELECT MAX(\"GroupId\") FROM \"QvGroup\"", id))
                 return false;
             CDataGroup group = Group(db, "After", static_cast<int32_t>(id.AsLong()));
             // Documents shrink from {1} to nothing and characters from {1, 2} to {2}, so the
             // update has members to take away as well as a new name to write.
             group.GetContentSet(EGroupCategory::eDocuments, &db, true)->SetExplicit({});
             group.GetContentSet(EGroupCategory::eCharacters, &db, true)->SetExplicit({2});
             CUpdateDataGroupProc update(&group, &db);
             return update.Execute();
         }},
        {1014, {},
         [](CBinderDB& db) {
             CKeyFactInfo info;
             info.Title = "Signed 'the' lease";
             info.SetDescription("at noon");
             const std::vector<int32_t> issues{1, 3}, sources{2, 3}, characters{1, 2};
             CKeyFactSqlProc proc(&db, true);
             return proc.Insert(info, &issues, &sources, &characters);
         }},
        {1015, {},
         [](CBinderDB& db) {
             CKeyFactInfo info;
             // Key fact 1 is linked to issue, source and character 1. Each list below names
             // another id, so every kind of link has one to remove and one to add.
             info.KeyFactId = 1;
             info.Title = "Renamed";
             const std::vector<int32_t> issues{2}, sources{3}, characters{2};
             CKeyFactRequiredInfo required;
             required.KeyFactId = 1;
             CKeyFactSqlProc proc(&db, false);
             // Update answers with a status, and any value but eUpdated counts as failure here.
             return proc.Update(required, &info, &issues, &sources, &characters) == CKeyFactSqlProc::eUpdated;
         }},
        {1004,  // an indexed item's replacement row, its old row marked in the same transaction
         [](CBinderDB& db, KeyFactCase&) {
             // The item is indexed and then made a member of an indexed group, so the replacement
             // concerns a row already in use by a group.
             CQVWordIndexDBDelegate index(&db);
             ASSERT_TRUE(index.AddDocument(1, 0, "Smith"));
             CDataGroup group = Group(db, "Indexed");
             CInsertDataGroupProc insert(&group, &db);
             ASSERT_TRUE(insert.Execute()) << insert.GetError();
             ASSERT_TRUE(index.AddGroupMember(insert.GetNewGroupId(), 1, 0));
         },
         [](CBinderDB& db) { return CQVWordIndexDBDelegate(&db).UpdateDocument(1, 0, "Smith II"); }},
        {1005,
         [](CBinderDB& db, KeyFactCase&) {
             // The same item and group as in the case before, but without the membership, which is
             // what this batch adds.
             ASSERT_TRUE(CQVWordIndexDBDelegate(&db).AddDocument(1, 0, "Smith"));
             CDataGroup group = Group(db, "Indexed");
             CInsertDataGroupProc insert(&group, &db);
             ASSERT_TRUE(insert.Execute()) << insert.GetError();
         },
         [](CBinderDB& db) {
             ado::Variant id;
             return db.ExecuteScalar("SELECT MAX(\"GroupId\") FROM \"QvGroup\"", id) &&
                    CQVWordIndexDBDelegate(&db).AddGroupMember(static_cast<uint32_t>(id.AsLong()), 1, 0);
         }},
        {1006, {},
         [](CBinderDB& db) {
             uint32_t build = 0;
             return CQVWordIndexDBDelegate(&db).CreateBuildID(build, 1);
         }},
        {1025,
         [](CBinderDB& db, KeyFactCase&) {
             // The id is dropped here; the run finds the build again by the highest BuildId.
             uint32_t build = 0;
             ASSERT_TRUE(CQVWordIndexDBDelegate(&db).CreateBuildID(build, 1));
         },
         [](CBinderDB& db) {
             ado::Variant id;
             return db.ExecuteScalar("SELECT MAX(\"BuildId\") FROM \"WIBuildInfo\"", id) &&
                    CQVWordIndexDBDelegate(&db).CommitBuildID(static_cast<uint32_t>(id.AsLong()));
         }},
        {0,  // the issue writer's batch: new issues under a new parent, a rename, a deletion
         {},
         [](CBinderDB& db) {
             auto issue = [](uint32_t id, const std::string& name, int32_t rank, CIssueDataPtr parent) {
                 auto d = std::make_shared<CIssueData>();
                 d->IssueId = id;
                 d->Name = name;
                 d->Rank = rank;
                 d->Parent = std::move(parent);
                 d->Color = 7;
                 // Asked for last, when the rank and the parent are in place.
                 d->Numbering = d->GetOutlineNumber();
                 return d;
             };
             const CIssueDataPtr root = issue(CIssueData::kNewIssue, "Liability", 4, nullptr);
             // Parent and child are both new, so the parent has no id yet. The child refers to it
             // by pointer, and the parent stands first in the list handed to the writer.
             const CIssueDataPtr child = issue(CIssueData::kNewIssue, "Notice", 1, root);
             const CIssueDataPtr renamed = issue(2, "Damages 'owed'", 2, nullptr);
             CIssueDbWriter writer;
             CIssueIDList modified;
             return writer.WriteIssues(&db, {root, child}, {renamed}, {3}, modified);
         }},
        {1016, {}, [](CBinderDB& db) { return LockProc(db, 1016, kMe); }},
        {1017, {}, [](CBinderDB& db) { return LockProc(db, 1017, kMe); }},
        {1018, {}, [](CBinderDB& db) { return LockProc(db, 1018, kMe); }},
        {1016,  // renewal of this owner's row: its expiry moves
         [](CBinderDB& db, KeyFactCase&) {
             // The fixed expiry in 2098 lets the renewal show in the snapshot whatever the clock
             // says.
             ASSERT_TRUE(db.RunStatement(
                 "UPDATE \"ContentLocks\" SET \"LockType\" = 3, \"Expiration\" = '2098-01-01 00:00:00' WHERE "
                 "\"LockOwner\" = '" +
                 std::string(kMe) + "'"));
         },
         [](CBinderDB& db) { return LockProc(db, 1016, kMe, 2); }},
        {1019, {}, [](CBinderDB& db) { return LockProc(db, 1019, kMe); }},
        {1026, {}, [](CBinderDB& db) { return LockProc(db, 1026, kMe); }, false},
    };
    return cases;
}

}  // namespace

TEST_P(BinderEngineTest, EveryBatchRollsBackWholeWhenAStatementFails) {
    // Declared ahead of the loop so that it covers every way out of the test.
    const StatementFaultOff off;
    for (const BatchCase& c : Cases()) {
        SCOPED_TRACE(c.number ? "batch " + std::to_string(c.number) : std::string("the issue writer"));
        std::string error;
        // Each case starts from an empty database, since the last run of the previous case commits
        // its rows. The fixed ids used by the cases depend on this.
        CSandorianDB fresh;
        ASSERT_TRUE(GetParam().open(fresh, &error)) << error;
        EXPECT_TRUE(fresh.Close());
        CBinderDB db;
        ASSERT_TRUE(db.ConnectString(GetParam().connectionString(), &error)) << error;
        ASSERT_TRUE(bndSchema::CreateCaseSchema(db, &error)) << error;
        KeyFactCase k(db);
        k.User(1, "local");
        k.Transcript(1, "Smith depo");
        k.Item("Document", 1, "Contract", false);
        for (int i = 1; i <= 3; ++i)
            k.Issue(i, 100 + i, "Issue " + std::to_string(i), std::to_string(i), std::string(1, char('d' - i)));
        k.Character(1, 0, "Ann", "Lee", "");
        k.Character(2, 1, "", "", "Acme");
        // The annotations lie at 0x10000, 0x20000 and 0x30000, and the annotation cases choose
        // their places by these.
        for (int i = 1; i <= 3; ++i)
            k.Annotation(i, "TranscriptId", 1, 0x10000u * i, 0x10000u * i);
        // Identities after the rows given theirs (PostgreSQL's sequence).
        for (const char* table : {"Annotation", "Issue", "Character", "Transcript", "Document"})
            ASSERT_TRUE(db.GetDialect().SetIdentityInsert(*db.GetConnection(), table, false, &error)) << error;
        // The id must be 1, because the update case and the groups name this key fact by it.
        ASSERT_EQ(k.KeyFact("Met", {1}, {1}, {1}), 1u);
        // Locks of content 7: this owner's, another's live read lock of
        // another type, another's expired exclusive one.
        ASSERT_TRUE(LockProc(db, 1018, kMe));
        // The dates are far from the present on both sides, so one lock is live and the other
        // expired whenever the test runs.
        ASSERT_TRUE(db.RunStatement(
            "INSERT INTO \"ContentLocks\" (\"ContentId\", \"LockType\", \"Expiration\", \"LockOwner\", "
            "\"ContentType\") VALUES (7, 3, '2099-01-01 00:00:00', '" +
            std::string(kOther) + "', 1), (7, 1, '2001-01-01 00:00:00', '" + kOther + "', 0)"));
        // Calling an empty std::function throws, and many cases have no setup.
        if (c.setup)
            c.setup(db, k);
        // A failed ASSERT inside a setup or a helper leaves just that function, so the test has to
        // stop here by itself.
        if (HasFatalFailure())
            return;
        const auto client = [this](const std::string& commands) { return Client(commands); };
        // Taken after the setup, so the rows it made belong to the state a rollback must restore.
        const std::string before = Snapshot(client);
        // Two failed client runs would give equal texts and pass for an unchanged database.
        ASSERT_NE(before, "client failed");

        // run is the number of statements let through before one fails. A batch of five statements
        // fails in runs 0 to 4 and completes in run 5, so its length need not be known here.
        for (int run = 0;; ++run) {
            SCOPED_TRACE("statement " + std::to_string(run + 1) + " failed");
            // Ends the loop for a batch that never gets through.
            ASSERT_LT(run, 200) << "the batch never ran to its end";
            ado::testing::FailStatementAfter(run);
            const bool ok = c.run(db);
            // A failure still pending means the batch ended before the countdown did. This has to
            // be read before the next line disarms it.
            const bool failed = !ado::testing::StatementFailurePending();
            ado::testing::FailStatementAfter(-1);
            if (!failed) {
                EXPECT_TRUE(ok) << "the batch without a failure";
                if (c.writes) {
                    EXPECT_NE(Snapshot(client), before) << "the batch wrote nothing";
                }
                // A batch that completes at run 0 would have had no statement failed, and nothing
                // about its rollback would have been tested.
                EXPECT_GT(run, 0);
                break;
            }
            EXPECT_FALSE(ok) << "a failed statement answered success";
            // A transaction left open would take in the next run, whose result would then say
            // nothing about the batch alone.
            EXPECT_FALSE(db.GetConnection()->InTransaction());
            // Fatal, because every further run of this case is compared with the same snapshot and
            // relies on starting from it.
            ASSERT_EQ(Snapshot(client), before);
        }
        // Closed before the next case opens the database anew.
        EXPECT_TRUE(db.Close());
    }
}

}  // namespace bindertest
