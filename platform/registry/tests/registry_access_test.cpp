// The store as a user who may not write it: CI runs as root, for whom no
// permission check fails, so each check runs as nobody.
#include "platform/registry/registry.h"

#include "testsupport/env.h"
#include "testsupport/files.h"
#include "testsupport/unprivileged.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

using namespace platform::registry;

namespace {

// A store file of root's (readable by others, or by root alone) and a folder
// of root's that is still without one: what nobody asks of either is refused
// with ERROR_ACCESS_DENIED, and the store stays as it was.
TEST(RegistryAccess, StoreTheUserMayNotWriteIsRefused)
{
    if (!qvtest::IsRoot())
        GTEST_SKIP() << "needs root to switch to nobody";
    const qvtest::SharedTempDir dir("qvreg-priv-");
    const std::string withStore = dir.Path() + "/store";
    const std::string withoutStore = dir.Path() + "/empty";
    ASSERT_EQ(mkdir(withStore.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(withoutStore.c_str(), 0755), 0);
    {
        const qvtest::ScopedEnv env("QUOVELLA_REGISTRY_DIR", withStore.c_str());
        HKEY key = nullptr;
        ASSERT_EQ(CreateKey(HKEY_CURRENT_USER, "SOFTWARE\\Kept", KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
        ASSERT_EQ(SetString(key, "Name", "root's"), ERROR_SUCCESS);
        CloseKey(key);
        CloseStores();
    }
    struct Row {
        const char* name;
        std::string folder;
        mode_t storeMode;  // 0: no store file
        bool create;       // create a key, or open one to read
    };
    const Row rows[] = {
        {"store readable by others: create", withStore, 0644, true},
        {"store of root's alone: read", withStore, 0600, false},
        {"folder of root's: create the store", withoutStore, 0, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const qvtest::ScopedEnv env("QUOVELLA_REGISTRY_DIR", row.folder.c_str());
        if (row.storeMode != 0) {
            ASSERT_EQ(chmod((row.folder + "/HKCU.sqlite").c_str(), row.storeMode), 0);
        }
        const int rc = qvtest::RunAsNobody([&row] {
            HKEY key = nullptr;
            const Status status = row.create ? CreateKey(HKEY_CURRENT_USER, "SOFTWARE\\Theirs", KEY_ALL_ACCESS, &key)
                                             : OpenKey(HKEY_CURRENT_USER, "SOFTWARE\\Kept", KEY_READ, &key);
            if (status == ERROR_SUCCESS)
                return 1;
            return status == ERROR_ACCESS_DENIED ? 0 : 2;
        });
        EXPECT_EQ(rc, 0);
    }
    EXPECT_EQ(qvtest::FolderNames(withoutStore), std::vector<std::string>{});
    const qvtest::ScopedEnv env("QUOVELLA_REGISTRY_DIR", withStore.c_str());
    HKEY key = nullptr;
    ASSERT_EQ(OpenKey(HKEY_CURRENT_USER, "SOFTWARE\\Kept", KEY_READ, &key), ERROR_SUCCESS);
    std::vector<uint8_t> data;
    uint32_t type = 0;
    EXPECT_EQ(QueryValue(key, "Name", &type, &data), ERROR_SUCCESS);
    EXPECT_EQ(std::string(data.begin(), data.end()), std::string("root's\0", 7));
    CloseKey(key);
    EXPECT_EQ(OpenKey(HKEY_CURRENT_USER, "SOFTWARE\\Theirs", KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    CloseStores();
}

}  // namespace
