#include "repository/business/entities.h"

#include "repository/business/factories.h"
#include "repository/firebird/entries.h"
#include "repository/manager/repositoryquerysets.h"

#include <ctime>

namespace NGDB {

namespace {

// Seconds since 1970 on this machine's clock.
int64_t ClientSeconds() { return static_cast<int64_t>(std::time(nullptr)); }

// (identifier, display name) of the current row's user.
QVDB::SUserEntry ReadUserEntry(const CRepDBSimpleQuerySet& set)
{
    return {set.ReadIdent("U_UID"),
            QVDB::FormDisplayName(set.ReadText("U_FIRSTNAME"), set.ReadText("U_LASTNAME"), set.ReadText("U_EMAIL"))};
}

}  // namespace

// ---- business ----

LBusinessImpl::LBusinessImpl(const QVFC::TPtr<IDatabase>& db) : CRepDBSimpleQuerySet(db) {}
LBusinessImpl::~LBusinessImpl() = default;

bool LBusinessImpl::Delete()
{
    return Execute("DELETE FROM " + Name("QVBUSINESSENTITY") + " WHERE " + Name("BE_UID") + " = " + P(1),
                   {IdentValue(uid)});
}

void LBusinessImpl::ReadUsers(const std::string& sql, const std::vector<ado::Variant>& params, const char* context,
                              std::vector<QVDB::SUserEntry>& list)
{
    ReadLocked(context, [&] {
        if (!DoOpen(sql, params) || !MoveFirst())
            return;
        do {
            list.push_back(ReadUserEntry(*this));
        } while (MoveNext());
    });
}

void LBusinessImpl::GetUsers(std::vector<QVDB::SUserEntry>& list)
{
    const std::string sql = "SELECT " + Names({"U_UID", "U_LASTNAME", "U_FIRSTNAME", "U_EMAIL"}) + " FROM " +
                            Names({"QVUSER", "QVBUSINESSENTITYUSER"}) + " WHERE " + Name("U_UID") + " = " +
                            Name("BEU_UUID") + " AND " + Name("BEU_BEUID") + " = " + P(1);
    ReadUsers(sql, {IdentValue(uid)}, "LBusinessImpl::GetUsers", list);
}

void LBusinessImpl::GetUsersWithPerm(const QVFC::LString& serviceId, const QVFC::LString& permissionId,
                                     std::vector<QVDB::SUserEntry>& list)
{
    const std::string sql =
        "SELECT " + Names({"U_UID", "U_LASTNAME", "U_FIRSTNAME", "U_EMAIL"}) + " FROM " +
        Names({"QVUSER", "QVBUSINESSENTITYUSER", "QVBUSINESSUSERROLE", "QVROLEPERMISSION"}) + " WHERE " +
        Name("U_UID") + " = " + Name("BEU_UUID") + " AND " + Name("BUR_UUID") + " = " + Name("BEU_UUID") + " AND " +
        Name("BUR_BEUID") + " = " + Name("BEU_BEUID") + " AND " + Name("RP_RLUID") + " = " + Name("BUR_RLUID") +
        " AND " + Name("BEU_BEUID") + " = " + P(1) + " AND " + Name("RP_SUID") + " = " + P(2) + " AND " +
        Name("RP_PMUID") + " = " + P(3);
    ReadUsers(sql, {IdentValue(uid), ado::Variant(serviceId), ado::Variant(permissionId)},
              "LBusinessImpl::GetUsersWithPerm", list);
}

// ---- case ----

LCaseImpl::LCaseImpl(const QVFC::TPtr<IDatabase>& db) : CRepDBSimpleQuerySet(db) {}
LCaseImpl::~LCaseImpl() = default;

bool LCaseImpl::Store(int32_t)
{
    NGRepos::CRepCaseQuerySetById row(m_database->GetDB(), uid.AsNumber());
    if (!row.Open() || !row.MoveFirst())
        return false;
    // The row's ruid stays as stored.
    FillCaseRow(*this, row);
    return row.UpdateCurrentRecord();
}

bool LCaseImpl::Delete()
{
    return Execute("DELETE FROM " + Name("QVCASE") + " WHERE " + Name("C_UID") + " = " + P(1), {IdentValue(uid)});
}

void LCaseImpl::GetQuarrels(std::vector<QVDB::SQuarrelEntry>& list)
{
    const std::string sql = "SELECT " + Names({"Q_UID", "Q_NAME", "Q_TYPE"}) + " FROM " +
                            Names({"QVQUARRELCASE", "QVQUARREL"}) + " WHERE " + Name("Q_UID") + " = " +
                            Name("QC_QUID") + " AND " + Name("QC_CUID") + " = " + P(1) + " AND " + Name("Q_TYPE") +
                            " <> 1";
    ReadLocked("LCaseImpl::GetQuarrels", [&] {
        if (!DoOpen(sql, {IdentValue(uid)}) || !MoveFirst())
            return;
        do {
            list.push_back({ReadIdent("Q_UID"), ReadText("Q_NAME"), ReadLong("Q_TYPE")});
        } while (MoveNext());
    });
}

bool LCaseImpl::AddQuarrel(const QVFC::LIdent& quarrel)
{
    return Execute("INSERT INTO " + Name("QVQUARRELCASE") + " (" + Names({"QC_QUID", "QC_CUID"}) + ") VALUES (" +
                       P(1) + ", " + P(2) + ")",
                   {IdentValue(quarrel), IdentValue(uid)});
}

bool LCaseImpl::RemoveQuarrel(const QVFC::LIdent& quarrel)
{
    return Execute("DELETE FROM " + Name("QVQUARRELCASE") + " WHERE " + Name("QC_QUID") + " = " + P(1) + " AND " +
                       Name("QC_CUID") + " = " + P(2),
                   {IdentValue(quarrel), IdentValue(uid)});
}

int32_t LCaseImpl::GetUserFlags(const QVFC::LIdent& user)
{
    int32_t flags = 0;
    const std::string sql = "SELECT " + Name("CU_STATE") + " FROM " + Name("QVCASEUSER") + " WHERE " +
                            Name("CU_CUID") + " = " + P(1) + " AND " + Name("CU_UUID") + " = " + P(2);
    ReadLocked("LCaseImpl::GetUserFlags", [&] {
        if (DoOpen(sql, {IdentValue(uid), IdentValue(user)}) && MoveFirst())
            flags = ReadLong("CU_STATE");
    });
    return flags;
}

void LCaseImpl::GetUsers(std::vector<QVDB::SUserEntry>& list, int32_t bits)
{
    const std::string select = "SELECT DISTINCT " + Names({"U_UID", "U_FIRSTNAME", "U_LASTNAME", "U_EMAIL"});
    std::string sql;
    std::vector<ado::Variant> params;
    if (bits != 0) {
        sql = select + " FROM " + Names({"QVUSER", "QVCASEUSER"}) + " WHERE " + Name("U_UID") + " = " +
              Name("CU_UUID") + " AND " + Name("CU_CUID") + " = " + P(1) + " AND ((" + Name("CU_STATE") + " & " +
              P(2) + ") <> 0)";
        params = {IdentValue(uid), ado::Variant(bits)};
        // Offline holders are listed whatever their lease; the others only
        // while it runs.
        if (bits != QVDB::ICase::kUserOffline) {
            sql += " AND " + Name("CU_DATE") + " + " + std::to_string(kLeaseSeconds) + " > " + P(3);
            params.push_back(ado::Variant(ClientSeconds()));
        }
    } else if (state & QVDB::ICase::kStateOpenToAll) {
        sql = select + " FROM " + Name("QVUSER");
    } else {
        sql = select + " FROM " + Names({"QVUSER", "QVQUARRELUSER", "QVQUARRELCASE"}) + " WHERE " + Name("U_UID") +
              " = " + Name("QU_UUID") + " AND " + Name("QU_QUID") + " = " + Name("QC_QUID") + " AND " +
              Name("QC_CUID") + " = " + P(1);
        params = {IdentValue(uid)};
    }
    ReadLocked("LCaseImpl::GetUsers", [&] {
        if (!DoOpen(sql, params) || !MoveFirst())
            return;
        do {
            list.push_back(ReadUserEntry(*this));
        } while (MoveNext());
    });
}

void LCaseImpl::GetUsersEx(std::vector<QVDB::SUserEntryEx>& list, const QVFC::LIdent* quarrel)
{
    const std::string select = "SELECT " + Names({"U_UID", "U_LASTNAME", "U_FIRSTNAME", "U_EMAIL", "U_USERNAME",
                                                  "U_STATE", "U_LASTLOGIN", "U_LOGGEDIN", "RL_NAME"});
    std::string sql;
    std::vector<ado::Variant> params;
    if (quarrel) {
        sql = select + " FROM " + Names({"QVUSER", "QVQUARRELUSER", "QVQUARRELUSERROLE", "QVROLE"}) + " WHERE " +
              Name("QU_UUID") + " = " + Name("U_UID") + " AND " + Name("QUR_UUID") + " = " + Name("U_UID") +
              " AND " + Name("QUR_QUID") + " = " + Name("QU_QUID") + " AND " + Name("RL_UID") + " = " +
              Name("QUR_RLUID") + " AND " + Name("RL_TYPE") + " = 0 AND " + Name("QU_QUID") + " = " + P(1);
        params = {IdentValue(*quarrel)};
    } else {
        sql = select + " FROM " +
              Names({"QVUSER", "QVQUARRELCASE", "QVQUARRELUSERROLE", "QVQUARREL", "QVROLE"}) + " WHERE " +
              Name("QUR_RLUID") + " = " + Name("RL_UID") + " AND " + Name("QUR_UUID") + " = " + Name("U_UID") +
              " AND " + Name("QUR_QUID") + " = " + Name("QC_QUID") + " AND " + Name("QUR_QUID") + " = " +
              Name("Q_UID") + " AND " + Name("QC_CUID") + " = " + P(1) + " AND " + Name("RL_TYPE") + " = 0";
        params = {IdentValue(uid)};
    }
    ReadLocked("LCaseImpl::GetUsersEx", [&] {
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

void LCaseImpl::GetCaseUserData(std::vector<QVDB::SCaseUserEntry>& list)
{
    const std::string sql = "SELECT " + Names({"CU_UUID", "CU_DATE", "CU_STATE"}) + " FROM " + Name("QVCASEUSER") +
                            " WHERE " + Name("CU_CUID") + " = " + P(1);
    ReadLocked("LCaseImpl::GetCaseUserData", [&] {
        if (!DoOpen(sql, {IdentValue(uid)}) || !MoveFirst())
            return;
        do {
            QVDB::SCaseUserEntry e;
            e.userUid = ReadIdent("CU_UUID");
            e.date = QVFC::LDate(ReadLong("CU_DATE"));
            e.state = ReadLong("CU_STATE");
            list.push_back(std::move(e));
        } while (MoveNext());
    });
}

void LCaseImpl::AddCaseUserData(const std::vector<QVDB::SCaseUserEntry>& list)
{
    const std::string sql = "INSERT INTO " + Name("QVCASEUSER") + " (" +
                            Names({"CU_CUID", "CU_UUID", "CU_DATE", "CU_STATE"}) + ") VALUES (" + P(1) + ", " + P(2) +
                            ", " + P(3) + ", " + P(4) + ")";
    // One insert per record; a refused one does not stop the others.
    for (const QVDB::SCaseUserEntry& e : list)
        // Execute logs a refused insert; one refused does not stop the others.
        (void)Execute(sql, {IdentValue(uid), IdentValue(e.userUid), ado::Variant(e.date.GetTime()),
                            ado::Variant(e.state)});
}

void LCaseImpl::CopyFrom(const QVDB::ICase& other)
{
    beuid = other.beuid;
    number = other.number;
    estStart = other.estStart;
    estEnd = other.estEnd;
    actStart = other.actStart;
    actEnd = other.actEnd;
    country = other.country;
    city = other.city;
    courtType = other.courtType;
    courtName = other.courtName;
    location = other.location;
    clientRef = other.clientRef;
    comment = other.comment;
    state = other.state;
    ruid = other.ruid;
    catalog = other.catalog;
    QVDB::INamedEntity::CopyFrom(static_cast<const QVDB::INamedEntity&>(other));
}

}  // namespace NGDB
