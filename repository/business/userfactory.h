// NGDB::LUserFactoryImpl: the user factory (number 2) of the back end over
// the repository database on a server. It logs users on (by password, by
// the integrated-logon marker, by a Windows domain password, trusted, or by
// an existing session), looks users up, lists and adds them, and keeps the
// repository's directory settings (the domain and its SID, both stored
// enciphered).
//
// Logon by password compares the stored form of the password (db_encrypt,
// Base64), never the clear text, unless the repository is in domain logon
// (a domain is stored: Windows proves the password by an NTLM exchange in
// this process) or its logon mode is "insecure". Passwords reach only the
// encipherment and the Windows check; nothing logs or keeps them. A wrong
// password, an unknown user and a refused domain check all give no user.
// The factory does not look at the user's state.
//
// A repository behind the remote access server is not served yet: on such a
// database the logons give no user and the directory settings read empty.
//
// Ownership: counted; every user handed out is a new LUserImpl owned by the
// caller and bound to the factory's database handle.
// Threads: every read holds the handle's lock from before its statement
// until its last row; writes and the Windows check take none.
// Failure: reads that cannot be opened give the empty answer; what escapes a
// read becomes a repository exception naming the operation; Add with a
// taken user name and UpdateADSid without the domain's SID raise.
#pragma once

#include "repository/business/repdbqueryset.h"
#include "repository/firebird/iuser.h"

#include <functional>
#include <string_view>

namespace NGRepos {
class CRASRepositoryDB;
}

namespace NGDB {

class LUserImpl;

using QVDB::kIntegratedLogonMarker;

// The application exception of UpdateADSid when the domain's SID cannot be
// found, and its text.
inline constexpr int32_t kCodeDomainUnreachable = 31;
inline constexpr char kDomainUnreachableText[] =
    "You must logon to a machine with appropriate access to the correct domain in order to gain access to this "
    "repository.\r\nPlease contact your Harl Quovella Administrator.";

// Whether Windows accepts the password of the user in the domain: an NTLM
// exchange of a client with the user's credentials and a server, both in
// this process. Every failure of the exchange is a no.
bool VerifyDomainPassword(const QVFC::LString& domain, const QVFC::LString& userName, const QVFC::LString& password);

class LUserFactoryImpl : public QVDB::IUserFactory, public CRepDBSimpleQuerySet {
public:
    // Whether Windows accepts a domain password (tests put their own in
    // VerifyDomainPassword's place).
    using DomainCheck = std::function<bool(const QVFC::LString& domain, const QVFC::LString& userName,
                                           const QVFC::LString& password)>;
    // Whose domain SID a name has (tests put their own in the platform's
    // look-up's place).
    using SidLookup = std::function<QVFC::LString(const QVFC::LString& name)>;

    explicit LUserFactoryImpl(const QVFC::TPtr<IDatabase>& db);
    ~LUserFactoryImpl() override;

    // A blank user bound to the handle.
    QVFC::TPtr<QVDB::IEntity> Create() override;
    // -1 when the count cannot be read.
    int32_t Count() override;

    // The interface's logons, under their own names below.
    QVFC::TPtr<QVDB::IUser> Login(const QVDB::SLoginRequirements& requirements, const QVFC::LString& userName,
                                  bool allowWithoutDomain, QVFC::TPtr<QVDB::IUser> user) override
    {
        return LoginTrusted(requirements, userName, allowWithoutDomain, user);
    }
    QVFC::TPtr<QVDB::IUser> Login(const QVDB::SLoginRequirements& requirements, const QVFC::LString& userName,
                                  const QVFC::LString& password, bool exactCase) override
    {
        return LoginPassword(requirements, userName, password, exactCase);
    }
    QVFC::TPtr<QVDB::IUser> Login(const QVDB::SLoginRequirements& requirements, const QVFC::LString& sessionId,
                                  bool* flag) override
    {
        return LoginSession(requirements, sessionId, flag);
    }
    // Never a user; in the negotiate and Kerberos modes the reply token is
    // cleared.
    QVFC::TPtr<QVDB::IUser> LoginToken(const QVDB::SLoginRequirements& requirements, QVFC::LString& text,
                                       const QVDB::SAuthToken* incoming, QVDB::SAuthToken*& reply) override;
    QVFC::TPtr<QVDB::IUser> FindByUID(const QVFC::LIdent& uid) override;
    QVFC::TPtr<QVDB::IUser> FindByUsername(const QVFC::LString& userName) override;
    QVFC::TPtr<QVDB::IUser> FindByUsername(const QVFC::LString& userName, const QVFC::LString& password,
                                           bool exactCase, const QVDB::SLoginRequirements& requirements) override
    {
        return Login(userName, password, exactCase, requirements);
    }
    // With uid of a stored user: that identifier, nothing written. A taken
    // user name raises the "exists" exception. Otherwise a new row, whose
    // identifier the user takes; empty when the row cannot be written.
    QVFC::LIdent Add(QVFC::TPtr<QVDB::IUser>& item, const QVFC::LIdent* uid) override;
    void GetUsers(std::vector<QVDB::SUserEntry>& list) override;
    // Every user, or the users with a named role in the business.
    void GetUsersEx(std::vector<QVDB::SUserEntryEx>& list, const QVFC::LIdent* business) override;
    QVFC::LIdent MapToUID(const QVFC::LString& legacyGuid) override;

