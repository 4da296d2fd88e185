// The administrator's script that makes an empty repository on PostgreSQL:
// what it makes is what the program makes when it creates one itself
// (both read back with pg_dump), the name arrives as Windows-1252 bytes,
// and what it refuses or cannot finish leaves no database behind.
#include "pgrepository.h"

#include "repository/manager/repositorydb.h"
#include "util/db/sandoriandbcreator.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

namespace {

const char* const kByScript = "qvrepo_made_by_script";
const char* const kByProgram = "qvrepo_made_by_program";

void Drop(const std::string& name) {
    CSandorianDBCreator::DetachSqlDb(qvtest::PgServerText(), name, "postgres", "", "", false, true);
}

bool Listed(const std::string& name) {
    return qvtest::Psql("postgres", "SELECT count(*) FROM pg_database WHERE datname = '" + name + "';") ==
           std::optional<std::string>("1\n");
}

// pg_dump's text of the database without its comments and session lines,
// which name the dump and the database rather than what it holds.
std::string Dump(const std::string& database, const char* part) {
    const auto out = qvtest::RunToolText({"pg_dump", "-h", std::getenv("QV_TEST_PGHOST"), "-p",
                                          std::getenv("QV_TEST_PGPORT"), "-U", "postgres", "--no-owner",
                                          "--no-privileges", part, "--inserts", "--column-inserts", database},
                                         std::nullopt, qvtest::ToolStderr::Inherit);
    if (!out)
        return "<pg_dump failed>";
    std::istringstream in(*out);
    std::string kept;
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line.rfind("--", 0) != 0 && line[0] != '\\')
            kept += line + "\n";
    return kept;
}

class CreateRepositoryScriptTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("QV_TEST_PGHOST"))
            GTEST_SKIP() << "no test server (run through ctest, fixture ado_pg)";
        Drop(kByScript);
        Drop(kByProgram);
    }
    void TearDown() override {
        if (!std::getenv("QV_TEST_PGHOST"))
            return;
        Drop(kByScript);
        Drop(kByProgram);
    }
};

TEST_F(CreateRepositoryScriptTest, MakesTheRepositoryTheProgramMakes) {
    ASSERT_TRUE(repotest::CreatePgRepository(kByScript));
    QVFC::TPtr<NGRepos::CRepositoryDB> db = new NGRepos::CRepositoryDB;
    std::string name = kByProgram;
    ASSERT_EQ(db->EnsureDB("postgres", "", name, qvtest::PgServerText()), NGRepos::CRepositoryDB::eCreated);
    ASSERT_EQ(name, kByProgram);
    const std::string schema = Dump(kByScript, "--schema-only");
    EXPECT_NE(schema.find("CREATE TABLE public.\"QVREPOSITORY\""), std::string::npos) << schema;
    EXPECT_EQ(schema, Dump(kByProgram, "--schema-only"));
    // The seed rows and the repository row, identity numbers included.
    const std::string rows = Dump(kByScript, "--data-only");
    EXPECT_NE(rows.find("'<uninitialised repository>', 1, '', NULL, NULL, NULL, NULL, NULL, 12"), std::string::npos)
        << rows;
    EXPECT_EQ(rows, Dump(kByProgram, "--data-only"));
    // The program opens it as a repository of its own version.
    QVFC::TPtr<NGRepos::CRepositoryDB> opened = new NGRepos::CRepositoryDB;
    ASSERT_TRUE(opened->Open("postgres", "", kByScript, qvtest::PgServerText(), nullptr));
    (void)opened->Close();  // only opened to see that it opens
}

TEST_F(CreateRepositoryScriptTest, TakesTheNameAsWindows1252) {
    const std::string name = "O'Brien \xE9t\xE9 \x80";
    ASSERT_TRUE(repotest::CreatePgRepository(kByScript, name));
    EXPECT_EQ(qvtest::Psql(kByScript, "SELECT convert_to(\"R_NAME\", 'UTF8') FROM \"QVREPOSITORY\";"),
              std::optional<std::string>("\\x4f27427269656e20c3a974c3a920e282ac\n"));
}

// Each refusal or failure: the script fails and the database it names is
// as it was (absent, or the one that was there).
TEST_F(CreateRepositoryScriptTest, RefusalsAndFailuresLeaveNoDatabase) {
    struct Row {
        const char* what;
        std::vector<std::string> args;
    } rows[] = {
        {"a control character in the name", {kByScript, "two\nlines"}},
        {"a name longer than the repository row holds", {kByScript, std::string(256, 'n')}},
        {"no database", {}},
        {"too many arguments", {kByScript, "x", "extra"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_FALSE(repotest::RunCreateRepository(row.args));
        EXPECT_FALSE(Listed(kByScript));
    }
    // A database that exists is left as it is.
    ASSERT_TRUE(qvtest::Psql("postgres", std::string("CREATE DATABASE \"") + kByScript + "\";"));
    ASSERT_TRUE(qvtest::Psql(kByScript, "CREATE TABLE mine (n integer); INSERT INTO mine VALUES (7);"));
    EXPECT_FALSE(repotest::CreatePgRepository(kByScript));
    EXPECT_EQ(qvtest::Psql(kByScript, "SELECT n FROM mine;"), std::optional<std::string>("7\n"));
}

TEST_F(CreateRepositoryScriptTest, BareLeavesOutTheSeedRows) {
    ASSERT_TRUE(repotest::RunCreateRepository({"--bare", kByScript, "Bare"}));
    EXPECT_EQ(qvtest::Psql(kByScript, "SELECT (SELECT count(*) FROM \"QVROLE\"), (SELECT count(*) FROM "
                                      "\"QVPERMISSION\"), \"R_NAME\" FROM \"QVREPOSITORY\";"),
              std::optional<std::string>("0|0|Bare\n"));
}

}  // namespace
