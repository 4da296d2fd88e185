// LUserImpl: the Firebird back end's repository user, one row of QVUser and
// everything the repository keeps for it in other tables (memberships, case
// access and state bits, roles and permissions, preferences).
//
// Made only by the user factory (and its logons), bound to the factory's
// database object; callers hold it through QVFC::TPtr. Besides the record
// fields of QVDB::IUser it keeps only the cases it opened and has not closed;
// every other operation reads and writes the repository at once.
//
// Threads: all database work runs under the database object's lock; the
// open-case list has a lock of its own, taken only inside the database
// object's lock. The record fields have no lock: one thread must not change
// them while another stores the object.
// Failure: every operation raises the repository exception naming it
// ("IUser::Store" ...); the stored-procedure calls name the procedure call
// ("StoredProc::AddCaseUser" ...).
#pragma once

#include "foundation/lident.h"
#include "foundation/lsync.h"
#include "repository/firebird/database.h"
#include "repository/firebird/iuser.h"
#include "repository/firebird/user/prefslists.h"

#include <cstdint>
#include <map>
#include <vector>

namespace QVDB {

// OpenCase's results.
enum EOpenCaseResult : int32_t {
    kOpenCaseNoCase = 0,          // the case has no row
    kOpenCaseOpened = 1,          // the user's open bit is set now
    kOpenCaseAlreadyOpen = 2,     // the user's open bit was set already
    kOpenCaseOffline = 4,         // offline for the user on a repository that is not offline
    kOpenCaseLocked = 8,          // the case, or the user's own lock on it, is locked
    kOpenCaseFailed = -65536,     // the lease or the open bit could not be written
};

// Bits of a user's state on a case (cu_state).
enum ECaseUserBits : int32_t {
    kCaseUserOpen = 1,
    kCaseUserOffline = 4,
    kCaseUserLock = 8,
};

// Bits of a case's state (c_state).
enum ECaseBits : int32_t {
    kCaseOpenToAll = 2,
    kCaseLocked = 4,
};

class LUserImpl : public IUser, public DBImpl {
public:
    // An empty user bound to the database object; the state code starts
    // as a blank.
    explicit LUserImpl(const QVFC::TPtr<IDatabase>& database);
    ~LUserImpl() override;
    LUserImpl(const LUserImpl&) = delete;
    LUserImpl& operator=(const LUserImpl&) = delete;

    using IUser::CopyFrom;

    // 1, 2, 8: the user's row.
    bool Store(int32_t option) override;
    bool Delete() override;
    void Logoff() override;

    // 9-15, 20-23, 47, 48: memberships.
    void GetBusinesses(std::vector<SBusinessEntry>& list) override;
    bool AddBusiness(const QVFC::LIdent& business) override;
    bool RemoveBusiness(const QVFC::LIdent& business) override;
    void GetQuarrels(std::vector<SQuarrelEntry>& list) override;
    bool AddQuarrel(const QVFC::LIdent& quarrel) override;
    bool RemoveQuarrel(const QVFC::LIdent& quarrel) override;
    void GetSessionQuarrels(const QVFC::LIdent& session, std::vector<SQuarrelEntry>& list) override;
    void GetQuarrelServices(const QVFC::LIdent& quarrel, std::vector<SServiceEntry>& list) override;
    bool AddQuarrelService(const QVFC::LIdent& quarrel, QVFC::LString serviceId) override;
    bool RemoveQuarrelService(const QVFC::LIdent& quarrel, QVFC::LString serviceId) override;
    void GetSessions(bool includeClosed, std::vector<SSessionEntry>& list) override;
    bool AddSession(const QVFC::LIdent& session) override;
    bool RemoveSession(const QVFC::LIdent& session) override;

    // Slots of the other back ends: nothing, and false where they answer.
    void Reserved16(int32_t, int32_t) override {}
    bool Reserved17(int32_t, int32_t, int32_t) override { return false; }
    bool Reserved18(int32_t, int32_t, int32_t) override { return false; }
    void Reserved19(int32_t, int32_t, int32_t, int32_t) override {}
    void Reserved24(int32_t, int32_t, int32_t, int32_t) override {}
    void Reserved25(int32_t, int32_t, int32_t, int32_t) override {}
    void Reserved26(int32_t, int32_t, int32_t) override {}
    void Reserved27(QVFC::LString, QVFC::LString, int32_t, int32_t) override {}
    void Reserved52(intptr_t) override {}
    void Reserved53(intptr_t) override {}
    void Reserved54(intptr_t) override {}
    void Reserved55(intptr_t) override {}

