// Query sets over free SQL.
#include "binderdb/openqueryset.h"

#include "base/sdlogger.h"

CSimpleQuerySet::CSimpleQuerySet(CSandorianDB* db, ado::CursorTypeEnum cursor, ado::LockTypeEnum lock)
    : m_pDB(db), m_cursorType(cursor), m_lockType(lock) {
    // A set built on a null database keeps a null recordset and a null updateable object. Both
    // forms of Open then refuse with an error text, and the readers answer their fallbacks because
    // m_bOpen stays false.
    if (!m_pDB)
        return;
    m_pRecordset = ado::Recordset::Create();
    m_pUpdateable = m_pDB->CreateUpdateableRecordset(m_pRecordset);
}

CSimpleQuerySet::~CSimpleQuerySet() {
    (void)Close();  // always true, and a destructor has no one to tell
    // The updateable object was made over the recordset, so it goes first. Deleting the null
    // pointer of a set without a database does nothing.
    delete m_pUpdateable;
    m_pRecordset.reset();
}

void CSimpleQuerySet::ClearErrors() const {
    // A database under remote access may have no connection object here, so both pointers are
    // tested before the error list is touched.
    if (m_pDB && m_pDB->GetConnection())
        m_pDB->GetConnection()->GetErrors().Clear();
}

bool CSimpleQuerySet::Open(const std::string& sql, std::string* error) {
    if (!m_pDB || !m_pRecordset) {
        if (error)
            *error = "The database has not been set for this query object.";
        return false;
    }
    // Close of this class cannot fail, but it is virtual: an override may refuse, and then the old
    // rows stay open and the new text is not run.
    if (m_bOpen && !Close()) {
        if (error)
            *error = "This query object is open and could not be closed before reopening.";
        return false;
    }
    try {
        // ADO lets the cursor location change only while a recordset is closed, which is why the
        // closing comes before this.
        m_pRecordset->PutCursorLocation(ado::adUseClient);
    } catch (const ado::ComError& e) {
        if (error)
            *error = e.Description();
        ClearErrors();
        return false;
    }
    m_bOpen = m_pDB->OpenRecordset(m_pRecordset, sql.c_str(), m_cursorType, m_lockType, ado::adCmdText);
    // OpenRecordset is given no error string, so a general text is filled in, and only when the
    // caller's string is still empty.
    if (!m_bOpen && error && error->empty())
        *error = "The query could not be opened.";
    return m_bOpen;
}

bool CSimpleQuerySet::Open(const std::string& sql, const std::vector<ado::Variant>& params, std::string* error) {
    // Unlike the unbound form, this one does not need m_pRecordset, since each path brings a
    // recordset of its own. It needs a connection or remote access to run on.
    if (!m_pDB || (!m_pDB->GetConnection() && !m_pDB->IsRemoteAccess())) {
        if (error)
            *error = "The database has not been set for this query object.";
        return false;
    }
    if (m_bOpen && !Close()) {
        if (error)
            *error = "This query object is open and could not be closed before reopening.";
        return false;
    }
    if (m_pDB->IsRemoteAccess()) {
        // Nothing is connected here: the text travels with its values.
        ado::RecordsetPtr rs = ado::Recordset::Create();
        // Success needs both a true answer and a recordset. m_pRecordset is replaced only then;
        // after a failure the member still holds the earlier, closed recordset.
        m_bOpen = m_pDB->OpenBoundRecordset(rs, sql, m_cursorType, m_lockType, ado::adCmdText, params) && rs;
        if (m_bOpen)
            m_pRecordset = rs;
        else if (error)
            *error = "The query could not be opened on the remote access server.";
        return m_bOpen;
    }
    // The cursor and lock types given to the constructor play no part on this path, while the
    // remote path above passes them on.
    try {
        // The bound form's rows come whole, static and read-only.
        ado::RecordsetPtr rs = m_pDB->GetConnection()->ExecuteParams(sql, params, nullptr, ado::adCmdText);
        // A null result is turned into an exception so that it takes the same way out as a driver
        // error: logged, reported, error list cleared, false.
        if (!rs)
            throw ado::ComError(ado::E_FAIL, {});
        m_pRecordset = rs;
        m_bOpen = true;
        return true;
    } catch (const ado::ComError& e) {
        SDLOG_ERROR(e.Description());
        if (error)
            *error = e.Description();
        ClearErrors();
        return false;
    }
}

// The state is asked first because ADO treats closing a closed recordset as an error. Whatever the
// driver does, m_bOpen ends false, so the readers stop touching the rows; the recordset object
// itself is kept for the next Open.
bool CSimpleQuerySet::Close() {
    if (m_bOpen && m_pRecordset) {
        try {
            if (m_pRecordset->GetState() == ado::adStateOpen)
                m_pRecordset->Close();
        } catch (const ado::ComError&) {
            ClearErrors();
        }
    }
    m_bOpen = false;
    return true;
}

bool CSimpleQuerySet::MoveFirst() {
    return Guarded(false, [&] {
        // An empty result is at its end and its beginning at once. It is answered here because
        // moving to a first row that does not exist is an error in ADO.
        if (m_pRecordset->IsEOF() && m_pRecordset->IsBOF())
            return false;
        m_pRecordset->MoveFirst();
        return !m_pRecordset->IsEOF();
    });
}

bool CSimpleQuerySet::MoveLast() {
    // There is no test for an empty result here: an engine error from the move is caught in
    // Guarded and becomes false.
    return Guarded(false, [&] {
        m_pRecordset->MoveLast();
        return true;
    });
}

