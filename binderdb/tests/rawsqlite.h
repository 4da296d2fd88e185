// SQL run on a case file through SQLite itself, never through the code under
// test: how the hostile-case tests make their files.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

namespace rawsqlite {

inline void Exec(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* message = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
    const std::string text = message ? message : "";
    sqlite3_free(message);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << text;
}

// A query without end, for a view or trigger a hostile file hides it in.
inline constexpr const char* kEndless = "WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r)";

}  // namespace rawsqlite
