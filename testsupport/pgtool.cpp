/*
 * Finds the test database server through two environment variables, read again at each call, and
 * reaches it as the postgres user, either by handing out connection text or by running psql with
 * the SQL on its standard input.
 */
#include "testsupport/pgtool.h"

#include "testsupport/tool.h"

#include <cstdlib>

namespace qvtest {

namespace {

std::string Env(const char* name, const char* fallback)
{
    // The fallback stands in for an unset variable only; one set to empty text is answered as
    // empty.
    const char* value = std::getenv(name);
    return value ? value : fallback;
}

}  // namespace

std::string PgServerText() { return Env("QV_TEST_PGHOST", "") + "," + Env("QV_TEST_PGPORT", "5432"); }

std::string PgConnectionText(const std::string& database)
{
    return "Provider=SQLOLEDB;Data Source=" + Env("QV_TEST_PGHOST", "") + ";Port=" + Env("QV_TEST_PGPORT", "5432") +
           ";Initial Catalog=" + database + ";User Id=postgres";
}

std::optional<std::string> Psql(const std::string& database, const std::string& sql)
{
    const std::string input = sql + "\n";
    // -X keeps a user's psqlrc from changing the output. Without ON_ERROR_STOP psql would carry on
    // past a failed statement and still exit with 0.
    return RunToolText({"psql", "-X", "-q", "-A", "-t", "-v", "ON_ERROR_STOP=1", "-h", Env("QV_TEST_PGHOST", ""), "-p",
                        Env("QV_TEST_PGPORT", "5432"), "-U", "postgres", "-d", database},
                       Bytes(input.begin(), input.end()), ToolStderr::Inherit);
}

}  // namespace qvtest
