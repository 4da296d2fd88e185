// A case database on the tests' PostgreSQL server made afresh for a test:
// the database made when missing, its schema emptied and made anew, the
// rows put in with psql (an outside writer).
#pragma once

#include "binderdb/binderdb.h"
#include "binderdb/schemaddl.h"
#include "testsupport/pgtool.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace reptest {

// Call under ASSERT_NO_FATAL_FAILURE.
inline void OpenFreshPgCase(CBinderDB& db, const std::string& database, const std::string& rows)
{
    ASSERT_NE(std::getenv("QV_TEST_PGHOST"), nullptr) << "run through ctest (the server fixture)";
    std::string error;
    {
        CSandorianDB master;
        ASSERT_TRUE(master.OpenGeneric(qvtest::PgConnectionText("postgres").c_str(), &error)) << error;
        ado::Variant exists;
        ASSERT_TRUE(master.ExecuteScalar("SELECT COUNT(*) FROM pg_database WHERE datname = '" + database + "'", exists));
        if (exists.AsLong() == 0) {
            ASSERT_TRUE(master.RunStatement("CREATE DATABASE " + database, &error)) << error;
        }
    }
    ASSERT_TRUE(db.OpenGeneric(qvtest::PgConnectionText(database).c_str(), &error)) << error;
    ASSERT_TRUE(db.RunStatement("DROP SCHEMA IF EXISTS public CASCADE", &error)) << error;
    ASSERT_TRUE(db.RunStatement("CREATE SCHEMA public", &error)) << error;
    ASSERT_TRUE(bndSchema::CreateCaseSchema(db, &error)) << error;
    ASSERT_TRUE(qvtest::Psql(database, rows).has_value());
}

}  // namespace reptest
