// The replication monitor on a case made from the template: events are sent
// on the bus as the controllers send them, the rows are read back with
// sqlite3.
#include "caselib/framework/replicationmonitor.h"

#include "binderdb/datagroup.h"
#include "binderdb/issuesets.h"
#include "caselib/framework/annotevent.h"
#include "caselib/framework/bndctrlevent.h"
#include "caselib/framework/keyfactctlr.h"
#include "caselib/framework/projectmanager.h"
#include "caselib/framework/replicationevents.h"
#include "caselib/framework/tests/casefixture.h"
#include "testsupport/logwatch.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// The helpers are public because the Probe in one of the tests calls Rows through a reference to
// this class.
class ReplicationMonitorTest : public casetest::CaseTest {
public:
    class Sender : public CEventProducer {
    public:
        std::string ProducerName() const override { return "ReplicationTestSender"; }
        // Passes the address of the caller's event. The tests read the rows directly afterwards,
        // so they depend on the event having been delivered when this returns.
        void Send(CDrxEvent& event) { Fire(&event); }
    };

    // "type|id|state" lines in row order.
    std::string Rows() const
    {
        // rowid order is the order of insertion here. The fourth column is empty in the rows
        // expected below, hence the trailing bar: "16|1|1|" is type 16, id 1, state 1. The
        // fallback text keeps a failed query from passing as an empty table.
        return Sql("SELECT ReplicateKey, ReplicateValueNum, ReplicateAuxNum, ReplicateValueStr FROM ReplicateInfo "
                   "ORDER BY rowid;")
            .value_or("sqlite3 failed");
    }
    // The id and value are set after construction because the constructor takes only source and
    // code. The value matters for source 10600, where it carries the item's type.
    static CBndCtrlEvent Ctrl(int32_t source, int32_t code, int32_t id, int32_t value = -1)
    {
        CBndCtrlEvent e(source, code);
        e.m_nId = id;
        e.m_nValue = value;
        return e;
    }
    static CAnnotEvent Annot(int32_t code, uint32_t id)
    {
        CAnnotEvent e(code);
        e.m_nAnnotationId = id;
        return e;
    }

protected:
    Sender m_sender;
};

TEST_F(ReplicationMonitorTest, InactiveMonitorWritesNothing)
{
    // False makes the monitor inactive. Both ways in are then tried, events on the bus and direct
    // Mark calls, and neither may write a row.
    CReplicationMonitor monitor(false, m_db.get());
    auto added = Annot(CAnnotEvent::kAdded, 4);
    m_sender.Send(added);
    CGroupEvent group(CGroupEvent::kDeleted, 2);
    m_sender.Send(group);
    monitor.MarkNew(16, 5);
    monitor.MarkUpdated(16, 6);
    monitor.MarkDeleted(1100, 16, 7);
    EXPECT_EQ(Rows(), "");
}

