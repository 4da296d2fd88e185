#include "repository/business/repquerysets.h"

#include "base/caughtexception.h"
#include "base/sdexception.h"
#include "base/sdlogger.h"
#include "platform/ado/variant.h"

#include <cstdio>
#include <cstdlib>

using namespace NGRepos::repSchema;

namespace {

ado::Variant TextOrNull(const std::string& text) { return text.empty() ? ado::Variant::Null() : ado::Variant(text); }

bool IsPostgres(CSandorianDB* db) { return db && db->GetDialect().GetEngine() == ado::Engine::Postgres; }

}  // namespace

std::string NGDB::UtcNowSql(CSandorianDB* db) {
    return IsPostgres(db) ? "(now() AT TIME ZONE 'UTC')" : "datetime('now')";
}

std::string NGDB::AgeInSecondsSql(CSandorianDB* db, const std::string& column) {
    return IsPostgres(db) ? "FLOOR(EXTRACT(EPOCH FROM (" + UtcNowSql(db) + " - " + column + ")))"
                          : "(CAST(strftime('%s', 'now') AS INTEGER) - CAST(strftime('%s', " + column +
                                ") AS INTEGER))";
}

// ---- QVPERMISSION ------------------------------------------------------------------

CRepPermissionQuerySet::CRepPermissionQuerySet(CSandorianDB* db) : CRepositoryQuerySet(db) { AddFields(kPermission); }

bool CRepPermissionQuerySet::LoadCurrentRecord() {
    using namespace Permission;
    m_strSUID = GetFieldString(kPermission, PM_SUID);
    m_strUID = GetFieldString(kPermission, PM_UID);
    m_strName = GetFieldString(kPermission, PM_NAME);
    m_nState = static_cast<uint32_t>(Long(kPermission, PM_STATE));
    return true;
}

bool CRepPermissionQuerySet::SetDataToRecordset() {
    using namespace Permission;
    SetFieldString(m_strSUID, kPermission, PM_SUID);
    SetFieldString(m_strUID, kPermission, PM_UID);
    SetFieldString(m_strName, kPermission, PM_NAME);
    SetFieldULong(m_nState, kPermission, PM_STATE);
    return true;
}

// ---- QVWEBSESSION ------------------------------------------------------------------

CRepWebSessionQuerySet::CRepWebSessionQuerySet(CSandorianDB* db) : CRepositoryQuerySet(db) { AddFields(kWebSession); }

bool CRepWebSessionQuerySet::LoadCurrentRecord() {
    using namespace WebSession;
    m_strSessionID = GetFieldString(kWebSession, WS_SESSIONID);
    m_nUserID = static_cast<uint32_t>(Long(kWebSession, WS_USERID));
    m_nCaseID = static_cast<uint32_t>(Long(kWebSession, WS_CASEID));
    m_dtLastUpdated = GetFieldDate(kWebSession, WS_LASTUPDATED, false);
    m_strCaseDBConn = GetFieldString(kWebSession, WS_CASEDBCONN);
    m_strCaseFolder = GetFieldString(kWebSession, WS_CASEFOLDER);
    m_strExpiryID = GetFieldString(kWebSession, WS_EXPIRYID);
    m_strAccessToken = GetFieldString(kWebSession, WS_ACCESSTOKEN);
    m_strClientApplication = GetFieldString(kWebSession, WS_CLIENTAPPLICATION);
    m_nFlags = static_cast<uint32_t>(Long(kWebSession, WS_FLAGS));
    m_strClientMachine = GetFieldString(kWebSession, WS_CLIENTMACHINE);
    return true;
}

bool CRepWebSessionQuerySet::SetDataToRecordset() {
    using namespace WebSession;
    if (m_bWriteKey)
        SetFieldGUIDString(m_strSessionID, kWebSession, WS_SESSIONID);
    SetFieldULong(m_nUserID, kWebSession, WS_USERID);
    SetFieldULong(m_nCaseID, kWebSession, WS_CASEID);
    SetFieldDate(m_dtLastUpdated, kWebSession, WS_LASTUPDATED, false);
    SetFieldString(m_strCaseDBConn, kWebSession, WS_CASEDBCONN);
    SetFieldString(m_strCaseFolder, kWebSession, WS_CASEFOLDER);
    SetFieldString(m_strExpiryID, kWebSession, WS_EXPIRYID);
    SetFieldString(m_strAccessToken, kWebSession, WS_ACCESSTOKEN);
    SetFieldString(m_strClientApplication, kWebSession, WS_CLIENTAPPLICATION);
    SetFieldULong(m_nFlags, kWebSession, WS_FLAGS);
    SetFieldString(m_strClientMachine, kWebSession, WS_CLIENTMACHINE);
    return true;
}

