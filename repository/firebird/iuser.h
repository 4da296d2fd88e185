// QVDB::IUser, a user of the repository (the record, memberships, case
// access, roles and permissions, preferences), and QVDB::IUserFactory, which
// finds, lists and adds users and logs them on.
//
// Identifiers are passed by constant reference; "by value" arguments are the
// operation's own copy. Ownership, threads and failure as for every
// repository object (ientity.h).
#pragma once

#include "foundation/lpassword.h"
#include "repository/firebird/entries.h"
#include "repository/firebird/ientity.h"
#include "repository/firebird/irole.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

namespace QVDB {

// Passed in place of a password to ask for integrated Windows logon; the
// user factories compare it case-sensitively and in full.
inline constexpr const char kIntegratedLogonMarker[] =
    "~~~{8D3C52A4-6F0B-4E71-9A2E-5C7D1B3F0E96}~~~{2B7E9F14-A3C6-4D58-8E01-F6A4C9D2B753}~~~";
static_assert(sizeof(kIntegratedLogonMarker) == 86);

// What a host sends with every logon: which kind of client and which
// application logs on, the token that identifies the client machine and its
// Windows session, and the machine's name. The back ends that keep user
// sessions record the three texts with the session; the Firebird back end
// reads none of it.
struct SLoginRequirements {
    static constexpr size_t kMaxClientApplication = 100;
    static constexpr size_t kMaxClientMachine = 260;

    SLoginRequirements() = default;
    // An absent text keeps its default; a given one (even empty) replaces
    // it, the application and machine names cut to their limits.
    explicit SLoginRequirements(int32_t clientKind, const char* clientApplication = nullptr,
                                const char* accessToken = nullptr, const char* clientMachine = nullptr)
        : m_nClientKind(clientKind)
    {
        if (clientApplication)
            m_strClientApplication = QVFC::LString(clientApplication).substr(0, kMaxClientApplication);
        if (accessToken)
            m_strAccessToken = accessToken;
        if (clientMachine)
            m_strClientMachine = QVFC::LString(clientMachine).substr(0, kMaxClientMachine);
    }

    int32_t m_nClientKind = 1;
    QVFC::LString m_strClientApplication = "Unknown";
    QVFC::LString m_strAccessToken;
    QVFC::LString m_strClientMachine = "Unknown";
};

// A token of a token logon, the back ends' that serve one; the Firebird back
// end never makes one.
struct SAuthToken {};

class QVDB_EXPORT IUser : public INamedEntity {
public:
    IUser();
    // 0
    ~IUser() override;
    // 1-7: the entity operations (ientity.h).
    // 8: clears the logged-in mark.
    virtual void Logoff() = 0;

    // 9-15: memberships of business entities, quarrels and sessions.
    virtual void GetBusinesses(std::vector<SBusinessEntry>& list) = 0;
    virtual bool AddBusiness(const QVFC::LIdent& business) = 0;
    virtual bool RemoveBusiness(const QVFC::LIdent& business) = 0;
    virtual void GetQuarrels(std::vector<SQuarrelEntry>& list) = 0;
    virtual bool AddQuarrel(const QVFC::LIdent& quarrel) = 0;
    virtual bool RemoveQuarrel(const QVFC::LIdent& quarrel) = 0;
    virtual void GetSessionQuarrels(const QVFC::LIdent& session, std::vector<SQuarrelEntry>& list) = 0;
    // 16-19: slots of the other back ends.
    virtual void Reserved16(int32_t a, int32_t b) = 0;
    virtual bool Reserved17(int32_t a, int32_t b, int32_t c) = 0;
    virtual bool Reserved18(int32_t a, int32_t b, int32_t c) = 0;
    virtual void Reserved19(int32_t a, int32_t b, int32_t c, int32_t d) = 0;
    // 20-22: the services granted to the user in a quarrel.
    virtual void GetQuarrelServices(const QVFC::LIdent& quarrel, std::vector<SServiceEntry>& list) = 0;
    virtual bool AddQuarrelService(const QVFC::LIdent& quarrel, QVFC::LString serviceId) = 0;
    virtual bool RemoveQuarrelService(const QVFC::LIdent& quarrel, QVFC::LString serviceId) = 0;
    // 23
    virtual void GetSessions(bool includeClosed, std::vector<SSessionEntry>& list) = 0;
    // 24-27: slots of the other back ends.
    virtual void Reserved24(int32_t a, int32_t b, int32_t c, int32_t d) = 0;
    virtual void Reserved25(int32_t a, int32_t b, int32_t c, int32_t d) = 0;
    virtual void Reserved26(int32_t a, int32_t b, int32_t c) = 0;
    virtual void Reserved27(QVFC::LString a, QVFC::LString b, int32_t c, int32_t d) = 0;

