// Fault injection for the registry's tests. Not for production callers.
#pragma once

namespace platform::registry::testing {

// Lets the next n SQL statements that change a store run, and makes the one
// after them fail as an I/O error would (SQLITE_IOERR). n < 0 turns the
// injection off. Process-wide; tests call it from one thread.
void FailWriteStatementAfter(int n);

}  // namespace platform::registry::testing
