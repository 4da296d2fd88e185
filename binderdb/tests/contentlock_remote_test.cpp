// Content locks of a remote-access case: each request travels as the
// batch's T-SQL text with its values as literals, and the answer row
// decides. The lock owner shared by a user's processes.
#include "binderdb/contentdatalock.h"

#include "base/lascii.h"
#include "platform/registry/registry.h"
#include "platform/spawn/spawn.h"
#include "testsupport/env.h"
#include "testsupport/tool.h"
#include "util/db/sandoriandb.h"
#include "util/guid.h"
#include "util/settings.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include <map>
#include <string>
#include <vector>

namespace {

// Answers the lock in place of a remote database and needs no connection. It reports remote
// access, so requests arrive as text in GetFirstRowValues, where each is kept in sent for the test
// to read; grant decides whether a lock is given.
class RemoteLockServer : public CSandorianDB {
public:
    bool IsRemoteAccess() override { return true; }
    // Both answer columns are filled for either kind of request, so a release succeeds even while
    // grant is false. A refusal is LockAcquired = 0 in a row that was read, not a false return.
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
    // The finder ignores the usage number and gives the same server for each. 77 and 5 come back
    // in the request text as the ContentId and the minutes to expiration.
    RemoteTestLock(CSandorianDB* db, const std::string& owner)
        : CContentDataLock([db](int32_t) { return db; }, 77, 0, 60, 5) {
        SetLockOwnerForTesting(owner);
    }
    // A test that returns early on a failed ASSERT still stops the lock here, before the server it
    // uses is destroyed.
    ~RemoteTestLock() override { Stop(); }
};

}  // namespace

TEST(ContentLockRemote, RequestsTravelAsTheBatchText) {
    RemoteLockServer server;
    // Declared after server, so it is destroyed first. The quote in the owner checks the literal's
    // escaping: o'wner must travel as 'o''wner'.
    RemoteTestLock lock(&server, "o'wner");
    ASSERT_TRUE(lock.LockData(BinderDBLockRequirements::eExclusive, false, 0));
    ASSERT_EQ(server.sent.size(), 1u);
    const std::string& text = server.sent[0];
    EXPECT_NE(text.find("LockOwner = 'o''wner'"), std::string::npos);
    EXPECT_NE(text.find("ContentId = 77"), std::string::npos);
    EXPECT_NE(text.find("DATEADD(minute, 5, GETUTCDATE())"), std::string::npos);
    EXPECT_NE(text.find("IF 0 = 2"), std::string::npos);  // first time, not a renewal
    // The content id, then the lock type: eExclusive is written as 3.
    EXPECT_NE(text.find("VALUES (77, 3,"), std::string::npos);
    // A parameter name left in the text would mean a value was not replaced by its literal.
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

    // The same lock object asks again after its release; a refused request must not leave it
    // running.
    server.grant = false;
    EXPECT_FALSE(lock.LockData(BinderDBLockRequirements::eReadOnly, false, 0));
    EXPECT_FALSE(lock.IsRunning());
}

// The owner's text is the user's: stored the first time, read by every
// later process. The processes are this suite run again with one case.
TEST(ContentLockOwner, ChildPrintsTheOwner) {
    if (!std::getenv("QV_LOCK_OWNER_CHILD"))
        GTEST_SKIP() << "runs as the child of ProcessesOfOneUserShareTheOwner";
    // Must come before ProcessLockOwner, which keeps the owner under this root; the parent reads
    // the value back from the same key.
    SetSettingsRootKeyPath(std::string("SOFTWARE\\Quovella\\Lock Owner Test"));
    // The OWNER= mark lets the parent find the value among the test runner's own output.
    std::printf("OWNER=%s\n", CContentDataLock::ProcessLockOwner().c_str());
}

TEST(ContentLockOwner, ProcessesOfOneUserShareTheOwner) {
    qvtest::TempDir dir("lockowner-");
    char self[4096] = {};
    // readlink adds no terminator; the zeroed buffer and the size less one keep the path
    // terminated.
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
    spawn::Options options;
    options.out = spawn::Output::Capture;
    // Both runs share one new store, so the first has to create the owner and the second has to
    // find it.
    options.extraEnv = {"QV_LOCK_OWNER_CHILD=1", "QUOVELLA_REGISTRY_DIR=" + dir.Path()};
    std::vector<std::string> owners;
    for (int run = 0; run < 2; ++run) {
        const spawn::Result r = spawn::Run({self, "--gtest_filter=ContentLockOwner.ChildPrintsTheOwner"}, options);
        ASSERT_TRUE(r.ExitedZero()) << r.captured;
        const auto at = r.captured.find("OWNER=");
        ASSERT_NE(at, std::string::npos) << r.captured;
        // 6 skips "OWNER="; 36 is the length of a GUID's text with its hyphens.
        owners.push_back(r.captured.substr(at + 6, 36));
    }
    EXPECT_EQ(owners[0], owners[1]);
    EXPECT_TRUE(IsGuidText(owners[0]));
    EXPECT_EQ(QVFC::ToAsciiLower(owners[0]), owners[0]);

    qvtest::ScopedEnv regDir("QUOVELLA_REGISTRY_DIR", dir.Path().c_str());
    // Has this process open the store afresh in the children's folder, after the variable is set.
    platform::registry::CloseStores();
    platform::registry::HKEY key = nullptr;
    ASSERT_EQ(platform::registry::OpenKey(platform::registry::HKEY_CURRENT_USER,
                                          "SOFTWARE\\Quovella\\Lock Owner Test\\ContentLocks",
                                          platform::registry::KEY_READ, &key),
              platform::registry::ERROR_SUCCESS);
    platform::registry::UniqueKey closer(key);
    uint32_t type = 0;
    std::vector<uint8_t> data;
    ASSERT_EQ(platform::registry::QueryValue(key, "ContentDataLockOwner", &type, &data),
              platform::registry::ERROR_SUCCESS);
    // Comparing through c_str() ends the text at its first zero byte, so a stored terminator makes
    // no difference.
    EXPECT_EQ(std::string(data.begin(), data.end()).c_str(), owners[0]);
    platform::registry::CloseStores();
}
