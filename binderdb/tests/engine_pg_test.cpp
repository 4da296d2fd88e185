// The engine tests on PostgreSQL: the test server fixture's socket
// (QV_TEST_PGHOST, QV_TEST_PGPORT), one database emptied for every test.
#include "binderengine.h"

namespace bindertest {

INSTANTIATE_TEST_SUITE_P(Postgres, BinderEngineTest, ::testing::Values(PostgresEngine()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace bindertest
