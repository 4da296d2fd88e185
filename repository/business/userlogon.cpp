// The user factory's logons and the Windows check of a domain password.
#include "repository/business/userfactory.h"
#include "repository/manager/rasrepositorydb.h"

#include "base/sdlogger.h"
#include "platform/codepage/codepage.h"
#include "repository/firebird/dbcrypt.h"
#include "repository/firebird/ifactorybuilder.h"
#include "repository/firebird/irepository.h"
#include "repository/firebird/user/domaincheck.h"
#include "repository/firebird/user/logonnames.h"

namespace NGDB {

bool VerifyDomainPassword(const QVFC::LString& domain, const QVFC::LString& userName, const QVFC::LString& password)
{
    return QVDB::ProveNtlmPassword(domain, userName, password);
}

QVFC::TPtr<QVDB::IUser> LUserFactoryImpl::Login(const QVFC::LString& userName, const QVFC::LString& password,
                                                bool exactCase, const QVDB::SLoginRequirements& requirements)
{
    NGRepos::CRASRepositoryDB* remote = RemoteDB();
    if (!remote && IsRemote())
        return nullptr;
    // Behind the remote access server the server decides the password; a
    // domain password proven here goes to it as the integrated-logon marker.
    const QVFC::LString domain = GetAuthDomain(0);
    QVFC::LString offered = password;
    if (!domain.empty() && password != kIntegratedLogonMarker) {
        const bool proven = m_domainCheck ? m_domainCheck(domain, userName, password)
                                          : VerifyDomainPassword(domain, userName, password);
        if (remote && proven)
            offered = QVFC::LString(std::string(kIntegratedLogonMarker));
        else if (!remote && !proven)
            return nullptr;
    }
    if (remote) {
        if (!remote->Open(userName, offered, "", remote->GetServerAddress(), &requirements))
            return nullptr;
        KeepRemoteSession(*remote);
    }
    std::string sql = "SELECT " + UserColumns(false) + " FROM " + Name("QVUSER") + " WHERE ";
    std::vector<ado::Variant> params;
    if (exactCase) {
        sql += Name("U_USERNAME") + " = " + P(1);
        params.push_back(ado::Variant(std::string(userName)));
    } else {
        // The repository's texts are Windows-1252.
        sql += "UPPER(" + Name("U_USERNAME") + ") = " + P(1);
        params.push_back(ado::Variant(std::string(codepage::AnsiUpper(userName))));
    }
    if (!remote && domain.empty() && AuthMode() != QVDB::IRepository::eAuthInsecure) {
        // The stored form is compared, never the clear text.
        sql += " AND " + Name("U_PASSWORD") + " = " + P(2);
        params.push_back(ado::Variant(std::string(db_encrypt(password, eDbTextBase64))));
    }
    return FetchUser(sql, params);
}

QVFC::TPtr<QVDB::IUser> LUserFactoryImpl::LoginPassword(const QVDB::SLoginRequirements& requirements,
                                                        const QVFC::LString& userName, const QVFC::LString& password,
                                                        bool exactCase)
{
    const int32_t mode = AuthMode();
    if (mode < 0 || mode == QVDB::IRepository::eAuthKerberos)
        return nullptr;
    return Login(userName, password, exactCase, requirements);
}

QVFC::TPtr<QVDB::IUser> LUserFactoryImpl::LoginTrusted(const QVDB::SLoginRequirements&, const QVFC::LString& userName,
                                                       bool allowWithoutDomain, const QVFC::TPtr<QVDB::IUser>&)
{
    const QVFC::LString domain = GetAuthDomain(0);
    if (domain.empty() && !allowWithoutDomain)
        return nullptr;
    // Without the host's allowance no password vouches for the name: only
    // the account the platform authenticated this process as logs on.
    if (!allowWithoutDomain && userName.CompareNoCase(QVDB::ProcessLogonUserName()) != 0)
        return nullptr;
    return FindByUsername(userName);
}

QVFC::TPtr<QVDB::IUser> LUserFactoryImpl::LoginSession(const QVDB::SLoginRequirements& requirements,
                                                       const QVFC::LString& sessionId, bool* flag)
{
    if (AuthMode() < 0)
        return nullptr;
    NGRepos::CRASRepositoryDB* remote = RemoteDB();
    if (!remote && IsRemote())
        return nullptr;
    if (remote) {
        if (!remote->OpenUsingSessionId(sessionId, remote->GetServerAddress(), &requirements))
            return nullptr;
        KeepRemoteSession(*remote);
    }
    return FetchSessionUser(sessionId, flag);
}

QVFC::TPtr<QVDB::IUser> LUserFactoryImpl::FetchSessionUser(const QVFC::LString& sessionId, bool* flag)
{
    const ado::Variant id{std::string(sessionId)};
    QVFC::TPtr<QVDB::IUser> user =
        FetchUser("SELECT " + UserColumns(true) + " FROM " + Name("QVUSER") + " WHERE " + Name("U_UID") +
                      " = (SELECT " + Name("WS_USERID") + " FROM " + Name("QVWEBSESSION") + " WHERE " +
                      Name("WS_SESSIONID") + " = " + P(1) + ")",
                  {id});
    if (user && flag) {
        const std::string sql = "SELECT " + Name("WS_FLAGS") + " FROM " + Name("QVWEBSESSION") + " WHERE " +
                                Name("WS_SESSIONID") + " = " + P(1);
        if (DoOpen(sql, {id}) && MoveFirst())
            *flag = (ReadLong("WS_FLAGS") & 1) != 0;
        (void)Close();
    }
    return user;
}

QVFC::TPtr<QVDB::IUser> LUserFactoryImpl::LoginToken(const QVDB::SLoginRequirements&, QVFC::LString&,
                                                     const QVDB::SAuthToken*, QVDB::SAuthToken*& reply)
{
    SDLogPPDebug("class QVFC::TPtr<class QVDB::IUser> __thiscall NGDB::LUserFactoryImpl::LoginToken(...)");
    if (AuthMode() > QVDB::IRepository::eAuthPassword)
        reply = nullptr;
    return nullptr;
}

}  // namespace NGDB
