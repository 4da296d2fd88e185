// The repository procedures on SQLite.
#include "repotest.h"

namespace {
using ProcTest = repotest::RepositoryFileTest;
}

#include "repositoryprocs_cases.h"
