/*
 * Maps web sessions and their reports to the tables QVWEBSESSION and QVWEBSESSIONREPORT. The
 * factories add and find rows and hand out objects that can store or delete their own row later
 * through the same database. A session is keyed by a GUID text made here, a report by a number
 * that comes back from the insert. Stale sessions go in two steps that share a mark: ExpireStale
 * writes the mark into the rows, which hides them from FindByID, and DeleteExpired removes the
 * rows bearing it. CollectStale stops in between, so that the caller can work through the list
 * first.
 */
#include "repository/business/websession.h"

#include "base/sdlogger.h"
#include "platform/ado/variant.h"
#include "repository/business/repquerysets.h"
#include "repository/manager/repositoryschema.h"
#include "util/db/sandoriandb.h"
#include "util/guid.h"

#include <cctype>
#include <ctime>

namespace QVDB {

// A session's uid holds the id's text as raw bytes rather than a number. A text of 127 bytes is
// returned whole; one of 128 gives an empty string, not a shortened one.
QVFC::LString IWebSession::GetSessionId() const
{
    constexpr int32_t kLongest = 127;
    if (uid.GetLength() > kLongest || uid.IsEmpty())
        return QVFC::LString();
    return QVFC::LString(reinterpret_cast<const char*>(uid.GetBytes()), static_cast<size_t>(uid.GetLength()));
}

// Counterpart of GetSessionId: the text goes in byte for byte, without a terminator, so its length
// alone marks its end.
void IWebSession::SetSessionId(const QVFC::LString& id)
{
    uid.SetBytes(id.data(), static_cast<int32_t>(id.size()));
}

}  // namespace QVDB

