// The repository procedures on PostgreSQL.
#include "repotest_pg.h"

namespace {
using ProcTest = repotest::PgRepositoryTest;
}

#include "repositoryprocs_cases.h"
