// The case query-set base on a real engine: the before- and after-events of
// every write (an after-event of a failed write says so), the open-case
// test, re-querying without sort orders and the id-list restriction.
#include "binderengine.h"

#include "binderdb/binderqueryset.h"
#include "binderdb/binderschema.h"
#include "binderdb/schemaddl.h"

#include <tuple>

namespace bindertest {
namespace {

using namespace bndSchema;

// Every case event of the types given: (type, code, row id, flag).
class EventLog : public CEventConsumer {
public:
    explicit EventLog(std::vector<int32_t> types) {
        for (int32_t type : types)
            for (int32_t code : {8, 9, 10, 11, 12, 13})
                Subscribe(type, code);
    }
    std::string ConsumerName() const override { return "EventLog"; }
    void Consume(CDrxEvent* event) override {
        auto* db = dynamic_cast<CBinderDBEvent*>(event);
        ASSERT_NE(db, nullptr);
        seen.emplace_back(event->GetType(), event->GetCode(), db->GetRowId(), event->GetFlag());
    }
    std::vector<std::tuple<int32_t, int32_t, uint32_t, bool>> seen;
};

// Issues; nullColor writes a NULL into the NOT NULL column (a failing write).
class IssueQS : public CBinderQuerySet {
public:
    explicit IssueQS(CBinderDB* db) : CBinderQuerySet(db) {
        AddField(kIssue, Issue::IssueId);
        AddField(kIssue, Issue::Color);
        AddField(kIssue, Issue::Name);
        SetSortOrder(kIssue, Issue::IssueId);
    }
    int32_t GetDataKind() override { return CBinderDataTypes::eIssue; }
    bool LoadCurrentRecord() override {
        m_nCurrentRowId = static_cast<uint32_t>(GetFieldLong(kIssue, Issue::IssueId));
        m_name = GetFieldString(kIssue, Issue::Name);
        return true;
    }
    bool SetDataToRecordset() override {
        const long color = 1;
        return SetFieldLongOrNull(nullColor ? nullptr : &color, kIssue, Issue::Color) &&
               SetFieldString(m_name, kIssue, Issue::Name);
    }
    std::string m_name;
    bool nullColor = false;
};

// A set of a kind without events, and one of users (events of type 3000).
class WIVersionQS : public CBinderQuerySet {
public:
    explicit WIVersionQS(CBinderDB* db) : CBinderQuerySet(db) { AddField(kWIVersion, WIVersion::Version); }
    int32_t GetDataKind() override { return CBinderDataTypes::eNone; }
    bool SetDataToRecordset() override { return SetFieldLong(3, kWIVersion, WIVersion::Version); }
};

class UserQS : public CBinderQuerySet {
public:
    explicit UserQS(CBinderDB* db) : CBinderQuerySet(db) {
        for (int c = 0; c < QvUser::ColumnCount; ++c)
            AddField(kQvUser, c);
    }
    int32_t GetDataKind() override { return CBinderDataTypes::eUser; }
    bool SetDataToRecordset() override {
        bool ok = SetFieldLong(1, kQvUser, QvUser::UserId) && SetFieldLong(0, kQvUser, QvUser::UserRepUserId);
        for (int c : {QvUser::UserLastName, QvUser::UserFirstName, QvUser::UserUserName, QvUser::UserPassword,
                      QvUser::UserGUID})
            ok = ok && SetFieldString("x", kQvUser, c);
        return ok;
    }
};

}  // namespace

TEST_P(BinderEngineTest, BinderQuerySetWritesAreWrappedInEvents) {
    CBinderDB db;
    std::string error;
    ASSERT_TRUE(db.ConnectString(GetParam().connectionString(), &error)) << error;
    ASSERT_TRUE(CreateCaseSchema(db, &error)) << error;
    EventLog log({BinderDBEvent::TypeOfTable(kIssue), BinderDBEvent::kDatabaseType});
    const int32_t issue = 4300;
    {
        IssueQS set(&db);
        ASSERT_TRUE(set.Open());
        set.m_name = "Damages";
        ASSERT_TRUE(set.AddNewRecord());
        EXPECT_EQ(set.GetCurrentRowId(), 1u);
        set.nullColor = true;
        set.m_name = "Broken";
        EXPECT_FALSE(set.AddNewRecord());
    }
    {
        IssueQS set(&db);
        ASSERT_TRUE(set.Open());
        ASSERT_TRUE(set.MoveFirst());
        EXPECT_EQ(set.m_name, "Damages");
        set.m_name = "Liability";
        EXPECT_TRUE(set.UpdateCurrentRecord());
        set.nullColor = true;
        EXPECT_FALSE(set.UpdateCurrentRecord());
        EXPECT_TRUE(set.DeleteCurrentRecord());
    }
    using E = std::tuple<int32_t, int32_t, uint32_t, bool>;
    const std::vector<E> expected{
        E{issue, 10, 0, true}, E{issue, 11, 1, true},   // the insert
        E{issue, 10, 0, true}, E{issue, 11, 0, false},  // the failed insert: no row
        E{issue, 12, 1, true}, E{issue, 13, 1, true},   // the update
        E{issue, 12, 1, true}, E{issue, 13, 1, false},  // the failed update
        E{issue, 8, 1, true},  E{issue, 9, 1, true},    // the delete
    };
    EXPECT_EQ(log.seen, expected);
    ado::Variant v;
    ASSERT_TRUE(db.ExecuteScalar("SELECT COUNT(*) FROM \"Issue\"", v));
    EXPECT_EQ(v.AsLong(), 0);

    // No events for a kind without them; users' events are the database's.
    log.seen.clear();
    {
        WIVersionQS version(&db);
        ASSERT_TRUE(version.Open());
        EXPECT_TRUE(version.AddNewRecord());
        UserQS users(&db);
        ASSERT_TRUE(users.Open());
        EXPECT_TRUE(users.AddNewRecord());
    }
    ASSERT_EQ(log.seen.size(), 2u);
    EXPECT_EQ(std::get<0>(log.seen[0]), BinderDBEvent::kDatabaseType);
    EXPECT_EQ(std::get<1>(log.seen[1]), BinderDBEvent::kAfterInsert);
    // A database with its events off sends none.
    log.seen.clear();
    db.EnableEvents(false);
    {
        IssueQS set(&db);
        ASSERT_TRUE(set.Open());
        set.m_name = "Quiet";
        EXPECT_TRUE(set.AddNewRecord());
    }
    EXPECT_TRUE(log.seen.empty());
}

TEST_P(BinderEngineTest, BinderQuerySetOpensOnlyAnOpenCase) {
    CBinderDB closed;
    IssueQS none(&closed);
    EXPECT_FALSE(none.Open());
    CBinderDB db;
    std::string error;
    ASSERT_TRUE(db.ConnectString(GetParam().connectionString(), &error)) << error;
    ASSERT_TRUE(CreateCaseSchema(db, &error)) << error;
    for (const char* name : {"c", "a", "b"})
        ASSERT_TRUE(db.RunStatement(std::string("INSERT INTO \"Issue\" (\"Color\", \"Name\") VALUES (0, '") + name +
                                    "')"));
    // The id list: (IssueId = 3 OR IssueId = 1); an empty list: no rows.
    IssueQS some(&db);
    some.AddIdListRestriction(kIssue, Issue::IssueId, {3, 1});
    std::string sql;
    some.BuildSQL(sql);
    EXPECT_NE(sql.find("WHERE ( \"IU\".\"IssueId\" = 3 OR \"IU\".\"IssueId\" = 1 ) "), std::string::npos) << sql;
    ASSERT_TRUE(some.Open());
    EXPECT_EQ(some.GetSize(), 2);
    ASSERT_TRUE(some.MoveFirst());
    EXPECT_EQ(some.m_name, "c");  // loaded by the move
    EXPECT_FALSE(some.MoveNext() && some.MoveNext());
    EXPECT_TRUE(some.IsEOF());  // a case set stays past the end
    IssueQS empty(&db);
    empty.AddIdListRestriction(kIssue, Issue::IssueId, {});
    ASSERT_TRUE(empty.Open());
    EXPECT_EQ(empty.GetSize(), 0);
    // Re-queried while closed: opened afresh without its sort order.
    IssueQS sorted(&db);
    CSortInfo byName(kIssue, Issue::Name, false);
    sorted.SetSortOrder(kIssue, Issue::IssueId, &byName);
    ASSERT_TRUE(sorted.ReQuery());
    EXPECT_EQ(sorted.GetLastSQL().find("ORDER BY"), std::string::npos) << sorted.GetLastSQL();
    EXPECT_TRUE(db.Close());
    EXPECT_FALSE(sorted.Open());
}

}  // namespace bindertest