bool CRepWebSessionQuerySet::AddNewRecord() {
    CSandorianDB* db = GetDatabase();
    if (!db)
        return false;
    using namespace WebSession;
    const ado::Dialect& d = db->GetDialect();
    std::string columns, values;
    int n = 0;
    for (int c = WS_SESSIONID; c <= WS_CLIENTMACHINE; ++c) {
        if (c != WS_SESSIONID) {
            columns += ", ";
            values += ", ";
        }
        columns += d.QuoteIdentifier(ColumnName(kWebSession, c));
        values += c == WS_LASTUPDATED ? NGDB::UtcNowSql(db) : d.Placeholder(++n);
    }
    const std::string sql =
        "INSERT INTO " + d.QuoteIdentifier(TableName(kWebSession)) + " (" + columns + ") VALUES (" + values + ")";
    // The flags column is a signed 32-bit integer: the high keep bits go in
    // as its bit pattern.
    const std::vector<ado::Variant> params = {
        ado::Variant(m_strSessionID),        ado::Variant(m_nUserID),          ado::Variant(m_nCaseID),
        ado::Variant(m_strCaseDBConn),       ado::Variant(m_strCaseFolder),    ado::Variant(m_strExpiryID),
        TextOrNull(m_strAccessToken),        TextOrNull(m_strClientApplication),
        ado::Variant(static_cast<int32_t>(m_nFlags)),
        TextOrNull(m_strClientMachine)};
    std::string error;
    if (db->RunBoundStatement(sql, params, &error))
        return true;
    SD_LOG_LOCATED(3, error);
    return false;
}

// ---- QVREPOPTIONS ------------------------------------------------------------------

CRepOptionsQuerySet::CRepOptionsQuerySet(CSandorianDB* db) : CRepositoryQuerySet(db) { AddFields(kRepOptions); }

bool CRepOptionsQuerySet::LoadCurrentRecord() {
    m_strKey = GetFieldString(kRepOptions, RepOptions::RO_KEY);
    m_strValue = GetFieldString(kRepOptions, RepOptions::RO_VALUE);
    return true;
}

bool CRepOptionsQuerySet::SetDataToRecordset() {
    SetFieldString(m_strKey, kRepOptions, RepOptions::RO_KEY);
    SetFieldString(m_strValue, kRepOptions, RepOptions::RO_VALUE);
    return true;
}

CSessionTimeoutOptionQuerySet::CSessionTimeoutOptionQuerySet(CSandorianDB* db) : CRepOptionsQuerySet(db) {
    CDataRestriction r(kRepOptions, RepOptions::RO_KEY, std::string(NGDB::kSessionTimeoutKey), false);
    AddModifier(&r);
}

bool CSessionTimeoutOptionQuerySet::SetTimeout(int32_t seconds) {
    if (!Open())
        return false;
    const bool found = MoveFirst();
    m_strKey = NGDB::kSessionTimeoutKey;
    char text[16];
    std::snprintf(text, sizeof text, "%d", seconds);
    m_strValue = text;
    return found ? UpdateCurrentRecord() : AddNewRecord();
}

int32_t CSessionTimeoutOptionQuerySet::ReadTimeout(CSandorianDB* db) {
    CSessionTimeoutOptionQuerySet set(db);
    int32_t timeout = NGDB::kDefaultSessionTimeout;
    if (set.Open() && set.MoveFirst())
        timeout = std::atoi(set.m_strValue.c_str());
    (void)set.Close();  // always true; the set was only read
    return timeout;
}

bool CActiveDirectoryOptionQuerySet::Run(const std::string& sql, const std::vector<ado::Variant>& params, int line) {
    std::string error;
    CSandorianDB* db = GetDatabase();
    if (db && db->RunBoundStatement(sql, params, &error))
        return true;
    if (SDLoggingAtLevel(3))
        SDLogPP(3, SDLocatedText(error, __FILE__, line, __PRETTY_FUNCTION__));
    return false;
}

bool CActiveDirectoryOptionQuerySet::ClearActiveDirectoryOptions() {
    const ado::Dialect& d = GetDialect();
    const std::string sql = "DELETE FROM " + d.QuoteIdentifier(TableName(kRepOptions)) + " WHERE " +
                            d.QuoteIdentifier(ColumnName(kRepOptions, RepOptions::RO_KEY)) + " = " + d.Placeholder(1);
    return Run(sql, {ado::Variant(NGDB::kAuthDomainKey)}, __LINE__) &&
           Run(sql, {ado::Variant(NGDB::kAuthDomainSidKey)}, __LINE__);
}

