// The user factory: counting, finding, listing and adding users, and the
// switch between password logon and domain logon.
#include "repository/firebird/user/luserfactoryimpl.h"

#include "foundation/lpassword.h"
#include "repository/firebird/dbcrypt.h"
#include "repository/firebird/user/luserimpl.h"
#include "repository/firebird/user/user_p.h"

#include <stdexcept>

namespace QVDB {

using namespace userdetail;

namespace {

constexpr char kUserColumns[] = "u_uid, u_lastname, u_firstname, u_email, u_username, u_password, u_prompt, "
                                "u_answer, u_message, u_language, u_country, u_variant, u_state, u_legacyguid";

// The user of the current row of a user row reading.
QVFC::TPtr<IUser> UserFromRow(const QVFC::TPtr<IDatabase>& db, const IBPP::Statement& st)
{
    QVFC::TPtr<LUserImpl> user = new LUserImpl(db);
    user->uid = ReadHexIdent(st, "U_UID");
    ReadText(st, "U_LASTNAME", user->lastName);
    ReadText(st, "U_FIRSTNAME", user->firstName);
    ReadText(st, "U_EMAIL", user->email);
    ReadText(st, "U_USERNAME", user->userName);
    // The stored form, held as it is: nothing is deciphered.
    user->password.SetText(Text(st, "U_PASSWORD"));
    ReadText(st, "U_COUNTRY", user->country);
    user->state = RequiredFirst(Text(st, "U_STATE"), "U_STATE");
    ReadText(st, "U_LEGACYGUID", user->legacyGuid);
    user->name = FormDisplayName(user->firstName, user->lastName, user->email);
    return QVFC::TPtr<IUser>(user.get());
}

}  // namespace

LUserFactoryImpl::LUserFactoryImpl(const QVFC::TPtr<IDatabase>& database) : DBImpl(database) {}

LUserFactoryImpl::~LUserFactoryImpl() = default;

QVFC::TPtr<IEntity> LUserFactoryImpl::Create()
{
    return QVFC::TPtr<IEntity>(new LUserImpl(m_database));
}

int32_t LUserFactoryImpl::Count()
{
    return RunOperation(*m_database, "IUserFactory", "Count", TransKind::Read, [&](DbOperation& op) {
        IBPP::Statement st = op.NewStatement();
        st->Execute("SELECT COUNT(*) FROM QVUser;");
        int32_t count = -1;
        if (st->Fetch())
            st->Get(1, count);
        return count;
    });
}

QVFC::TPtr<IUser> LUserFactoryImpl::ReadUser(const char* method, const std::string& condition,
                                             const std::vector<std::string>& params)
{
    const std::string sql = std::string("SELECT ") + kUserColumns + " FROM QVUser WHERE " + condition + ";";
    return RunOperation(*m_database, "IUserFactory", method, TransKind::Read, [&](DbOperation& op) {
        IBPP::Statement st = op.NewStatement();
        st->Prepare(sql);
        for (size_t i = 0; i < params.size(); ++i)
            st->Set(static_cast<int>(i + 1), params[i]);
        st->Execute();
        if (!st->Fetch())
            return QVFC::TPtr<IUser>();
        return UserFromRow(m_database, st);
    });
}

QVFC::TPtr<IUser> LUserFactoryImpl::FindByUID(const QVFC::LIdent& uid)
{
    // An empty identifier is the literal '' and finds no row.
    return ReadUser("FindByUID", "u_uid = " + Lit(uid), {});
}

QVFC::TPtr<IUser> LUserFactoryImpl::FindByUsername(const QVFC::LString& userName)
{
    return ReadUser("FindByUsername", "u_username = ?", {userName});
}

QVFC::LIdent LUserFactoryImpl::Add(QVFC::TPtr<IUser>& item, const QVFC::LIdent* uid)
{
    if (!uid)
        return QVFC::LIdent();
    if (FindByUID(*uid))
        return *uid;
    RunOperation(*m_database, "IUserFactory", "Add", TransKind::Write, [&](DbOperation& op) {
        if (!item)
            throw std::invalid_argument("no user to add");
        IBPP::Statement st = op.NewStatement();
        st->Prepare("INSERT INTO QVUser (u_uid, u_lastname, u_firstname, u_email, u_username, u_password, u_state, "
                    "u_legacyguid) VALUES (?, ?, ?, ?, ?, ?, ?, ?);");
        st->Set(1, db_hex_ident(*uid));
        st->Set(2, item->lastName);
        st->Set(3, item->firstName);
        st->Set(4, item->email);
        st->Set(5, item->userName);
        st->Set(6, item->password.GetText());
        st->Set(7, OneCharacter(item->state));
        if (item->legacyGuid.empty())
            st->SetNull(8);
        else
            st->Set(8, item->legacyGuid);
        st->Execute();
    });
    return *uid;
}

void LUserFactoryImpl::GetUsers(std::vector<SUserEntry>& list)
{
    RunOperation(*m_database, "IUserFactory", "GetUsers", TransKind::Read, [&](DbOperation& op) {
        IBPP::Statement st = op.NewStatement();
        st->Execute("SELECT u_uid, u_lastname, u_firstname, u_email FROM QVUser;");
        while (st->Fetch()) {
            SUserEntry entry;
            entry.uid = ReadHexIdent(st, "U_UID");
            entry.name = FormDisplayName(Text(st, "U_FIRSTNAME"), Text(st, "U_LASTNAME"), Text(st, "U_EMAIL"));
            list.push_back(std::move(entry));
        }
    });
}

void LUserFactoryImpl::GetUsersEx(std::vector<SUserEntryEx>& list, const QVFC::LIdent* business)
{
    const std::string cols = "u_uid, u_lastname, u_firstname, u_email, u_username, u_state, u_lastlogin, u_loggedin";
    std::string sql;
    if (!business) {
        sql = "SELECT " + cols + ", '' AS rl_name FROM QVUser;";
    } else {
        // One entry per named role the user holds in the business entity.
        sql = "SELECT " + cols + ", rl_name FROM QVUser, QVBusinessEntityUser, QVBusinessUserRole, QVRole "
              "WHERE beu_uuid = u_uid AND bur_uuid = u_uid AND bur_beuid = beu_beuid AND rl_uid = bur_rluid "
              "AND rl_type = 0 AND beu_beuid = " + Lit(*business) + ";";
    }
    RunOperation(*m_database, "IUserFactory", "GetUsersEx", TransKind::Read, [&](DbOperation& op) {
        IBPP::Statement st = op.NewStatement();
        st->Execute(sql);
        while (st->Fetch()) {
            SUserEntryEx entry;
            entry.uid = ReadHexIdent(st, "U_UID");
            ReadText(st, "U_LASTNAME", entry.lastName);
            ReadText(st, "U_FIRSTNAME", entry.firstName);
            ReadText(st, "U_EMAIL", entry.email);
            ReadText(st, "U_USERNAME", entry.userName);
            entry.state = RequiredFirst(Text(st, "U_STATE"), "U_STATE");
            IBPP::Timestamp lastLogin;
            if (!st->Get("U_LASTLOGIN", lastLogin))
                entry.lastLogin = db_timestamp2date(lastLogin);
            entry.loggedIn = Int(st, "U_LOGGEDIN") != 0;
            ReadText(st, "RL_NAME", entry.roleName);
            entry.name = FormDisplayName(entry.firstName, entry.lastName, entry.email);
            list.push_back(std::move(entry));
        }
    });
}

QVFC::LIdent LUserFactoryImpl::MapToUID(const QVFC::LString& legacyGuid)
{
    return RunOperation(*m_database, "IUserFactory", "MapToUID", TransKind::Read, [&](DbOperation& op) {
        IBPP::Statement st = op.NewStatement();
        st->Prepare("SELECT u_uid FROM QVUser WHERE u_legacyguid = ?;");
        st->Set(1, legacyGuid);
        st->Execute();
        return st->Fetch() ? ReadHexIdent(st, "U_UID") : QVFC::LIdent();
    });
}

QVFC::LString LUserFactoryImpl::ReadDomainOption(const char* key)
{
    const std::string sql = std::string("SELECT ro_value FROM QVRepOptions WHERE ro_key = '") + key + "';";
    return RunOperation(*m_database, "IUserFactory", "GetAuthDomain", TransKind::Write, [&](DbOperation& op) {
        IBPP::Statement st = op.NewStatement();
        st->Prepare(sql);
        st->Execute();
        QVFC::LString value;
        while (st->Fetch())
            ReadText(st, "RO_VALUE", value);
        if (!value.empty()) {
            // The padding of the encipherment goes.
            value = db_decrypt(value, eDbTextBase64);
            value.TrimRight();
        }
        return value;
    });
}

QVFC::LString LUserFactoryImpl::GetAuthDomain(int32_t /*unused*/)
{
    return ReadDomainOption(kAuthDomainKey);
}

QVFC::LString LUserFactoryImpl::GetAuthDomainSid(int32_t /*unused*/)
{
    return ReadDomainOption(kAuthDomainSidKey);
}

void LUserFactoryImpl::SetAuthDomain(const char* domain, const char* /*domainSid*/)
{
    if (!domain || !*domain)
        EnableAllPasswords();
    else
        DisableAllPasswords(domain);
}

void LUserFactoryImpl::RewritePasswords(const char* method, bool disable, const QVFC::LString* domain)
{
    RunOperation(*m_database, "LUserFactoryImpl", method, TransKind::Write, [&](DbOperation& op) {
        IBPP::Statement rows = op.NewStatement();
        IBPP::Statement update = op.NewStatement();
        rows->Execute("SELECT u_uid, u_password FROM QVUser;");
        update->Prepare("UPDATE QVUSER SET u_password = ? WHERE u_uid = ?;");
        while (rows->Fetch()) {
            QVFC::LPassword stored;
            stored.SetText(Text(rows, "U_PASSWORD"));
            // Pad and Unpad leave a password as it is when there is nothing
            // to do, so a second switch adds no second marker.
            if (disable)
                stored.Pad();
            else
                stored.Unpad();
            update->Set(1, stored.GetText());
            update->Set(2, Text(rows, "U_UID"));
            update->Execute();
        }
        IBPP::Statement options = op.NewStatement();
        options->Execute(std::string("DELETE FROM QVRepOptions WHERE ro_key = '") + kAuthDomainKey + "';");
        if (domain) {
            options->Prepare(std::string("INSERT INTO QVRepOptions (ro_key, ro_value) VALUES ('") + kAuthDomainKey +
                             "', ?);");
            options->Set(1, db_encrypt(*domain, eDbTextBase64));
            options->Execute();
        }
    });
}

void LUserFactoryImpl::DisableAllPasswords(const QVFC::LString& domain)
{
    RewritePasswords("DisableAllPasswords", true, &domain);
}

void LUserFactoryImpl::EnableAllPasswords()
{
    RewritePasswords("EnableAllPasswords", false, nullptr);
}

}  // namespace QVDB