namespace NGDB {

namespace {

// Used for the optional columns, where empty text is stored as NULL. SessionText below stores
// empty text as it is, which is why FindByID has to accept both forms in WS_EXPIRYID.
ado::Variant SessionTextOrNull(const QVFC::LString& text)
{
    return text.empty() ? ado::Variant::Null() : ado::Variant(std::string(text));
}

ado::Variant SessionText(const QVFC::LString& text) { return ado::Variant(std::string(text)); }

// The 32-bit columns of the session table are signed: unsigned values go in
// as their bit pattern.
ado::Variant SessionBits(uint32_t value) { return ado::Variant(static_cast<int32_t>(value)); }

// A date column holding UTC, as a point in time (time value -1 for NULL).
QVFC::LDate ReadUtcDate(const CRepDBSimpleQuerySet& set, const std::string& column)
{
    ado::Variant v;
    if (!set.GetFieldValue(v, column) || v.IsEmptyOrNull())
        return QVFC::LDate(-1);
    // A value that can't be read as a date raises ComError. Catching it here costs only the date,
    // not the whole session being loaded.
    try {
        int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
        if (!ado::OleDateToParts(v.AsDate(), &year, &month, &day, &hour, &minute, &second))
            return QVFC::LDate(-1);
        struct tm fields = {};
        // struct tm counts years from 1900 and months from 0, so 5 March 2024 becomes 124, 2 and
        // 5.
        fields.tm_year = year - 1900;
        fields.tm_mon = month - 1;
        fields.tm_mday = day;
        fields.tm_hour = hour;
        fields.tm_min = minute;
        fields.tm_sec = second;
        // timegm takes the fields as UTC; mktime would shift the result by the local time zone.
        return QVFC::LDate(static_cast<int32_t>(timegm(&fields)));
    } catch (const ado::ComError&) {
        return QVFC::LDate(-1);
    }
}

}  // namespace

// ---- session rows ----

LWebSessionImpl::LWebSessionImpl(const QVFC::TPtr<IDatabase>& db) : CRepDBSimpleQuerySet(db) {}
LWebSessionImpl::~LWebSessionImpl() = default;

// Writes every listed column from the object, so load the row with FindByID before changing single
// fields; a freshly created object would overwrite the rest with its initial values. The argument
// is ignored.
bool LWebSessionImpl::Store(int32_t)
{
    const std::pair<const char*, ado::Variant> fields[] = {
        {"WS_USERID", SessionBits(userId)},
        {"WS_CASEID", SessionBits(caseId)},
        {"WS_CASEDBCONN", SessionText(caseDBConn)},
        {"WS_CASEFOLDER", SessionText(caseFolder)},
        {"WS_EXPIRYID", SessionText(expiryId)},
        {"WS_ACCESSTOKEN", SessionTextOrNull(accessToken)},
        {"WS_CLIENTAPPLICATION", SessionTextOrNull(clientApplication)},
        {"WS_FLAGS", SessionBits(flags)},
        {"WS_CLIENTMACHINE", SessionTextOrNull(clientMachine)},
    };
    // The stamp is the server's clock, not the object's field.
    std::string sql = "UPDATE " + Name("QVWEBSESSION") + " SET " + Name("WS_LASTUPDATED") + " = " +
                      UtcNowSql(m_database ? m_database->GetDB() : nullptr);
    // Each value is pushed before its placeholder is written, so the vector's size is the
    // placeholder's number. The nine fields take 1 to 9 and the session id takes 10; a field added
    // to the table above moves the id along by itself.
    std::vector<ado::Variant> params;
    for (const auto& [column, value] : fields) {
        params.push_back(value);
        sql += ", " + Name(column) + " = " + P(static_cast<int>(params.size()));
    }
    params.push_back(SessionText(GetSessionId()));
    sql += " WHERE " + Name("WS_SESSIONID") + " = " + P(static_cast<int>(params.size()));
    return Execute(sql, params);
}

// Deletes by session id alone, so a row already marked as expired is removed too.
bool LWebSessionImpl::Delete()
{
    return Execute("DELETE FROM " + Name("QVWEBSESSION") + " WHERE " + Name("WS_SESSIONID") + " = " + P(1),
                   {SessionText(GetSessionId())});
}

// The bits are joined by the database in one statement, so flags that another client sets
// meanwhile aren't lost. The object's own flags field stays unchanged, and a later Store on this
// object writes that older value back.
void LWebSessionImpl::SetFlag(uint32_t bits)
{
    SDLOG_DEBUG("void __thiscall NGDB::LWebSessionImpl::SetFlag(unsigned long)");
    CSandorianDB* db = m_database ? m_database->GetDB() : nullptr;
    if (!db) {
        SDLOG_ERROR("SetFlag called when db is not valid");
        return;
    }
    using namespace NGRepos::repSchema;
    const ado::Dialect& d = db->GetDialect();
    const std::string flagsColumn = d.QuoteIdentifier(db->GetFieldName(kWebSession, WebSession::WS_FLAGS));
    const std::string sql = "UPDATE " + d.QuoteIdentifier(db->GetTableName(kWebSession)) + " SET " + flagsColumn +
                            " = (" + flagsColumn + " | " + d.Placeholder(1) + ") WHERE " +
                            d.QuoteIdentifier(db->GetFieldName(kWebSession, WebSession::WS_SESSIONID)) + " = " +
                            d.Placeholder(2);
    // A failure ends up in the log only; the caller gets no answer.
    std::string error;
    if (!db->RunBoundStatement(sql, {SessionBits(bits), SessionText(GetSessionId())}, &error))
        SDLOG_ERROR(error);
}

// ---- report rows ----

LWebSessionReportImpl::LWebSessionReportImpl(const QVFC::TPtr<IDatabase>& db) : CRepDBSimpleQuerySet(db) {}
LWebSessionReportImpl::~LWebSessionReportImpl() = default;

// The row is found by its number in uid, which the report factory's Add fills in, so a report has
// to be added before it can be stored.
bool LWebSessionReportImpl::Store(int32_t)
{
    return Execute("UPDATE " + Name("QVWEBSESSIONREPORT") + " SET " + Name("WSR_SESSIONID") + " = " + P(1) + ", " +
                       Name("WSR_REPORTGUID") + " = " + P(2) + ", " + Name("WSR_REPORTTYPE") + " = " + P(3) +
                       " WHERE " + Name("WSR_ID") + " = " + P(4),
                   {SessionText(sessionId), SessionText(reportGuid), ado::Variant(reportType),
                    IdentValue(uid)});
}

bool LWebSessionReportImpl::Delete()
{
    return Execute("DELETE FROM " + Name("QVWEBSESSIONREPORT") + " WHERE " + Name("WSR_ID") + " = " + P(1),
                   {IdentValue(uid)});
}

// ---- the session factory ----

LWebSessionFactoryImpl::LWebSessionFactoryImpl(const QVFC::TPtr<IDatabase>& db) : CRepDBSimpleQuerySet(db) {}
LWebSessionFactoryImpl::~LWebSessionFactoryImpl() = default;

// The text is brought to lower case so that an id has a single spelling wherever it is compared.
// The session manager also uses it for its expiry marks. The cast to unsigned char is needed
// because std::tolower is undefined for negative values.
QVFC::LString LWebSessionFactoryImpl::NewSessionId()
{
    std::string text = FormatGuid(CreateGuid());
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return QVFC::LString(text);
}

QVFC::TPtr<QVDB::IEntity> LWebSessionFactoryImpl::Create() { return new LWebSessionImpl(m_database); }

// Answers -1 when the count can't be read, which keeps a failure apart from an empty table. Rows
// marked as expired but not yet deleted are counted as well.
int32_t LWebSessionFactoryImpl::Count()
{
    int32_t count = -1;
    const std::string sql = "SELECT COUNT(*) AS " + Name("WEBSESSIONCOUNT") + " FROM " + Name("QVWEBSESSION");
    ReadLocked("LWebSessionFactoryImpl::Count", [&] {
        if (DoOpen(sql) && MoveFirst())
            count = ReadLong("WEBSESSIONCOUNT");
    });
    return count;
}

// Inserts the session under a new id and returns that id, or an empty one on failure. The object's
// lastUpdated and expiryId aren't handed to the new row.
QVFC::LIdent LWebSessionFactoryImpl::Add(QVFC::TPtr<QVDB::IWebSession>& session)
{
    CSandorianDB* db = m_database ? m_database->GetDB() : nullptr;
    if (!session || !db || !db->GetConnection())
        return QVFC::LIdent();
    CRepWebSessionQuerySet row(db);
    row.m_nUserID = session->userId;
    row.m_nCaseID = session->caseId;
    row.m_strCaseDBConn = session->caseDBConn;
    row.m_strCaseFolder = session->caseFolder;
    row.m_strClientApplication = session->clientApplication;
    row.m_strAccessToken = session->accessToken;
    row.m_nFlags = session->flags;
    row.m_strClientMachine = session->clientMachine;
    // A new identifier per attempt: a clash with an existing row is the
    // failure a retry mends.
    constexpr int kAttempts = 5;
    // AddNewRecord doesn't tell why it failed, so other failures are retried too; after five
    // attempts the session counts as not added.
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const QVFC::LString id = NewSessionId();
        row.m_strSessionID = id;
        if (row.AddNewRecord()) {
            // The object gets its id only after the insert, so a failed Add leaves the session's
            // identifier as it was.
            session->SetSessionId(id);
            return session->uid;
        }
    }
    return QVFC::LIdent();
}

