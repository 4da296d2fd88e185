// The user's row and its memberships of businesses and quarrels.
#include "repository/business/user.h"

#include "base/sdlogger.h"
#include "repository/firebird/exception.h"
#include "repository/manager/repositoryprocs.h"
#include "repository/manager/repositoryquerysets.h"
#include "util/db/sandoriandb.h"

namespace NGDB {

LUserImpl::LUserImpl(const QVFC::TPtr<IDatabase>& db) : CRepDBSimpleQuerySet(db) {}

// Only logs. The open-case list goes with the object, and no case-user row is changed here.
LUserImpl::~LUserImpl()
{
    if (SDLoggingAtLevel(0)) {
        SDLogPPDebug("__thiscall NGDB::LUserImpl::~LUserImpl(void)");
        SDLogPPDebugF("Destroying QVDB::User object %s", name.c_str());
    }
}

// Loads the user's row by uid, overwrites its fields from the object and saves it. It never
// inserts: a uid without a row answers false. The option argument is ignored.
bool LUserImpl::Store(int32_t)
{
    NGRepos::CRepUserQuerySetById row(m_database->GetDB(), uid.AsNumber());
    if (!row.Open() || !row.MoveFirst())
        return false;
    row.m_strLastName = lastName;
    row.m_strFirstName = firstName;
    row.m_strEmail = email;
    row.m_strUserName = userName;
    // The password as the object holds it: its stored form.
    row.m_strPassword = password.GetText();
    row.m_strCountry = country;
    // The state is a single character, and a zero character means none: 'N' is stored as "N", zero
    // as the empty text. Without the test, zero would become a one-character string holding a NUL.
    row.m_strState = state ? std::string(1, state) : std::string();
    row.m_strLegacyGuid = legacyGuid;
    return row.UpdateCurrentRecord();
}

// Both deletes share one transaction, so the preferences are gone for good only when the row's
// delete succeeds and the commit does too.
bool LUserImpl::Delete()
{
    CTransaction transaction(m_database->GetDB());
    // Execute logs a refused delete; a user whose preferences stay is still removed below.
    (void)Execute("DELETE FROM " + Name("QVUSERPREF") + " WHERE " + Name("UP_UUID") + " = " + P(1),
                  {IdentValue(uid)});
    if (!Execute("DELETE FROM " + Name("QVUSER") + " WHERE " + Name("U_UID") + " = " + P(1), {IdentValue(uid)}))
        return false;  // the transaction rolls back as it ends
    return transaction.Commit();
}

void LUserImpl::Logoff()
{
    // Execute logs a refused update; Logoff answers nothing.
    (void)Execute("UPDATE " + Name("QVUSER") + " SET " + Name("U_LOGGEDIN") + " = 0 WHERE " + Name("U_UID") + " = " +
                      P(1),
                  {IdentValue(uid)});
}

// Appends to the list without emptying it; a user without businesses leaves it as it was. No order
// is asked of the database.
void LUserImpl::GetBusinesses(std::vector<QVDB::SBusinessEntry>& list)
{
    const std::string sql = "SELECT " + Names({"BE_UID", "BE_DISPLAYNAME"}) + " FROM " +
                            Names({"QVBUSINESSENTITYUSER", "QVBUSINESSENTITY"}) + " WHERE " + Name("BEU_BEUID") +
                            " = " + Name("BE_UID") + " AND " + Name("BEU_UUID") + " = " + P(1);
    ReadLocked("LUserImpl::GetBusinesses", [&] {
        if (!DoOpen(sql, {IdentValue(uid)}) || !MoveFirst())
            return;
        // MoveFirst already stands on the first row, so the body runs before MoveNext; a plain
        // while on MoveNext would skip that row.
        do {
            list.push_back({ReadIdent("BE_UID"), ReadText("BE_DISPLAYNAME")});
        } while (MoveNext());
    });
}

bool LUserImpl::AddBusiness(const QVFC::LIdent& business)
{
    NGRepos::CRepositoryManager procs(m_database->GetDB());
    return procs.SP_ADDBUSINESSUSER(uid.AsNumber(), business.AsNumber());
}

bool LUserImpl::RemoveBusiness(const QVFC::LIdent& business)
{
    NGRepos::CRepositoryManager procs(m_database->GetDB());
    return procs.SP_REMOVEBUSINESSUSER(uid.AsNumber(), business.AsNumber());
}

// Appends like GetBusinesses. For quarrels of types 0, 1 and 2 the list gets 0 and 2; a NULL type
// is left out as well, since in SQL a comparison with NULL is not true.
void LUserImpl::GetQuarrels(std::vector<QVDB::SQuarrelEntry>& list)
{
    const std::string sql = "SELECT " + Names({"Q_UID", "Q_NAME", "Q_TYPE"}) + " FROM " +
                            Names({"QVQUARRELUSER", "QVQUARREL"}) + " WHERE " + Name("QU_QUID") + " = " +
                            Name("Q_UID") + " AND " + Name("QU_UUID") + " = " + P(1) + " AND " + Name("Q_TYPE") +
                            " <> 1";
    ReadLocked("LUserImpl::GetQuarrels", [&] {
        if (!DoOpen(sql, {IdentValue(uid)}) || !MoveFirst())
            return;
        do {
            list.push_back({ReadIdent("Q_UID"), ReadText("Q_NAME"), ReadLong("Q_TYPE")});
        } while (MoveNext());
    });
}

bool LUserImpl::AddQuarrel(const QVFC::LIdent& quarrel)
{
    // Parameters bind by position, so the values must keep the order of the columns: quarrel
    // first, user second. No earlier membership is looked for here; a repeated pair is left to the
    // table.
    return Execute("INSERT INTO " + Name("QVQUARRELUSER") + " (" + Names({"QU_QUID", "QU_UUID"}) + ") VALUES (" +
                       P(1) + ", " + P(2) + ")",
                   {IdentValue(quarrel), IdentValue(uid)});
}

bool LUserImpl::RemoveQuarrel(const QVFC::LIdent& quarrel)
{
    return Execute("DELETE FROM " + Name("QVQUARRELUSER") + " WHERE " + Name("QU_QUID") + " = " + P(1) + " AND " +
                       Name("QU_UUID") + " = " + P(2),
                   {IdentValue(quarrel), IdentValue(uid)});
}

bool LUserImpl::SetSessionPerms(intptr_t, intptr_t)
{
    // No return follows although the method answers a bool: the call has to leave by its
    // exception.
    QVDB::ThrowNotImplEx("IUser::SetSessionPerms");
}

void LUserImpl::GetSessionPerms(intptr_t, intptr_t)
{
    QVDB::ThrowNotImplEx("IUser::GetSessionPerms");
}

void LUserImpl::GetAllSessionPerms(intptr_t, intptr_t)
{
    QVDB::ThrowNotImplEx("IUser::GetAllSessionPerms");
}

}  // namespace NGDB