    // 28-35: case access.
    virtual void GetCases(std::vector<SCaseEntry>& list, int32_t flags) = 0;
    // Only the permission's service and permission identifiers are read.
    virtual void GetCasesWithPerm(const SPermissionEntry& permission, std::vector<SCaseEntry>& list) = 0;
    // The opening result code.
    virtual int32_t OpenCase(const QVFC::LIdent& caseUid) = 0;
    [[nodiscard]] virtual bool CloseCase(const QVFC::LIdent& caseUid) = 0;
    virtual bool SetCaseFlags(const QVFC::LIdent& caseUid, int32_t bits) = 0;
    virtual bool ResetCaseFlags(const QVFC::LIdent& caseUid, int32_t bits) = 0;
    virtual int32_t GetCaseFlags(const QVFC::LIdent& caseUid) = 0;
    virtual bool RenewCaseLease(const QVFC::LIdent& caseUid) = 0;

    // 36-39: the user's role and own permissions in a business entity.
    virtual bool SetBusinessRole(const QVFC::LIdent& business, int32_t role) = 0;
    virtual QVFC::TPtr<IRole> GetBusinessRole(const QVFC::LIdent& business) = 0;
    virtual bool SetBusinessPerms(const QVFC::LIdent& business, const std::vector<SPermissionEntry>& list) = 0;
    virtual void GetBusinessPerms(const QVFC::LIdent& business, std::vector<SPermissionEntry>& list) = 0;
    // 40, 41: the user's case-user row.
    virtual bool AddCase(const QVFC::LIdent& caseUid) = 0;
    virtual bool RemoveCase(const QVFC::LIdent& caseUid) = 0;
    // 42-46: the user's role and permissions on a case.
    virtual bool SetCaseRole(const QVFC::LIdent& caseUid, int32_t role) = 0;
    virtual QVFC::TPtr<IRole> GetCaseRole(const QVFC::LIdent& caseUid) = 0;
    virtual bool SetCasePerms(const QVFC::LIdent& caseUid, const std::vector<SPermissionEntry>& list) = 0;
    virtual void GetCasePerms(const QVFC::LIdent& caseUid, std::vector<SPermissionEntry>& list) = 0;
    virtual void GetAllCasePerms(const QVFC::LIdent& caseUid, std::vector<SPermissionEntry>& list,
                                 bool ignoreOpenCase) = 0;
    // 47, 48: session membership.
    virtual bool AddSession(const QVFC::LIdent& session) = 0;
    virtual bool RemoveSession(const QVFC::LIdent& session) = 0;
    // 49-51: session permissions.
    virtual bool SetSessionPerms(intptr_t first, intptr_t second) = 0;
    virtual void GetSessionPerms(intptr_t first, intptr_t second) = 0;
    virtual void GetAllSessionPerms(intptr_t first, intptr_t second) = 0;
    // 52-55: slots of the other back ends.
    virtual void Reserved52(intptr_t unused) = 0;
    virtual void Reserved53(intptr_t unused) = 0;
    virtual void Reserved54(intptr_t unused) = 0;
    virtual void Reserved55(intptr_t unused) = 0;

