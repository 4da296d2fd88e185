// The user factory's look-ups, lists, Add and the directory settings.
#include "repository/business/userfactory.h"
#include "repository/manager/rasrepositorydb.h"

#include "base/sdlogger.h"
#include "foundation/wsspi/lsid.h"
#include "repository/business/repquerysets.h"
#include "repository/business/user.h"
#include "repository/firebird/dbcrypt.h"
#include "repository/firebird/entries.h"
#include "repository/firebird/exception.h"
#include "repository/firebird/ifactorybuilder.h"
#include "repository/firebird/user/logonnames.h"
#include "repository/manager/repositoryquerysets.h"
#include "util/db/sandoriandb.h"

namespace NGDB {

LUserFactoryImpl::LUserFactoryImpl(const QVFC::TPtr<IDatabase>& db) : CRepDBSimpleQuerySet(db) {}
LUserFactoryImpl::~LUserFactoryImpl() = default;

QVFC::TPtr<LUserImpl> LUserFactoryImpl::NewUser() { return new LUserImpl(m_database); }

QVFC::TPtr<QVDB::IEntity> LUserFactoryImpl::Create() { return NewUser().get(); }

bool LUserFactoryImpl::IsRemote()
{
    CSandorianDB* db = m_database ? m_database->GetDB() : nullptr;
    return db && db->IsRemoteAccess();
}

int32_t LUserFactoryImpl::AuthMode()
{
    QVDB::IFactoryBuilder* builder = m_database->GetBuilder();
    QVFC::TPtr<QVDB::IRepository> repository = builder ? builder->GetRepository() : nullptr;
    return repository ? repository->GetAuthMode() : -1;
}

std::string LUserFactoryImpl::UserColumns(bool withLoggedIn) const
{
    std::string columns = Names({"U_UID", "U_LASTNAME", "U_FIRSTNAME", "U_EMAIL", "U_USERNAME", "U_PASSWORD",
                                 "U_PROMPT", "U_ANSWER", "U_MESSAGE", "U_LANGUAGE", "U_COUNTRY", "U_VARIANT",
                                 "U_STATE"});
    if (withLoggedIn)
        columns += ", " + Name("U_LOGGEDIN");
    return columns + ", " + Name("U_LEGACYGUID");
}

QVFC::TPtr<QVDB::IUser> LUserFactoryImpl::FetchUser(const std::string& sql, const std::vector<ado::Variant>& params,
                                                    const char* context)
{
    SDLogPPDebug("class QVFC::TPtr<class QVDB::IUser> __thiscall NGDB::LUserFactoryImpl::FetchUser(...)");
    QVFC::TPtr<QVDB::IUser> found;
    ReadLocked(context, [&] {
        if (!DoOpen(sql, params) || !MoveFirst())
            return;
        QVFC::TPtr<LUserImpl> user = NewUser();
        user->uid = ReadIdent("U_UID");
        user->lastName = ReadText("U_LASTNAME");
        user->firstName = ReadText("U_FIRSTNAME");
        user->email = ReadText("U_EMAIL");
        user->userName = ReadText("U_USERNAME");
        QVFC::LString stored = ReadText("U_PASSWORD");
        stored.TrimLeft();
        stored.TrimRight();
        user->password.SetText(stored);
        user->country = ReadText("U_COUNTRY");
        user->state = QVDB::FirstCharacter(ReadText("U_STATE"));
        user->name = QVDB::FormDisplayName(user->firstName, user->lastName, user->email);
        user->legacyGuid = ReadText("U_LEGACYGUID");
        found = user.get();
    });
    return found;
}

int32_t LUserFactoryImpl::Count()
{
    int32_t count = -1;
    ReadLocked("LUserFactoryImpl::Count", [&] {
        if (DoOpen("SELECT COUNT(*) AS THECOUNT FROM " + Name("QVUSER")) && MoveFirst())
            count = ReadLong("THECOUNT");
    });
    return count;
}

QVFC::TPtr<QVDB::IUser> LUserFactoryImpl::FindByUID(const QVFC::LIdent& uid)
{
    return FetchUser("SELECT " + UserColumns(true) + " FROM " + Name("QVUSER") + " WHERE " + Name("U_UID") + " = " +
                         P(1),
                     {IdentValue(uid)}, "IUserFactory::FindByUID");
}

QVFC::TPtr<QVDB::IUser> LUserFactoryImpl::FindByUsername(const QVFC::LString& userName)
{
    return FetchUser("SELECT " + UserColumns(true) + " FROM " + Name("QVUSER") + " WHERE " + Name("U_USERNAME") +
                         " = " + P(1),
                     {ado::Variant(std::string(userName))}, "LUserFactoryImpl::FindByUsername");
}

QVFC::LIdent LUserFactoryImpl::Add(QVFC::TPtr<QVDB::IUser>& item, const QVFC::LIdent* uid)
{
    if (!item)
        return QVFC::LIdent();
    if (uid && FindByUID(*uid))
        return *uid;
    if (FindByUsername(item->userName)) {
        const QVFC::LString text =
            QVFC::LString::MakeFormatted("A user with the username '%s' already exists.", item->userName.c_str());
        QVDB::ThrowQVDBExistsEx("LUserFactoryImpl::Add", text.c_str());
    }
    NGRepos::CRepUserQuerySet row(m_database->GetDB());
    row.m_strLastName = item->lastName;
    row.m_strFirstName = item->firstName;
    row.m_strEmail = item->email;
    row.m_strUserName = item->userName;
    row.m_strPassword = item->password.GetText();
    row.m_strState = item->state ? std::string(1, item->state) : std::string();
    row.m_strLegacyGuid = item->legacyGuid;
    if (!row.AddNewRecord() || row.m_nUID == 0)
        return QVFC::LIdent();
    item->uid.SetNumber(static_cast<uint32_t>(row.m_nUID));
    return item->uid;
}

void LUserFactoryImpl::GetUsers(std::vector<QVDB::SUserEntry>& list)
{
    const std::string sql =
        "SELECT " + Names({"U_UID", "U_LASTNAME", "U_FIRSTNAME", "U_EMAIL"}) + " FROM " + Name("QVUSER");
    ReadLocked("LUserFactoryImpl::GetUsers", [&] {
        if (!DoOpen(sql) || !MoveFirst())
            return;
        do {
            list.push_back({ReadIdent("U_UID"), QVDB::FormDisplayName(ReadText("U_FIRSTNAME"),
                                                                      ReadText("U_LASTNAME"), ReadText("U_EMAIL"))});
        } while (MoveNext());
    });
}

void LUserFactoryImpl::GetUsersEx(std::vector<QVDB::SUserEntryEx>& list, const QVFC::LIdent* business)
{
    const std::string columns =
        Names({"U_UID", "U_LASTNAME", "U_FIRSTNAME", "U_EMAIL", "U_USERNAME", "U_STATE", "U_LASTLOGIN", "U_LOGGEDIN"});
    std::string sql;
    std::vector<ado::Variant> params;
    if (business) {
        sql = "SELECT " + columns + ", " + Name("RL_NAME") + " FROM " +
              Names({"QVUSER", "QVBUSINESSENTITYUSER", "QVBUSINESSUSERROLE", "QVROLE"}) + " WHERE " +
              Name("BEU_UUID") + " = " + Name("U_UID") + " AND " + Name("BUR_UUID") + " = " + Name("U_UID") +
              " AND " + Name("BUR_BEUID") + " = " + Name("BEU_BEUID") + " AND " + Name("RL_UID") + " = " +
              Name("BUR_RLUID") + " AND " + Name("RL_TYPE") + " = 0 AND " + Name("BEU_BEUID") + " = " + P(1);
        params = {IdentValue(*business)};
    } else {
        sql = "SELECT " + columns + ", '' AS " + Name("RL_NAME") + " FROM " + Name("QVUSER");
    }
    ReadLocked("LUserFactoryImpl::GetUsersEx", [&] {
        if (!DoOpen(sql, params) || !MoveFirst())
            return;
        do {
            QVDB::SUserEntryEx e;
            e.uid = ReadIdent("U_UID");
            e.lastName = ReadText("U_LASTNAME");
            e.firstName = ReadText("U_FIRSTNAME");
            e.email = ReadText("U_EMAIL");
            e.name = QVDB::FormDisplayName(e.firstName, e.lastName, e.email);
            e.userName = ReadText("U_USERNAME");
            e.state = QVDB::FirstCharacter(ReadText("U_STATE"));
            const QVFC::LDate last = ReadDate("U_LASTLOGIN");
            e.lastLogin = last.GetTime() == -1 ? QVFC::LDate(0) : last;
            e.loggedIn = ReadLong("U_LOGGEDIN") != 0;
            e.roleName = ReadText("RL_NAME");
            list.push_back(std::move(e));
        } while (MoveNext());
    });
}

QVFC::LIdent LUserFactoryImpl::MapToUID(const QVFC::LString& legacyGuid)
{
    QVFC::LIdent found;
    const std::string sql =
        "SELECT " + Name("U_UID") + " FROM " + Name("QVUSER") + " WHERE " + Name("U_LEGACYGUID") + " = " + P(1);
    ReadLocked("LUserFactoryImpl::MapToUID", [&] {
        if (DoOpen(sql, {ado::Variant(std::string(legacyGuid))}) && MoveFirst())
            found = ReadIdent("U_UID");
    });
    return found;
}

QVFC::LString LUserFactoryImpl::ReadDomainOption(const char* key)
{
    QVFC::LString stored;
    const std::string sql =
        "SELECT " + Name("RO_VALUE") + " FROM " + Name("QVREPOPTIONS") + " WHERE " + Name("RO_KEY") + " = " + P(1);
    ReadLocked("LUserFactoryImpl::GetAuthDomain", [&] {
        if (!DoOpen(sql, {ado::Variant(std::string(key))}) || !MoveFirst())
            return;
        // Every row is read: the last one wins.
        do {
            stored = ReadText("RO_VALUE");
        } while (MoveNext());
    });
    if (stored.empty())
        return stored;
    QVFC::LString clear = db_decrypt(stored, eDbTextBase64);
    clear.TrimRight();
    return clear;
}

NGRepos::CRASRepositoryDB* LUserFactoryImpl::RemoteDB()
{
    CSandorianDB* db = m_database ? m_database->GetDB() : nullptr;
    return db && db->IsRemoteAccess() ? dynamic_cast<NGRepos::CRASRepositoryDB*>(db) : nullptr;
}

void LUserFactoryImpl::KeepRemoteSession(NGRepos::CRASRepositoryDB& db)
{
    QVDB::IFactoryBuilder* builder = m_database ? m_database->GetBuilder() : nullptr;
    if (QVDB::SConnect* record = builder ? builder->GetConnect() : nullptr)
        (void)db.GetRASConnectionInfo(record->ras);  // always true: a copy of the record the database holds
}

QVFC::LString LUserFactoryImpl::GetAuthDomain(int32_t selector)
{
    // Behind the remote access server, the domain the server reports: the
    // repository's, or with the selector the server's own.
    if (NGRepos::CRASRepositoryDB* remote = RemoteDB()) {
        // A refused locate throws; otherwise the domain the server last told is read.
        (void)remote->Open("", "", "", remote->GetServerAddress(), nullptr);
        return QVFC::LString(remote->GetDomain(selector != 0));
    }
    if (IsRemote())
        return QVFC::LString();
    return ReadDomainOption(kAuthDomainKey);
}

QVFC::LString LUserFactoryImpl::GetAuthDomainSid(int32_t)
{
    if (NGRepos::CRASRepositoryDB* remote = RemoteDB()) {
        // A refused locate throws; otherwise the name the server last told is read.
        (void)remote->Open("", "", "", remote->GetServerAddress(), nullptr);
        return QVFC::LString(remote->GetRepositoryDomainName());
    }
    if (IsRemote())
        return QVFC::LString();
    return ReadDomainOption(kAuthDomainSidKey);
}

void LUserFactoryImpl::SetAuthDomain(const char* domain, const char* domainSid)
{
    CSandorianDB* db = m_database->GetDB();
    NGRepos::CRepUserQuerySet users(db);
    CActiveDirectoryOptionQuerySet options(db);
    if (!domain || !*domain) {
        users.EnableAllPasswords();
        (void)options.ClearActiveDirectoryOptions();  // the statement logs its failure; SetAuthDomain answers nothing
        return;
    }
    users.DisableAllPasswords();
    (void)options.ClearActiveDirectoryOptions();  // the statement logs its failure; SetAuthDomain answers nothing
    (void)options.SetActiveDirectoryDomain(db_encrypt(domain, eDbTextBase64));  // the statement logs its failure
    // The statement logs its failure; SetAuthDomain answers nothing.
    (void)options.SetActiveDirectoryDomainSid(db_encrypt(domainSid ? domainSid : "", eDbTextBase64));
}

void LUserFactoryImpl::UpdateADSid(int32_t selector)
{
    const QVFC::LString domain = GetAuthDomain(selector);
    if (domain.empty() || !GetAuthDomainSid(selector).empty())
        return;
    const QVFC::LString sid = m_sidLookup ? m_sidLookup(domain) : QVFC::LookupAccountSidText(domain);
    if (sid.empty())
        QVDB::ThrowApplEx("LUserFactoryImpl::UpdateADSid", kCodeDomainUnreachable, 0, kDomainUnreachableText);
    CActiveDirectoryOptionQuerySet options(m_database->GetDB());
    // The statement logs its failure; UpdateADSid answers nothing.
    (void)options.SetActiveDirectoryDomainSid(db_encrypt(sid, eDbTextBase64));
}

QVFC::LString LUserFactoryImpl::GetWindowsUserName() { return QVDB::ProcessLogonUserName(); }

QVFC::LString LUserFactoryImpl::GetWindowsDnsDomain() { return QVDB::LogonDomainOf(QVDB::ProcessLogonDnsName()); }

QVFC::LString LUserFactoryImpl::GetWindowsUserDN() { return QVDB::ProcessLogonUserDN(); }

QVFC::LString LUserFactoryImpl::GetWindowsDomainSid() { return QVFC::GetDomainSidText(); }

}  // namespace NGDB
