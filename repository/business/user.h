// NGDB::LUserImpl: a user of the repository database on a server, one
// QVUSER row and what the other tables hold for it: memberships of
// businesses and quarrels, the user's cases with their case-user flags and
// leases, roles and permissions per business and per case, and the user's
// preferences (QVUSERPREF) with the lists kept in them.
//
// Made by the user factory (userfactory.h) from a QVUSER row, bound to the
// factory's database handle; callers hold it through QVFC::TPtr. Besides the
// record fields it keeps the cases it opened and has not closed.
//
// Threads: reads hold the handle's lock from before the statement until the
// last row; OpenCase holds it across its whole sequence. The open-case list
// has a mutex of its own, always taken after the handle's lock.
// Failure: reads give what was read so far and raise repository exceptions
// naming the operation ("LUserImpl::GetCases" ...); statements that change
// rows log a failure and report it by their result where they have one.
// OpenCase raises the miscellaneous exception (code 19) when its checks
// cannot be read.
#pragma once

#include "foundation/lsync.h"
#include "repository/business/repdbqueryset.h"
#include "repository/firebird/iuser.h"

#include <cstdint>
#include <map>
#include <vector>

namespace NGDB {

class LUserImpl : public QVDB::IUser, public CRepDBSimpleQuerySet {
public:
    // OpenCase's answers.
    enum EOpenCase : int32_t {
        kOpenNoCase = 0,
        kOpened = 1,
        kOpenAlready = 2,
        kOpenOffline = 4,
        kOpenHeld = 8,
        kOpenFailed = -65536,
    };
    // Case-user bits (CU_STATE) and case bits (C_STATE) read here.
    static constexpr int32_t kCaseUserOpen = 1;
    static constexpr int32_t kCaseUserOffline = 4;
    static constexpr int32_t kCaseUserExclusive = 8;
    static constexpr int32_t kCaseOpenToAll = 2;
    static constexpr int32_t kCaseHeld = 4;
    // The lease of a case-user row, in seconds.
    static constexpr int32_t kLeaseSeconds = 30;
    // The role of every user of a case open to all.
    static constexpr int32_t kOpenToAllRole = 1;

    explicit LUserImpl(const QVFC::TPtr<IDatabase>& db);
    ~LUserImpl() override;

    using QVDB::IUser::CopyFrom;

    // The record fields to the user's row; false when there is no row or
    // the row cannot be saved.
    bool Store(int32_t option = 0) override;
    // The preferences and the row in one transaction; true when the row's
    // delete succeeded and the transaction committed.
    bool Delete() override;
    // Clears the logged-in mark; the result is not reported.
    void Logoff() override;

    void GetBusinesses(std::vector<QVDB::SBusinessEntry>& list) override;
    bool AddBusiness(const QVFC::LIdent& business) override;
    bool RemoveBusiness(const QVFC::LIdent& business) override;
    // Quarrels of type 1 (a case's own) are not listed.
    void GetQuarrels(std::vector<QVDB::SQuarrelEntry>& list) override;
    bool AddQuarrel(const QVFC::LIdent& quarrel) override;
    bool RemoveQuarrel(const QVFC::LIdent& quarrel) override;
    void GetSessionQuarrels(const QVFC::LIdent&, std::vector<QVDB::SQuarrelEntry>&) override {}
    void Reserved16(int32_t, int32_t) override {}
    bool Reserved17(int32_t, int32_t, int32_t) override { return false; }
    bool Reserved18(int32_t, int32_t, int32_t) override { return false; }
    void Reserved19(int32_t, int32_t, int32_t, int32_t) override {}
    // Only closes the object's query set.
    void GetQuarrelServices(const QVFC::LIdent&, std::vector<QVDB::SServiceEntry>&) override { (void)Close(); }
    bool AddQuarrelService(const QVFC::LIdent&, QVFC::LString) override { return false; }
    bool RemoveQuarrelService(const QVFC::LIdent&, QVFC::LString) override { return false; }
    void GetSessions(bool, std::vector<QVDB::SSessionEntry>&) override {}
    void Reserved24(int32_t, int32_t, int32_t, int32_t) override {}
    void Reserved25(int32_t, int32_t, int32_t, int32_t) override {}
    void Reserved26(int32_t, int32_t, int32_t) override {}
    void Reserved27(QVFC::LString, QVFC::LString, int32_t, int32_t) override {}

    // flags 0: the cases of the user's quarrels and every case open to all;
    // otherwise the cases whose case-user row has any of the flags.
    void GetCases(std::vector<QVDB::SCaseEntry>& list, int32_t flags) override;
    void GetCasesWithPerm(const QVDB::SPermissionEntry& permission, std::vector<QVDB::SCaseEntry>& list) override;
    // An EOpenCase answer.
    int32_t OpenCase(const QVFC::LIdent& caseUid) override;
    // Forgets the case in the open-case list; no row changes. Always true.
    [[nodiscard]] bool CloseCase(const QVFC::LIdent& caseUid) override;
    bool SetCaseFlags(const QVFC::LIdent& caseUid, int32_t bits) override;
    bool ResetCaseFlags(const QVFC::LIdent& caseUid, int32_t bits) override;
    // 0 when the user has no row for the case.
    int32_t GetCaseFlags(const QVFC::LIdent& caseUid) override;
    // The exclusive open of the case for the user; false when it failed.
    bool RenewCaseLease(const QVFC::LIdent& caseUid) override;
    bool AddCase(const QVFC::LIdent& caseUid) override;
    bool RemoveCase(const QVFC::LIdent& caseUid) override;

