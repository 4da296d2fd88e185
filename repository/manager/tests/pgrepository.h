// An empty repository on the tests' PostgreSQL server, made by the
// administrator's script (repository/postgres/sql/create-repository.sh) as
// the superuser: the way a repository comes into being outside the program.
#pragma once

#include "testsupport/pgtool.h"
#include "testsupport/tool.h"

#include <string>
#include <vector>

namespace repotest {

// Runs the script with the options and arguments given after the server's;
// true when it succeeds. Its messages go to the test's standard error.
inline bool RunCreateRepository(const std::vector<std::string>& arguments) {
    std::vector<std::string> args = {"env", "PGUSER=postgres", "sh", QV_PG_CREATE_REPOSITORY, "--server",
                                     qvtest::PgServerText()};
    args.insert(args.end(), arguments.begin(), arguments.end());
    return qvtest::RunTool(args, std::nullopt, qvtest::ToolStderr::Inherit).has_value();
}

// The database with the schema, the seed rows and the repository row.
inline bool CreatePgRepository(const std::string& database, const std::string& name = {}) {
    return RunCreateRepository(name.empty() ? std::vector<std::string>{database}
                                            : std::vector<std::string>{database, name});
}

}  // namespace repotest
