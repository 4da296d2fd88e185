// The query-set tests that run on a real engine, written once and
// instantiated per engine: SQLite in qvutildb_tests (always), PostgreSQL in
// qvutildb_server_tests (against the test server fixture).
#pragma once

#include "querytestdb.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

namespace qvdbtest {

struct Engine {
    const char* name;
    // Opens db on an empty database of this engine (the tables TA and TB
    // dropped when present); false with the reason.
    bool (*open)(QueryTestDB& db, std::string* error);
};

inline void PrintTo(const Engine& engine, std::ostream* os) {
    *os << engine.name;
}

class EngineTest : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override;

    // TA rows 1-5 and TB rows as the tests expect them (see the .cpp).
    QueryTestDB m_db;
};

}  // namespace qvdbtest