    // 56-60: preferences; a missing key reads as an empty text.
    virtual QVFC::LString GetPref(const QVFC::LString& key) = 0;
    virtual void SetPref(const QVFC::LString& key, const QVFC::LString& value) = 0;
    virtual void RemovePref(const QVFC::LString& key) = 0;
    virtual void GetAllPrefs(std::map<QVFC::LString, QVFC::LString>& prefs) = 0;
    virtual void SetAllPrefs(const std::map<QVFC::LString, QVFC::LString>& prefs) = 0;
    // 61-64: lists kept in preferences.
    virtual void GetMyCases(std::vector<QVFC::LIdent>& cases) = 0;
    virtual void SetMyCases(const std::vector<QVFC::LIdent>& cases) = 0;
    virtual void GetCaseIssues(const QVFC::LIdent& caseUid, std::vector<int32_t>& issues, std::vector<bool>& active,
                               int32_t& primary) = 0;
    virtual void SetCaseIssues(const QVFC::LIdent& caseUid, const std::vector<int32_t>& issues,
                               const std::vector<bool>& active, int32_t primary) = 0;

    // A further text that no Firebird operation reads or writes.
    QVFC::LString otherText;
    QVFC::LString lastName;
    QVFC::LString firstName;
    QVFC::LString email;
    QVFC::LString userName;
    // The stored form, never the clear text.
    QVFC::LPassword password;
    QVFC::LString prompt;
    QVFC::LString answer;
    QVFC::LString message;
    QVFC::LString language;
    QVFC::LString country;
    QVFC::LString variant;
    // The state code: the first character of the stored state text.
    char state = 0;
    QVFC::LString legacyGuid;
};

class QVDB_EXPORT IUserFactory : public IFactory {
public:
    IUserFactory();
    // 0
    ~IUserFactory() override;
    // 1, 2: Create and Count (ientity.h).
    // 3: trusted logon: the host vouches for the user.
    virtual QVFC::TPtr<IUser> Login(const SLoginRequirements& requirements, const QVFC::LString& userName,
                                    bool trusted, QVFC::TPtr<IUser> user) = 0;
    // 4: password logon with the clear password.
    virtual QVFC::TPtr<IUser> Login(const SLoginRequirements& requirements, const QVFC::LString& userName,
                                    const QVFC::LString& password, bool exactCase) = 0;
    // 5: session logon.
    virtual QVFC::TPtr<IUser> Login(const SLoginRequirements& requirements, const QVFC::LString& sessionId,
                                    bool* flag) = 0;
    // 6: token logon.
    virtual QVFC::TPtr<IUser> LoginToken(const SLoginRequirements& requirements, QVFC::LString& text,
                                         const SAuthToken* incoming, SAuthToken*& reply) = 0;
    // 7, 8: look-ups; empty when no user fits.
    virtual QVFC::TPtr<IUser> FindByUID(const QVFC::LIdent& uid) = 0;
    virtual QVFC::TPtr<IUser> FindByUsername(const QVFC::LString& userName) = 0;
    // 9: the user whose credentials check.
    virtual QVFC::TPtr<IUser> FindByUsername(const QVFC::LString& userName, const QVFC::LString& password,
                                             bool exactCase, const SLoginRequirements& requirements) = 0;
    // 10: inserts the user under uid; the identifier it is stored under.
    virtual QVFC::LIdent Add(QVFC::TPtr<IUser>& item, const QVFC::LIdent* uid) = 0;
    // 11, 12: every user, or those with a named role in the business entity.
    virtual void GetUsers(std::vector<SUserEntry>& list) = 0;
    virtual void GetUsersEx(std::vector<SUserEntryEx>& list, const QVFC::LIdent* business) = 0;
    // 13: the user with that legacy identifier.
    virtual QVFC::LIdent MapToUID(const QVFC::LString& legacyGuid) = 0;
    // 14-17: domain logon.
    virtual void SetAuthDomain(const char* domain, const char* domainSid) = 0;
    virtual QVFC::LString GetAuthDomain(int32_t unused) = 0;
    virtual QVFC::LString GetAuthDomainSid(int32_t unused) = 0;
    virtual void UpdateADSid(int32_t unused) = 0;
    // 18-21: the process user's logon names.
    virtual QVFC::LString GetLogonUserName() = 0;
    virtual QVFC::LString GetLogonDomain() = 0;
    virtual QVFC::LString GetLogonUserDN() = 0;
    virtual QVFC::LString GetLogonDomainSid() = 0;
};

}  // namespace QVDB
