// The list entries of the repository interfaces: small plain records that
// list operations append to a vector owned by the caller, one per row, never
// clearing it. Several interfaces fill the same record (a user list of a
// quarrel, a business entity, a case or the user factory holds SUserEntry
// values), so the records are shared by every back end.
//
// A new entry has empty texts and identifiers, zero numbers and characters,
// and the empty date.
//
// Threads: plain values; nothing is shared. Nothing here throws except
// std::bad_alloc.
#pragma once

#include "foundation/ldate.h"
#include "foundation/lident.h"
#include "foundation/lstring.h"

#include <cstdint>

namespace QVDB {

// One user of a user list.
struct SUserEntry {
    QVFC::LIdent uid;
    // FormDisplayName of the user's names.
    QVFC::LString name;
};

// One user of an extended user list.
struct SUserEntryEx {
    QVFC::LIdent uid;
    QVFC::LString name;
    QVFC::LString lastName;
    QVFC::LString firstName;
    QVFC::LString email;
    QVFC::LString userName;
    // The first character of the user's state text.
    char state = 0;
    // Empty when the user never logged on.
    QVFC::LDate lastLogin{0};
    bool loggedIn = false;
    // The user's role where the list has one.
    QVFC::LString roleName;
};

// One case-user row: a user's state bits on a case.
struct SCaseUserEntry {
    QVFC::LIdent userUid;
    QVFC::LDate date{0};
    int32_t state = 0;
};

// One case of a case list.
struct SCaseEntry {
    QVFC::LIdent uid;
    QVFC::LString number;
    QVFC::LString name;
    QVFC::LString location;
    QVFC::LString comment;
    QVFC::LString clientRef;
    int32_t state = 0;
    // The case's own database where a back end keeps one; empty here.
    QVFC::LString catalog;
};

// One quarrel of a quarrel list.
struct SQuarrelEntry {
    // QuarrelUid of the quarrel number.
    QVFC::LIdent uid;
    QVFC::LString name;
    int32_t type = 0;
};

// One business entity of a business list.
struct SBusinessEntry {
    QVFC::LIdent uid;
    // The display name.
    QVFC::LString name;
};

// One permission, as the user, role and permission interfaces pass it.
struct SPermissionEntry {
    QVFC::LString serviceId;
    QVFC::LString permissionId;
    // Read from the catalogue, never written.
    QVFC::LString name;
    // Grant or catalogue state flags.
    int32_t state = 0;
};

// One role of a role list.
struct SRoleEntry {
    int32_t number = 0;
    QVFC::LString name;
    int32_t type = 0;
};

// One session of a session list.
struct SSessionEntry {
    QVFC::LIdent uid;
    QVFC::LString name;
    // Filled by the user's session list only.
    QVFC::LIdent beuid;
};

// One service granted to a user.
struct SServiceEntry {
    QVFC::LString uid;
    QVFC::LString name;
    // First characters of the service's type and state texts; 0 for none.
    char type = 0;
    char state = 0;
};

// The display name of a user: first name, one blank and last name, trimmed
// at both ends; the e-mail address when that leaves nothing.
inline QVFC::LString FormDisplayName(const QVFC::LString& firstName, const QVFC::LString& lastName,
                                     const QVFC::LString& email)
{
    QVFC::LString name = firstName + " " + lastName;
    name.TrimLeft();
    name.TrimRight();
    return name.empty() ? email : name;
}

// A quarrel's identifier: four bytes holding the number, least significant
// byte first; empty for 0.
inline QVFC::LIdent QuarrelUid(int32_t number)
{
    QVFC::LIdent uid;
    uid.SetNumber(static_cast<uint32_t>(number));
    return uid;
}

// The first character of a one-character column's text; 0 when it is empty.
inline char FirstCharacter(const QVFC::LString& text)
{
    return text.empty() ? '\0' : text[0];
}

}  // namespace QVDB
