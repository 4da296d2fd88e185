// A lock holder killed with its lock: its row refuses others while it lives
// and ends at its Expiration, on both engines. The holder is this suite run
// again with one case, given the database through its environment.
#include "binderengine.h"

#include "binderdb/contentdatalock.h"
#include "binderdb/schemaddl.h"
#include "platform/spawn/spawn.h"

#include <csignal>
#include <functional>
#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <thread>
#include <unistd.h>

namespace bindertest {
namespace {

using namespace BinderDBLockRequirements;

const char* const kHolderEnv = "QV_LOCK_HOLDER_CONNECTION";
const char* const kHolder = "killed-holder";
constexpr int32_t kItem = 31;

class OwnedLock : public CContentDataLock {
public:
    OwnedLock(const std::string& owner, CSandorianDB* db)
        : CContentDataLock([db](int32_t) { return db; }, kItem, 0, 60, 5) {
        SetLockOwnerForTesting(owner);
    }
    ~OwnedLock() override { Stop(); }
};

// Polls until ready() or about a minute has passed.
template <class Ready>
bool WaitFor(Ready ready) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!ready()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

}  // namespace

TEST(ContentLockKilledHolder, ChildHoldsALockUntilKilled) {
    const char* connection = std::getenv(kHolderEnv);
    if (!connection)
        GTEST_SKIP() << "runs as the child of ContentLockAKilledHoldersLockEndsAtItsExpiration";
    CSandorianDB db;
    std::string error;
    ASSERT_TRUE(db.OpenGeneric(connection, &error)) << error;
    OwnedLock lock(kHolder, &db);
    ASSERT_TRUE(lock.LockData(eExclusive, false, 0));
    std::printf("LOCKED\n");
    std::fflush(stdout);
    for (;;)
        pause();  // until the parent kills this process
}

TEST_P(BinderEngineTest, ContentLockAKilledHoldersLockEndsAtItsExpiration) {
    std::string error;
    ASSERT_TRUE(bndSchema::CreateCaseSchema(m_db, &error)) << error;
    const std::string now = IsPostgres() ? "(now() AT TIME ZONE 'UTC')" : "datetime('now')";
    const std::string ofHolder = " FROM \"ContentLocks\" WHERE \"LockOwner\" = '" + std::string(kHolder) + "'";

    char self[4096] = {};
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
    spawn::Options options;
    options.out = spawn::Output::Discard;
    options.extraEnv = {std::string(kHolderEnv) + "=" + GetParam().connectionString()};
    pid_t child = 0;
    ASSERT_EQ(spawn::Start({self, "--gtest_filter=ContentLockKilledHolder.ChildHoldsALockUntilKilled"}, options,
                           &child),
              0);
    bool killed = false;
    const auto killChild = [&] {
        if (killed)
            return;
        killed = true;
        kill(child, SIGKILL);
        int status = 0;
        spawn::Wait(child, &status);
    };
    struct Reaper {
        std::function<void()> f;
        ~Reaper() { f(); }
    } reaper{killChild};

    ASSERT_TRUE(WaitFor([&] { return Client("SELECT \"LockType\"" + ofHolder + ";").value_or("") == "3\n"; }))
        << "the child never held its lock";
    killChild();

    // Its row lives on: refused.
    OwnedLock mine("survivor", &m_db);
    EXPECT_FALSE(mine.LockData(eExclusive, false, 0));
    EXPECT_FALSE(mine.LockData(eReadOnly, false, 0));

    // A short expiration, then asked again until granted: never before it.
    ASSERT_TRUE(Client("UPDATE \"ContentLocks\" SET \"Expiration\" = " +
                       (IsPostgres() ? now + " + interval '2 seconds'" : "datetime('now', '+2 seconds')") + ";"));
    const std::string expiration = Client("SELECT \"Expiration\"" + ofHolder + ";").value_or("");
    ASSERT_FALSE(expiration.empty());
    const std::string expiry = "'" + expiration.substr(0, expiration.size() - 1) + "'" +
                               (IsPostgres() ? "::timestamp" : "");
    // Each answer is checked against the engine's clock read after it: a
    // grant followed by a time before the expiration came early.
    const auto beforeExpiry = [&] {
        return Client("SELECT CASE WHEN " + now + " < " + expiry + " THEN 'before' ELSE 'after' END;").value_or("") ==
               "before\n";
    };
    ASSERT_TRUE(WaitFor([&] {
        const bool granted = mine.LockData(eExclusive, false, 0);
        if (granted) {
            EXPECT_FALSE(beforeExpiry()) << "granted before the killed holder's expiration";
        }
        return granted;
    }));
    EXPECT_EQ(Client("SELECT \"LockOwner\", \"LockType\" FROM \"ContentLocks\";").value_or(""), "survivor|3\n");
    EXPECT_TRUE(mine.UnlockData(0));
}

}  // namespace bindertest
