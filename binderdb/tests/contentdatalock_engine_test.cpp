// Content locks on a real engine, two owners on two connections: the grants
// and conflicts of each kind, a request for another kind decided by the
// server, an outside client's row refusing us until it expires, release,
// renewal on the timer's own connection, and two owners racing for one item.
#include "binderengine.h"

#include "binderdb/binderschema.h"
#include "binderdb/contentdatalock.h"
#include "binderdb/contentdatalocktxfile.h"
#include "binderdb/schemaddl.h"
#include "base/caughtexception.h"
#include "base/sdexception.h"
#include "testsupport/logwatch.h"
#include "testsupport/tool.h"
#include "transcript/tests/ptxfixture.h"

#include <atomic>
#include <functional>
#include <optional>
#include <chrono>
#include <thread>

namespace bindertest {
namespace {

using namespace BinderDBLockRequirements;

// A lock of an owner the test names, on the databases it is given.
class TestLock : public CContentDataLock {
public:
    TestLock(const std::string& owner, CSandorianDB* db, CSandorianDB* renewals, int32_t id, int32_t type = 0,
             int32_t renewalSeconds = 60)
        : CContentDataLock([db, renewals](int32_t usage) { return usage == 2 ? renewals : db; }, id, type,
                           renewalSeconds, 5) {
        SetLockOwnerForTesting(owner);
    }
    ~TestLock() override { Stop(); }
};

// The case schema on the test's database, a second connection, and the
// outside client's view of ContentLocks.
struct LockCase {
    LockCase(CSandorianDB& db, std::function<std::optional<std::string>(const std::string&)> client, bool postgres,
             const BinderEngine& engine)
        : client(std::move(client)), postgres(postgres) {
        std::string error;
        ready = bndSchema::CreateCaseSchema(db, &error) &&
                other.OpenGeneric(engine.connectionString().c_str(), &error);
        EXPECT_TRUE(ready) << error;
    }
    // The rows as "ContentId|LockType|LockOwner|ContentType", in LockId order.
    std::string Rows() const {
        const auto out = client("SELECT \"ContentId\", \"LockType\", \"LockOwner\", \"ContentType\" FROM "
                                "\"ContentLocks\" ORDER BY \"LockId\";");
        return out ? *out : "(client failed)";
    }
    bool Run(const std::string& sql) const { return client(sql).has_value(); }
    // Another process's row, written by the outside client.
    bool InsertForeignRow(int id, int type, int kind, int minutesFromNow) const {
        const std::string expiry =
            postgres ? "(now() AT TIME ZONE 'UTC') + interval '" + std::to_string(minutesFromNow) + " minutes'"
                     : "datetime('now', '" + std::to_string(minutesFromNow) + " minutes')";
        return Run("INSERT INTO \"ContentLocks\" (\"ContentId\", \"LockType\", \"Expiration\", "
                   "\"LockOwner\", \"ContentType\") VALUES (" +
                   std::to_string(id) + ", " + std::to_string(kind) + ", " + expiry + ", 'foreign-owner', " +
                   std::to_string(type) + ");");
    }