    // An empty domain leaves domain logon (every stored password enabled
    // again), any other enters it (every stored password disabled, the
    // domain and its SID stored enciphered).
    void SetAuthDomain(const char* domain, const char* domainSid) override;
    QVFC::LString GetAuthDomain(int32_t selector) override;
    QVFC::LString GetAuthDomainSid(int32_t selector) override;
    // Stores the domain's SID when a domain is kept without one; raises the
    // application exception kCodeDomainUnreachable when it cannot be found.
    void UpdateADSid(int32_t selector) override;

    QVFC::LString GetLogonUserName() override { return GetWindowsUserName(); }
    QVFC::LString GetLogonDomain() override { return GetWindowsDnsDomain(); }
    QVFC::LString GetLogonUserDN() override { return GetWindowsUserDN(); }
    QVFC::LString GetLogonDomainSid() override { return GetWindowsDomainSid(); }

    // The trusted logon: with a stored domain, or when allowed without one,
    // the user of that name. In domain logon without the host's allowance
    // only the account this process runs as logs on this way: that is the
    // account the platform has authenticated.
    QVFC::TPtr<QVDB::IUser> LoginTrusted(const QVDB::SLoginRequirements& requirements, const QVFC::LString& userName,
                                         bool allowWithoutDomain, const QVFC::TPtr<QVDB::IUser>& user);
    // No user without a repository record or in the Kerberos mode;
    // otherwise Login.
    QVFC::TPtr<QVDB::IUser> LoginPassword(const QVDB::SLoginRequirements& requirements,
                                          const QVFC::LString& userName, const QVFC::LString& password,
                                          bool exactCase);
    // The user of a stored session; flag (when given) receives bit 0 of the
    // session's flags.
    QVFC::TPtr<QVDB::IUser> LoginSession(const QVDB::SLoginRequirements& requirements,
                                         const QVFC::LString& sessionId, bool* flag);
    // The user whose name (exactly, or without regard to case) and password
    // check, as the repository's logon mode and domain say.
    QVFC::TPtr<QVDB::IUser> Login(const QVFC::LString& userName, const QVFC::LString& password, bool exactCase,
                                  const QVDB::SLoginRequirements& requirements);

    QVFC::LString GetWindowsUserName();
    QVFC::LString GetWindowsDnsDomain();
    QVFC::LString GetWindowsUserDN();
    QVFC::LString GetWindowsDomainSid();

    // A blank user bound to the factory's handle.
    virtual QVFC::TPtr<LUserImpl> NewUser();

    void SetDomainCheck(DomainCheck check) { m_domainCheck = std::move(check); }
    void SetSidLookup(SidLookup lookup) { m_sidLookup = std::move(lookup); }

private:
    // The user built from the first row of a complete user query; empty
    // without one.
    QVFC::TPtr<QVDB::IUser> FetchUser(const std::string& sql, const std::vector<ado::Variant>& params,
                                      const char* context = "LUserFactoryImpl::FetchUser");
    QVFC::TPtr<QVDB::IUser> FetchSessionUser(const QVFC::LString& sessionId, bool* flag);
    QVFC::LString ReadDomainOption(const char* key);
    // The logon mode of the builder's repository record; -1 without one.
    int32_t AuthMode();
    bool IsRemote();
    // The remote database of the handle; null for a direct one.
    NGRepos::CRASRepositoryDB* RemoteDB();
    // The remote session's values into the builder's connection record.
    void KeepRemoteSession(NGRepos::CRASRepositoryDB& db);
    std::string UserColumns(bool withLoggedIn) const;

    DomainCheck m_domainCheck;
    SidLookup m_sidLookup;
};

}  // namespace NGDB
