// Database server names: "host", "host\instance", "\\host\instance", where
// the instance "MSSQLSERVER" (any case) means the server's default instance.
//
// Threads: pure functions, safe from any thread. Nothing throws except
// std::bad_alloc.
#pragma once

#include "foundation/lstring.h"

namespace QVFC {

// The name with a default-instance part dropped: when the name has an
// instance part (a backslash after its leading backslashes) and names the
// default instance (itself or one of its backslash-separated pieces), the
// result is the other pieces joined by single backslashes; otherwise the name
// unchanged. Either out pointer may be null.
LString SplitServerName(const LString& name, bool* hasInstance, bool* namesDefault);

// SplitServerName, plus "\" and the instance when the name has no instance
// part, does not name the default instance and the instance is not empty.
// "host" + "inst" gives "host\inst"; "host\MSSQLSERVER" gives "host".
LString NormalizeServerName(const LString& name, const LString& instance);

// "MSSQLSERVER".
LString DefaultSqlInstanceName();

}  // namespace QVFC
