// Profile files as a user who may not use them: CI runs as root, for whom no
// permission check fails, so each check runs as nobody.
#include "platform/profile/profile.h"

#include "testsupport/files.h"
#include "testsupport/unprivileged.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

using namespace platform::profile;

namespace {

// A file of root's alone cannot be read (the default comes back) or written;
// one that others may read but not write, in a folder of root's, cannot be
// written. Each refusal is ERROR_ACCESS_DENIED, and the files stay as they
// were with nothing beside them.
TEST(ProfileAccess, FilesTheUserMayNotUseAreRefused)
{
    if (!qvtest::IsRoot())
        GTEST_SKIP() << "needs root to switch to nobody";
    const qvtest::SharedTempDir dir("qvprofile-priv-");
    const std::string secret = dir.Path() + "/secret.ini";
    const std::string shared = dir.Path() + "/shared.ini";
    const std::string content = "[S]\nk=root's\n";
    qvtest::WriteText(secret, content);
    qvtest::WriteText(shared, content);
    ASSERT_EQ(chmod(secret.c_str(), 0600), 0);
    ASSERT_EQ(chmod(shared.c_str(), 0644), 0);
    struct Row {
        const char* name;
        const std::string& file;
        bool write;
    };
    const Row rows[] = {
        {"read a file of root's alone", secret, false},
        {"write a file of root's alone", secret, true},
        {"write a file others may only read", shared, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const int rc = qvtest::RunAsNobody([&row] {
            if (row.write) {
                if (WritePrivateProfileString("S", "k", "theirs", row.file.c_str()))
                    return 1;
            } else {
                char buffer[32];
                GetPrivateProfileString("S", "k", "default", buffer, sizeof buffer, row.file.c_str());
                if (std::strcmp(buffer, "default") != 0)
                    return 1;
            }
            return ProfileLastError() == ERROR_ACCESS_DENIED ? 0 : 2;
        });
        EXPECT_EQ(rc, 0);
    }
    EXPECT_EQ(qvtest::ReadText(secret), content);
    EXPECT_EQ(qvtest::ReadText(shared), content);
    EXPECT_EQ(qvtest::FolderNames(dir.Path()), (std::vector<std::string>{"secret.ini", "shared.ini"}));
}

}  // namespace
