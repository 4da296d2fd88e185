#include "repository/business/repdbqueryset.h"

#include "base/caughtexception.h"
#include "base/sdexception.h"
#include "base/sdlogger.h"
#include "foundation/lexception.h"
#include "platform/ado/variant.h"
#include "repository/firebird/exception.h"
#include "util/db/sandoriandb.h"

#include <cctype>

CRepDBSimpleQuerySet::CRepDBSimpleQuerySet(const QVFC::TPtr<NGDB::IDatabase>& db)
    : CSimpleQuerySet(db ? db->GetDB() : nullptr), NGDB::DBImpl(db)
{
}

CRepDBSimpleQuerySet::~CRepDBSimpleQuerySet() { (void)Close(); }  // always true, and a destructor has no one to tell

void CRepDBSimpleQuerySet::LogFailure(const std::string& text, int line, const char* signature) const
{
    if (SDLoggingAtLevel(3))
        SDLogPP(3, SDLocatedText(text, "RepDBSimpleQuerySet", line, signature));
}

bool CRepDBSimpleQuerySet::DoOpen(const std::string& sql, const std::vector<ado::Variant>& params)
{
    // The handle's database may have been replaced since construction.
    m_pDB = m_database ? m_database->GetDB() : nullptr;
    if (!m_pDB || (!m_pDB->GetConnection() && !m_pDB->IsRemoteAccess())) {
        LogFailure("The database has not been set for this query object.", __LINE__, __PRETTY_FUNCTION__);
        return false;
    }
    if (m_bOpen && !Close()) {
        LogFailure("This query object is open and could not be closed before reopening.", __LINE__,
                   __PRETTY_FUNCTION__);
        return false;
    }
    if (m_pDB->IsRemoteAccess()) {
        // No connection here: the text travels with its values as literals.
        ado::RecordsetPtr rs = ado::Recordset::Create();
        if (!m_pDB->OpenBoundRecordset(rs, sql, ado::adOpenForwardOnly, ado::adLockReadOnly, ado::adCmdText, params) ||
            !rs) {
            LogFailure("The statement failed on the remote access server.", __LINE__, __PRETTY_FUNCTION__);
            return false;
        }
        m_pRecordset = rs;
        m_bOpen = true;
        return true;
    }
    try {
        ado::RecordsetPtr rs = m_pDB->GetConnection()->ExecuteParams(sql, params, nullptr, ado::adCmdText);
        if (!rs)
            throw ado::ComError(ado::E_FAIL, {});
        m_pRecordset = rs;
        m_bOpen = true;
        return true;
    } catch (const ado::ComError& e) {
        ClearErrors();
        LogFailure(e.Description(), __LINE__, __PRETTY_FUNCTION__);
        return false;
    }
}

bool CRepDBSimpleQuerySet::Execute(const std::string& sql, const std::vector<ado::Variant>& params, int32_t* affected)
{
    CSandorianDB* db = m_database ? m_database->GetDB() : nullptr;
    if (!db || (!db->GetConnection() && !db->IsRemoteAccess())) {
        LogFailure("The database has not been set for this query object.", __LINE__, __PRETTY_FUNCTION__);
        return false;
    }
    std::string error;
    if (!db->RunBoundStatement(sql, params, &error, affected)) {
        LogFailure(error, __LINE__, __PRETTY_FUNCTION__);
        return false;
    }
    return true;
}

QVFC::LString CRepDBSimpleQuerySet::ReadText(const std::string& column) const
{
    std::string text;
    if (GetFieldString(column, text) != kReadValue)
        return QVFC::LString();
    return QVFC::LString(text);
}

int32_t CRepDBSimpleQuerySet::ReadLong(const std::string& column) const { return GetFieldLong(column); }

bool CRepDBSimpleQuerySet::ReadFlag(const std::string& column) const
{
    bool value = false;
    return GetFieldBool(column, value) != 0 && value;
}

