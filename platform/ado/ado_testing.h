// Fault injection for the tests of the database layer. Not for production
// callers. Process-wide; tests call it from one thread.
#pragma once

#include "platform/ado/comerror.h"

namespace ado::testing {

// The next Connection::Close of an open connection fails with code (and
// leaves the connection open). S_OK turns the injection off.
void FailNextClose(HRESULT code);
// The next Connection::BeginTrans fails with code (no transaction is begun).
void FailNextBeginTrans(HRESULT code);

}  // namespace ado::testing
