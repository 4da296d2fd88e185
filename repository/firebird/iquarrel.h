// QVDB::IQuarrel, a quarrel of the repository (a named team of users tied to
// cases, with their roles in it), and QVDB::IQuarrelFactory. A quarrel's
// identifier is four bytes holding its number (QuarrelUid, entries.h).
#pragma once

#include "repository/firebird/entries.h"
#include "repository/firebird/ientity.h"

#include <cstdint>
#include <vector>

namespace QVDB {

class QVDB_EXPORT IQuarrel : public INamedEntity {
public:
    // Quarrel types.
    static constexpr int32_t kTypeOrdinary = 0;
    // The case quarrel of one case; never listed among a case's quarrels.
    static constexpr int32_t kTypeCase = 1;

    IQuarrel();
    // 0
    ~IQuarrel() override;
    // 1-7: the entity operations (ientity.h); the type takes no part.
    // 8-10: the quarrel's members.
    virtual void GetUsers(std::vector<SUserEntry>& list) = 0;
    virtual bool AddUser(const QVFC::LIdent& user) = 0;
    virtual bool RemoveUser(const QVFC::LIdent& user) = 0;
    // 11-13: the cases the quarrel is tied to.
    virtual void GetCases(std::vector<SCaseEntry>& list) = 0;
    virtual bool AddCase(const QVFC::LIdent& caseUid) = 0;
    virtual bool RemoveCase(const QVFC::LIdent& caseUid) = 0;
    // 14: does nothing.
    virtual void Reserved(intptr_t unused) = 0;
    // 15: the members with their details and roles, of one business entity
    // when one is given.
    virtual void GetUsersEx(std::vector<SUserEntryEx>& list, const QVFC::LIdent* business) = 0;
    // 16, 17: a member's role numbers in the quarrel.
    virtual void GetUserRoles(const QVFC::LIdent& user, std::vector<uint32_t>& roles) = 0;
    virtual void AddUserRoles(const QVFC::LIdent& user, const std::vector<uint32_t>& roles) = 0;

    // Callers set it before the quarrel is stored.
    int32_t type = kTypeOrdinary;
};

class QVDB_EXPORT IQuarrelFactory : public IFactory {
public:
    IQuarrelFactory();
    // 0
    ~IQuarrelFactory() override;
    // 1, 2: Create and Count (the quarrels of type 0).
    // 3: empty when there is none.
    virtual QVFC::TPtr<IQuarrel> FindByUID(const QVFC::LIdent& uid) = 0;
    // 4, 5
    virtual void FindByName(const QVFC::LString& name, std::vector<SQuarrelEntry>& list) = 0;
    virtual void FindByUser(const QVFC::LIdent& user, std::vector<SQuarrelEntry>& list) = 0;
    // 6: inserts the quarrel (under the wanted identifier when given); the
    // quarrel's identifier.
    virtual QVFC::LIdent Add(QVFC::TPtr<IQuarrel>& item, const QVFC::LIdent* uid) = 0;
    // 7
    virtual void GetQuarrels(std::vector<SQuarrelEntry>& list) = 0;
};

}  // namespace QVDB