bool CSimpleQuerySet::MoveNext() {
    return Guarded(false, [&] {
        m_pRecordset->MoveNext();
        // False also means the move went past the last row, so it ends a loop without being a
        // failure. From the first of three rows, successive calls answer true, true, false.
        return !m_pRecordset->IsEOF();
    });
}

bool CSimpleQuerySet::MovePrevious() {
    return Guarded(false, [&] {
        m_pRecordset->MovePrevious();
        return !m_pRecordset->IsBOF();
    });
}

bool CSimpleQuerySet::IsEOF() const {
    // The fallback is true, so a loop that runs until the end also stops on a set that is closed
    // or whose engine fails.
    return Guarded(true, [&] {
        return m_pRecordset->IsEOF();
    });
}

bool CSimpleQuerySet::IsBOF() const {
    return Guarded(true, [&] {
        return m_pRecordset->IsBOF();
    });
}

long CSimpleQuerySet::GetRecordCount() const {
    return Guarded(0L, [&] {
        const long n = m_pRecordset->GetRecordCount();
        // ADO reports -1 when it cannot tell the count. That becomes 0, as does a closed set, so 0
        // alone does not prove that the query found no rows.
        return n < 0 ? 0 : n;
    });
}

bool CSimpleQuerySet::GetFieldValue(ado::Variant& value, const std::string& column) const {
    return Guarded(false, [&] {
        // Past the last row there is no current record to read. The caller's value is left as it
        // was.
        if (m_pRecordset->IsEOF())
            return false;
        value = m_pRecordset->GetValue(column);
        return true;
    });
}

// Compare the answer with kReadValue instead of testing it for non-zero: kReadNull is 2 and would
// pass as true. The text is changed only when a value was read.
int CSimpleQuerySet::GetFieldString(const std::string& column, std::string& text) const {
    ado::Variant v;
    if (!GetFieldValue(v, column))
        return kReadFailed;
    if (v.IsEmptyOrNull())
        return kReadNull;
    try {
        text = v.AsString();
        return kReadValue;
    } catch (const ado::ComError&) {
        return kReadFailed;
    }
}

int CSimpleQuerySet::GetFieldDate(const std::string& column, COleDateTime& date, bool toLocal) const {
    ado::Variant v;
    if (!GetFieldValue(v, column))
        return kReadFailed;
    if (v.IsEmptyOrNull()) {
        date.SetStatus(COleDateTime::invalid);
        return kReadNull;
    }
    try {
        double value = v.AsDate();
        // A time that cannot be converted marks the date invalid, as NULL does, but answers
        // kReadFailed. When the column cannot be read or is no date, the date keeps its former
        // value and status, so the answer has to be checked.
        if (toLocal && !OleDateUtcToLocal(value, &value)) {
            date.SetStatus(COleDateTime::invalid);
            return kReadFailed;
        }
        date = COleDateTime(value);
        date.SetStatus(COleDateTime::valid);
        return kReadValue;
    } catch (const ado::ComError&) {
        return kReadFailed;
    }
}

int CSimpleQuerySet::ReadFieldLong(const std::string& column, int32_t& value) const {
    ado::Variant v;
    if (!GetFieldValue(v, column))
        return kReadFailed;
    if (v.IsEmptyOrNull())
        return kReadNull;
    try {
        value = static_cast<int32_t>(v.AsLong());
        return kReadValue;
    } catch (const ado::ComError&) {
        return kReadFailed;
    }
}

int32_t CSimpleQuerySet::GetFieldLong(const std::string& column) const {
    int32_t value = 0;
    // A stored 0, NULL and a failed read look the same here; TryGetFieldLong or ReadFieldLong
    // tells them apart.
    return ReadFieldLong(column, value) == kReadValue ? value : 0;
}

uint32_t CSimpleQuerySet::GetFieldULong(const std::string& column) const {
    // The bits are kept and only the sign is reinterpreted: a column holding -1 reads as
    // 4294967295.
    return static_cast<uint32_t>(GetFieldLong(column));
}

bool CSimpleQuerySet::TryGetFieldLong(int32_t& value, const std::string& column) const {
    int32_t read = 0;
    // NULL counts as not read, so a default the caller put in value survives both NULL and
    // failure.
    if (ReadFieldLong(column, read) != kReadValue)
        return false;
    value = read;
    return true;
}

int CSimpleQuerySet::GetFieldBool(const std::string& column, bool& value) const {
    ado::Variant v;
    if (!GetFieldValue(v, column))
        return kReadFailed;
    try {
        // NULL is folded into false with kReadValue, so this reader does not answer kReadNull.
        value = !v.IsEmptyOrNull() && v.AsBool();
        return kReadValue;
    } catch (const ado::ComError&) {
        return kReadFailed;
    }
}

// Does the checks and closing of CSimpleQuerySet's unbound Open for the updateable set, but has no
// error parameter: a driver error goes to the log and the caller sees only false.
bool COpenQuerySet::PrepareOpen() {
    if (!m_pDB || !m_pRecordset)
        return false;
    if (m_bOpen && !Close())
        return false;
    try {
        m_pRecordset->PutCursorLocation(ado::adUseClient);
    } catch (const ado::ComError& e) {
        SDLOG_ERROR(e.Description());
        ClearErrors();
        return false;
    }
    return true;
}

bool COpenQuerySet::Open(const std::string& sql, int cursor, int lock, int32_t options) {
    if (!PrepareOpen())
        return false;
    // The casts check nothing, so cursor and lock must already be values of the ADO enumerations.
    m_bOpen = m_pDB->OpenRecordset(m_pRecordset, sql.c_str(), static_cast<ado::CursorTypeEnum>(cursor),
                                   static_cast<ado::LockTypeEnum>(lock), options);
    return m_bOpen;
}