    bool SetBusinessRole(const QVFC::LIdent& business, int32_t role) override;
    QVFC::TPtr<QVDB::IRole> GetBusinessRole(const QVFC::LIdent& business) override;
    // The user's implicit role in the business gets exactly the list, in one
    // transaction; false when there is no such role or a grant is refused.
    bool SetBusinessPerms(const QVFC::LIdent& business, const std::vector<QVDB::SPermissionEntry>& list) override;
    void GetBusinessPerms(const QVFC::LIdent& business, std::vector<QVDB::SPermissionEntry>& list) override;
    bool SetCaseRole(const QVFC::LIdent& caseUid, int32_t role) override;
    QVFC::TPtr<QVDB::IRole> GetCaseRole(const QVFC::LIdent& caseUid) override;
    bool SetCasePerms(const QVFC::LIdent& caseUid, const std::vector<QVDB::SPermissionEntry>& list) override;
    void GetCasePerms(const QVFC::LIdent& caseUid, std::vector<QVDB::SPermissionEntry>& list) override;
    // The user's effective permissions on the case, one entry per service
    // and permission with the states of its grants joined.
    void GetAllCasePerms(const QVFC::LIdent& caseUid, std::vector<QVDB::SPermissionEntry>& list,
                         bool ignoreOpenToAll) override;
    bool AddSession(const QVFC::LIdent&) override { return false; }
    bool RemoveSession(const QVFC::LIdent&) override { return false; }
    // Not served: the not-implemented exception.
    bool SetSessionPerms(intptr_t, intptr_t) override;
    void GetSessionPerms(intptr_t, intptr_t) override;
    void GetAllSessionPerms(intptr_t, intptr_t) override;
    void Reserved52(intptr_t) override {}
    void Reserved53(intptr_t) override {}
    void Reserved54(intptr_t) override {}
    void Reserved55(intptr_t) override {}

    // Preferences: the last row of a key; one row per key after SetPref,
    // which replaces the old value in one transaction (a refused store keeps
    // it).
    QVFC::LString GetPref(const QVFC::LString& key) override;
    void SetPref(const QVFC::LString& key, const QVFC::LString& value) override;
    void RemovePref(const QVFC::LString& key) override;
    // Keys the map holds already keep their values.
    void GetAllPrefs(std::map<QVFC::LString, QVFC::LString>& prefs) override;
    void SetAllPrefs(const std::map<QVFC::LString, QVFC::LString>& prefs) override;
    // The "MyCases.<n>" chunks up to the first empty one; an empty list
    // writes nothing.
    void GetMyCases(std::vector<QVFC::LIdent>& cases) override;
    void SetMyCases(const std::vector<QVFC::LIdent>& cases) override;
    void GetCaseIssues(const QVFC::LIdent& caseUid, std::vector<int32_t>& issues, std::vector<bool>& active,
                       int32_t& primary) override
    {
        GetCaseIssuePrefs(caseUid, issues, active, primary);
    }
    void SetCaseIssues(const QVFC::LIdent& caseUid, const std::vector<int32_t>& issues,
                       const std::vector<bool>& active, int32_t primary) override
    {
        SetCaseIssuePrefs(caseUid, issues, active, primary);
    }
    // The current issues, their active flags and the primary issue of a
    // case (0 when none is stored).
    void GetCaseIssuePrefs(const QVFC::LIdent& caseUid, std::vector<int32_t>& issues, std::vector<bool>& active,
                           int32_t& primary);
    void SetCaseIssuePrefs(const QVFC::LIdent& caseUid, const std::vector<int32_t>& issues,
                           const std::vector<bool>& active, int32_t primary);

    // The cases this object opened and has not closed, in opening order.
    std::vector<QVFC::LIdent> GetOpenCases();

private:
    int32_t DoOpenCase(const QVFC::LIdent& caseUid);
    // The first row's CU_STATE of the statement, or -1 without a row;
    // raises when it cannot be read.
    int32_t FirstCaseUserState(const std::string& sql, const std::vector<ado::Variant>& params);
    bool IsOpenToAll(const QVFC::LIdent& caseUid);
    QVFC::TPtr<QVDB::IRole> ReadRole(const char* context, const std::string& sql,
                                     const std::vector<ado::Variant>& params);
    void ReadPermissions(const std::string& sql, const std::vector<ado::Variant>& params,
                         std::vector<QVDB::SPermissionEntry>& list);
    // The role's grants become the list in one transaction; false when a
    // statement is refused (the old grants then stay).
    bool SetRolePerms(int32_t role, const std::vector<QVDB::SPermissionEntry>& list);
    bool DeletePref(const QVFC::LString& key);
    void RememberOpenCase(const QVFC::LIdent& caseUid);

    std::vector<QVFC::LIdent> m_openCases;
    QVFC::LMutex m_openCasesLock;
};

}  // namespace NGDB
