// Who the process runs as, in the terms of a Windows logon: the account
// name, the DNS domain with the account ("domain\account"), the directory
// name and the account domain's SID. Each gives the empty text when the
// platform cannot tell.
//
// Threads: any thread. Failure: never throws but std::bad_alloc.
#pragma once

#include "foundation/lstring.h"

namespace QVDB {

// The effective user's account name.
QVFC::LString ProcessLogonUserName();
// "<DNS domain>\<account>": the DNS domain is the part of the host's
// canonical name after its first dot; empty when the host has none.
QVFC::LString ProcessLogonDnsName();
// The user's distinguished name in a directory: this back end reaches no
// directory, so there is none.
QVFC::LString ProcessLogonUserDN();
// The domain part of a "domain\account" text: everything before the last
// backslash, or the whole text without one.
QVFC::LString LogonDomainOf(const QVFC::LString& qualified);

}  // namespace QVDB