// Rows with an expiry mark are left out, so a session ends for its user as soon as it is marked,
// not when the row is deleted. The result is empty for an unknown id, a marked row or a refused
// open.
QVFC::TPtr<QVDB::IWebSession> LWebSessionFactoryImpl::FindByID(const QVFC::LString& id)
{
    QVFC::TPtr<QVDB::IWebSession> found;
    const std::string expiry = Name("WS_EXPIRYID");
    const std::string sql = "SELECT " +
                            Names({"WS_USERID", "WS_CASEID", "WS_LASTUPDATED", "WS_CASEDBCONN", "WS_CASEFOLDER",
                                   "WS_ACCESSTOKEN", "WS_CLIENTAPPLICATION", "WS_FLAGS", "WS_CLIENTMACHINE"}) +
                            " FROM " + Name("QVWEBSESSION") + " WHERE " + Name("WS_SESSIONID") + " = " + P(1) +
                            " AND (" + expiry + " = '' OR " + expiry + " IS NULL)";
    ReadLocked("LWebSessionFactoryImpl::FindByID", [&] {
        if (!DoOpen(sql, {SessionText(id)}) || !MoveFirst())
            return;
        QVFC::TPtr<LWebSessionImpl> session = new LWebSessionImpl(m_database);
        // The id isn't among the selected columns; the object takes it from the argument and needs
        // it for its later Store, Delete and SetFlag.
        session->SetSessionId(id);
        // The cast undoes SessionBits: flags of 0xf0000000 lie in the signed column as -268435456
        // and come back as 0xf0000000.
        session->userId = static_cast<uint32_t>(ReadLong("WS_USERID"));
        session->caseId = static_cast<uint32_t>(ReadLong("WS_CASEID"));
        session->lastUpdated = ReadUtcDate(*this, "WS_LASTUPDATED");
        session->caseDBConn = ReadText("WS_CASEDBCONN");
        session->caseFolder = ReadText("WS_CASEFOLDER");
        session->accessToken = ReadText("WS_ACCESSTOKEN");
        session->clientApplication = ReadText("WS_CLIENTAPPLICATION");
        session->flags = static_cast<uint32_t>(ReadLong("WS_FLAGS"));
        session->clientMachine = ReadText("WS_CLIENTMACHINE");
        found = session;
    });
    return found;
}