    std::function<std::optional<std::string>(const std::string&)> client;
    bool postgres;
    bool ready = false;
    CSandorianDB other;
};

#define QV_LOCK_CASE()                                                                                   \
    LockCase lc(m_db, [this](const std::string& sql) { return Client(sql); }, IsPostgres(), GetParam()); \
    ASSERT_TRUE(lc.ready);                                                                               \
    [[maybe_unused]] CSandorianDB& m_other = lc.other

TEST_P(BinderEngineTest, ContentLockGrantsAndConflictsOfEachKind) {
    QV_LOCK_CASE();
    TestLock a("owner-a", &m_db, &m_db, 7), b("owner-b", &m_other, &m_other, 7);
    EXPECT_TRUE(a.LockData(eReadOnly, false, 0));
    EXPECT_TRUE(b.LockData(eReadOnly, false, 0));      // readers share
    EXPECT_FALSE(b.LockData(eExclusive, false, 0));    // another owner's row is live
    EXPECT_FALSE(b.IsHeld());
    EXPECT_EQ(b.GetCurrentLockType(), 0);
    EXPECT_EQ(lc.Rows(), "7|1|owner-a|0\n");              // b's refused request took its own read row with it
    EXPECT_TRUE(a.IsLockedByMe(0));
    EXPECT_FALSE(b.IsLockedByMe(0));

    // Read-write conflicts across content types; read does not.
    TestLock c("owner-c", &m_db, &m_db, 9, 0), d("owner-d", &m_other, &m_other, 9, 16);
    EXPECT_TRUE(c.LockData(eReadWrite, false, 0));
    EXPECT_FALSE(d.LockData(eReadWrite, false, 0));
    EXPECT_TRUE(d.LockData(eReadOnly, false, 0));
    TestLock e("owner-e", &m_other, &m_other, 9, 0);
    EXPECT_FALSE(e.LockData(eExclusive, false, 0));
    EXPECT_TRUE(e.LockData(eReadOnly, false, 0));      // no exclusive row of (9, 0)
    EXPECT_FALSE(e.LockData(99, false, 0));            // no such kind
}

// A request for a kind other than the row's is decided by the server; only a
// request for the held kind is answered at once.
TEST_P(BinderEngineTest, ContentLockRegressionAnotherKindIsNotGrantedWithoutTheServer) {
    QV_LOCK_CASE();
    TestLock a("owner-a", &m_db, &m_db, 3), b("owner-b", &m_other, &m_other, 3);
    ASSERT_TRUE(a.LockData(eReadOnly, false, 0));
    ASSERT_TRUE(b.LockData(eReadOnly, false, 0));
    EXPECT_FALSE(a.LockData(eExclusive, false, 0));  // b reads: no exclusive lock for a
    EXPECT_EQ(lc.Rows(), "3|1|owner-b|0\n");

    ASSERT_TRUE(b.UnlockData(0));
    ASSERT_TRUE(a.LockData(eReadOnly, false, 0));
    EXPECT_TRUE(a.LockData(eExclusive, false, 0));   // alone: the row becomes exclusive
    EXPECT_EQ(lc.Rows(), "3|3|owner-a|0\n");
    EXPECT_FALSE(b.LockData(eReadOnly, false, 0));

    // The same kind again is answered without the server: the row is gone
    // behind our back, the answer still says held.
    ASSERT_TRUE(lc.Run("DELETE FROM \"ContentLocks\";"));
    EXPECT_TRUE(a.LockData(eExclusive, false, 0));
    EXPECT_EQ(lc.Rows(), "");
    EXPECT_TRUE(a.LockData(eExclusive, true, 0));    // reacquire asks
    EXPECT_EQ(lc.Rows(), "3|3|owner-a|0\n");
}

// A row another process left (written by the outside client) refuses our
// exclusive lock while it lives; once its expiry has passed, as a killed
// holder's does, the next request removes it and is granted.
TEST_P(BinderEngineTest, ContentLockAForeignRowRefusesUntilItExpires) {
    QV_LOCK_CASE();
    ASSERT_TRUE(lc.InsertForeignRow(11, 0, eReadOnly, 5));
    TestLock a("owner-a", &m_db, &m_db, 11);
    EXPECT_FALSE(a.LockData(eExclusive, false, 0));
    EXPECT_TRUE(a.LockData(eReadOnly, false, 0));
    ASSERT_TRUE(a.UnlockData(0));
    ASSERT_TRUE(lc.Run(lc.postgres ? "UPDATE \"ContentLocks\" SET \"Expiration\" = (now() AT TIME ZONE 'UTC') - "
                                      "interval '1 minute';"
                                    : "UPDATE \"ContentLocks\" SET \"Expiration\" = datetime('now', '-1 minutes');"));
    EXPECT_TRUE(a.LockData(eExclusive, false, 0));
    EXPECT_EQ(lc.Rows(), "11|3|owner-a|0\n");
}

// Releasing leaves nothing of ours, and takes expired rows of the content
// with it. Releasing when nothing of ours was left does not make the object
// think it holds a lock.
TEST_P(BinderEngineTest, ContentLockRegressionUnlockLeavesNothingHeld) {
    QV_LOCK_CASE();
    TestLock a("owner-a", &m_db, &m_db, 5), b("owner-b", &m_other, &m_other, 5);
    ASSERT_TRUE(a.LockData(eExclusive, false, 0));
    ASSERT_TRUE(lc.InsertForeignRow(5, 0, eReadOnly, -1));
    EXPECT_TRUE(a.UnlockData(0));
    EXPECT_FALSE(a.IsHeld());
    EXPECT_EQ(lc.Rows(), "");
    EXPECT_FALSE(a.IsRunning());
    EXPECT_TRUE(a.UnlockData(0));  // nothing left to release
    EXPECT_FALSE(a.IsHeld());
    ASSERT_TRUE(b.LockData(eExclusive, false, 0));
    EXPECT_FALSE(a.LockData(eReadOnly, false, 0));  // asked the server, which refused
}

TEST_P(BinderEngineTest, ContentLockReusingTheObjectForAnotherContent) {
    QV_LOCK_CASE();
    TestLock a("owner-a", &m_db, &m_db, 21);
    ASSERT_TRUE(a.LockData(eReadOnly, false, 0));
    qvtest::LogWatch log(2);
    EXPECT_TRUE(a.LockContent(22, eReadWrite, false, 0));
    EXPECT_NE(log.Text().find("Reusing lock object for ContentId: 22 (was previously ContentId: 21)"),
              std::string::npos);
    EXPECT_EQ(lc.Rows(), "22|2|owner-a|0\n");
    try {
        a.UnlockContent(21, 0);
        ADD_FAILURE() << "no exception";
    } catch (CSDException* caught) {
        const auto e = TakeException(caught);
        EXPECT_EQ(e->GetError(), "Error unlocking Content file");
    }
    EXPECT_TRUE(a.UnlockContent(22, 0));
    EXPECT_EQ(lc.Rows(), "");
}

// The timer renews a held lock on the renewal connection: a read lock's row
// is made again (a new LockId), a read-write lock's expiry moves.
TEST_P(BinderEngineTest, ContentLockTheTimerRenewsOnItsOwnConnection) {
    QV_LOCK_CASE();
    const auto lockId = [&] {
        const auto out = lc.client("SELECT \"LockId\" FROM \"ContentLocks\";");
        return out ? *out : std::string();
    };
    {
        TestLock a("owner-a", &m_db, &m_other, 31, 0, 1);
        ASSERT_TRUE(a.LockData(eReadOnly, false, 0));
        EXPECT_TRUE(a.IsRunning());
        const std::string first = lockId();
        std::string now = first;
        for (int i = 0; i < 300 && now == first; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            now = lockId();
        }
        EXPECT_NE(now, first);
        EXPECT_FALSE(now.empty());
        EXPECT_TRUE(a.IsHeld());
    }
    EXPECT_EQ(lc.Rows(), "");  // the destructor released it
    {
        TestLock rw("owner-rw", &m_db, &m_other, 32, 0, 1);
        ASSERT_TRUE(rw.LockData(eReadWrite, false, 0));
        ASSERT_TRUE(lc.Run(lc.postgres ? "UPDATE \"ContentLocks\" SET \"Expiration\" = (now() AT TIME ZONE "
                                          "'UTC') + interval '1 second';"
                                        : "UPDATE \"ContentLocks\" SET \"Expiration\" = datetime('now', '+1 seconds');"));
        const std::string id = lockId();
        const char* later = lc.postgres ? "SELECT COUNT(*) FROM \"ContentLocks\" WHERE \"Expiration\" > "
                                           "(now() AT TIME ZONE 'UTC') + interval '2 minutes';"
                                         : "SELECT COUNT(*) FROM \"ContentLocks\" WHERE \"Expiration\" > "
                                           "datetime('now', '+2 minutes');";
        std::string moved;
        for (int i = 0; i < 300; ++i) {
            const auto out = lc.client(later);
            moved = out ? *out : "";
            if (moved == "1\n")
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        EXPECT_EQ(moved, "1\n");
        EXPECT_EQ(lockId(), id);  // the same row, its expiry moved
        EXPECT_TRUE(rw.IsHeld());
    }
}

// Two owners on two connections racing for one item: never two grants.
TEST_P(BinderEngineTest, ContentLockTwoOwnersRacingNeverBothGetIt) {
    QV_LOCK_CASE();
    int grants = 0;
    for (int round = 0; round < 15; ++round) {
        SCOPED_TRACE(round);
        TestLock a("owner-a", &m_db, &m_db, 40 + round), b("owner-b", &m_other, &m_other, 40 + round);
        std::atomic<int> go{0};
        bool grantedA = false, grantedB = false;
        std::thread ta([&] {
            ++go;
            while (go < 2) {
            }
            grantedA = a.LockData(eExclusive, false, 0);
        });
        std::thread tb([&] {
            ++go;
            while (go < 2) {
            }
            grantedB = b.LockData(eExclusive, false, 0);
        });
        ta.join();
        tb.join();
        EXPECT_FALSE(grantedA && grantedB);
        grants += (grantedA ? 1 : 0) + (grantedB ? 1 : 0);
        const auto count = lc.client("SELECT COUNT(*) FROM \"ContentLocks\" WHERE \"ContentId\" = " +
                                  std::to_string(40 + round) + ";");
        ASSERT_TRUE(count);
        EXPECT_EQ(*count, std::to_string((grantedA ? 1 : 0) + (grantedB ? 1 : 0)) + "\n");
    }
    EXPECT_EQ(grants, 15);  // one of the two each round: the loser waited, then saw the winner's row
}

// An open transcript file holds a read lock on its transcript, opens even
// when the lock is refused, and releases it when it goes.
TEST_P(BinderEngineTest, ContentLockOfAnOpenTranscriptFile) {
    QV_LOCK_CASE();
    qvtest::TempDir dir("locktx-");
    ptxfixture::Spec spec;
    spec.pages.push_back(ptxfixture::QaPage(1, 4, true));
    const std::string path = dir.Path() + "/locked.ptx";
    ASSERT_TRUE(ptxfixture::WriteFile(path, ptxfixture::Build(spec, dir.Path())));
    const auto finder = [this](int32_t) { return &m_db; };
    {
        CContentDataLockTXFile file(finder, 61);
        ASSERT_TRUE(file.Open(path, CTranscriptKey()));
        EXPECT_EQ(file.GetPageCount(), 1);
        ASSERT_NE(file.GetLock(), nullptr);
        EXPECT_TRUE(file.GetLock()->IsHeld());
        EXPECT_EQ(lc.Rows(), "61|1|" + file.GetLock()->GetLockOwner() + "|0\n");
    }
    EXPECT_EQ(lc.Rows(), "");
    TestLock writer("owner-writer", &m_other, &m_other, 62);
    ASSERT_TRUE(writer.LockData(eExclusive, false, 0));
    CContentDataLockTXFile refused(finder, 62);
    EXPECT_TRUE(refused.Open(path, CTranscriptKey()));
    EXPECT_FALSE(refused.GetLock()->IsHeld());
}

}  // namespace

}  // namespace bindertest
