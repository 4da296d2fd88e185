// Who the process runs as, in the terms of a Windows logon: the account
// name, the DNS domain with the account ("domain\account"), the directory
// name and the account domain's SID. Each gives the empty text when the
// platform cannot tell.
//
// The directory name is looked up in the directory this machine names: the
// server of the directory settings that the logon's directory check keeps
// ("Uri" below HKEY_CURRENT_USER, then HKEY_LOCAL_MACHINE, in
// "SOFTWARE\Quovella\Harl Quovella\ActiveDirectory") or, when that is
// empty, the system's LDAP client configuration (ldap.conf, ~/.ldaprc,
// LDAPURI); bound with the user's Kerberos ticket, else as the settings'
// "BindDN" with "BindPassword" (enciphered there), over TLS only.
//
// Threads: any thread. Failure: never throws but std::bad_alloc.
#pragma once

#include "foundation/lstring.h"

namespace QVDB {

// The effective user's account name, or the one SetProcessAccountName gave.
QVFC::LString ProcessLogonUserName();
// Puts an account name in the effective user's place for every call here
// (empty: the effective user's again). For tests, which run as whoever runs
// them.
void SetProcessAccountName(const QVFC::LString& account);
// "<DNS domain>\<account>": the DNS domain is the part of the host's
// canonical name after its first dot; empty when the host has none.
QVFC::LString ProcessLogonDnsName();
// The process user's distinguished name in the directory (LogonUserDNOf).
QVFC::LString ProcessLogonUserDN();
// The distinguished name of the person account of that name (matched as the
// directory matches, without regard to case), below the domain root that the
// server's root entry names. Empty when there is no directory, it cannot be
// reached or bound to, or it holds no such account. Blocks for at most the
// directory's time-out per request.
QVFC::LString LogonUserDNOf(const QVFC::LString& account);
// The domain part of a "domain\account" text: everything before the last
// backslash, or the whole text without one.
QVFC::LString LogonDomainOf(const QVFC::LString& qualified);

}  // namespace QVDB
