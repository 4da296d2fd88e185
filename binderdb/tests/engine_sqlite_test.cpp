// The engine tests on SQLite: a fresh case file per test.
#include "binderengine.h"

namespace bindertest {

INSTANTIATE_TEST_SUITE_P(Sqlite, BinderEngineTest, ::testing::Values(SqliteEngine()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace bindertest
