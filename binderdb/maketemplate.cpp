// Makes the template cases of the current schema version from the schema
// code, run by the build: maketemplate <case file> <server script>.
//   - a SQLite case file with every table, key and the CaseInfo row, from
//     which new local cases are restored;
//   - the same schema and row for PostgreSQL as a plain SQL script, from
//     which new server cases are made (psql runs it into an empty database;
//     an administrator can run it by hand the same way).
#include "binderdb/schemaddl.h"
#include "platform/fs/fs.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <template case file> <server template script>\n", argv[0]);
        return 2;
    }
    const std::string path = argv[1];
    const std::string scriptPath = argv[2];
    // A fresh file every time: an old template is never built upon.
    ::unlink(path.c_str());
    std::string error;
    bool ok = false;
    {
        CSandorianDB db;
        ok = db.OpenGeneric(("Provider=SQLite;Data Source=" + path + ";Create=True").c_str(), &error) &&
             bndSchema::CreateCaseSchema(db, &error) && db.Close();
    }
    if (!ok) {
        ::unlink(path.c_str());
        std::fprintf(stderr, "%s: %s\n", path.c_str(), error.c_str());
        return 1;
    }
    std::string script = "-- The template case of version " + std::to_string(bndSchema::kCurrentVersion) + "." +
                         std::to_string(bndSchema::kCurrentMinorVersion) +
                         " for a PostgreSQL server, made by the build from the\n"
                         "-- case schema. Run it into a new, empty database:\n"
                         "--   psql -X -v ON_ERROR_STOP=1 -d <database> -f CaseTemplate.sql\n";
    std::string body;
    if (!bndSchema::CaseSchemaScript(ado::PostgresDialect(), body, &error)) {
        std::fprintf(stderr, "%s: %s\n", scriptPath.c_str(), error.c_str());
        return 1;
    }
    script += body;
    if (const int e = platform::fs::ReplaceFileContents(scriptPath, script.data(), script.size())) {
        std::fprintf(stderr, "%s: %s\n", scriptPath.c_str(), std::strerror(e));
        return 1;
    }
    return 0;
}