namespace {

std::string InsertOption(const ado::Dialect& d) {
    return "INSERT INTO " + d.QuoteIdentifier(TableName(kRepOptions)) + " ( " +
           d.QuoteIdentifier(ColumnName(kRepOptions, RepOptions::RO_KEY)) + ", " +
           d.QuoteIdentifier(ColumnName(kRepOptions, RepOptions::RO_VALUE)) + " ) VALUES (" + d.Placeholder(1) + ", " +
           d.Placeholder(2) + ")";
}

}  // namespace

bool CActiveDirectoryOptionQuerySet::SetActiveDirectoryDomain(const std::string& domain) {
    return Run(InsertOption(GetDialect()), {ado::Variant(NGDB::kAuthDomainKey), ado::Variant(domain)}, __LINE__);
}

bool CActiveDirectoryOptionQuerySet::SetActiveDirectoryDomainSid(const std::string& sid) {
    return Run(InsertOption(GetDialect()), {ado::Variant(NGDB::kAuthDomainSidKey), ado::Variant(sid)}, __LINE__);
}

// ---- QVWEBSESSIONREPORT ------------------------------------------------------------

CRepWebSessionReportQuerySet::CRepWebSessionReportQuerySet(CSandorianDB* db) : CRepositoryQuerySet(db) {
    AddFields(kWebSessionReport);
}

bool CRepWebSessionReportQuerySet::LoadCurrentRecord() {
    using namespace WebSessionReport;
    m_nID = static_cast<uint32_t>(Long(kWebSessionReport, WSR_ID));
    m_strSessionID = GetFieldString(kWebSessionReport, WSR_SESSIONID);
    m_strReportGUID = GetFieldString(kWebSessionReport, WSR_REPORTGUID);
    m_nReportType = static_cast<uint32_t>(Long(kWebSessionReport, WSR_REPORTTYPE));
    return true;
}

bool CRepWebSessionReportQuerySet::SetDataToRecordset() {
    using namespace WebSessionReport;
    if (m_bWriteKey)
        SetFieldULong(m_nID, kWebSessionReport, WSR_ID);
    // The session as its own row names it: a GUID column of the server
    // reads either form, but a text one (the embedded engine) only matches
    // the same text, and the key to the session row would refuse a braced one.
    SetFieldString(m_strSessionID, kWebSessionReport, WSR_SESSIONID);
    SetFieldString(m_strReportGUID, kWebSessionReport, WSR_REPORTGUID);
    SetFieldULong(m_nReportType, kWebSessionReport, WSR_REPORTTYPE);
    return true;
}

void CRepWebSessionReportQuerySet::ReadNewKey() {
    m_nID = static_cast<uint32_t>(Long(kWebSessionReport, WebSessionReport::WSR_ID));
}

// ---- Live sessions -----------------------------------------------------------------

std::string CRepWebSessionAccessQuerySet::Name(const char* name) const {
    return m_pDatabase->GetDialect().QuoteIdentifier(name);
}

// Placeholder 1 is the time-out in seconds.
std::string CRepWebSessionAccessQuerySet::LiveCondition() const {
    const ado::Dialect& d = m_pDatabase->GetDialect();
    const std::string age = NGDB::AgeInSecondsSql(m_pDatabase, Name("QVWEBSESSION") + "." + Name("WS_LASTUPDATED"));
    return " WHERE (" + age + " < " + d.Placeholder(1) + ")";
}

std::string CRepWebSessionAccessQuerySet::TokenCondition(const std::string& token, bool equal,
                                                         std::vector<ado::Variant>& params) const {
    const std::string column = Name("QVWEBSESSION") + "." + Name("WS_ACCESSTOKEN");
    const std::string set = "(" + column + " <> '' AND " + column + " IS NOT NULL)";
    if (token.empty())
        return equal ? " AND (" + column + " = '' OR " + column + " IS NULL)" : " AND " + set;
    params.emplace_back(token);
    const std::string p = m_pDatabase->GetDialect().Placeholder(static_cast<int>(params.size()) + 1);
    return equal ? " AND " + column + " = " + p : " AND " + column + " <> " + p + " AND " + set;
}

