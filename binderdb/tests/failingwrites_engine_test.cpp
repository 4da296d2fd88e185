// Writes of the case library that fail midway through the file layer's
// seam, on each engine: a backup replaces an earlier one only when whole
// (read back with sqlite3's integrity check or pg_restore --list), and a
// failed one leaves nothing where there was nothing.
#include "binderengine.h"

#include "binderdb/schemaddl.h"
#include "platform/fs/faultfs.h"
#include "testsupport/files.h"
#include "testsupport/tool.h"

#include <cerrno>

namespace bindertest {

TEST_P(BinderEngineTest, BackupReplacesAnEarlierOneOnlyWhenWhole) {
    namespace fs = platform::fs;
    std::string error;
    ASSERT_TRUE(bndSchema::CreateCaseSchema(m_db, &error)) << error;
    qvtest::TempDir dir("qvbackupfail-");
    const std::string backup = dir.Path() + "/case.bak";
    ASSERT_TRUE(m_db.Backup("", backup, &error, true)) << error;
    const auto check = [&](const std::string& path) {
        if (IsPostgres())
            return qvtest::RunToolText({"pg_restore", "--list", path}).has_value();
        const auto out = qvtest::RunToolText({"sqlite3", path, "PRAGMA integrity_check;"});
        return out && *out == "ok\n";
    };
    if (qvtest::ToolOrSkip(IsPostgres() ? "pg_restore" : "sqlite3")) {
        EXPECT_TRUE(check(backup));
    }
    const std::vector<uint8_t> first = qvtest::ReadBytes(backup);
    ASSERT_FALSE(first.empty());
    ASSERT_TRUE(m_db.RunStatement("INSERT INTO \"Issue\" (\"Color\", \"Name\") VALUES (1, 'later')", &error));

    for (const fs::Op op : {fs::Op::Rename, fs::Op::Flush, fs::Op::Create}) {
        SCOPED_TRACE(fs::OpName(op));
        {
            fs::FaultyFileSystem failing([op](const fs::Call& c) {
                return c.op == op ? fs::Fault::Error(EIO) : fs::Fault::None();
            });
            error.clear();
            EXPECT_FALSE(m_db.Backup("", backup, &error, true));
            EXPECT_FALSE(error.empty());
            EXPECT_FALSE(m_db.Backup("", dir.Path() + "/new.bak", &error, true));
        }
        EXPECT_EQ(qvtest::ReadBytes(backup), first) << "the earlier backup is as it was";
        EXPECT_EQ(qvtest::FolderNames(dir.Path()), std::vector<std::string>{"case.bak"}) << "no temporary or half file";
    }
    EXPECT_FALSE(m_db.Backup("", backup, &error, false)) << "without INIT an existing backup is refused";
    EXPECT_EQ(qvtest::ReadBytes(backup), first);
    ASSERT_TRUE(m_db.Backup("", backup, &error, true)) << error;
    EXPECT_NE(qvtest::ReadBytes(backup), first);
    if (qvtest::ToolOrSkip(IsPostgres() ? "pg_restore" : "sqlite3")) {
        EXPECT_TRUE(check(backup));
    }
}

}  // namespace bindertest
