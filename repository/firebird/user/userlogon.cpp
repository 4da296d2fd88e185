// The user factory's logons, the Windows check of a password and the
// process user's logon names.
#include "foundation/wsspi/lsid.h"
#include "platform/codepage/codepage.h"
#include "repository/firebird/dbcrypt.h"
#include "repository/firebird/ifactorybuilder.h"
#include "repository/firebird/user/domaincheck.h"
#include "repository/firebird/user/logonnames.h"
#include "repository/firebird/user/luserfactoryimpl.h"

namespace QVDB {

int32_t LUserFactoryImpl::AuthMode()
{
    IFactoryBuilder* builder = m_database->GetBuilder();
    QVFC::TPtr<IRepository> repository = builder ? builder->GetRepository() : nullptr;
    return repository ? repository->GetAuthMode() : -1;
}

QVFC::TPtr<IUser> LUserFactoryImpl::Login(const SLoginRequirements& requirements, const QVFC::LString& userName,
                                          const QVFC::LString& password, bool exactCase)
{
    const int32_t mode = AuthMode();
    if (mode < 0 || mode == IRepository::eAuthKerberos)
        return nullptr;
    return FindByUsername(userName, password, exactCase, requirements);
}

QVFC::TPtr<IUser> LUserFactoryImpl::Login(const SLoginRequirements& /*requirements*/, const QVFC::LString& userName,
                                          bool trusted, QVFC::TPtr<IUser> /*user*/)
{
    const QVFC::LString domain = GetAuthDomain(0);
    if (domain.empty() && !trusted)
        return nullptr;
    // In domain logon without the host's word for it, the name must be the
    // Windows account this process runs as: that is who the platform has
    // authenticated, and no password is checked here.
    if (!trusted && userName.CompareNoCase(ProcessLogonUserName()) != 0)
        return nullptr;
    return FindByUsername(userName);
}

QVFC::TPtr<IUser> LUserFactoryImpl::Login(const SLoginRequirements& /*requirements*/,
                                          const QVFC::LString& /*sessionId*/, bool* /*flag*/)
{
    return nullptr;
}

QVFC::TPtr<IUser> LUserFactoryImpl::LoginToken(const SLoginRequirements& /*requirements*/, QVFC::LString& /*text*/,
                                               const SAuthToken* /*incoming*/, SAuthToken*& reply)
{
    QVFC::LTrace trace("IUserFactory", "LoginToken");
    if (AuthMode() > IRepository::eAuthPassword)
        reply = nullptr;
    return nullptr;
}

QVFC::TPtr<IUser> LUserFactoryImpl::FindByUsername(const QVFC::LString& userName, const QVFC::LString& password,
                                                   bool exactCase, const SLoginRequirements& /*requirements*/)
{
    const QVFC::LString domain = GetAuthDomain(0);
    if (!domain.empty()) {
        const bool accepted =
            m_domainCheck ? m_domainCheck(domain, userName, password) : VerifyDomainLogon(domain, userName, password);
        if (!accepted)
            return nullptr;
    }
    std::string condition;
    std::vector<std::string> params;
    if (exactCase) {
        condition = "u_username = ?";
        params.push_back(userName);
    } else {
        // The repository's texts are Windows-1252, and so is its UPPER.
        condition = "UPPER(u_username) = ?";
        params.push_back(codepage::AnsiUpper(userName));
    }
    // Without a repository record the password is compared, as in the
    // default mode.
    if (domain.empty() && AuthMode() != IRepository::eAuthInsecure) {
        condition += " AND u_password = ?";
        params.push_back(db_encrypt(password, eDbTextBase64));
    }
    return ReadUser("FindByUsername", condition, params);
}

bool LUserFactoryImpl::VerifyDomainLogon(const QVFC::LString& domain, const QVFC::LString& user,
                                         const QVFC::LString& password)
{
    return ProveNtlmPassword(domain, user, password);
}

QVFC::LString LUserFactoryImpl::GetLogonUserName()
{
    return ProcessLogonUserName();
}

QVFC::LString LUserFactoryImpl::GetLogonDomain()
{
    return LogonDomainOf(ProcessLogonDnsName());
}

QVFC::LString LUserFactoryImpl::GetLogonUserDN()
{
    return ProcessLogonUserDN();
}

QVFC::LString LUserFactoryImpl::GetLogonDomainSid()
{
    return QVFC::GetDomainSidText();
}

}  // namespace QVDB