// An unknown or expired id is passed over silently.
void LWebSessionFactoryImpl::SetFlag(const QVFC::LString& id, uint32_t bits)
{
    if (QVFC::TPtr<QVDB::IWebSession> session = FindByID(id))
        session->SetFlag(bits);
}

// Marks rows idle for longer than idleSeconds; with 600, a row aged 600 seconds stays and one aged
// 601 is marked. Rows that already bear a mark aren't excluded, so those left by an unfinished
// sweep get the new mark and go with this one.
void LWebSessionFactoryImpl::ExpireStale(const QVFC::LString& expiryId, int32_t idleSeconds, bool includeFlagged)
{
    CSandorianDB* db = m_database ? m_database->GetDB() : nullptr;
    std::string sql = "UPDATE " + Name("QVWEBSESSION") + " SET " + Name("WS_EXPIRYID") + " = " + P(1) + " WHERE " +
                      AgeInSecondsSql(db, Name("WS_LASTUPDATED")) + " > " + P(2);
    // The mask is written as a signed number to match the signed column. The result is 0 only when
    // none of the keep bits is set, so a single one protects the row.
    if (!includeFlagged)
        sql += " AND (" + Name("WS_FLAGS") + " & " +
               std::to_string(static_cast<int32_t>(QVDB::kWebSessionKeepFlags)) + ") = 0";
    // Execute logs its failure; the expiry answers nothing.
    (void)Execute(sql, {SessionText(expiryId), ado::Variant(idleSeconds)});
}

// Marks and lists but deletes nothing: the rows stay, hidden from FindByID, until DeleteExpired is
// called with the same mark.
void LWebSessionFactoryImpl::CollectStale(const QVFC::LString& expiryId, int32_t idleSeconds,
                                          std::vector<QVDB::SStaleSession>& list, bool includeFlagged)
{
    list.clear();
    ExpireStale(expiryId, idleSeconds, includeFlagged);
    ListExpired(expiryId, list);
}

// Appends to the list without clearing it. It reads through a query set of its own instead of the
// factory's, and so has to close that set on both ways out.
void LWebSessionFactoryImpl::ListExpired(const QVFC::LString& expiryId, std::vector<QVDB::SStaleSession>& list)
{
    CRepDBSimpleQuerySet set(m_database);
    const std::string sql = "SELECT " + Names({"WS_SESSIONID", "WS_CASEDBCONN"}) + " FROM " + Name("QVWEBSESSION") +
                            " WHERE " + Name("WS_EXPIRYID") + " = " + P(1);
    try {
        if (set.DoOpen(sql, {SessionText(expiryId)}) && set.MoveFirst()) {
            do {
                list.emplace_back(set.ReadText("WS_SESSIONID"), set.ReadText("WS_CASEDBCONN"));
            } while (set.MoveNext());
        }
    } catch (...) {
        (void)set.Close();  // always true; the exception is passed on
        // Must be called inside the handler, while the exception is still current. Entries read
        // before the failure remain in the list.
        Rethrow("LWebSessionFactoryImpl::ListExpired");
    }
    (void)set.Close();  // always true; the list was only read
}

// Pass the mark given to ExpireStale or CollectStale; rows marked by another sweep don't match and
// stay.
void LWebSessionFactoryImpl::DeleteExpired(const QVFC::LString& expiryId)
{
    // Execute logs its failure; DeleteExpired answers nothing.
    (void)Execute("DELETE FROM " + Name("QVWEBSESSION") + " WHERE " + Name("WS_EXPIRYID") + " = " + P(1),
                  {SessionText(expiryId)});
}

// ---- the report factory ----

LWebSessionReportFactoryImpl::LWebSessionReportFactoryImpl(const QVFC::TPtr<IDatabase>& db)
    : CRepDBSimpleQuerySet(db)
{
}
LWebSessionReportFactoryImpl::~LWebSessionReportFactoryImpl() = default;

QVFC::TPtr<QVDB::IEntity> LWebSessionReportFactoryImpl::Create() { return new LWebSessionReportImpl(m_database); }

// As with sessions, -1 stands for a count that couldn't be read and 0 for an empty table.
int32_t LWebSessionReportFactoryImpl::Count()
{
    int32_t count = -1;
    const std::string sql =
        "SELECT COUNT(*) AS " + Name("WEBSESSIONREPORTCOUNT") + " FROM " + Name("QVWEBSESSIONREPORT");
    ReadLocked("LWebSessionReportFactoryImpl::Count", [&] {
        if (DoOpen(sql) && MoveFirst())
            count = ReadLong("WEBSESSIONREPORTCOUNT");
    });
    return count;
}