uint32_t CRepWebSessionAccessQuerySet::CountSessions(const std::string& token, std::optional<uint32_t> user,
                                                     std::optional<uint32_t> caseId) {
    if (!m_pDatabase)
        return 0;
    std::vector<ado::Variant> params;
    std::string condition = TokenCondition(token, true, params);
    const ado::Dialect& d = m_pDatabase->GetDialect();
    if (user) {
        params.emplace_back(*user);
        condition += " AND " + Name("WS_USERID") + " = " + d.Placeholder(static_cast<int>(params.size()) + 1);
    }
    if (caseId) {
        params.emplace_back(*caseId);
        condition += " AND " + Name("WS_CASEID") + " = " + d.Placeholder(static_cast<int>(params.size()) + 1);
    }
    return DoCount(condition, params);
}

uint32_t CRepWebSessionAccessQuerySet::ListOtherClientSessions(std::optional<uint32_t> user, const std::string& token,
                                                               std::vector<SAccessListItem>& list) {
    if (!m_pDatabase)
        return static_cast<uint32_t>(list.size());
    std::vector<ado::Variant> params;
    std::string condition = TokenCondition(token, false, params);
    if (user) {
        params.emplace_back(*user);
        condition += " AND " + Name("QVWEBSESSION") + "." + Name("WS_USERID") + " = " +
                     m_pDatabase->GetDialect().Placeholder(static_cast<int>(params.size()) + 1);
    }
    return DoList(list, condition, params);
}

uint32_t CRepWebSessionAccessQuerySet::DoCount(const std::string& condition,
                                               const std::vector<ado::Variant>& params) {
    std::vector<ado::Variant> all{ado::Variant(CSessionTimeoutOptionQuerySet::ReadTimeout(m_pDatabase))};
    all.insert(all.end(), params.begin(), params.end());
    const std::string sql = "SELECT Count(" + Name("WS_SESSIONID") + ") AS " + Name("SessionCount") + " FROM " +
                            Name("QVWEBSESSION") + LiveCondition() + condition;
    if (Open(sql, all) && !IsEOF()) {
        int32_t value = 0;
        if (ReadFieldLong("SessionCount", value) != kReadFailed) {
            (void)Close();  // always true; the count was only read
            return static_cast<uint32_t>(value);
        }
    }
    (void)Close();  // always true; the count was only read
    SD_LOG_LOCATED(3, "Failed to query for session count.");
    return 0;
}

uint32_t CRepWebSessionAccessQuerySet::DoList(std::vector<SAccessListItem>& list, const std::string& condition,
                                              const std::vector<ado::Variant>& params) {
    std::vector<ado::Variant> all{ado::Variant(CSessionTimeoutOptionQuerySet::ReadTimeout(m_pDatabase))};
    all.insert(all.end(), params.begin(), params.end());
    const ado::Dialect& d = m_pDatabase->GetDialect();
    const std::string ws = Name("QVWEBSESSION") + ".";
    const std::string u = Name("QVUSER") + ".";
    std::string user = u + Name("U_USERNAME");
    for (const std::string& piece : {std::string("' ('"), u + Name("U_LASTNAME"), std::string("', '"),
                                     u + Name("U_FIRSTNAME"), std::string("')'")})
        user = d.Concat(user, piece);
    const std::string sql = "SELECT " + ws + Name("WS_CLIENTAPPLICATION") + ", " + ws + Name("WS_CLIENTMACHINE") +
                            ", " + user + " AS " + Name("USER") + " FROM " + Name("QVWEBSESSION") + " INNER JOIN " +
                            Name("QVUSER") + " ON " + ws + Name("WS_USERID") + " = " + u + Name("U_UID") +
                            LiveCondition() + condition;
    std::string error;
    if (!Open(sql, all, &error)) {
        SD_LOG_LOCATED(3, error);
        return static_cast<uint32_t>(list.size());
    }
    try {
        for (; !IsEOF(); MoveNext()) {
            SAccessListItem item;
            GetFieldString("USER", item.m_strUser);
            GetFieldString("WS_CLIENTAPPLICATION", item.m_strClientApplication);
            GetFieldString("WS_CLIENTMACHINE", item.m_strClientMachine);
            list.push_back(std::move(item));
        }
    } catch (CSDException* caught) {
        LogSDException(TakeException(caught).release(), __FILE__, __LINE__, true);
    } catch (const std::exception&) {
        LogUnknownException(__FILE__, __LINE__);
    }
    (void)Close();  // always true; the list was only read
    return static_cast<uint32_t>(list.size());
}
