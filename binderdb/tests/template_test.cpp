// The template case the build makes: a SQLite file that sqlite3 reads as a
// sound case of the current version with every table and key.
#include "binderdb/binderschema.h"

#include "testsupport/tool.h"

#include <gtest/gtest.h>

#include <regex>

namespace {

TEST(CaseTemplate, IsASoundCaseOfTheCurrentVersion) {
    const std::string path = QV_CASE_TEMPLATE;
    const auto check = qvtest::RunToolText({"sqlite3", "-batch", "-bail", path, "PRAGMA integrity_check;"});
    ASSERT_TRUE(check);
    EXPECT_EQ(*check, "ok\n");
    const auto fk = qvtest::RunToolText({"sqlite3", "-batch", path, "PRAGMA foreign_key_check;"});
    ASSERT_TRUE(fk);
    EXPECT_EQ(*fk, "");
    const auto version =
        qvtest::RunToolText({"sqlite3", "-batch", path, "SELECT Version, MinorVersion FROM CaseInfo;"});
    ASSERT_TRUE(version);
    EXPECT_EQ(*version, "17|6\n");
    const auto schema = qvtest::RunToolText({"sqlite3", "-batch", path, ".schema"});
    ASSERT_TRUE(schema);
    const std::regex table(R"re(CREATE TABLE (IF NOT EXISTS )?"[A-Za-z]+")re");
    const std::regex key(R"re(CONSTRAINT "FK_[A-Za-z_]+")re");
    EXPECT_EQ(std::distance(std::sregex_iterator(schema->begin(), schema->end(), table), std::sregex_iterator()),
              bndSchema::kTableCount);
    EXPECT_EQ(std::distance(std::sregex_iterator(schema->begin(), schema->end(), key), std::sregex_iterator()), 47);
}

}  // namespace