QVFC::LDate CRepDBSimpleQuerySet::ReadDate(const std::string& column) const
{
    ado::Variant v;
    if (!GetFieldValue(v, column) || v.IsEmptyOrNull())
        return QVFC::LDate(-1);
    try {
        int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
        if (!ado::OleDateToParts(v.AsDate(), &year, &month, &day, &hour, &minute, &second))
            return QVFC::LDate(-1);
        return QVFC::LDate(year - 1900, month - 1, day, hour, minute, second, -1);
    } catch (const ado::ComError&) {
        ClearErrors();
        return QVFC::LDate(-1);
    }
}

std::string CRepDBSimpleQuerySet::CaseEntryColumns() const
{
    return Names({"C_UID", "C_NUMBER", "C_NAME", "C_LOCATION", "C_COMMENT", "C_CLIENTREF", "C_STATE", "C_CATALOG"});
}

void CRepDBSimpleQuerySet::ReadCaseEntries(const char* context, const std::string& sql,
                                           const std::vector<ado::Variant>& params, std::vector<QVDB::SCaseEntry>& list)
{
    ReadLocked(context, [&] {
        if (!DoOpen(sql, params) || !MoveFirst())
            return;
        do {
            QVDB::SCaseEntry e;
            e.uid = ReadIdent("C_UID");
            e.number = ReadText("C_NUMBER");
            e.name = ReadText("C_NAME");
            e.location = ReadText("C_LOCATION");
            e.comment = ReadText("C_COMMENT");
            e.clientRef = ReadText("C_CLIENTREF");
            e.state = ReadLong("C_STATE");
            e.catalog = ReadText("C_CATALOG");
            list.push_back(std::move(e));
        } while (MoveNext());
    });
}

QVFC::LIdent CRepDBSimpleQuerySet::ReadIdent(const std::string& column) const
{
    QVFC::LIdent uid;
    const int32_t number = ReadLong(column);
    if (number != 0)
        uid.SetNumber(static_cast<uint32_t>(number));
    return uid;
}

const ado::Dialect& CRepDBSimpleQuerySet::Dialect() const
{
    CSandorianDB* db = m_database ? m_database->GetDB() : nullptr;
    return db ? db->GetDialect() : ado::SqliteDialect();
}

std::string CRepDBSimpleQuerySet::Name(std::string_view name) const
{
    std::string upper(name);
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return Dialect().QuoteIdentifier(upper);
}

std::string CRepDBSimpleQuerySet::Names(std::initializer_list<std::string_view> names) const
{
    std::string text;
    for (std::string_view n : names) {
        if (!text.empty())
            text += ", ";
        text += Name(n);
    }
    return text;
}

std::string CRepDBSimpleQuerySet::P(int n) const { return Dialect().Placeholder(n); }

ado::Variant CRepDBSimpleQuerySet::IdentValue(const QVFC::LIdent& uid)
{
    return ado::Variant(static_cast<int32_t>(uid.AsNumber()));
}

ado::Variant CRepDBSimpleQuerySet::DateValue(const QVFC::LDate& date)
{
    if (date.GetTime() == -1)
        return ado::Variant::Null();
    const QVFC::LDate local(date.GetTime());
    double ole = 0;
    if (!ado::OleDateFromParts(local.Year(), local.Month() + 1, local.Day(), local.Hour(), local.Minute(),
                               local.Second(), &ole))
        return ado::Variant::Null();
    return ado::Variant::Date(ole);
}

void CRepDBSimpleQuerySet::Rethrow(const char* context)
{
    try {
        throw;
    } catch (const QVDB::Exception&) {
        throw;
    } catch (CSDException* caught) {
        const auto e = TakeException(caught);
        const int type = e->GetType();
        const std::string text = e->GetError();
        QVDB::ThrowSystemEx(context, 1, type, text.c_str());
    } catch (CException* caught) {
        const auto e = TakeException(caught);
        char message[2048] = {0};
        e->GetErrorMessage(message, sizeof message);
        QVDB::ThrowSystemEx(context, 0, 0, message);
    } catch (const ado::ComError& e) {
        QVDB::ThrowSystemEx(context, 0, 0, e.Description().c_str());
    } catch (const QVFC::LException& e) {
        QVDB::ThrowSystemEx(context, 0, 0, e.GetText().c_str());
    } catch (...) {
        QVDB::ThrowUnknownEx(context);
    }
}
