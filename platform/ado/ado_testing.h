// Fault injection for the tests of the database layer. Not for production
// callers. Process-wide; tests call it from one thread.
#pragma once

#include "platform/ado/comerror.h"

#include <cstdint>

namespace ado::testing {

// The next Connection::Close of an open connection fails with code (and
// leaves the connection open). S_OK turns the injection off.
void FailNextClose(HRESULT code);
// The next Connection::BeginTrans fails with code (no transaction is begun).
void FailNextBeginTrans(HRESULT code);
// SQLite connections wait this long for a lock (from their next wait on);
// a negative value restores Connection::kSqliteLockWaitMs.
void SetSqliteLockWait(int milliseconds);

// After `run` more statements (Connection::Execute/ExecuteParams and
// recordset loads, on any connection) the next one fails with code without
// reaching the engine; the count of statements run restarts. A negative
// run turns the injection off.
void FailStatementAfter(int run, HRESULT code = E_FAIL);
// The statements run since the last FailStatementAfter (or the start).
int StatementsRun();
// True while an injected statement failure is still pending.
bool StatementFailurePending();

// The most steps of the engine one SQLite statement took (to its end or its
// failure) since the last reset, on any connection: how far a workload
// stays below kSqliteStatementStepLimit.
int64_t LargestStatementSteps();
void ResetLargestStatementSteps();
// Statements begun from now on run under `steps` in place of
// kSqliteStatementStepLimit (0: the limit again).
void SetStatementStepLimit(int64_t steps);

}  // namespace ado::testing
