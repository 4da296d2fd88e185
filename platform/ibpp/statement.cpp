// Statements and blobs.
#include "platform/ibpp/statement_impl.h"

#include "base/lascii.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>

namespace IBPP {
namespace detail {

namespace {

// Blob segments are at most 65535 bytes; these move 32 KiB at a time.
constexpr size_t kSegment = 32768;

// Gives 10 for n = 1, 100 for n = 2, and 1 for zero or a negative n. The result is exact up to n =
// 18; the next power no longer fits an int64_t.
int64_t PowerOfTen(int n)
{
    int64_t v = 1;
    while (n-- > 0)
        v *= 10;
    return v;
}

// Turns a scaled integer, as NUMERIC and DECIMAL columns are kept, into exact decimal text without
// passing through a double. A negative scale counts the digits behind the point: 12345 with scale
// -2 gives "123.45".
std::string ScaledText(int64_t value, int scale)
{
    // A positive scale appends zeros, so 12 with scale 2 becomes "1200". Zero is left as "0"
    // rather than "000".
    if (scale >= 0) {
        std::string s = std::to_string(value);
        if (value != 0)
            s.append(static_cast<size_t>(scale), '0');
        return s;
    }
    const int digits = -scale;
    const bool negative = value < 0;
    // Magnitude as unsigned, so that the smallest value has one too.
    uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    std::string s = std::to_string(magnitude);
    // Pads so that at least one digit stands before the point. For -5 with scale -2 the magnitude
    // "5" becomes "005", the point goes in at position 1, and the result is "-0.05".
    if (s.size() <= static_cast<size_t>(digits))
        s.insert(0, static_cast<size_t>(digits) + 1 - s.size(), '0');
    s.insert(s.size() - static_cast<size_t>(digits), 1, '.');
    return negative ? "-" + s : s;
}

// The server counts days from its day zero and time in ten-thousandths of a second since midnight.
// A time of 452965000 gives hour 12, minute 34, second 56 and a fraction of 5000.
Timestamp FromIsc(ISC_DATE date, ISC_TIME time)
{
    Timestamp t;
    CivilFromDays(date, t.year, t.month, t.day);
    t.hour = static_cast<int>(time / (3600u * 10000u));
    t.minute = static_cast<int>(time / (60u * 10000u) % 60u);
    t.second = static_cast<int>(time / 10000u % 60u);
    t.tenThousandths = static_cast<int>(time % 10000u);
    return t;
}

// The two flags pick the layout: both give date and time, date alone gives the date, and anything
// else gives the time. The text ends at whole seconds.
std::string TimestampText(const Timestamp& t, bool date, bool time)
{
    char text[40];
    if (date && time)
        std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                      t.second);
    else if (date)
        std::snprintf(text, sizeof text, "%04d-%02d-%02d", t.year, t.month, t.day);
    else
        std::snprintf(text, sizeof text, "%02d:%02d:%02d", t.hour, t.minute, t.second);
    return text;
}

// Reads a value out of a raw column buffer by copying its bytes, which avoids the alignment and
// aliasing rules a pointer cast would have to meet.
template <class T>
T Load(const char* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

}  // namespace

// Replaces the descriptor by an empty one with room for count entries. What the old one described
// is lost, so the caller has to describe again and set the data pointers anew.
void Sqlda::Resize(int count)
{
    // XSQLDA itself contains one entry, so a smaller count would make the length formula come out
    // below the size of the structure.
    if (count < 1)
        count = 1;
    const size_t size = XSQLDA_LENGTH(count);
    auto* p = static_cast<XSQLDA*>(std::calloc(1, size));
    if (!p)
        throw std::bad_alloc();
    // The client library reads both fields before it fills the descriptor: version tells it the
    // layout, sqln how many entries it may write. The remaining fields start as zero from calloc.
    p->version = SQLDA_VERSION1;
    p->sqln = static_cast<ISC_SHORT>(count);
    m_sqlda.reset(p);
}

// ---------------------------------------------------------------- blobs

BlobImpl::BlobImpl(std::shared_ptr<DatabaseImpl> db, std::shared_ptr<TransactionImpl> tr)
    : m_db(std::move(db)), m_tr(std::move(tr))
{
}

// A blob still being written is cancelled, so half-written content is discarded; one open for
// reading is just closed. The status is ignored because a destructor must not throw.
BlobImpl::~BlobImpl()
{
    if (m_handle) {
        ISC_STATUS_ARRAY status;
        if (m_writing)
            m_db->api().isc_cancel_blob(status, &m_handle);
        else
            m_db->api().isc_close_blob(status, &m_handle);
    }
}

// Starts a new blob inside the transaction. The order of calls is Create, any number of Write
// calls, then Close; until Close has succeeded the blob has no id that Open or a parameter would
// accept.
void BlobImpl::Create()
{
    if (m_handle)
        throw LogicException("Blob::Create", "the blob is already open");
    m_db->CheckConnected("Blob::Create");
    m_tr->CheckStarted("Blob::Create");
    ISC_STATUS_ARRAY status;
    ISC_QUAD id{};
    // The library fills in both the handle and the new blob's id. On failure the handle is put
    // back to 0, which the other methods take to mean "not open".
    if (m_db->api().isc_create_blob2(status, m_db->handle(), m_tr->handle(), &m_handle, &id, 0, nullptr)) {
        m_handle = 0;
        RaiseStatus(m_db->api(), status, "Blob::Create", "the blob could not be created");
    }
    m_id = id;
    // The id is known already but counts as usable after Close, so an unfinished blob cannot be
    // bound to a parameter.
    m_hasId = false;
    m_writing = true;
}

// Splits the bytes into segments whose length fits the unsigned short the call takes. 70000 bytes
// go out as 32768, 32768 and 4464; a count of 0 writes nothing. After a failure the blob stays
// open, and the caller has to cancel it.
void BlobImpl::Write(const void* bytes, size_t count)
{
    if (!m_handle || !m_writing)
        throw LogicException("Blob::Write", "the blob is not being created");
    const char* p = static_cast<const char*>(bytes);
    while (count > 0) {
        const size_t n = std::min(count, kSegment);
        ISC_STATUS_ARRAY status;
        if (m_db->api().isc_put_segment(status, &m_handle, static_cast<unsigned short>(n), p))
            RaiseStatus(m_db->api(), status, "Blob::Write", "the blob could not be written");
        p += n;
        count -= n;
    }
}

// Ends writing or reading. After writing, the id becomes valid; after reading, the id is kept, so
// the same blob can be opened again.
void BlobImpl::Close()
{
    if (!m_handle)
        throw LogicException("Blob::Close", "the blob is not open");
    ISC_STATUS_ARRAY status;
    if (m_db->api().isc_close_blob(status, &m_handle))
        RaiseStatus(m_db->api(), status, "Blob::Close", "the blob could not be closed");
    m_handle = 0;
    if (m_writing)
        m_hasId = true;
    m_writing = false;
}

// Does nothing when the blob is not open, so it can be called after a step that may already have
// closed it. A blob being written loses its id, while one open for reading is closed and keeps it.
void BlobImpl::Cancel()
{
    if (!m_handle)
        return;
    ISC_STATUS_ARRAY status;
    if (m_writing) {
        if (m_db->api().isc_cancel_blob(status, &m_handle))
            RaiseStatus(m_db->api(), status, "Blob::Cancel", "the blob could not be cancelled");
        m_hasId = false;
    } else if (m_db->api().isc_close_blob(status, &m_handle)) {
        RaiseStatus(m_db->api(), status, "Blob::Cancel", "the blob could not be closed");
    }
    m_handle = 0;
    m_writing = false;
}

// The id comes either from a finished Create, Write and Close or from a column read through SetId.
// The blob is opened in the transaction this object was made with, which must be started.
void BlobImpl::Open()
{
    if (m_handle)
        throw LogicException("Blob::Open", "the blob is already open");
    if (!m_hasId)
        throw LogicException("Blob::Open", "no blob to open");
    m_db->CheckConnected("Blob::Open");
    m_tr->CheckStarted("Blob::Open");
    ISC_STATUS_ARRAY status;
    if (m_db->api().isc_open_blob2(status, m_db->handle(), m_tr->handle(), &m_handle, &m_id, 0, nullptr)) {
        m_handle = 0;
        RaiseStatus(m_db->api(), status, "Blob::Open", "the blob could not be opened");
    }
    m_writing = false;
}

// Each of the three pointers may be null when the caller has no use for that figure. A figure the
// answer does not contain is given as 0.
void BlobImpl::Info(int64_t* size, int32_t* largest, int32_t* segments)
{
    if (!m_handle || m_writing)
        throw LogicException("Blob::Info", "the blob is not open for reading");
    const char items[] = {isc_info_blob_total_length, isc_info_blob_max_segment, isc_info_blob_num_segments,
                          isc_info_end};
    char result[64];
    ISC_STATUS_ARRAY status;
    if (m_db->api().isc_blob_info(status, &m_handle, sizeof items, items, sizeof result, result))
        RaiseStatus(m_db->api(), status, "Blob::Info", "the blob's information could not be read");
    int64_t total = 0;
    int32_t max = 0;
    int32_t count = 0;
    size_t i = 0;
    // The answer is a row of entries, each an item byte, a two-byte length and that many bytes of
    // value, closed by isc_info_end. Three four-byte values take 3 x 7 + 1 = 22 bytes of the 64.
    while (i + 3 <= sizeof result && result[i] != isc_info_end) {
        const char item = result[i];
        const int length = static_cast<int>(InfoInteger(result + i + 1, 2));
        // An entry whose stated length runs past the buffer ends the reading before its value is
        // touched.
        if (length < 0 || i + 3 + static_cast<size_t>(length) > sizeof result)
            break;
        const int64_t value = InfoInteger(result + i + 3, length);
        if (item == isc_info_blob_total_length)
            total = value;
        else if (item == isc_info_blob_max_segment)
            max = static_cast<int32_t>(value);
        else if (item == isc_info_blob_num_segments)
            count = static_cast<int32_t>(value);
        else
            break;
        i += 3 + static_cast<size_t>(length);
    }
    if (size)
        *size = total;
    if (largest)
        *largest = max;
    if (segments)
        *segments = count;
}

// Joins segments until the buffer is full or the blob ends, so a result smaller than count means
// the end was reached. Segment borders are not visible to the caller.
size_t BlobImpl::Read(void* buffer, size_t count)
{
    if (!m_handle || m_writing)
        throw LogicException("Blob::Read", "the blob is not open for reading");
    char* p = static_cast<char*>(buffer);
    size_t done = 0;
    while (done < count) {
        unsigned short got = 0;
        const auto want = static_cast<unsigned short>(std::min(count - done, kSegment));
        ISC_STATUS_ARRAY status;
        m_db->api().isc_get_segment(status, &m_handle, &got, want, p + done);
        // The second status element carries the code. The end of the blob is reported there as a
        // code of its own and is not an error.
        if (status[1] == isc_segstr_eof)
            break;
        // isc_segment says that the segment was longer than the space offered. The part delivered
        // is valid and the next call continues with the rest, so it is counted like a full
        // segment.
        if (status[1] != 0 && status[1] != isc_segment)
            RaiseStatus(m_db->api(), status, "Blob::Read", "the blob could not be read");
        done += got;
    }
    return done;
}

// Sizes the string from the blob's total length and reads it in one go. The caller's string is
// swapped in after Close succeeded, so it keeps its old content when any step fails.
void BlobImpl::Load(std::string& bytes)
{
    Open();
    try {
        int64_t size = 0;
        Info(&size, nullptr, nullptr);
        std::string all;
        if (size > 0)
            all.resize(static_cast<size_t>(size));
        // An empty blob skips the read. The string is then cut to what actually arrived.
        size_t got = size > 0 ? Read(all.data(), all.size()) : 0;
        all.resize(got);
        Close();
        bytes.swap(all);
    } catch (...) {
        // Closes the blob if it is still open, so that a later Open on this object is not refused.
        // If Close had already finished, this does nothing.
        Cancel();
        throw;
    }
}

// Create stands outside the try block because a failed Create leaves no handle to clean up.
void BlobImpl::Save(const std::string& bytes)
{
    Create();
    try {
        Write(bytes.data(), bytes.size());
        Close();
    } catch (...) {
        // Calls the library directly instead of Cancel, which could throw and so replace the error
        // that led here. The handle is cleared whatever the cancel reports, and the object can be
        // used for a new Create.
        ISC_STATUS_ARRAY status;
        if (m_handle)
            m_db->api().isc_cancel_blob(status, &m_handle);
        m_handle = 0;
        m_writing = false;
        throw;
    }
}

// Points this object at an existing blob without opening it. Changing the id under an open handle
// is refused, since handle and id would then name different blobs.
void BlobImpl::SetId(const ISC_QUAD& id)
{
    if (m_handle)
        throw LogicException("Statement::Get", "the blob is open");
    m_id = id;
    m_hasId = true;
}

// Gives the id for binding to a parameter. An id taken from a column qualifies as well as one from
// a finished write, provided the blob is closed; origin names the calling method in the error.
const ISC_QUAD& BlobImpl::Id(const char* origin) const
{
    if (!m_hasId || m_handle)
        throw LogicException(origin, "the blob was not written and closed");
    return m_id;
}

// ------------------------------------------------------------ statements

StatementImpl::StatementImpl(std::shared_ptr<DatabaseImpl> db, std::shared_ptr<TransactionImpl> tr)
    : m_db(std::move(db)), m_tr(std::move(tr))
{
    // The database keeps a plain pointer, not a counted reference, so the destructor has to take
    // it out again. The reverse reference is counted, which keeps the database alive for that
    // call.
    m_db->Register(this);
}

StatementImpl::~StatementImpl()
{
    Abandon();
    m_db->Unregister(this);
}

// Frees the statement on the server and returns to the unprepared state without throwing. The
// object remains usable, but needs a new Prepare before it can run.
void StatementImpl::Abandon()
{
    if (m_handle) {
        ISC_STATUS_ARRAY status;
        // The library sets the handle to 0 when the drop succeeds. On failure it is cleared here,
        // so that a dead handle is not used again and the next Prepare allocates a fresh one.
        if (m_db->api().isc_dsql_free_statement(status, &m_handle, DSQL_drop))
            m_handle = 0;
    }
    m_prepared = m_cursorOpen = m_rowReady = m_pendingRow = false;
}

// Ends the result set but keeps the prepared statement and its parameters, so Execute can follow
// without another Prepare. A row waiting or being read is given up too.
void StatementImpl::CloseCursor()
{
    if (m_cursorOpen) {
        // The server closes a cursor with its transaction's end; a second
        // close is refused and means nothing here.
        ISC_STATUS_ARRAY status;
        m_db->api().isc_dsql_free_statement(status, &m_handle, DSQL_close);
        m_cursorOpen = false;
    }
    m_rowReady = m_pendingRow = false;
}

// Compiles the text and sets up the buffers for columns and parameters. All parameters set before
// are forgotten, even when the same text is prepared again; repeated runs should therefore share
// one Prepare and set new values between the calls to Execute.
void StatementImpl::Prepare(const std::string& sql)
{
    const char* origin = "Statement::Prepare";
    if (sql.empty())
        throw LogicException(origin, "no SQL text");
    // The text is passed on as a NUL-terminated string, so a NUL inside it would silently cut off
    // the rest of the statement.
    if (sql.find('\0') != std::string::npos)
        throw LogicException(origin, "the SQL text holds a NUL byte");
    m_db->CheckConnected(origin);
    m_tr->CheckStarted(origin);
    CloseCursor();
    // Cleared before anything is replaced and set again as the last step. A failure in between
    // leaves the statement unprepared, so the other methods refuse to work on half-built
    // descriptors.
    m_prepared = false;
    m_sql = sql;
    const Api& api = m_db->api();
    ISC_STATUS_ARRAY status;
    // The handle is allocated once and used again by later calls to Prepare.
    if (!m_handle && api.isc_dsql_allocate_statement(status, m_db->handle(), &m_handle)) {
        m_handle = 0;
        RaiseStatus(api, status, origin, "the statement could not be allocated");
    }
    m_out.Resize(16);
    // Length 0: the text is NUL-terminated, whatever its length.
    if (api.isc_dsql_prepare(status, m_tr->handle(), &m_handle, 0, sql.c_str(), SQL_DIALECT_V6, m_out.get()))
        RaiseStatus(api, status, origin, "the statement could not be prepared");
    // sqld is the number of columns the statement has, sqln the number there was room for. With 20
    // columns the first try has room for 16, so the descriptor is enlarged to 20 and described
    // again.
    if (m_out->sqld > m_out->sqln) {
        m_out.Resize(m_out->sqld);
        if (api.isc_dsql_describe(status, &m_handle, 1, m_out.get()))
            RaiseStatus(api, status, origin, "the result columns could not be described");
    }
    const int columns = m_out->sqld;
    // Both lists get their final size before addresses into them are stored in the descriptor.
    // Growing them later would leave sqldata and sqlind pointing at released memory.
    m_outData.assign(static_cast<size_t>(columns), {});
    m_outInd.assign(static_cast<size_t>(columns), 0);
    for (int i = 0; i < columns; ++i) {
        XSQLVAR& var = m_out->sqlvar[i];
        size_t size = static_cast<size_t>(std::max<ISC_SHORT>(var.sqllen, 0));
        // A VARCHAR value is preceded by its two-byte length, which sqllen does not include.
        if ((var.sqltype & ~1) == SQL_VARYING)
            size += 2;
        // The element count is rounded up with room to spare: a VARCHAR of 10 bytes needs 12, and
        // 12 / 8 + 2 gives 3 elements. Even a length of 0 gets a valid buffer.
        m_outData[static_cast<size_t>(i)].assign(size / 8 + 2, 0);
        var.sqldata = reinterpret_cast<ISC_SCHAR*>(m_outData[static_cast<size_t>(i)].data());
        var.sqlind = &m_outInd[static_cast<size_t>(i)];
    }
    m_in.Resize(16);
    if (api.isc_dsql_describe_bind(status, &m_handle, 1, m_in.get()))
        RaiseStatus(api, status, origin, "the parameters could not be described");
    if (m_in->sqld > m_in->sqln) {
        m_in.Resize(m_in->sqld);
        if (api.isc_dsql_describe_bind(status, &m_handle, 1, m_in.get()))
            RaiseStatus(api, status, origin, "the parameters could not be described");
    }
    // Keeps the parameters as the server described them. Binding overwrites the type in the live
    // descriptor, while SetNull and several Set methods still need the original type, character
    // set or blob subtype.
    m_described.assign(m_in->sqlvar, m_in->sqlvar + m_in->sqld);
    m_params.assign(static_cast<size_t>(m_in->sqld), Param{});
    // The kind decides how the statement runs later: whether a cursor is opened, whether an output
    // row is expected and which row count is reported. An answer of 0 from InfoValue ends up as
    // Other.
    switch (InfoValue(isc_info_sql_stmt_type)) {
    case isc_info_sql_stmt_select:
        m_type = StatementType::Select;
        break;
    case isc_info_sql_stmt_select_for_upd:
        m_type = StatementType::SelectForUpdate;
        break;
    case isc_info_sql_stmt_insert:
        m_type = StatementType::Insert;
        break;
    case isc_info_sql_stmt_update:
        m_type = StatementType::Update;
        break;
    case isc_info_sql_stmt_delete:
        m_type = StatementType::Delete;
        break;
    case isc_info_sql_stmt_exec_procedure:
        m_type = StatementType::ExecProcedure;
        break;
    case isc_info_sql_stmt_ddl:
        m_type = StatementType::DDL;
        break;
    default:
        m_type = StatementType::Other;
        break;
    }
    m_prepared = true;
}

// Asks for one number about the statement. It does not check m_prepared, because Prepare calls it
// before that flag is set.
int StatementImpl::InfoValue(char item) const
{
    const char items[] = {item, isc_info_end};
    char result[16];
    ISC_STATUS_ARRAY status;
    // The call takes a pointer to a changeable handle, which this const method cannot give for its
    // member, so a copy is passed.
    auto handle = m_handle;
    if (m_db->api().isc_dsql_sql_info(status, &handle, sizeof items, items, sizeof result, result))
        RaiseStatus(m_db->api(), status, "Statement::Prepare", "the statement's kind could not be read");
    // The answer is the item byte, a two-byte length and the value. Anything else yields 0, as
    // does a length above the 8 bytes an int64_t can hold.
    if (result[0] != item)
        return 0;
    const int length = static_cast<int>(InfoInteger(result + 1, 2));
    if (length < 0 || length > 8)
        return 0;
    return static_cast<int>(InfoInteger(result + 3, length));
}

void StatementImpl::CheckPrepared(const char* origin) const
{
    if (!m_prepared)
        throw LogicException(origin, "the statement is not prepared");
}

// The shared path of the Execute and CursorExecute methods. The checks come before the old cursor
// is closed, so a call refused for an unset parameter leaves an open result set readable.
void StatementImpl::RunPrepared(const char* origin)
{
    CheckPrepared(origin);
    m_db->CheckConnected(origin);
    m_tr->CheckStarted(origin);
    // Values stay set after a run, so a repeated Execute needs new values just for the parameters
    // that change.
    for (size_t i = 0; i < m_params.size(); ++i)
        if (!m_params[i].set)
            throw LogicException(origin, "parameter " + std::to_string(i + 1) + " was not set");
    CloseCursor();
    const Api& api = m_db->api();
    const XSQLDA* in = m_in->sqld > 0 ? m_in.get() : nullptr;
    ISC_STATUS_ARRAY status;
    // A procedure with output has no cursor. Its single row is written straight into the column
    // buffers by this call, and m_pendingRow lets the first Fetch hand it out.
    if (m_type == StatementType::ExecProcedure && m_out->sqld > 0) {
        if (api.isc_dsql_execute2(status, m_tr->handle(), &m_handle, 1, in, m_out.get()))
            RaiseStatus(api, status, origin, "the statement failed");
        m_pendingRow = true;
        return;
    }
    if (api.isc_dsql_execute(status, m_tr->handle(), &m_handle, 1, in))
        RaiseStatus(api, status, origin, "the statement failed");
    // Other kinds leave no cursor behind, and Fetch on them returns false without asking the
    // server.
    m_cursorOpen = m_type == StatementType::Select || m_type == StatementType::SelectForUpdate;
}

void StatementImpl::Execute()
{
    RunPrepared("Statement::Execute");
}

void StatementImpl::Execute(const std::string& sql)
{
    Prepare(sql);
    RunPrepared("Statement::Execute");
}

// Names the cursor first and then runs the statement, so the name is in place when the cursor
// opens. The statement must already be prepared and be a select.
void StatementImpl::CursorExecute(const std::string& cursor)
{
    const char* origin = "Statement::CursorExecute";
    CheckPrepared(origin);
    if (cursor.empty() || cursor.find('\0') != std::string::npos)
        throw LogicException(origin, "no cursor name");
    if (m_type != StatementType::Select && m_type != StatementType::SelectForUpdate)
        throw LogicException(origin, "only a select has a cursor");
    // A result set still open from an earlier run is closed before the new name is set.
    CloseCursor();
    ISC_STATUS_ARRAY status;
    if (m_db->api().isc_dsql_set_cursor_name(status, &m_handle, cursor.c_str(), 0))
        RaiseStatus(m_db->api(), status, origin, "the cursor could not be named");
    RunPrepared(origin);
}

void StatementImpl::CursorExecute(const std::string& cursor, const std::string& sql)
{
    Prepare(sql);
    CursorExecute(cursor);
}

// Moves to the next row. Each row overwrites the buffers of the one before, so values have to be
// taken with Get before the next call.
bool StatementImpl::Fetch()
{
    // The output row of a procedure is already in the buffers. The second call finds neither a
    // pending row nor a cursor and returns false.
    if (m_pendingRow) {
        m_pendingRow = false;
        m_rowReady = true;
        return true;
    }
    // Cleared before the read, so that after the end or an error the columns of the previous row
    // can no longer be read as if they were current.
    m_rowReady = false;
    if (!m_cursorOpen)
        return false;
    ISC_STATUS_ARRAY status;
    const ISC_STATUS rc = m_db->api().isc_dsql_fetch(status, &m_handle, 1, m_out.get());
    // The value 100 marks the end of the rows. The cursor is closed at once, and further calls
    // return false without reaching the server.
    if (rc == 100) {
        CloseCursor();
        return false;
    }
    if (rc)
        RaiseStatus(m_db->api(), status, "Statement::Fetch", "the next row could not be read");
    m_rowReady = true;
    return true;
}

void StatementImpl::Close()
{
    CloseCursor();
}

// Asks the server each time instead of keeping a count, which is why the statement has to be still
// prepared.
int StatementImpl::AffectedRows()
{
    const char* origin = "Statement::AffectedRows";
    CheckPrepared(origin);
    const char items[] = {isc_info_sql_records, isc_info_end};
    char result[64];
    ISC_STATUS_ARRAY status;
    if (m_db->api().isc_dsql_sql_info(status, &m_handle, sizeof items, items, sizeof result, result))
        RaiseStatus(m_db->api(), status, origin, "the row counts could not be read");
    if (result[0] != isc_info_sql_records)
        return 0;
    int64_t inserted = 0, updated = 0, deleted = 0;
    // The counts are nested: the first three bytes are the item and length of the whole group, and
    // the entries inside follow from offset 3 in the same form.
    size_t i = 3;
    while (i + 3 <= sizeof result && result[i] != isc_info_end) {
        const char item = result[i];
        const int length = static_cast<int>(InfoInteger(result + i + 1, 2));
        if (length < 0 || i + 3 + static_cast<size_t>(length) > sizeof result)
            break;
        const int64_t value = InfoInteger(result + i + 3, length);
        if (item == isc_info_req_insert_count)
            inserted = value;
        else if (item == isc_info_req_update_count)
            updated = value;
        else if (item == isc_info_req_delete_count)
            deleted = value;
        // An entry of another kind, such as the count of rows selected, is stepped over by its
        // length.
        i += 3 + static_cast<size_t>(length);
    }
    // Insert, update and delete report the count of their own kind. Any other kind, a procedure
    // for example, gives the sum: 2 inserted and 3 updated rows make 5.
    switch (m_type) {
    case StatementType::Insert:
        return static_cast<int>(inserted);
    case StatementType::Update:
        return static_cast<int>(updated);
    case StatementType::Delete:
        return static_cast<int>(deleted);
    default:
        return static_cast<int>(inserted + updated + deleted);
    }
}

// Needs a prepared statement but no fetched row, so names can be asked for before Execute. At most
// 31 bytes of a name are taken.
std::string StatementImpl::ColumnName(int column) const
{
    CheckPrepared("Statement::ColumnName");
    if (column < 1 || column > m_out->sqld)
        throw LogicException("Statement::ColumnName", "no column " + std::to_string(column));
    const XSQLVAR& var = m_out->sqlvar[column - 1];
    if (var.aliasname_length > 0)
        return std::string(var.aliasname, static_cast<size_t>(std::min<ISC_SHORT>(var.aliasname_length, 31)));
    return std::string(var.sqlname, static_cast<size_t>(std::clamp<ISC_SHORT>(var.sqlname_length, 0, 31)));
}

// Searches from the left, so of two columns with the same name the first is found. Each call
// builds and compares names again; in a loop over many rows it is cheaper to look the number up
// once.
int StatementImpl::ColumnNum(const std::string& name) const
{
    CheckPrepared("Statement::ColumnNum");
    for (int i = 1; i <= m_out->sqld; ++i)
        if (QVFC::AsciiEqualNoCase(ColumnName(i), name))
            return i;
    throw LogicException("Statement::ColumnNum", "no column named " + name);
}

// ------------------------------------------------------------ parameters

XSQLVAR& StatementImpl::ParamVar(int param, const char* origin)
{
    CheckPrepared(origin);
    if (param < 1 || param > m_in->sqld)
        throw LogicException(origin, "no parameter " + std::to_string(param));
    return m_in->sqlvar[param - 1];
}

// Copies the value into storage owned by the statement and points the descriptor at it, so the
// caller's variable may go away before Execute. The type given is that of the value, not of the
// parameter; the server converts between them.
void StatementImpl::Bind(int param, short type, short subtype, const void* bytes, size_t count, const char* origin)
{
    XSQLVAR& var = ParamVar(param, origin);
    // sqllen is a signed 16-bit field, so 32767 is the largest length it can state.
    if (count > 32767)
        throw LogicException(origin, "parameter " + std::to_string(param) + " is longer than 32767 bytes");
    Param& p = m_params[static_cast<size_t>(param - 1)];
    // The added element gives an empty value a valid address too. The copy is skipped for a count
    // of 0, where the source pointer may be null.
    p.data.assign(count / 8 + 1, 0);
    if (count)
        std::memcpy(p.data.data(), bytes, count);
    p.ind = 0;
    p.set = true;
    // The low bit of the type marks the value as nullable and makes the library look at the
    // indicator, where 0 means that a value is present.
    var.sqltype = static_cast<ISC_SHORT>(type | 1);
    var.sqlsubtype = subtype;
    // The number is sent unscaled, whatever scale the parameter has: an integer 5 for a
    // NUMERIC(9,2) means 5.00, not 0.05.
    var.sqlscale = 0;
    var.sqllen = static_cast<ISC_SHORT>(count);
    var.sqldata = reinterpret_cast<ISC_SCHAR*>(p.data.data());
    var.sqlind = &p.ind;
}

// Starts from the description again because an earlier Set may have left another type in the
// descriptor. The indicator of -1 marks the NULL, and the type must have its low bit set for it to
// count.
void StatementImpl::SetNull(int param)
{
    XSQLVAR& var = ParamVar(param, "Statement::SetNull");
    const XSQLVAR& described = m_described[static_cast<size_t>(param - 1)];
    Param& p = m_params[static_cast<size_t>(param - 1)];
    // The described type with a buffer of its size, marked NULL.
    var = described;
    p.data.assign(static_cast<size_t>(std::max<ISC_SHORT>(described.sqllen, 0)) / 8 + 2, 0);
    p.ind = -1;
    p.set = true;
    var.sqltype = static_cast<ISC_SHORT>(described.sqltype | 1);
    var.sqldata = reinterpret_cast<ISC_SCHAR*>(p.data.data());
    var.sqlind = &p.ind;
}

// Sends a real boolean where the parameter is one, and otherwise the number 1 or 0, which suits
// tables that keep flags in integer columns.
void StatementImpl::Set(int param, bool value)
{
    ParamVar(param, "Statement::Set[bool]");
    if ((m_described[static_cast<size_t>(param - 1)].sqltype & ~1) == SQL_BOOLEAN) {
        const FB_BOOLEAN b = value ? FB_TRUE : FB_FALSE;
        Bind(param, SQL_BOOLEAN, 0, &b, sizeof b, "Statement::Set[bool]");
    } else {
        const ISC_SHORT s = value ? 1 : 0;
        Bind(param, SQL_SHORT, 0, &s, sizeof s, "Statement::Set[bool]");
    }
}

void StatementImpl::Set(int param, int16_t value)
{
    Bind(param, SQL_SHORT, 0, &value, sizeof value, "Statement::Set[short]");
}

void StatementImpl::Set(int param, int32_t value)
{
    const ISC_LONG v = value;
    Bind(param, SQL_LONG, 0, &v, sizeof v, "Statement::Set[int]");
}

void StatementImpl::Set(int param, int64_t value)
{
    const ISC_INT64 v = value;
    Bind(param, SQL_INT64, 0, &v, sizeof v, "Statement::Set[long]");
}

void StatementImpl::Set(int param, double value)
{
    Bind(param, SQL_DOUBLE, 0, &value, sizeof value, "Statement::Set[double]");
}

// The path for texts and raw bytes. For a blob parameter the content is written to the server now,
// not at Execute, so the transaction must already be started; the 32767-byte limit of Bind then
// does not apply to the content.
void StatementImpl::Set(int param, const void* bytes, size_t count)
{
    const char* origin = "Statement::Set[bytes]";
    ParamVar(param, origin);
    const XSQLVAR& described = m_described[static_cast<size_t>(param - 1)];
    const short base = described.sqltype & ~1;
    if (base == SQL_BLOB) {
        auto blob = std::make_shared<BlobImpl>(m_db, m_tr);
        blob->Save(std::string(static_cast<const char*>(bytes), count));
        // Binding copies the blob's id, so the temporary blob object may be released on return.
        Set(param, Blob(blob));
        return;
    }
    // Text keeps the parameter's character set; into a number or a date the
    // server converts it from plain bytes.
    const short charSet = (base == SQL_TEXT || base == SQL_VARYING) ? described.sqlsubtype : 0;
    Bind(param, SQL_TEXT, charSet, bytes, count, origin);
}

// Passes the length along, so NUL bytes inside the string are kept, unlike in the overload for a C
// string.
void StatementImpl::Set(int param, const std::string& value)
{
    Set(param, value.data(), value.size());
}

// A null pointer means SQL NULL, while an empty string stays an empty text. Without this overload
// a string literal would convert to bool rather than to std::string.
void StatementImpl::Set(int param, const char* value)
{
    if (!value)
        SetNull(param);
    else
        Set(param, value, std::strlen(value));
}

void StatementImpl::Set(int param, const Timestamp& value)
{
    const char* origin = "Statement::Set[Timestamp]";
    if (!value.IsValid())
        throw LogicException(origin, "not a valid date and time");
    ISC_TIMESTAMP ts;
    ts.timestamp_date = DaysFromCivil(value.year, value.month, value.day);
    // Counts ten-thousandths of a second since midnight. The largest valid time, 23:59:59.9999,
    // gives 863999999, which still fits the int used for the sum.
    ts.timestamp_time = static_cast<ISC_TIME>(((value.hour * 60 + value.minute) * 60 + value.second) * 10000 +
                                              value.tenThousandths);
    Bind(param, SQL_TIMESTAMP, 0, &ts, sizeof ts, origin);
}

// An empty pointer is refused rather than taken as NULL, for which there is SetNull. The blob must
// be closed, since its id is what gets bound.
void StatementImpl::Set(int param, const Blob& value)
{
    const char* origin = "Statement::Set[Blob]";
    ParamVar(param, origin);
    auto* blob = dynamic_cast<BlobImpl*>(value.get());
    if (!blob)
        throw LogicException(origin, "no blob");
    const ISC_QUAD id = blob->Id(origin);
    const short subtype = m_described[static_cast<size_t>(param - 1)].sqlsubtype;
    Bind(param, SQL_BLOB, subtype, &id, sizeof id, origin);
}

// --------------------------------------------------------------- columns

const XSQLVAR& StatementImpl::Column(int column, const char* origin) const
{
    CheckPrepared(origin);
    if (column < 1 || column > m_out->sqld)
        throw LogicException(origin, "no column " + std::to_string(column));
    if (!m_rowReady)
        throw LogicException(origin, "no row was fetched");
    return m_out->sqlvar[column - 1];
}

bool StatementImpl::IsNull(int column) const
{
    const XSQLVAR& var = Column(column, "Statement::IsNull");
    // The indicator has a meaning just when the low bit of the type says the column can be NULL,
    // so that bit is tested first.
    return (var.sqltype & 1) && *var.sqlind == -1;
}

// Gives the stored integer and its scale without applying it: 12.34 in a NUMERIC(9,2) comes out as
// 1234 with scale -2. False means that the column is of another type, and the caller then tries
// its own conversions.
bool StatementImpl::ReadInteger(const XSQLVAR& var, int64_t& value, int& scale) const
{
    scale = var.sqlscale;
    switch (var.sqltype & ~1) {
    case SQL_SHORT:
        value = Load<ISC_SHORT>(var.sqldata);
        return true;
    case SQL_LONG:
        value = Load<ISC_LONG>(var.sqldata);
        return true;
    case SQL_INT64:
        value = Load<ISC_INT64>(var.sqldata);
        return true;
    case SQL_BOOLEAN:
        value = Load<FB_BOOLEAN>(var.sqldata) ? 1 : 0;
        scale = 0;
        return true;
    default:
        return false;
    }
}

// The integer and bool forms of Get share this, each passing the limits of its type. A value is
// converted exactly or refused; nothing is rounded or cut.
int64_t StatementImpl::GetInteger(int column, const char* origin, int64_t low, int64_t high, bool& isNull) const
{
    const XSQLVAR& var = Column(column, origin);
    isNull = (var.sqltype & 1) && *var.sqlind == -1;
    if (isNull)
        return 0;
    int64_t value = 0;
    int scale = 0;
    if (ReadInteger(var, value, scale)) {
        if (scale < 0) {
            const int64_t div = PowerOfTen(-scale);
            // With scale -2 a stored 1200 becomes 12, while 1234 stands for 12.34 and is refused.
            if (value % div != 0)
                throw LogicException(origin, "column " + std::to_string(column) + " holds a fraction");
            value /= div;
        } else if (scale > 0) {
            const int64_t mul = PowerOfTen(scale);
            // Compares before multiplying, so the product cannot overflow. For a 16-bit target and
            // scale 3, 32767 / 1000 is 32, and a stored 33 is refused.
            if (value > high / mul || value < low / mul)
                throw LogicException(origin, "column " + std::to_string(column) + " is out of range");
            value *= mul;
        }
    } else {
        const short base = var.sqltype & ~1;
        double d = 0;
        if (base == SQL_FLOAT)
            d = Load<float>(var.sqldata);
        else if (base == SQL_DOUBLE || base == SQL_D_FLOAT)
            d = Load<double>(var.sqldata);
        else if (base == SQL_TEXT || base == SQL_VARYING) {
            std::string text;
            Get(column, text);
            const char* first = text.data();
            const char* last = first + text.size();
            // CHAR columns are padded with blanks, and from_chars accepts no blanks in front, so
            // both ends are trimmed.
            while (first < last && *first == ' ')
                ++first;
            while (last > first && last[-1] == ' ')
                --last;
            int64_t parsed = 0;
            auto [end, ec] = std::from_chars(first, last, parsed);
            // The whole text must be used up: "12a", "1.5" and an all-blank text are refused.
            if (ec != std::errc() || end != last || first == last)
                throw LogicException(origin, "column " + std::to_string(column) + " is not a whole number");
            value = parsed;
            d = static_cast<double>(parsed);
            if (value < low || value > high)
                throw LogicException(origin, "column " + std::to_string(column) + " is out of range");
            return value;
        } else {
            throw LogicException(origin, "column " + std::to_string(column) + " is not a number");
        }
        // A NaN or an infinity is refused, and so is a number with a fraction: 2.5 raises an error
        // instead of becoming 2.
        if (!std::isfinite(d) || d != std::trunc(d) || d < static_cast<double>(low) ||
            d > static_cast<double>(high))
            throw LogicException(origin, "column " + std::to_string(column) + " is not a whole number in range");
        value = static_cast<int64_t>(d);
    }
    if (value < low || value > high)
        throw LogicException(origin, "column " + std::to_string(column) + " is out of range");
    return value;
}

// Any number other than 0 is true. A text column has to hold a whole number here; the word "true"
// is refused.
bool StatementImpl::Get(int column, bool& value) const
{
    bool isNull = false;
    const int64_t v = GetInteger(column, "Statement::Get[bool]", std::numeric_limits<int64_t>::min(),
                                 std::numeric_limits<int64_t>::max(), isNull);
    if (!isNull)
        value = v != 0;
    return isNull;
}

bool StatementImpl::Get(int column, int16_t& value) const
{
    bool isNull = false;
    const int64_t v = GetInteger(column, "Statement::Get[short]", INT16_MIN, INT16_MAX, isNull);
    if (!isNull)
        value = static_cast<int16_t>(v);
    return isNull;
}

bool StatementImpl::Get(int column, int32_t& value) const
{
    bool isNull = false;
    const int64_t v = GetInteger(column, "Statement::Get[int]", INT32_MIN, INT32_MAX, isNull);
    if (!isNull)
        value = static_cast<int32_t>(v);
    return isNull;
}

bool StatementImpl::Get(int column, int64_t& value) const
{
    bool isNull = false;
    const int64_t v = GetInteger(column, "Statement::Get[long]", std::numeric_limits<int64_t>::min(),
                                 std::numeric_limits<int64_t>::max(), isNull);
    if (!isNull)
        value = v;
    return isNull;
}

// Applies the scale in floating point, so 1234 with scale -2 gives the double near 12.34. Where
// the exact decimal matters, the string form keeps it. Text columns are not converted here, unlike
// in the integer forms.
bool StatementImpl::Get(int column, double& value) const
{
    const char* origin = "Statement::Get[double]";
    const XSQLVAR& var = Column(column, origin);
    if ((var.sqltype & 1) && *var.sqlind == -1)
        return true;
    int64_t i = 0;
    int scale = 0;
    const short base = var.sqltype & ~1;
    if (ReadInteger(var, i, scale))
        value = static_cast<double>(i) * std::pow(10.0, scale);
    else if (base == SQL_FLOAT)
        value = Load<float>(var.sqldata);
    else if (base == SQL_DOUBLE || base == SQL_D_FLOAT)
        value = Load<double>(var.sqldata);
    else
        throw LogicException(origin, "column " + std::to_string(column) + " is not a number");
    return false;
}

// Reads through the double form and narrows, so digits beyond the precision of a float are lost
// without an error.
bool StatementImpl::Get(int column, float& value) const
{
    double d = 0;
    const bool isNull = Get(column, d);
    if (!isNull)
        value = static_cast<float>(d);
    return isNull;
}

bool StatementImpl::Get(int column, std::string& value) const
{
    const char* origin = "Statement::Get[string]";
    const XSQLVAR& var = Column(column, origin);
    if ((var.sqltype & 1) && *var.sqlind == -1)
        return true;
    int64_t i = 0;
    int scale = 0;
    switch (var.sqltype & ~1) {
    case SQL_TEXT:
        value.assign(var.sqldata, static_cast<size_t>(std::max<ISC_SHORT>(var.sqllen, 0)));
        return false;
    case SQL_VARYING: {
        // The first two bytes hold the actual length, and the text follows them. Taking the
        // smaller of that and the declared length keeps the copy inside the buffer.
        const ISC_USHORT length = Load<ISC_USHORT>(var.sqldata);
        value.assign(var.sqldata + 2, std::min<size_t>(length, static_cast<size_t>(var.sqllen)));
        return false;
    }
    case SQL_BOOLEAN:
        value = Load<FB_BOOLEAN>(var.sqldata) ? "true" : "false";
        return false;
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT: {
        double d = 0;
        Get(column, d);
        char text[40];
        // Seventeen significant digits are enough to read the same double back, at the price of
        // texts such as 0.10000000000000001 for 0.1.
        std::snprintf(text, sizeof text, "%.17g", d);
        value = text;
        return false;
    }
    case SQL_TIMESTAMP: {
        const auto ts = Load<ISC_TIMESTAMP>(var.sqldata);
        value = TimestampText(FromIsc(ts.timestamp_date, ts.timestamp_time), true, true);
        return false;
    }
    case SQL_TYPE_DATE:
        value = TimestampText(FromIsc(Load<ISC_DATE>(var.sqldata), 0), true, false);
        return false;
    case SQL_TYPE_TIME:
        value = TimestampText(FromIsc(0, Load<ISC_TIME>(var.sqldata)), false, true);
        return false;
    // Goes through the blob form of Get to obtain the id and then reads the content from the
    // server, so the transaction must still be started.
    case SQL_BLOB: {
        Blob blob;
        Get(column, blob);
        blob->Load(value);
        return false;
    }
    default:
        // What remains are the scaled integers, which ScaledText writes out exactly.
        if (ReadInteger(var, i, scale)) {
            value = ScaledText(i, scale);
            return false;
        }
        throw LogicException(origin, "column " + std::to_string(column) + " cannot be read as text");
    }
}

// Converts through the string form first, so it takes the same column types. A text of 9 bytes
// needs a capacity of 10; when it does not fit, the buffer is left untouched.
bool StatementImpl::Get(int column, char* buffer, size_t capacity) const
{
    std::string text;
    if (Get(column, text))
        return true;
    if (!buffer || text.size() + 1 > capacity)
        throw LogicException("Statement::Get[char*]", "column " + std::to_string(column) + " does not fit the buffer");
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\0';
    return false;
}

// A DATE column sets all fields, with the time at midnight, while a TIME column changes the time
// fields alone. Reading a DATE and then a TIME into the same variable therefore combines them; the
// other order would lose the time.
bool StatementImpl::Get(int column, Timestamp& value) const
{
    const char* origin = "Statement::Get[Timestamp]";
    const XSQLVAR& var = Column(column, origin);
    if ((var.sqltype & 1) && *var.sqlind == -1)
        return true;
    switch (var.sqltype & ~1) {
    case SQL_TIMESTAMP: {
        const auto ts = Load<ISC_TIMESTAMP>(var.sqldata);
        value = FromIsc(ts.timestamp_date, ts.timestamp_time);
        return false;
    }
    case SQL_TYPE_DATE:
        value = FromIsc(Load<ISC_DATE>(var.sqldata), 0);
        return false;
    case SQL_TYPE_TIME: {
        Timestamp t = FromIsc(0, Load<ISC_TIME>(var.sqldata));
        value.hour = t.hour;
        value.minute = t.minute;
        value.second = t.second;
        value.tenThousandths = t.tenThousandths;
        return false;
    }
    default:
        throw LogicException(origin, "column " + std::to_string(column) + " is not a date or time");
    }
}

// Hands out the blob's id without reading content. A blob object passed in is pointed at the new
// id, so one object can serve row after row, provided it was closed in between.
bool StatementImpl::Get(int column, Blob& value) const
{
    const char* origin = "Statement::Get[Blob]";
    const XSQLVAR& var = Column(column, origin);
    if ((var.sqltype & 1) && *var.sqlind == -1)
        return true;
    if ((var.sqltype & ~1) != SQL_BLOB)
        throw LogicException(origin, "column " + std::to_string(column) + " is not a blob");
    if (!value)
        value = std::make_shared<BlobImpl>(m_db, m_tr);
    // The id can be stored just in this implementation's own blob class, so another implementation
    // of the interface is refused.
    auto* blob = dynamic_cast<BlobImpl*>(value.get());
    if (!blob)
        throw LogicException(origin, "not a blob of these classes");
    blob->SetId(Load<ISC_QUAD>(var.sqldata));
    return false;
}

}  // namespace detail

// The casts give null both for an empty pointer and for an object of another implementation, so
// one test covers both cases.
Statement StatementFactory(const Database& database, const Transaction& transaction)
{
    auto db = std::dynamic_pointer_cast<detail::DatabaseImpl>(database);
    auto tr = std::dynamic_pointer_cast<detail::TransactionImpl>(transaction);
    if (!db || !tr)
        throw LogicException("StatementFactory", "no database or transaction");
    // A statement takes its database handle and its transaction handle from these two objects, so
    // they have to belong together.
    if (tr->db() != db)
        throw LogicException("StatementFactory", "the transaction belongs to another database");
    return std::make_shared<detail::StatementImpl>(std::move(db), std::move(tr));
}

// Makes a blob without an id: it can be created and written, or given an id by reading a column
// into it. Open is refused until one of these has happened.
Blob BlobFactory(const Database& database, const Transaction& transaction)
{
    auto db = std::dynamic_pointer_cast<detail::DatabaseImpl>(database);
    auto tr = std::dynamic_pointer_cast<detail::TransactionImpl>(transaction);
    if (!db || !tr)
        throw LogicException("BlobFactory", "no database or transaction");
    if (tr->db() != db)
        throw LogicException("BlobFactory", "the transaction belongs to another database");
    return std::make_shared<detail::BlobImpl>(std::move(db), std::move(tr));
}

}  // namespace IBPP