    // 28-35, 40, 41: case access.
    void GetCases(std::vector<SCaseEntry>& list, int32_t flags) override;
    void GetCasesWithPerm(const SPermissionEntry& permission, std::vector<SCaseEntry>& list) override;
    // An EOpenCaseResult. Starts over after a deadlock or update conflict
    // in a transaction of its own, at most kOpenCaseAttempts times (then
    // kOpenCaseFailed); one in the builder's external transaction is raised.
    int32_t OpenCase(const QVFC::LIdent& caseUid) override;
    [[nodiscard]] bool CloseCase(const QVFC::LIdent& caseUid) override;
    bool SetCaseFlags(const QVFC::LIdent& caseUid, int32_t bits) override;
    bool ResetCaseFlags(const QVFC::LIdent& caseUid, int32_t bits) override;
    int32_t GetCaseFlags(const QVFC::LIdent& caseUid) override;
    // Renewing is the case's own business: always false here.
    bool RenewCaseLease(const QVFC::LIdent&) override { return false; }
    bool AddCase(const QVFC::LIdent& caseUid) override;
    bool RemoveCase(const QVFC::LIdent& caseUid) override;

    // 36-39, 42-46, 49-51: roles and permissions.
    bool SetBusinessRole(const QVFC::LIdent& business, int32_t role) override;
    QVFC::TPtr<IRole> GetBusinessRole(const QVFC::LIdent& business) override;
    bool SetBusinessPerms(const QVFC::LIdent& business, const std::vector<SPermissionEntry>& list) override;
    void GetBusinessPerms(const QVFC::LIdent& business, std::vector<SPermissionEntry>& list) override;
    bool SetCaseRole(const QVFC::LIdent& caseUid, int32_t role) override;
    QVFC::TPtr<IRole> GetCaseRole(const QVFC::LIdent& caseUid) override;
    bool SetCasePerms(const QVFC::LIdent& caseUid, const std::vector<SPermissionEntry>& list) override;
    void GetCasePerms(const QVFC::LIdent& caseUid, std::vector<SPermissionEntry>& list) override;
    void GetAllCasePerms(const QVFC::LIdent& caseUid, std::vector<SPermissionEntry>& list,
                         bool ignoreOpenCase) override;
    // Not served by this back end: the not-implemented exception.
    bool SetSessionPerms(intptr_t first, intptr_t second) override;
    void GetSessionPerms(intptr_t first, intptr_t second) override;
    void GetAllSessionPerms(intptr_t first, intptr_t second) override;

    // 56-64: preferences and the lists kept in them.
    QVFC::LString GetPref(const QVFC::LString& key) override;
    void SetPref(const QVFC::LString& key, const QVFC::LString& value) override;
    void RemovePref(const QVFC::LString& key) override;
    void GetAllPrefs(std::map<QVFC::LString, QVFC::LString>& prefs) override;
    void SetAllPrefs(const std::map<QVFC::LString, QVFC::LString>& prefs) override;
    void GetMyCases(std::vector<QVFC::LIdent>& cases) override;
    void SetMyCases(const std::vector<QVFC::LIdent>& cases) override;
    // The active flags and the primary issue are neither stored nor filled.
    void GetCaseIssues(const QVFC::LIdent& caseUid, std::vector<int32_t>& issues, std::vector<bool>& active,
                       int32_t& primary) override;
    void SetCaseIssues(const QVFC::LIdent& caseUid, const std::vector<int32_t>& issues,
                       const std::vector<bool>& active, int32_t primary) override;

    // The cases this object opened and has not closed, in opening order.
    std::vector<QVFC::LIdent> GetOpenCases();

    // How many times OpenCase starts over after deadlocks before it gives up.
    static constexpr int kOpenCaseAttempts = 1000;

private:
    // One attempt of OpenCase; false when a deadlock ends it.
    bool OpenCaseAttempt(const QVFC::LIdent& caseUid, const QVFC::LString& stateSql, const QVFC::LString& lockSql,
                         int32_t& result);
    // The role of the first row of a query on the operation's statement, made
    // by the builder's role factory; empty when there is no row.
    QVFC::TPtr<IRole> ReadRole(IBPP::Statement& st);
    // Whether the case is open to every user (run on the operation's
    // statement).
    static bool IsOpenToAll(IBPP::Statement& st, const QVFC::LIdent& caseUid);
    // The implicit role's grants become exactly the list.
    bool SetImplicitPerms(const char* method, const QVFC::LIdent& scope, bool onCase,
                          const std::vector<SPermissionEntry>& list);
    // RemovePref on the given transaction (null: as any operation chooses).
    void RemovePrefIn(const QVFC::LString& key, const IBPP::Transaction& tr);
    void ReadCases(const char* method, const QVFC::LString& sql, const std::vector<QVFC::LString>& params,
                   std::vector<SCaseEntry>& list);

    std::vector<QVFC::LIdent> m_openCases;
    QVFC::LMutex m_openCasesLock;
};

}  // namespace QVDB
