// QVDB::ICase, a case of the repository (a litigation matter), and
// QVDB::ICaseFactory, which loads, lists, counts and inserts cases. Hosts
// read and change the case fields directly and call the operations to store
// the case, to manage its quarrels and users and to lock it.
//
// Ownership, threads and failure as for every repository object
// (ientity.h); failures are thrown as QVDB::Exception.
#pragma once

#include "foundation/ldate.h"
#include "repository/firebird/entries.h"
#include "repository/firebird/ientity.h"

#include <cstdint>
#include <vector>

namespace QVDB {

class QVDB_EXPORT ICase : public INamedEntity, public ILockable {
public:
    // State bits (c_state) this system gives a meaning.
    static constexpr int32_t kStateOpenToAll = 2;
    static constexpr int32_t kStateLocked = 4;
    // Bits of a user's state on the case (cu_state).
    static constexpr int32_t kUserHasOpen = 1;
    static constexpr int32_t kUserOffline = 4;
    static constexpr int32_t kUserHoldsLock = 8;

    // Empty identifiers and texts, state 0, and the four dates set to the
    // time of construction.
    ICase();
    // 0
    ~ICase() override;

    using INamedEntity::CopyFrom;

    // 1-7: the entity operations (ientity.h).
    // 8: renews the user's lease on the case.
    virtual bool RenewLease(const QVFC::LIdent& user) = 0;
    // 9-11: operations this system leaves empty (10 and 11 return false).
    virtual void Reserved9(intptr_t unused) = 0;
    virtual bool Reserved10(intptr_t unused) = 0;
    virtual bool Reserved11(intptr_t unused) = 0;
    // 12-14: the quarrels tied to the case (case quarrels not listed).
    virtual void GetQuarrels(std::vector<SQuarrelEntry>& list) = 0;
    virtual bool AddQuarrel(const QVFC::LIdent& quarrel) = 0;
    virtual bool RemoveQuarrel(const QVFC::LIdent& quarrel) = 0;
    // 15-18: empty (16 and 17 return false).
    virtual void Reserved15(intptr_t unused) = 0;
    virtual bool Reserved16(intptr_t unused) = 0;
    virtual bool Reserved17(intptr_t unused) = 0;
    virtual void Reserved18(intptr_t unused) = 0;
    // 19, 20: the user's case-user row.
    virtual bool AddUser(const QVFC::LIdent& user) = 0;
    virtual bool RemoveUser(const QVFC::LIdent& user) = 0;
    // 21-23: the user's state bits on the case; 0 for a user without a row.
    virtual bool SetUserFlags(const QVFC::LIdent& user, int32_t bits) = 0;
    virtual bool ResetUserFlags(const QVFC::LIdent& user, int32_t bits) = 0;
    virtual int32_t GetUserFlags(const QVFC::LIdent& user) = 0;
    // 24: the users whose case-user state has any of the bits; bits 0: the
    // members of the case's quarrels (every user for a case open to all).
    virtual void GetUsers(std::vector<SUserEntry>& list, int32_t bits) = 0;
    // 25: the users with their details, of one quarrel when one is given.
    virtual void GetUsersEx(std::vector<SUserEntryEx>& list, const QVFC::LIdent* quarrel) = 0;
    // 26, 27: the case-user rows.
    virtual void GetCaseUserData(std::vector<SCaseUserEntry>& list) = 0;
    virtual void AddCaseUserData(const std::vector<SCaseUserEntry>& list) = 0;
    // 28: every field, then the named entity's copy (name and identifier).
    virtual void CopyFrom(const ICase& other) = 0;

    QVFC::LIdent beuid;
    QVFC::LString number;
    QVFC::LDate estStart;
    QVFC::LDate estEnd;
    QVFC::LDate actStart;
    QVFC::LDate actEnd;
    QVFC::LString country;
    QVFC::LString city;
    QVFC::LString courtType;
    QVFC::LString courtName;
    QVFC::LString location;
    QVFC::LString clientRef;
    QVFC::LString comment;
    int32_t state = 0;
    // The repository, in the form of the repository record's identifier.
    QVFC::LIdent ruid;
    // The case's own database where a back end keeps one.
    QVFC::LString catalog;
};

class QVDB_EXPORT ICaseFactory : public IFactory {
public:
    ICaseFactory();
    // 0
    ~ICaseFactory() override;
    // 1, 2: Create and Count (ientity.h).
    // 3: empty when not found.
    virtual QVFC::TPtr<ICase> FindByUID(const QVFC::LIdent& uid) = 0;
    // 4-6: case-insensitive prefix searches on the name, the client
    // reference (matter) and the number; the pattern is upper-cased in place.
    virtual void FindByName(QVFC::LString& pattern, std::vector<SCaseEntry>& list) = 0;
    virtual void FindByMatter(QVFC::LString& pattern, std::vector<SCaseEntry>& list) = 0;
    virtual void FindByNumber(QVFC::LString& pattern, std::vector<SCaseEntry>& list) = 0;
    // 7: the cases tied to any quarrel of the user.
    virtual void FindByUser(const QVFC::LIdent& user, std::vector<SCaseEntry>& list) = 0;
    // 8: inserts the case under uid; the identifier it is stored under
    // (empty for a null uid).
    virtual QVFC::LIdent Add(QVFC::TPtr<ICase>& item, const QVFC::LIdent* uid) = 0;
    // 9
    virtual void GetCases(std::vector<SCaseEntry>& list) = 0;
    // 10: distinct users in quarrels tied to cases.
    virtual int32_t CountAssociated() = 0;
    // 11: cases sharing a bit with the mask; mask 0: every case.
    virtual int32_t CountWithState(int32_t mask) = 0;
};

}  // namespace QVDB