TEST_F(ReplicationMonitorTest, EachSourceRecordsItsTypeAndState)
{
    // Each event has its own id from 1 to 27, so a row can be traced back to its event. State 1
    // means new and 3 updated. Ids 4, 6 and 18 are missing from the result because their events
    // are not recorded, which leaves 24 rows.
    CReplicationMonitor monitor(true, m_db.get());
    auto annotAdded = Annot(CAnnotEvent::kAdded, 1);
    auto annotChanged = Annot(CAnnotEvent::kModified, 2);
    // The second argument is the item's type: (11, 19, 3) becomes "19|3|1" and (13, 12, 5) becomes
    // "12|5|3". Types 5 and 0 give no row from this source.
    CBinderDataUtilityEvent utilNew(11, 19, 3), utilIgnored(11, 5, 4), utilUpdated(13, 12, 5), utilUpdOther(13, 0, 6);
    // This source is recorded as type 0, with code 11 for new and 16 for updated, unlike the
    // sources that use 13 for an update.
    auto txNew = Ctrl(8100, 11, 7), txUpd = Ctrl(8100, 16, 8);
    CBinderDocumentCtrlEvent doc(11, 9);
    CGroupEvent groupNew(CGroupEvent::kAdded, 10), groupUpd(CGroupEvent::kUpdated, 11);
    auto annotCtl = Ctrl(8400, 16, 12), src9000 = Ctrl(9000, 11, 13), src9900 = Ctrl(9900, 11, 14);
    bnd::CKeyFactCtlrEvent kfNew(11, 15, nullptr, 0, 0), kfUpd(13, 16, nullptr, 0, 0);
    CCharacterCtlrEvent charNew(11, 17), charUpd(13, 18);
    CQvSummaryCtlrEvent sumNew(11, 19), sumUpd(13, 20);
    // The type is taken from the value, so code 11 with value 30 gives "30|21|1", and code 47 with
    // value 32 counts as an update and gives "32|22|3".
    auto contentNew = Ctrl(10600, 11, 21, 30), contentUpd = Ctrl(10600, 47, 22, 32);
    CCharacterAliasEvent aliasNew(11, 23), aliasUpd(13, 24);
    CIssueEvent issue(CIssueEvent::kInserted);
    issue.IssueId = 25;
    CAutoTagEvent tagNew(11, 26), tagUpd(13, 27);
    // The order of this list is the order of the expected rows, so an event added here needs its
    // row at the matching place.
    for (CDrxEvent* e : std::initializer_list<CDrxEvent*>{
             &annotAdded, &annotChanged, &utilNew, &utilIgnored, &utilUpdated, &utilUpdOther, &txNew, &txUpd, &doc,
             &groupNew, &groupUpd, &annotCtl, &src9000, &src9900, &kfNew, &kfUpd, &charNew, &charUpd, &sumNew, &sumUpd,
             &contentNew, &contentUpd, &aliasNew, &aliasUpd, &issue, &tagNew, &tagUpd})
        m_sender.Send(*e);
    EXPECT_EQ(Rows(),
              "16|1|1|\n16|2|3|\n19|3|1|\n12|5|3|\n0|7|1|\n0|8|3|\n12|9|1|\n3|10|1|\n3|11|3|\n16|12|3|\n20|13|1|\n"
              "19|14|1|\n21|15|1|\n21|16|3|\n22|17|1|\n27|19|1|\n27|20|3|\n30|21|1|\n32|22|3|\n34|23|1|\n34|24|3|\n"
              "17|25|1|\n26|26|1|\n26|27|3|\n");
}

TEST_F(ReplicationMonitorTest, AnEventOfAnotherClassIsIgnored)
{
    CReplicationMonitor monitor(true, m_db.get());
    // These carry the type and code of real events but not their class. The monitor has to check
    // the class before it reads an id, because a plain CDrxEvent has none.
    CDrxEvent plainAnnot(CAnnotEvent::kType, CAnnotEvent::kAdded);
    CDrxEvent plainGroup(CGroupEvent::kType, CGroupEvent::kAdded);
    m_sender.Send(plainAnnot);
    m_sender.Send(plainGroup);
    // Called directly, since Send takes a reference and cannot deliver a null event.
    monitor.Consume(nullptr);
    EXPECT_EQ(Rows(), "");
}

TEST_F(ReplicationMonitorTest, AddedThenDeletedLeavesNoRowAndDropsItsCaseEvents)
{
    // Only the first row should go. The second has the same class with another id and the third
    // the same id with another class, so a removal matching on one of the two alone would be
    // noticed.
    Exec({"INSERT INTO CaseEvent (ClientID, EventClass, Event, ObjectId, ContentID, ContentType, GUID, Text, "
          "RawLocation1, RawLocation2, RawLocation3, RawLocation4, DisplayLocation, Color, Flags, TimeStamp) VALUES "
          "('c', 8300, 11, 4, 0, 0, '', '', 0, 0, 0, 0, 0, 0, 0, '2020-01-01'), "
          "('c', 8300, 11, 5, 0, 0, '', '', 0, 0, 0, 0, 0, 0, 0, '2020-01-01'), "
          "('c', 1100, 11, 4, 0, 0, '', '', 0, 0, 0, 0, 0, 0, 0, '2020-01-01')"});
    // Confirms that the inserts worked; otherwise the check after the delete could fail for the
    // wrong reason.
    ASSERT_EQ(Sql("SELECT EventClass, ObjectId FROM CaseEvent ORDER BY EventId;"), "8300|4\n8300|5\n1100|4\n");
    CReplicationMonitor monitor(true, m_db.get());
    CGroupEvent added(CGroupEvent::kAdded, 4), deleted(CGroupEvent::kDeleted, 4);
    m_sender.Send(added);
    // The item's row is still in state 1, so the delete removes it instead of recording a state 2.
    m_sender.Send(deleted);
    EXPECT_EQ(Rows(), "");
    EXPECT_EQ(Sql("SELECT EventClass, ObjectId FROM CaseEvent ORDER BY EventId;"), "8300|5\n1100|4\n");
}

