// The Windows check of a domain password: both sides of an NTLM exchange
// (the foundation's wsspi) run in this process, the client with the user's
// credentials, the server accepting them.
//
// Threads: any thread. Failure: every failure of the exchange is a refused
// password; nothing is thrown, logged or kept of the password.
#pragma once

#include "foundation/lstring.h"

namespace QVDB {

bool ProveNtlmPassword(const QVFC::LString& domain, const QVFC::LString& user, const QVFC::LString& password);

}  // namespace QVDB
