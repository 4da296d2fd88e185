// The engines the binderdb tests run on, as one table of cases: SQLite in
// binderdb_tests (always), PostgreSQL in binderdb_server_tests (against the
// test server fixture). A test asks its engine for an empty database and
// for an outside client's command line on it (sqlite3, psql).
#pragma once

#include "util/db/sandoriandb.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace bindertest {

struct BinderEngine {
    const char* name;
    // Opens db on an empty database of this engine; false with the reason.
    bool (*open)(CSandorianDB& db, std::string* error);
    // The outside client's argument vector on the database opened last; it
    // reads its commands (SQL or its own, ".schema" / "\d") from standard
    // input and prints unaligned rows separated by "|".
    std::vector<std::string> (*client)();
    // A connection string of the database opened last (a second connection).
    std::string (*connectionString)();
};

inline void PrintTo(const BinderEngine& engine, std::ostream* os) { *os << engine.name; }

class BinderEngineTest : public ::testing::TestWithParam<BinderEngine> {
protected:
    void SetUp() override;
    // The client's output of commands (one a line); nullopt when it failed.
    std::optional<std::string> Client(const std::string& commands) const;
    bool IsPostgres() const { return std::string(GetParam().name) == "postgres"; }

    CSandorianDB m_db;
};

// The engine rows; each suite instantiates its own.
BinderEngine SqliteEngine();
BinderEngine PostgresEngine();

}  // namespace bindertest