// A row or case event the database refuses to remove stays, and the
// failure is logged.
TEST_F(ReplicationMonitorTest, ARefusedRemovalIsLogged)
{
    // The triggers abort any DELETE on the two tables but leave inserts alone, so the add below is
    // still recorded and just the removals fail.
    Exec({"INSERT INTO CaseEvent (ClientID, EventClass, Event, ObjectId, ContentID, ContentType, GUID, Text, "
          "RawLocation1, RawLocation2, RawLocation3, RawLocation4, DisplayLocation, Color, Flags, TimeStamp) VALUES "
          "('c', 8300, 11, 4, 0, 0, '', '', 0, 0, 0, 0, 0, 0, 0, '2020-01-01')",
          "CREATE TRIGGER KeepReplicateInfo BEFORE DELETE ON ReplicateInfo BEGIN SELECT RAISE(ABORT, 'kept'); END",
          "CREATE TRIGGER KeepCaseEvent BEFORE DELETE ON CaseEvent BEGIN SELECT RAISE(ABORT, 'kept'); END"});
    CReplicationMonitor monitor(true, m_db.get());
    CGroupEvent added(CGroupEvent::kAdded, 4), deleted(CGroupEvent::kDeleted, 4);
    m_sender.Send(added);
    // Taken after the add and checked not to be empty, because comparing two empty results later
    // would prove nothing.
    const std::string rows = Rows();
    ASSERT_NE(rows, "");
    qvtest::LogWatch log;
    m_sender.Send(deleted);
    EXPECT_EQ(Rows(), rows);
    EXPECT_EQ(Sql("SELECT EventClass, ObjectId FROM CaseEvent;"), "8300|4\n");
    // Both messages are expected, so a refused removal of the row does not keep the case events
    // from being tried.
    EXPECT_NE(log.Text().find("Attempt to remove (Type:"), std::string::npos) << log.Text();
    EXPECT_NE(log.Text().find("Attempt to remove the case events of (Type:"), std::string::npos) << log.Text();
}

TEST_F(ReplicationMonitorTest, UpdatedThenDeletedLeavesOneDeletedRow)
{
    CReplicationMonitor monitor(true, m_db.get());
    auto changed = Annot(CAnnotEvent::kModified, 8);
    auto deleted = Annot(CAnnotEvent::kDeleted, 8);
    m_sender.Send(changed);
    m_sender.Send(deleted);
    // The state 3 row is replaced, not joined, by one in state 2, because an item that was not new
    // needs its deletion recorded.
    EXPECT_EQ(Rows(), "16|8|2|\n");
    // A delete of an item without rows is recorded too.
    monitor.MarkDeleted(8300, 3, 9);
    EXPECT_EQ(Rows(), "16|8|2|\n3|9|2|\n");
}

TEST_F(ReplicationMonitorTest, RepeatedChangesAreRecordedOnce)
{
    CReplicationMonitor monitor(true, m_db.get());
    qvtest::LogWatch log(0);
    // The second identical update adds no row, so an item edited many times still has a single
    // state 3 row.
    monitor.MarkUpdated(21, 3);
    monitor.MarkUpdated(21, 3);
    EXPECT_EQ(Rows(), "21|3|3|\n");
    // A state-3 row does not stop an add; an item added already is refused.
    monitor.MarkNew(21, 3);
    monitor.MarkNew(21, 4);
    monitor.MarkNew(21, 4);
    EXPECT_EQ(Rows(), "21|3|3|\n21|3|1|\n21|4|1|\n");
    // Both rows of an item go with its delete; it was new, so no delete row.
    monitor.MarkDeleted(9500, 21, 3);
    EXPECT_EQ(Rows(), "21|4|1|\n");
    EXPECT_NE(log.Text().find("Replication Monitor: Item (Type:21 Id:4) already added to database as (1). Not added."),
              std::string::npos);
}

