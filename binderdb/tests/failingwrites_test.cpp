// The content-lock owner's save failing in the registry: the process keeps
// an owner of its own and says so, nothing half-stored is left, and the next
// process stores one that every later process shares. The processes are
// this suite run again with one case.
#include "binderdb/contentdatalock.h"

#include "platform/registry/registry.h"
#include "platform/registry/registry_testing.h"
#include "platform/spawn/spawn.h"
#include "testsupport/env.h"
#include "testsupport/tool.h"
#include "util/guid.h"
#include "util/settings.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

TEST(ContentLockOwnerSave, ChildPrintsTheOwner) {
    if (!std::getenv("QV_LOCK_OWNER_SAVE_CHILD"))
        GTEST_SKIP() << "runs as the child of AFailedSaveKeepsTheProcesssOwnAndStoresNothing";
    SetSettingsRootKeyPath(std::string("SOFTWARE\\Quovella\\Lock Owner Save Test"));
    if (std::getenv("QV_LOCK_OWNER_SAVE_FAIL"))
        platform::registry::testing::FailWriteStatementAfter(std::atoi(std::getenv("QV_LOCK_OWNER_SAVE_FAIL")));
    std::printf("OWNER=%s\n", CContentDataLock::ProcessLockOwner().c_str());
    platform::registry::testing::FailWriteStatementAfter(-1);
}

// Each registry statement of the first save fails in turn: the process
// always has an owner, and what the registry holds afterwards is either
// nothing or exactly that owner, which the next process then shares.
TEST(ContentLockOwnerSave, AFailedSaveKeepsTheProcesssOwnAndStoresNothing) {
    namespace reg = platform::registry;
    char self[4096] = {};
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
    auto run = [&](const std::string& folder, int failAt) {
        spawn::Options options;
        options.out = spawn::Output::Capture;
        options.extraEnv = {"QV_LOCK_OWNER_SAVE_CHILD=1", "QUOVELLA_REGISTRY_DIR=" + folder};
        if (failAt >= 0)
            options.extraEnv.push_back("QV_LOCK_OWNER_SAVE_FAIL=" + std::to_string(failAt));
        const spawn::Result r = spawn::Run({self, "--gtest_filter=ContentLockOwnerSave.ChildPrintsTheOwner"}, options);
        EXPECT_TRUE(r.ExitedZero()) << r.captured;
        const auto at = r.captured.find("OWNER=");
        EXPECT_NE(at, std::string::npos) << r.captured;
        return at == std::string::npos ? std::string() : r.captured.substr(at + 6, 36);
    };
    auto stored = [&](const std::string& folder) -> std::string {
        qvtest::ScopedEnv regDir("QUOVELLA_REGISTRY_DIR", folder.c_str());
        reg::CloseStores();
        reg::HKEY key = nullptr;
        std::string value;
        if (reg::OpenKey(reg::HKEY_CURRENT_USER, "SOFTWARE\\Quovella\\Lock Owner Save Test\\ContentLocks",
                         reg::KEY_READ, &key) == reg::ERROR_SUCCESS) {
            reg::UniqueKey closer(key);
            uint32_t type = 0;
            std::vector<uint8_t> data;
            if (reg::QueryValue(key, "ContentDataLockOwner", &type, &data) == reg::ERROR_SUCCESS)
                value = std::string(data.begin(), data.end()).c_str();
        }
        reg::CloseStores();
        return value;
    };

    int refused = 0;
    for (int failAt = 0; failAt < 8; ++failAt) {
        SCOPED_TRACE(failAt);
        qvtest::TempDir dir("lockownersave-");
        const std::string own = run(dir.Path(), failAt);
        EXPECT_TRUE(IsGuidText(own)) << own;
        const std::string kept = stored(dir.Path());
        if (kept.empty()) {
            ++refused;
            const std::string next = run(dir.Path(), -1);
            EXPECT_TRUE(IsGuidText(next));
            EXPECT_EQ(stored(dir.Path()), next);
            EXPECT_EQ(run(dir.Path(), -1), next);
        } else {
            EXPECT_EQ(kept, own) << "a stored owner is the one its process used";
            EXPECT_EQ(run(dir.Path(), 0), own) << "a stored owner is read, not written again";
        }
    }
    EXPECT_GT(refused, 0) << "some failure point must reach the owner's save";
}
