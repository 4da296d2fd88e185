// LUserFactoryImpl: the Firebird back end's door to the repository's users
// (factory identifier 2). It counts, finds, lists and adds users, logs them
// on, and switches the repository between password logon and Windows domain
// logon. Every user it hands out is a new LUserImpl owned by the caller; the
// factory keeps nothing but its database reference.
//
// Logon: a password logon compares the password enciphered as the repository
// stores it, unless the repository is in domain logon (a domain is stored
// under 'AuthDomain'; Windows then checks the password by an NTLM exchange in
// this process) or its logon mode is "insecure". Passwords reach only the
// encipherment and the Windows check; nothing logs or keeps them.
//
// Threads: any thread; every statement runs under the database object's
// lock, the Windows check outside it.
// Failure: the repository exception naming the operation
// ("IUserFactory::FindByUID" ...); a refused logon is an empty pointer.
#pragma once

#include "repository/firebird/database.h"
#include "repository/firebird/iuser.h"
#include "repository/firebird/user/logonnames.h"

#include <functional>
#include <string>

namespace QVDB {

// The repository options of domain logon.
inline constexpr char kAuthDomainKey[] = "AuthDomain";
inline constexpr char kAuthDomainSidKey[] = "8CE1AC49-F607-4fee-8E5C-047D522FE163";

class LUserFactoryImpl : public IUserFactory, public DBImpl {
public:
    // Whether Windows accepts the password of user in domain.
    using DomainCheck = std::function<bool(const QVFC::LString& domain, const QVFC::LString& user,
                                           const QVFC::LString& password)>;

    explicit LUserFactoryImpl(const QVFC::TPtr<IDatabase>& database);
    ~LUserFactoryImpl() override;

    QVFC::TPtr<IEntity> Create() override;
    int32_t Count() override;

    QVFC::TPtr<IUser> Login(const SLoginRequirements& requirements, const QVFC::LString& userName, bool trusted,
                            QVFC::TPtr<IUser> user) override;
    QVFC::TPtr<IUser> Login(const SLoginRequirements& requirements, const QVFC::LString& userName,
                            const QVFC::LString& password, bool exactCase) override;
    // Not served here: always empty.
    QVFC::TPtr<IUser> Login(const SLoginRequirements& requirements, const QVFC::LString& sessionId,
                            bool* flag) override;
    // Not served here: always empty; in the negotiate and Kerberos modes the
    // reply token pointer is cleared.
    QVFC::TPtr<IUser> LoginToken(const SLoginRequirements& requirements, QVFC::LString& text,
                                 const SAuthToken* incoming, SAuthToken*& reply) override;

    QVFC::TPtr<IUser> FindByUID(const QVFC::LIdent& uid) override;
    QVFC::TPtr<IUser> FindByUsername(const QVFC::LString& userName) override;
    QVFC::TPtr<IUser> FindByUsername(const QVFC::LString& userName, const QVFC::LString& password, bool exactCase,
                                     const SLoginRequirements& requirements) override;
    // Writes nothing for a null identifier (empty result) or one a user has
    // already (that identifier).
    QVFC::LIdent Add(QVFC::TPtr<IUser>& item, const QVFC::LIdent* uid) override;
    void GetUsers(std::vector<SUserEntry>& list) override;
    void GetUsersEx(std::vector<SUserEntryEx>& list, const QVFC::LIdent* business) override;
    QVFC::LIdent MapToUID(const QVFC::LString& legacyGuid) override;

    // An empty domain leaves domain logon, any other enters it; either way
    // every stored password is rewritten. The domain's SID is not kept.
    void SetAuthDomain(const char* domain, const char* domainSid) override;
    QVFC::LString GetAuthDomain(int32_t unused) override;
    QVFC::LString GetAuthDomainSid(int32_t unused) override;
    void UpdateADSid(int32_t) override {}

    QVFC::LString GetLogonUserName() override;
    QVFC::LString GetLogonDomain() override;
    QVFC::LString GetLogonUserDN() override;
    QVFC::LString GetLogonDomainSid() override;

    // Disables every stored password (the clear text gets the marker and
    // filler, once) and stores the domain; one transaction.
    void DisableAllPasswords(const QVFC::LString& domain);
    // Cuts every stored password before its marker and forgets the domain.
    void EnableAllPasswords();
    // The Windows check: an NTLM exchange of a client with the user's
    // credentials and a server in this process. Every exchange failure is a
    // no.
    static bool VerifyDomainLogon(const QVFC::LString& domain, const QVFC::LString& user,
                                  const QVFC::LString& password);
    // Puts another check in VerifyDomainLogon's place (tests); null
    // restores it.
    void SetDomainCheck(DomainCheck check) { m_domainCheck = std::move(check); }

private:
    // The user of the first row of a user row reading, empty without one.
    QVFC::TPtr<IUser> ReadUser(const char* method, const std::string& condition,
                               const std::vector<std::string>& params);
    QVFC::LString ReadDomainOption(const char* key);
    void RewritePasswords(const char* method, bool disable, const QVFC::LString* domain);
    // The logon mode of the builder's repository record; -1 without one.
    int32_t AuthMode();

    DomainCheck m_domainCheck;
};

}  // namespace QVDB