// Makes a single attempt, unlike the session's Add, since no key is generated here that could
// clash.
QVFC::LIdent LWebSessionReportFactoryImpl::Add(QVFC::TPtr<QVDB::IWebSessionReport>& report)
{
    CSandorianDB* db = m_database ? m_database->GetDB() : nullptr;
    if (!report || !db || !db->GetConnection())
        return QVFC::LIdent();
    CRepWebSessionReportQuerySet row(db);
    row.m_strSessionID = report->sessionId;
    row.m_strReportGUID = report->reportGuid;
    row.m_nReportType = static_cast<uint32_t>(report->reportType);
    const bool added = row.AddNewRecord();
    (void)row.Close();  // always true; AddNewRecord answered for the write
    // The insert has to succeed and also bring back a number; 0 means no usable key, and the
    // report's uid is then left untouched.
    if (!added || row.m_nID == 0)
        return QVFC::LIdent();
    report->uid.SetNumber(row.m_nID);
    return report->uid;
}

// Shared reader of the two searches below. The query must select all four WSR_ columns; rows are
// appended, so an empty result leaves the list as it was.
void LWebSessionReportFactoryImpl::ReadEntries(const char* context, const std::string& sql,
                                               const std::vector<ado::Variant>& params,
                                               std::vector<QVDB::SWebSessionReportEntry>& list)
{
    ReadLocked(context, [&] {
        if (!DoOpen(sql, params) || !MoveFirst())
            return;
        do {
            list.push_back({ReadIdent("WSR_ID"), ReadText("WSR_SESSIONID"),
                            ReadText("WSR_REPORTGUID"), ReadLong("WSR_REPORTTYPE")});
        } while (MoveNext());
    });
}

void LWebSessionReportFactoryImpl::FindBySessionAndType(std::vector<QVDB::SWebSessionReportEntry>& list,
                                                        const QVFC::LString& sessionId, int32_t reportType)
{
    ReadEntries("LWebSessionReportFactoryImpl::FindBySessionAndType",
                "SELECT " + Names({"WSR_ID", "WSR_SESSIONID", "WSR_REPORTGUID", "WSR_REPORTTYPE"}) + " FROM " +
                    Name("QVWEBSESSIONREPORT") + " WHERE " + Name("WSR_SESSIONID") + " = " + P(1) + " AND " +
                    Name("WSR_REPORTTYPE") + " = " + P(2),
                {SessionText(sessionId), ado::Variant(reportType)}, list);
}

// Both the session and the GUID must match, so asking for a report of another session gives -1, as
// does a refused open. If several rows match, the first one read counts.
int32_t LWebSessionReportFactoryImpl::GetReportType(const QVFC::LString& sessionId, const QVFC::LString& reportGuid)
{
    int32_t type = -1;
    const std::string sql = "SELECT " + Name("WSR_REPORTTYPE") + " FROM " + Name("QVWEBSESSIONREPORT") + " WHERE " +
                            Name("WSR_SESSIONID") + " = " + P(1) + " AND " + Name("WSR_REPORTGUID") + " = " + P(2);
    ReadLocked("LWebSessionReportFactoryImpl::GetReportType", [&] {
        if (DoOpen(sql, {SessionText(sessionId), SessionText(reportGuid)}) && MoveFirst())
            type = ReadLong("WSR_REPORTTYPE");
    });
    return type;
}

void LWebSessionReportFactoryImpl::FindBySession(std::vector<QVDB::SWebSessionReportEntry>& list,
                                                 const QVFC::LString& sessionId)
{
    ReadEntries("LWebSessionReportFactoryImpl::FindBySession",
                "SELECT " + Names({"WSR_ID", "WSR_SESSIONID", "WSR_REPORTGUID", "WSR_REPORTTYPE"}) + " FROM " +
                    Name("QVWEBSESSIONREPORT") + " WHERE " + Name("WSR_SESSIONID") + " = " + P(1),
                {SessionText(sessionId)}, list);
}

// Removes the report rows of one session. The session's own Delete and DeleteExpired send no
// statement for this table.
void LWebSessionReportFactoryImpl::DeleteBySession(const QVFC::LString& sessionId)
{
    // Execute logs its failure; DeleteBySession answers nothing.
    (void)Execute("DELETE FROM " + Name("QVWEBSESSIONREPORT") + " WHERE " + Name("WSR_SESSIONID") + " = " + P(1),
                  {SessionText(sessionId)});
}

}  // namespace NGDB
