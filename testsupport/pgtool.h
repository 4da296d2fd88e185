// The tests' PostgreSQL server (the CTest fixture that starts it puts its
// host and port in QV_TEST_PGHOST and QV_TEST_PGPORT), and psql run on it.
#pragma once

#include <optional>
#include <string>

namespace qvtest {

// "host,port" as the connection records name a server.
std::string PgServerText();
// The connection string of a database there, as the superuser.
std::string PgConnectionText(const std::string& database);
// Runs sql (fed on standard input, stopping at the first error) in the
// database as the superuser; the unaligned rows without headers, or
// nullopt when psql fails. Its errors go to the test's standard error.
std::optional<std::string> Psql(const std::string& database, const std::string& sql);

}  // namespace qvtest
