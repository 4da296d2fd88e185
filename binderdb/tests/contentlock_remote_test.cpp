// Content locks of a remote-access case: each request travels as the
// batch's T-SQL text with its values as literals, and the answer row
// decides.
#include "binderdb/contentdatalock.h"

#include "util/db/sandoriandb.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

class RemoteLockServer : public CSandorianDB {
public:
    bool IsRemoteAccess() override { return true; }
    bool GetFirstRowValues(const std::string& sql, std::map<std::string, ado::Variant>& values) override {
        sent.push_back(sql);
        values.emplace("LockAcquired", ado::Variant(int32_t(grant ? 1 : 0)));
        values.emplace("LockReleased", ado::Variant(int32_t(1)));
        return true;
    }
    std::vector<std::string> sent;
    bool grant = true;
};

class RemoteTestLock : public CContentDataLock {
public:
    RemoteTestLock(CSandorianDB* db, const std::string& owner)
        : CContentDataLock([db](int32_t) { return db; }, 77, 0, 60, 5) {
        SetLockOwnerForTesting(owner);
    }
    ~RemoteTestLock() override { Stop(); }
};

}  // namespace

TEST(ContentLockRemote, RequestsTravelAsTheBatchText) {
    RemoteLockServer server;
    RemoteTestLock lock(&server, "o'wner");
    ASSERT_TRUE(lock.LockData(BinderDBLockRequirements::eExclusive, false, 0));
    ASSERT_EQ(server.sent.size(), 1u);
    const std::string& text = server.sent[0];
    EXPECT_NE(text.find("LockOwner = 'o''wner'"), std::string::npos);
    EXPECT_NE(text.find("ContentId = 77"), std::string::npos);
    EXPECT_NE(text.find("DATEADD(minute, 5, GETUTCDATE())"), std::string::npos);
    EXPECT_NE(text.find("IF 0 = 2"), std::string::npos);  // first time, not a renewal
    EXPECT_NE(text.find("VALUES (77, 3,"), std::string::npos);
    EXPECT_EQ(text.find('@' + std::string("ContentId")), std::string::npos);
    EXPECT_TRUE(lock.IsHeld());
    EXPECT_TRUE(lock.IsRunning());

    EXPECT_TRUE(lock.LockData(BinderDBLockRequirements::eReadWrite, false, 0));
    EXPECT_EQ(server.sent.size(), 2u);  // another kind: asked
    EXPECT_NE(server.sent[1].find("LockType > 1"), std::string::npos);

    EXPECT_TRUE(lock.UnlockData(0));
    ASSERT_EQ(server.sent.size(), 3u);
    EXPECT_NE(server.sent[2].find("DELETE FROM ContentLocks"), std::string::npos);
    EXPECT_FALSE(lock.IsHeld());
    EXPECT_FALSE(lock.IsRunning());

    server.grant = false;
    EXPECT_FALSE(lock.LockData(BinderDBLockRequirements::eReadOnly, false, 0));
    EXPECT_FALSE(lock.IsRunning());
}
