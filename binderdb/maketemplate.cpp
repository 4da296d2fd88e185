// Makes the template case of the current schema version: a SQLite case file
// with every table, key and the CaseInfo row, from which new local cases
// are restored. Run by the build: maketemplate <output file>.
#include "binderdb/schemaddl.h"

#include <cstdio>
#include <string>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <template case file>\n", argv[0]);
        return 2;
    }
    const std::string path = argv[1];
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
    return 0;
}