// Type 22 can be recorded as new, as "22|17|1" above shows, but not as updated. The update is
// tried through source 10600 and through the character event, and neither writes a row.
TEST_F(ReplicationMonitorTest, UpdatesOfOtherTypesAreRefused)
{
    CReplicationMonitor monitor(true, m_db.get());
    qvtest::LogWatch log(2);
    auto character = Ctrl(10600, 13, 6, 22);
    m_sender.Send(character);
    CCharacterCtlrEvent characterUpd(13, 7);
    m_sender.Send(characterUpd);
    EXPECT_EQ(Rows(), "");
    EXPECT_NE(log.Text().find("Replication Monitor: Attempt to mark a incorrect data type as updated blocked. Type:22 "
                              "Id:6"),
              std::string::npos);
}

TEST_F(ReplicationMonitorTest, SmartTagsAreRecordedForEveryId)
{
    CReplicationMonitor monitor(true, m_db.get());
    // One event carries several ids and gives one row for each, in the order of the list. Code 41
    // adds and 39 removes.
    CSmartTagEvent added(41, {1, 2, 3, 4, 5});
    m_sender.Send(added);
    EXPECT_EQ(Rows(), "33|1|1|\n33|2|1|\n33|3|1|\n33|4|1|\n33|5|1|\n");
    // The two ids take different paths: 2 has a state 1 row, which simply goes, while 7 has no row
    // and is recorded as deleted with "33|7|2".
    CSmartTagEvent removed(39, {2, 7});
    m_sender.Send(removed);
    EXPECT_EQ(Rows(), "33|1|1|\n33|3|1|\n33|4|1|\n33|5|1|\n33|7|2|\n");
}

TEST_F(ReplicationMonitorTest, AutoTagDeleteIsRecordedAtItsOwnPriority)
{
    // Probes before and after priority 7 see the rows as they stand then.
    struct Probe : CEventConsumer {
        Probe(const ReplicationMonitorTest& test, int priority) : m_test(test)
        {
            // Code 9 is the delete. A lower priority number is served earlier, so the probe at 6
            // runs before the monitor and the one at 8 after it.
            SubscribeWithPriority(CAutoTagEvent::kType, 9, priority);
        }
        std::string ConsumerName() const override { return "ReplicationProbe"; }
        void Consume(CDrxEvent*) override { seen = m_test.Rows(); }
        const ReplicationMonitorTest& m_test;
        // Differs from an empty table, so a probe that was never called cannot pass for one that
        // saw no rows.
        std::string seen = "not called";
    };
    CReplicationMonitor monitor(true, m_db.get());
    // Both probes subscribe after the monitor, yet the one at 6 still sees the table before the
    // row is written. Priority decides the order, not the time of subscription.
    Probe before(*this, 6), after(*this, 8);
    CAutoTagEvent deleted(9, 4);
    m_sender.Send(deleted);
    EXPECT_EQ(before.seen, "");
    EXPECT_EQ(after.seen, "26|4|2|\n");
}

TEST_F(ReplicationMonitorTest, DestroyedMonitorHearsNothing)
{
    auto monitor = std::make_unique<CReplicationMonitor>(true, m_db.get());
    // Destruction has to end the subscriptions, or the event sent next would be delivered to an
    // object that no longer exists.
    monitor.reset();
    auto added = Annot(CAnnotEvent::kAdded, 4);
    m_sender.Send(added);
    EXPECT_EQ(Rows(), "");
}

TEST_F(ReplicationMonitorTest, InstalledMakerIsActiveForAnOfflineCaseOnly)
{
    // The makers are shared state outside the fixture, so a copy is kept and put back at the end
    // for the tests that follow.
    const bnd::SPerCaseManagerMakers saved = bnd::GetPerCaseManagerMakers();
    bnd::InstallReplicationMonitorMaker();
    const auto& maker = bnd::GetPerCaseManagerMakers().replicationMonitor;
    ASSERT_TRUE(maker);
    auto offline = maker(m_db.get(), false);
    auto online = maker(m_db.get(), true);
    // A cast to a reference throws if the maker returned some other class, so a wrong type fails
    // the test instead of yielding a null pointer.
    EXPECT_TRUE(dynamic_cast<CReplicationMonitor&>(*offline).IsActive());
    EXPECT_FALSE(dynamic_cast<CReplicationMonitor&>(*online).IsActive());
    bnd::SetPerCaseManagerMakers(saved);
}

}  // namespace
