/*
 * Talks to a remote access server over HTTP: it builds small XML requests, posts each to the page
 * its command number selects, and reads back XML, a file or a binary result set. Post uses a
 * transfer of its own, while PostStream keeps one in m_stream for GetRecordset; both go through
 * Send, which repeats failed sends, may ask the installed network error handler, and has MapError
 * fill the error number and text. Most work needs a session id, either given at construction or
 * taken from a logon reply. Suspended sessions, the handler and the report file helper are shared
 * by the whole process under one mutex.
 */
#include "repository/manager/rasclient.h"

#include "base/caughtexception.h"
#include "base/sdexception.h"
#include "base/sdlogger.h"
#include "binderdb/sqlsvrpasswordmgmt.h"
#include "util/ripemd160.h"
#include "util/xfilesys.h"
#include "util/xmldoc.h"
#include "util/xtemp.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>
#include <chrono>
#include <algorithm>

using NGRepos::CWebCopy;
using NGRepos::CWebFile;
using NGRepos::CWebFileReadStd;
using NGRepos::CWebFileWriteStd;
using NGRepos::CWebMemFile;
using NGRepos::CWebStream;

namespace {

// Guards the set and both pointers below. The pointers are not owned: they are copied out under
// the lock and used after it is released, so an installed object must outlive the requests that
// may still be using it.
std::mutex g_suspendedMutex;
std::set<std::string> g_suspended;
IRASNetworkErrorHandler* g_handler = nullptr;
IRASReportFiles* g_reportFiles = nullptr;

bool Suspended(const std::string& sessionId)
{
    // Clients that have not logged on all have an empty id. Were it allowed in the set, one of
    // them losing the network would block the logons of the others.
    if (sessionId.empty())
        return false;
    std::lock_guard<std::mutex> lock(g_suspendedMutex);
    return g_suspended.count(sessionId) != 0;
}

void Suspend(const std::string& sessionId, bool suspend)
{
    if (sessionId.empty())
        return;
    std::lock_guard<std::mutex> lock(g_suspendedMutex);
    if (suspend)
        g_suspended.insert(sessionId);
    else
        g_suspended.erase(sessionId);
}

IRASNetworkErrorHandler* Handler()
{
    // The lock ends with this function, so Send runs the handler without holding it. The mutex is
    // not recursive: a handler that asked IsSessionSuspended under the lock would deadlock.
    std::lock_guard<std::mutex> lock(g_suspendedMutex);
    return g_handler;
}

std::string StripSlashes(std::string path)
{
    // Send puts its own slash between base path and page, so "/qv//" is kept as "/qv", and a path
    // of slashes alone becomes empty.
    while (!path.empty() && path.back() == '/')
        path.pop_back();
    return path;
}

std::string Lower(std::string text)
{
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool SameNoCase(const std::string& a, const char* b)
{
    return Lower(a) == Lower(b);
}

// A decimal number from a reply; 0 when the text is not one.
int32_t Decimal(const std::string& text)
{
    const char* start = text.c_str();
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so a value left by an
    // earlier call would turn a good number into 0. Text after the digits is ignored: "12 files"
    // gives 12.
    errno = 0;
    const long long value = std::strtoll(start, &end, 10);
    if (end == start || errno != 0)
        return 0;
    // Only the low 32 bits are kept. "3000000000" becomes -1294967296 here, and a caller that
    // casts the result to uint32_t, as GetSearchResultCount does, gets 3000000000 back.
    return int32_t(value);
}

// A text for an element's content. A carriage return travels as a
// character reference: a parser turns a bare one into a line feed, and a
// statement would no longer match its digest.
std::string Esc(const std::string& text)
{
    // Escaping has to come before the carriage returns are replaced; the other way round it would
    // escape the ampersand of the reference itself. A line break "\r\n" leaves here as "&#xD;"
    // followed by the line feed.
    const std::string escaped = XMLEscape(text);
    if (escaped.find('\r') == std::string::npos)
        return escaped;
    std::string out;
    for (char c : escaped) {
        if (c == '\r')
            out += "&#xD;";
        else
            out += c;
    }
    return out;
}

// Writes the value as it stands, which lets callers nest elements. Free text must therefore go
// through Esc first; numbers and digests are passed as they are.
std::string Element(const char* name, const std::string& value)
{
    return std::string("<") + name + ">" + value + "</" + name + ">";
}

std::string Session(const std::string& id)
{
    return Element("SessionID", Esc(id));
}

// What every logon tells the server of its account on the server and of
// this client.
std::string ClientElements(const std::string& rasId, const std::string& rasPassword, const std::string& accessToken,
                           const std::string& clientApplication, const std::string& clientMachine)
{
    return Element("RasID", Esc(rasId)) + Element("RasPwd", Esc(rasPassword)) +
           Element("AccessToken", Esc(accessToken)) + Element("ClientApplication", Esc(clientApplication)) +
           Element("ClientMachine", Esc(clientMachine));
}

// A query value percent-encoded: everything but unreserved characters.
std::string PercentEncode(const std::string& text)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    // The unsigned type keeps both table indexes within 0 to 15 for bytes above 127. A space, byte
    // 0x20, becomes "%20", and a two-byte UTF-8 letter such as C3 A9 becomes "%C3%A9".
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += char(c);
        } else {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

// The statement as it may be logged: when it names a password, every
// quoted literal is masked.
std::string MaskedStatement(const std::string& sql)
{
    // The search runs on a lower-case copy, the masking on the original. Which literal holds the
    // password is not known, so all of them go: set pwd='a''b', n='x' is logged as set
    // pwd='********', n='********'.
    const std::string lower = Lower(sql);
    if (lower.find("password") == std::string::npos && lower.find("pwd") == std::string::npos)
        return sql;
    std::string out;
    for (size_t i = 0; i < sql.size(); ++i) {
        if (sql[i] != '\'') {
            out += sql[i];
            continue;
        }
        size_t j = i + 1;
        for (; j < sql.size(); ++j) {
            if (sql[j] == '\'') {
                // Two quotes in a row are one quote inside the literal, not its end. Stopping at
                // the first would put the rest of a password containing a quote into the log.
                if (j + 1 < sql.size() && sql[j + 1] == '\'') {
                    ++j;
                    continue;
                }
                break;
            }
        }
        out += "'********'";
        // Leaves i on the closing quote, which the loop's own step then passes. If the literal is
        // never closed, j is the statement's length: the rest is masked and the loop ends.
        i = j;
    }
    return out;
}

std::string ReadWhole(CWebFile& sink)
{
    // The transfer has just written to the sink, so reading must start again from the beginning.
    sink.Rewind();
    std::string text;
    char block[2048];
    for (uint32_t n; (n = sink.Read(block, sizeof block)) > 0;)
        text.append(block, n);
    return text;
}

// The first direct child of the root with that exact name.
XMLNodePtr Field(const XMLDoc& document, const char* name)
{
    return document.FindChildElement(document.GetRootElement(), name);
}

bool HasRoot(const XMLDoc& document, const std::string& name)
{
    const XMLNodePtr root = document.GetRootElement();
    return root != nullptr && document.GetNodeName(root) == name;
}

bool Retryable(int32_t code)
{
    // These are the codes for which Send repeats a request and afterwards turns to the network
    // error handler. Any other code ends the request after one send.
    return code == 503 || code == 12007 || code == 12029;
}

// Reads the binary result-set stream into a recordset; false with a reason.
class RecordsetReader {
public:
    // The stream holds "QVRS", a 32-bit version and field count; for each field a 16-bit name
    // length, the name, a 16-bit type and a 32-bit size; then a 32-bit row count and the cells,
    // row by row, each a tag byte with its payload. Numbers are little-endian. Only a reference to
    // the bytes is kept, so they must outlive the reader.
    explicit RecordsetReader(const std::vector<uint8_t>& bytes) : m_bytes(bytes) {}

    bool Read(ado::RecordsetPtr& rs, std::string& reason)
    {
        uint32_t version = 0;
        uint32_t fieldCount = 0;
        // Take proves the first four bytes exist before memcmp reads them. A field needs at least
        // 8 bytes (2 + 0 + 2 + 4), so with 80 bytes left a count above 10 is a lie and is refused
        // before the vector is sized from it.
        if (!Take(4) || std::memcmp(m_bytes.data(), "QVRS", 4) != 0 || !U32(version) || version != 1 ||
            !U32(fieldCount) || fieldCount > Left() / 8) {
            reason = "The reply is not a result set.";
            return false;
        }
        std::vector<ado::FieldInfo> fields(fieldCount);
        for (ado::FieldInfo& f : fields) {
            uint16_t nameLength = 0;
            uint16_t type = 0;
            uint32_t size = 0;
            if (!U16(nameLength) || !Text(nameLength, f.name) || !U16(type) || !U32(size)) {
                reason = "The result set's fields are cut short.";
                return false;
            }
            f.type = ado::DataTypeEnum(type);
            f.definedSize = int32_t(size);
        }
        uint32_t rows = 0;
        // A cell takes at least its tag byte, so 3 fields and 10 bytes left allow 3 rows at most.
        // Dividing avoids the overflow that multiplying the two counts could cause. Rows without
        // fields are refused because they would use up no bytes, leaving the loop bounded by
        // nothing but the count sent.
        if (!U32(rows) || (fieldCount != 0 && rows > Left() / fieldCount) || (fieldCount == 0 && rows != 0)) {
            reason = "The result set's rows are cut short.";
            return false;
        }
        // The cells' slots are known from the header; texts add to them as
        // they come.
        m_cost = uint64_t(rows) * fieldCount * ado::RowStore::CellBytes();
        // Tested before the store is filled, so a header promising too many cells is refused
        // without the memory being taken.
        if (m_cost > kMaxRASResultSetBytes)
            return TooLarge(reason);
        ado::RowStore store(fieldCount);
        for (uint32_t r = 0; r < rows; ++r) {
            for (uint32_t c = 0; c < fieldCount; ++c)
                if (!Cell(store)) {
                    // Cell answers false both for a cut or unknown cell and for a text that passes
                    // the limit. The running cost tells them apart, since it can exceed the limit
                    // at this point only through such a text.
                    if (m_cost > kMaxRASResultSetBytes)
                        return TooLarge(reason);
                    reason = "The result set's rows are cut short.";
                    return false;
                }
            store.EndRow();
        }
        // The caller's recordset is assigned here alone, so a failed read leaves it as it was.
        // Bytes after the last row are ignored.
        rs = ado::Recordset::FromRows(nullptr, {}, std::move(fields), std::move(store));
        return true;
    }

private:
    // The answer is always false, so that Read can set the reason and return in one statement. The
    // shift by 20 turns bytes into MiB.
    bool TooLarge(std::string& reason)
    {
        reason = "The result set is too large: it would take more than " +
                 std::to_string(kMaxRASResultSetBytes >> 20) + " MiB of memory.";
        return false;
    }
    // m_at moves forward only after a check against this value, so it never passes the end and the
    // unsigned subtraction cannot wrap.
    size_t Left() const { return m_bytes.size() - m_at; }
    bool Take(size_t n)
    {
        if (n > Left())
            return false;
        m_at += n;
        return true;
    }
    template <typename T>
    bool Number(T& value)
    {
        if (sizeof(T) > Left())
            return false;
        // The bytes 01 02 read as a uint16_t give 1 + 2 * 256 = 513. The copy below takes the
        // first bytes of v, which are the low ones on a little-endian host, the kind this relies
        // on; copying bits rather than converting lets the same code read doubles.
        uint64_t v = 0;
        for (size_t i = 0; i < sizeof(T); ++i)
            v |= uint64_t(m_bytes[m_at + i]) << (8 * i);
        m_at += sizeof(T);
        std::memcpy(&value, &v, sizeof(T));
        return true;
    }
    bool U16(uint16_t& v) { return Number(v); }
    bool U32(uint32_t& v) { return Number(v); }
    bool Text(size_t n, std::string& out)
    {
        if (n > Left())
            return false;
        out.assign(reinterpret_cast<const char*>(m_bytes.data() + m_at), n);
        m_at += n;
        return true;
    }
    // A tag byte decides how many payload bytes follow. An unknown tag has to end the read,
    // because without its length the start of the next cell cannot be found.
    bool Cell(ado::RowStore& store)
    {
        uint8_t tag = 0;
        if (!Number(tag))
            return false;
        switch (tag) {
        case 0: store.AppendNull(); return true;
        case 1: {
            int32_t v = 0;
            if (!Number(v))
                return false;
            store.AppendInteger(v, ado::VT_I4);
            return true;
        }
        case 2: {
            int64_t v = 0;
            if (!Number(v))
                return false;
            store.AppendInteger(v, ado::VT_I8);
            return true;
        }
        // Both tags carry the same eight-byte double; only the type recorded with the cell
        // differs, number or date.
        case 3:
        case 5: {
            double v = 0;
            if (!Number(v))
                return false;
            store.AppendDouble(v, tag == 3 ? ado::VT_R8 : ado::VT_DATE);
            return true;
        }
        case 4: {
            uint8_t v = 0;
            if (!Number(v))
                return false;
            // Any non-zero byte counts as true and is stored as -1, the value COM automation uses
            // for a true VT_BOOL.
            store.AppendInteger(v ? -1 : 0, ado::VT_BOOL);
            return true;
        }
        case 6:
        case 7: {
            uint32_t n = 0;
            // The length comes from the stream, so it is checked against the bytes left before a
            // pointer and that length are handed to the store.
            if (!U32(n) || n > Left())
                return false;
            // Counted before the append, so the text that would break the limit is never copied.
            m_cost += n;
            if (m_cost > kMaxRASResultSetBytes)
                return false;
            store.AppendText(reinterpret_cast<const char*>(m_bytes.data() + m_at), n,
                             tag == 6 ? ado::VT_BSTR : ado::VT_ARRAY_UI1);
            m_at += n;
            return true;
        }
        default: return false;
        }
    }

    const std::vector<uint8_t>& m_bytes;
    size_t m_at = 0;
    uint64_t m_cost = 0;  // what the decoded cells take, counted against kMaxRASResultSetBytes
};

}  // namespace

bool ReadRASRecordset(const std::vector<uint8_t>& bytes, ado::RecordsetPtr& rs, std::string& reason)
{
    RecordsetReader reader(bytes);
    return reader.Read(rs, reason);
}

// The earlier pointer is returned so that a caller can put it back. Null uninstalls the helper;
// StartGetReportFile then refuses the formats that need it.
IRASReportFiles* SetRASReportFiles(IRASReportFiles* files)
{
    std::lock_guard<std::mutex> lock(g_suspendedMutex);
    IRASReportFiles* previous = g_reportFiles;
    g_reportFiles = files;
    return previous;
}

IRASNetworkErrorHandler* SetRASNetworkErrorHandler(IRASNetworkErrorHandler* handler)
{
    std::lock_guard<std::mutex> lock(g_suspendedMutex);
    IRASNetworkErrorHandler* previous = g_handler;
    g_handler = handler;
    return previous;
}

// ------------------------------------------------------------------ CRASCmd

CRASCmd::CRASCmd(const std::string& host, const std::string& basePath, bool secure, uint16_t port)
    : m_host(host), m_basePath(StripSlashes(basePath)), m_secure(secure), m_port(port)
{
}

void CRASCmd::SetServer(const std::string& host, const std::string& basePath, bool secure, uint16_t port)
{
    // An empty host or base path keeps the present one, whereas the scheme and port are replaced
    // on each call. To clear the base path, pass "/", which is not empty but is stripped to
    // nothing.
    if (!host.empty())
        m_host = host;
    if (!basePath.empty())
        m_basePath = StripSlashes(basePath);
    m_secure = secure;
    m_port = port;
}

// The command number is the 1-based place of the page in the table: 1 is Locate.aspx, 7
// SqlCmd.aspx, 32 GetSearchCount.aspx. Callers pass these numbers as literals, so a row may be
// added at the end but not inserted, moved or taken out. Time-outs are in milliseconds; PutFile's
// 3000000 is 50 minutes.
bool CRASCmd::GetCommand(int command, std::string& page, uint32_t& timeoutMs)
{
    struct Endpoint {
        const char* page;
        uint32_t timeout;
    };
    static const Endpoint kEndpoints[] = {
        {"Locate.aspx", 30000},
        {"Login.aspx", 30000},
        {"Logout.aspx", 30000},
        {"TouchSession.aspx", 30000},
        {"OpenCase.aspx", 30000},
        {"CloseCase.aspx", 30000},
        {"SqlCmd.aspx", 30000},
        {"SqlUpdate.aspx", 30000},
        {"SqlInsert.aspx", 30000},
        {"SqlExec.aspx", 30000},
        {"GetFile.aspx", 300000},
        {"GetPexFile.aspx", 120000},
        {"GetFileAnnotationNav.aspx", 60000},
        {"GetFileTxExhibitNav.aspx", 30000},
        {"Search.aspx", 30000},
        {"GetSearchNav.aspx", 60000},
        {"UpdateSearchIndex.aspx", 30000},
        {"GetReportNavPane.aspx", 30000},
        {"GetKeyFacts.aspx", 30000},
        {"PutFile.aspx", 3000000},
        {"RemoveFile.aspx", 30000},
        {"FindSession.aspx", 30000},
        {"LoginUsingSessionId.aspx", 30000},
        {"CheckQvWebTaskProgress.aspx", 30000},
        {"GenerateReport.aspx", 30000},
        {"GetContentExcerpt.aspx", 30000},
        {"StartGetReportURL.aspx", 30000},
        {"StartGetReportFile.aspx", 30000},
        {"GetReportFile.aspx", 30000},
        {"FileExists.aspx", 30000},
        {"BuildSearchIndex.aspx", 30000},
        {"GetSearchCount.aspx", 30000},
    };
    // Refuses 0 and 33 alike, keeping the index command - 1 within the table's 0 to 31.
    if (command < 1 || command > int(std::size(kEndpoints)))
        return false;
    page = kEndpoints[command - 1].page;
    timeoutMs = kEndpoints[command - 1].timeout;
    return true;
}

// --------------------------------------------------------------- CRASClient

CRASClient::CRASClient(const SRASConnectionInfo& info)
    : CRASCmd(info.host, info.path, info.secure, info.port),
      m_progress(std::make_unique<NGRepos::CWebProgress>()),
      m_strSessionId(info.sessionId),
      m_strLocation(info.location),
      m_strName(info.name),
      m_strIdentity(info.identity),
      m_strVersion(info.version),
      m_strDomain(info.domain),
      m_strServerDomain(info.serverDomain),
      m_strDomainName(info.domainName),
      m_strIndexUpdate(info.indexUpdateText),
      m_nSessionTimeout(info.timeout)
{
    // The wrapper gets a plain pointer to the progress object this client owns. PostStream later
    // replaces the wrapper but not that object, so the pointer stays good for the client's life.
    m_progressWrap = std::make_unique<NGRepos::CProgressWrap>(m_progress.get());
}

CRASClient::CRASClient(const std::string& host, const std::string& basePath, bool secure, uint16_t port)
    : CRASCmd(host, basePath, secure, port), m_progress(std::make_unique<NGRepos::CWebProgress>())
{
    m_progressWrap = std::make_unique<NGRepos::CProgressWrap>(m_progress.get());
}

CRASClient::~CRASClient()
{
    // Logout posts a request, so destroying a client can wait on the network. Its result is
    // ignored, and after an earlier successful Logout the id is empty and nothing is sent.
    if (!m_strSessionId.empty() && m_bLogoutOnDestroy)
        Logout();
}

// The counterpart of the constructor that takes a record: a client built from what is written here
// carries on with the same server and the same session.
void CRASClient::GetConnectionInfo(SRASConnectionInfo& record) const
{
    record.sessionId = m_strSessionId;
    record.location = m_strLocation;
    record.name = m_strName;
    record.identity = m_strIdentity;
    record.version = m_strVersion;
    record.domain = m_strDomain;
    record.serverDomain = m_strServerDomain;
    record.domainName = m_strDomainName;
    record.timeout = m_nSessionTimeout;
    record.host = m_host;
    record.path = m_basePath;
    record.port = m_port;
    record.secure = m_secure;
    record.indexUpdateText = m_strIndexUpdate;
}

bool CRASClient::IsSessionSuspended(const std::string& sessionId)
{
    return Suspended(sessionId);
}

std::string CRASClient::GetServerUrl() const
{
    const uint16_t standard = m_secure ? 443 : 80;
    std::string url = m_secure ? "https://" : "http://";
    url += Lower(m_host);
    if (m_port != 0 && m_port != standard)
        url += ":" + std::to_string(m_port);
    const std::string path = Lower(StripSlashes(m_basePath));
    if (!path.empty())
        url += (path[0] == '/' ? "" : "/") + path;
    return url;
}

// --------------------------------------------------------------- sending

bool CRASClient::Send(int command, CWebCopy& transfer, CWebFile* body, CWebFile* reply, const std::string& query,
                      bool stream)
{
    // All requests end up here. Up to six sends are made in a row while the failure is a retryable
    // one; then the handler, if installed, decides whether another round starts. There is no limit
    // on rounds, so the loop ends with a success, a failure of another kind, or the handler giving
    // up.
    std::string page;
    uint32_t timeout = 0;
    if (!GetCommand(command, page, timeout)) {
        m_strError = "Invalid Url";
        return false;
    }
    // A base path "qv" and command 7 give "qv/SqlCmd.aspx". The query is appended as it is, so it
    // must bring its question mark and be percent-encoded already.
    const std::string objectPath = (m_basePath.empty() ? page : m_basePath + "/" + page) + query;
    // The refusal sets no error of its own: number and text stay as they were before the call.
    if (Suspended(m_strSessionId))
        return false;
    if (!transfer.Connect(m_host, m_secure, m_port, m_progressWrap.get())) {
        m_strError = transfer.m_strError;
        m_nError = int32_t(RASError::Failed);
        return false;
    }
    for (;;) {
        bool ok = false;
        for (int sends = 0; sends < 6; ++sends) {
            // Each send's own code: a code left by an earlier send must not
            // stand for the last one's failure.
            transfer.m_nError = 0;
            transfer.m_nReceiveTimeout = timeout;
            // Without this, bytes of a reply that broke off would stay in front of those from the
            // next send.
            if (reply != nullptr)
                reply->Reset();
            // The cast is unchecked, so stream may be true only when the transfer really is a
            // CWebStream, as the one from PostStream is.
            ok = stream ? static_cast<CWebStream&>(transfer).PostRequest(objectPath, body, reply,
                                                                          m_progressWrap.get())
                        : transfer.PostFile(objectPath, body, reply, m_progressWrap.get());
            if (ok || !Retryable(transfer.m_nError))
                break;
        }
        if (ok) {
            // A cancel does not undo a send that has succeeded, but its reply is reported as a
            // failure, so callers do not go on to use it.
            if (m_bCancel) {
                m_strError = "Operation Canceled.";
                return false;
            }
            return true;
        }
        // The handler is looked up for retryable failures only, so a plain server error never
        // suspends the session.
        IRASNetworkErrorHandler* handler = Retryable(transfer.m_nError) ? Handler() : nullptr;
        if (handler == nullptr) {
            MapError(transfer, reply);
            return false;
        }
        // While the handler works, other clients on the same session id fail at the check above
        // instead of starting sends of their own. Only a handler that reports success lifts the
        // suspension; when it gives up, later requests on this session are refused at once.
        Suspend(m_strSessionId, true);
        if (!handler->CanHandleRASNetworkError() || !handler->HandleRASNetworkError()) {
            MapError(transfer, reply);
            return false;
        }
        Suspend(m_strSessionId, false);
    }
}

bool CRASClient::Post(int command, CWebFile* body, CWebFile* reply, const std::string& query)
{
    // Commands 2 and 4, Login.aspx and TouchSession.aspx, note activity themselves once the server
    // has answered well, so an attempt that fails does not count as activity.
    if (command != 2 && command != 4)
        NoteActivity();
    CWebCopy transfer(kCopyAgent);
    return Send(command, transfer, body, reply, query, false);
}

bool CRASClient::PostStream(int command, CWebFile* body, CWebFile* reply)
{
    NoteActivity();
    std::string page;
    uint32_t timeout = 0;
    // Send makes both of these checks too. They are repeated here so that a request refused at
    // this point leaves the stream of the last one in place.
    if (!GetCommand(command, page, timeout)) {
        m_strError = "Invalid Url";
        return false;
    }
    if (Suspended(m_strSessionId))
        return false;
    // The stream outlives this call so that GetRecordset can decode it, and the next PostStream
    // discards it. The old stream was connected with the old wrapper; replacing the stream first
    // means it is gone before that wrapper is.
    m_stream = std::make_unique<CWebStream>(kStreamAgent);
    m_progressWrap = std::make_unique<NGRepos::CProgressWrap>(m_progress.get());
    return Send(command, *m_stream, body, reply, {}, true);
}

void CRASClient::MapError(CWebCopy& transfer, CWebFile* reply)
{
    const std::string& message = transfer.m_strError;
    // A message starting with "299" means the reply body is an XML error: the root's text becomes
    // the error text and its Number attribute the code. A root with Number="17" and the text "No
    // such case" gives 17 and that text. The root's name is not looked at.
    if (message.compare(0, 3, "299") == 0) {
        XMLDoc document;
        if (reply == nullptr || !LoadReply(*reply, document)) {
            m_strError = message;
            m_nError = int32_t(RASError::ErrorNotXml);
        } else {
            const XMLNodePtr root = document.GetRootElement();
            if (root == nullptr) {
                m_nError = int32_t(RASError::Failed);
            } else {
                m_strError = document.GetNodeText(root);
                m_nError = Decimal(document.GetAttributeValue(root, "Number"));
            }
        }
    } else if (message.empty()) {
        m_nError = int32_t(RASError::NoMessage);
    } else {
        m_strError = message;
        m_nError = int32_t(RASError::Failed);
    }
    // The transfer's own code outranks the one worked out above, so a Number from the server
    // stands only when the transfer has none. Callers that compare m_nError with a RASError value
    // rely on this order.
    if (transfer.m_nError != 0)
        m_nError = transfer.m_nError;
}

// An empty reply, text that is not XML and a document without a root all give false. The error
// number and text are left alone, so a caller that wants them to say so must set them.
bool CRASClient::LoadReply(CWebFile& reply, XMLDoc& document)
{
    const std::string text = ReadWhole(reply);
    if (text.empty() || !document.LoadXML(text))
        return false;
    return document.GetRootElement() != nullptr;
}

// The common path of requests whose reply is XML. It is false when the post fails, the reply
// cannot be parsed, or the root has another name; only the first of these sets an error. An empty
// rootName accepts any root, which leaves the check to the caller.
bool CRASClient::PostXml(int command, const std::string& body, XMLDoc& document, const std::string& rootName)
{
    CWebMemFile request(body);
    CWebMemFile reply;
    if (!Post(command, &request, &reply))
        return false;
    if (!LoadReply(reply, document))
        return false;
    return rootName.empty() || HasRoot(document, rootName);
}

// -------------------------------------------------------------- sessions

bool CRASClient::Locate(std::string& location, std::string& name, std::string& identity, std::string& version,
                        std::string& domain, std::string& serverDomain, std::string& domainName)
{
    // Send reports even a successful send as cancelled while this flag is set, so a cancel meant
    // for an earlier request would otherwise fail this one.
    m_bCancel = false;
    XMLDoc reply;
    if (!PostXml(1, Element("Locate", kClientVersion), reply, "LocateOK"))
        return false;
    const XMLNodePtr fields[] = {Field(reply, "RepositoryLocation"), Field(reply, "RepositoryName"),
                                 Field(reply, "RepositoryIdentity"), Field(reply, "RepositoryVersion"),
                                 Field(reply, "RepositoryDomain")};
    // Checked before anything is stored: a reply lacking one of the five changes neither the
    // members nor the caller's strings. The two fields read further down are optional.
    for (XMLNodePtr f : fields)
        if (f == nullptr)
            return false;
    const CRASServerPasswordReader cipher;
    // The domain fields arrive encrypted, unlike the other four. A missing node leaves both the
    // member and the caller's string as they were rather than emptying them.
    auto decipher = [&](XMLNodePtr node, std::string& kept, std::string& out) {
        if (node == nullptr)
            return;
        std::string clear;
        cipher.DecryptText(reply.GetNodeText(node), clear);
        kept = clear;
        out = clear;
    };
    m_strLocation = location = reply.GetNodeText(fields[0]);
    m_strName = name = reply.GetNodeText(fields[1]);
    m_strIdentity = identity = reply.GetNodeText(fields[2]);
    m_strVersion = version = reply.GetNodeText(fields[3]);
    decipher(fields[4], m_strDomain, domain);
    decipher(Field(reply, "RASServerDomain"), m_strServerDomain, serverDomain);
    decipher(Field(reply, "RepositoryDomainName"), m_strDomainName, domainName);
    // The server's own protocol version, when it tells it.
    const XMLNodePtr major = Field(reply, "RASVersionMajor");
    const XMLNodePtr minor = Field(reply, "RASVersionMinor");
    const int32_t majorVersion = major ? Decimal(reply.GetNodeText(major)) : 0;
    const int32_t minorVersion = minor ? Decimal(reply.GetNodeText(minor)) : 0;
    SDLogPPDebugF("CRASClient::Locate(): %s, %s, %s, %s %d %d", location.c_str(), name.c_str(), identity.c_str(),
                  version.c_str(), int(majorVersion), int(minorVersion));
    // A server that does not tell its version counts as 0 and passes, as do 1 and 2. The check
    // comes last, so when version 3 is refused the location, name and the rest have already been
    // stored and returned.
    if (majorVersion > 2) {
        SDLogPPDebug("CRASClient::Locate(): Incompatible RAS version");
        m_strError = "Incompatible RAS version";
        m_nError = int32_t(RASError::IncompatibleVersion);
        return false;
    }
    return true;
}

bool CRASClient::Login(const std::string& userId, const std::string& password, const std::string& clientApplication,
                       const std::string& accessToken, const std::string& clientMachine)
{
    m_bCancel = false;
    // Two accounts travel in a logon: the user's own, encrypted below, and the account for the
    // server itself, found in the password store under this URL. SetServer must therefore have its
    // final values before this call.
    const std::string url = GetServerUrl();
    const CRASServerPasswordReader store;
    const std::string rasId = store.GetUserName(url);
    const std::string rasPassword = store.GetPassword(url);
    const qv_password_management_writer::CRASServerPasswordWriter cipher;
    std::string userText;
    std::string passwordText;
    cipher.Encrypt(userId, userText);
    cipher.Encrypt(password, passwordText);
    const std::string body = "<Login>" + Element("UserID", userText) + Element("Pwd", passwordText) +
                             ClientElements(rasId, rasPassword, accessToken, clientApplication, clientMachine) +
                             "</Login>";
    XMLDoc reply;
    // The reply is searched for a session only if its root is LoginOK, so a refused logon keeps
    // the session the client had.
    return PostXml(2, body, reply, "LoginOK") && TakeSession(reply);
}

bool CRASClient::LoginUsingSessionID(const std::string& sessionId, const std::string& clientApplication,
                                     const std::string& accessToken, const std::string& clientMachine)
{
    m_bCancel = false;
    const std::string url = GetServerUrl();
    const CRASServerPasswordReader store;
    // The id sent is the one to be taken over, not m_strSessionId; the latter changes only when
    // TakeSession reads the id from the reply.
    const std::string body = "<LoginUsingSessionID>" + Session(sessionId) +
                             ClientElements(store.GetUserName(url), store.GetPassword(url), accessToken,
                                            clientApplication, clientMachine) +
                             "</LoginUsingSessionID>";
    XMLDoc reply;
    return PostXml(23, body, reply, "LoginUsingSessionIDOK") && TakeSession(reply);
}

bool CRASClient::TakeSession(const XMLDoc& reply)
{
    const XMLNodePtr session = Field(reply, "SessionID");
    const XMLNodePtr timeout = Field(reply, "SessionTimeout");
    // Both fields must be there before either is stored, so an id is never paired with the
    // time-out of an earlier session.
    if (session == nullptr || timeout == nullptr)
        return false;
    m_strSessionId = reply.GetNodeText(session);
    m_nSessionTimeout = Decimal(reply.GetNodeText(timeout));
    NoteActivity();
    return true;
}

bool CRASClient::Logout()
{
    m_bCancel = false;
    XMLDoc reply;
    if (!PostXml(3, "<Logout>" + Session(m_strSessionId) + "</Logout>", reply, "LogoutOK"))
        return false;
    // Cleared only once the server has confirmed. After a failed logout the id stays, so the call
    // can be repeated and the destructor, if told to log out, tries again.
    m_strSessionId.clear();
    m_nSessionTimeout = 0;
    return true;
}

bool CRASClient::TouchSession()
{
    m_bCancel = false;
    XMLDoc reply;
    if (!PostXml(4, "<TouchSession>" + Session(m_strSessionId) + "</TouchSession>", reply, "TouchSessionOK"))
        return false;
    // Post leaves this out for the touch command, so a touch that fails does not look like a
    // session kept alive.
    NoteActivity();
    return true;
}

// The case id is sent here and then left out: CloseCase and SqlCmd name only the session, so the
// case they work on is the one opened on it. Open the case before sending statements for its
// database.
bool CRASClient::OpenCase(int32_t caseId)
{
    m_bCancel = false;
    XMLDoc reply;
    return PostXml(5, "<OpenCase>" + Session(m_strSessionId) + Element("CaseID", std::to_string(caseId)) +
                          "</OpenCase>",
                   reply, "OpenCaseOK");
}

bool CRASClient::CloseCase()
{
    m_bCancel = false;
    XMLDoc reply;
    return PostXml(6, "<CloseCase>" + Session(m_strSessionId) + "</CloseCase>", reply, "CloseCaseOK");
}

// Asks about the session given, which need not be this client's own. Both ids are written together
// or, when the reply lacks one of them, not at all.
bool CRASClient::FindSession(const std::string& sessionId, int32_t& userId, int32_t& caseId)
{
    XMLDoc reply;
    if (!PostXml(22, "<FindSession>" + Session(sessionId) + "</FindSession>", reply, "FindSessionOK"))
        return false;
    const XMLNodePtr user = Field(reply, "UserId");
    const XMLNodePtr kase = Field(reply, "CaseId");
    if (user == nullptr || kase == nullptr)
        return false;
    userId = Decimal(reply.GetNodeText(user));
    caseId = Decimal(reply.GetNodeText(kase));
    return true;
}

bool CRASClient::GetKeyFacts(XMLDoc& document)
{
    return PostXml(19,
                   "<GetKeyFacts>" + Session(m_strSessionId) + "<KeyFactID>0</KeyFactID></GetKeyFacts>", document,
                   "GetKeyFactsOK");
}

// ------------------------------------------------------------------- SQL

bool CRASClient::SqlCmd(const std::string& sql, ado::RecordsetPtr& rs, bool repositoryDb)
{
    m_bCancel = false;
    // The digest covers the statement as given, before escaping, since the parsed element is
    // expected to hold that same text; this is why Esc protects carriage returns. The hash gets a
    // C string, so it covers the text up to the first NUL.
    const std::string digest = CCreateHash::CreateHash(sql.c_str());
    // The empty AdminDB element points the statement at the repository's database; without it the
    // statement runs on the case's.
    const std::string body = "<SqlCmd>" + Session(m_strSessionId) + (repositoryDb ? "<AdminDB/>" : "") +
                             Element("Sql", Esc(sql)) + Element("Hash", digest) + "</SqlCmd>";
    CWebMemFile request(body);
    CWebMemFile reply;
    if (PostStream(7, &request, &reply)) {
        // A reply that cannot be decoded still gives true here, with a null recordset and the
        // Recordset error set. Callers must test the recordset before using it.
        rs = GetRecordset();
        return true;
    }
    // A statement without rows, such as an update, is reported by the server as an error of this
    // number. It counts as success, and the caller's recordset is not touched.
    if (m_nError == int32_t(RASError::NoResultSet))
        return true;
    if (m_nError == int32_t(RASError::DigestMismatch))
        SDLogPPInfo("SQL: " + MaskedStatement(sql) + " Hash code calculated: " + digest);
    return false;
}

ado::RecordsetPtr CRASClient::GetRecordset()
{
    if (!m_stream)
        return nullptr;
    // Sending has left the position at the end of the reply. The stream itself is kept, so the
    // same reply can be decoded again until the next PostStream.
    m_stream->GetStream().SetPosition(0);
    ado::RecordsetPtr rs;
    std::string reason;
    if (!ReadRASRecordset(m_stream->GetStream().GetBytes(), rs, reason)) {
        SDLogPPInfoF("CRASClient::GetRecordset(): %s", reason.c_str());
        m_strError = reason;
        m_nError = int32_t(RASError::Recordset);
        return nullptr;
    }
    return rs;
}

// ----------------------------------------------------------------- files

std::string CRASClient::GetFileType(int32_t dataType)
{
    // Gives the code for the Type attribute of a File element, or an empty text, on which callers
    // stop before sending anything. Type 35 has no code and sets no error; a type not listed sets
    // NotSupported.
    switch (dataType) {
    case 0: return "TX";
    case 12: return "EX";
    case 19: return "PL";
    case 20: return "RS";
    case 23: return "SA";
    case 25: return "VID";
    case 30: return "OU";
    case 31: return "OCR";
    case 35: return {};
    default: break;
    }
    m_nError = int32_t(RASError::NotSupported);
    m_strError = "The file type specified is not supported";
    SD_LOG_LOCATED(3, "Unknown file type " + std::to_string(dataType));
    return {};
}

// Moves a finished download to its place, unzipping it or copying it. It reads the temporary file
// by name, so the writer must be closed and the temporary file still exist when it is called.
bool CRASClient::PlaceDownload(const std::string& temp, const std::string& destination, bool gzip)
{
    if (gzip) {
        struct stat st {};
        // lstat looks at a symbolic link itself, not its target, so even a link to nothing is
        // found, and remove deletes the link rather than the file behind it. The old destination
        // is gone before unzipping starts.
        if (::lstat(destination.c_str(), &st) == 0) {
            ::chmod(destination.c_str(), S_IRUSR | S_IWUSR);
            if (std::remove(destination.c_str()) != 0) {
                m_strError = "Unable to delete destination file: " + destination;
                m_nError = int32_t(RASError::LocalFile);
                return false;
            }
        }
        CWebCopy unzip(kCopyAgent);
        if (!unzip.GunzipFile(temp, destination)) {
            m_strError = unzip.m_strError;
            return false;
        }
        return true;
    }
    // The file system class reports failure by throwing. It is turned into an error text and
    // number here, so the download methods answer with a plain false.
    try {
        XFileSys files;
        files.CopyFile(temp, destination);
    } catch (CSDException* caught) {
        const auto e = TakeException(caught);
        m_strError = e->GetDevString();
        m_nError = int32_t(RASError::LocalFile);
        return false;
    }
    return true;
}

bool CRASClient::GetFile(int32_t dataType, const SRASContentId& content, std::string& destination,
                         const std::string* localCopy, bool gzip)
{
    m_bCancel = false;
    const std::string type = GetFileType(dataType);
    if (type.empty())
        return false;
    std::string body = "<GetFile>" + Session(m_strSessionId) + "<File Type=\"" + type + "\" GZip=\"" +
                       (gzip ? "True" : "False") + "\">" + Esc(content.id) + "</File>";
    // With a local copy the server can compare digests and answer "unchanged" instead of sending
    // the content again. The digest also stays in m_strLastFileHash.
    if (localCopy != nullptr) {
        m_strLastFileHash = CCreateHash::CreateFileHash(*localCopy);
        body += Element("Hash", m_strLastFileHash);
    }
    body += "</GetFile>";
    // Downloads go to a temporary file first, so a transfer that breaks off never leaves half a
    // file at the destination. The object must live until PlaceDownload has read the file.
    CTempFile temp;
    if (temp.IsFailed() || temp.GetFileName().empty()) {
        m_strError = "Unable to create temp file";
        return false;
    }
    CWebFileWriteStd reply;
    if (!reply.Open(temp.GetFileName())) {
        m_strError = "Unable to create temp file";
        return false;
    }
    CWebMemFile request(body);
    if (!Post(11, &request, &reply)) {
        // Unchanged arrives as a failed post but is a success here: the destination is pointed at
        // the local copy and no file is written. Callers must use the path in destination
        // afterwards, not the one they passed in.
        if (m_nError == int32_t(RASError::Unchanged) && localCopy != nullptr) {
            destination = *localCopy;
            SDLOG_DEBUG("Error 303");
            return true;
        }
        return false;
    }
    // Closing writes out what is still buffered; copying or unzipping before that could miss the
    // end of the file.
    reply.Close();
    return PlaceDownload(temp.GetFileName(), destination, gzip);
}

bool CRASClient::GetPexFile(int32_t dataType, const SRASContentId& content, const std::string& member,
                            const std::string& destination, uint32_t memberCrc, bool gzip)
{
    m_bCancel = false;
    const std::string type = GetFileType(dataType);
    if (type.empty())
        return false;
    std::string body = "<GetPexFile>" + Session(m_strSessionId) + "<File Type=\"" + type + "\" GZip=\"" +
                       (gzip ? "True" : "False") + "\">" + Esc(content.id) + "</File>" +
                       Element("Name", Esc(member));
    // A checksum of 0 means the caller has no copy to compare, so none is sent. Others travel as
    // signed decimals: 0xFFFFFFFE is sent as "-2".
    if (memberCrc != 0)
        body += Element("ZipCRC", std::to_string(int32_t(memberCrc)));
    body += "</GetPexFile>";
    CTempFile temp;
    if (temp.IsFailed() || temp.GetFileName().empty()) {
        m_strError = "Unable to create temp file";
        return false;
    }
    CWebFileWriteStd reply;
    if (!reply.Open(temp.GetFileName())) {
        m_strError = "Unable to create temp file";
        return false;
    }
    CWebMemFile request(body);
    if (!Post(12, &request, &reply)) {
        // Unlike GetFile, nothing tells the caller that the member was unchanged: the answer is
        // true and the destination is not written. A caller that passes a checksum must still have
        // the matching content.
        if (m_nError == int32_t(RASError::Unchanged)) {
            SDLOG_DEBUG("Error 303: File Contents Unchanged");
            return true;
        }
        return false;
    }
    reply.Close();
    return PlaceDownload(temp.GetFileName(), destination, gzip);
}

bool CRASClient::PutFile(int32_t dataType, const std::string& localPath, const std::string& fileName,
                         const std::string& digest, bool gzip)
{
    m_bCancel = false;
    const std::string type = GetFileType(dataType);
    if (type.empty())
        return false;
    CWebFileReadStd body;
    if (!body.Open(localPath)) {
        m_strError = "Failed to open " + localPath;
        m_nError = int32_t(RASError::LocalFile);
        return false;
    }
    // The file itself is the request body, so its particulars travel in the query. Encoding keeps
    // a name such as "a&b.pdf" in one piece, as "a%26b.pdf". The digest is the caller's and is not
    // worked out here, and the GZip value only describes the file, which this method does not
    // compress.
    const std::string query = "?SessionID=" + PercentEncode(m_strSessionId) + "&FileType=" + PercentEncode(type) +
                              "&GZip=" + (gzip ? "True" : "False") + "&FileName=" + PercentEncode(fileName) +
                              "&Hash=" + PercentEncode(digest);
    CWebMemFile reply;
    if (!Post(20, &body, &reply, query))
        return false;
    XMLDoc document;
    return LoadReply(reply, document) && HasRoot(document, "FileUploadOK");
}

bool CRASClient::RemoveFile(int32_t dataType, const std::string& fileName)
{
    m_bCancel = false;
    const std::string type = GetFileType(dataType);
    if (type.empty())
        return false;
    XMLDoc reply;
    return PostXml(21,
                   "<RemoveFile>" + Session(m_strSessionId) + "<File Type=\"" + type + "\">" + Esc(fileName) +
                       "</File></RemoveFile>",
                   reply, "RemoveFileOK");
}

// False means either that the file is absent or that the question could not be answered. The
// request is posted step by step rather than through PostXml, so that the log shows which step
// failed.
bool CRASClient::FileExists(int32_t dataType, const std::string& fileName)
{
    m_bCancel = false;
    const std::string type = GetFileType(dataType);
    if (type.empty())
        return false;
    CWebMemFile request("<FileExists>" + Session(m_strSessionId) + "<File Type=\"" + type + "\">" +
                        Esc(fileName) + "</File></FileExists>");
    CWebMemFile reply;
    if (!Post(30, &request, &reply)) {
        SDLOG_ERROR("PostFile(30) failed.");
        return false;
    }
    XMLDoc document;
    if (!LoadReply(reply, document)) {
        SDLOG_ERROR("Failed to create response doc from returned XML.");
        return false;
    }
    if (!HasRoot(document, "FileExistsOK")) {
        SDLOG_ERROR("Bad XML returned from FileExists.aspx");
        return false;
    }
    const std::string text = document.GetNodeText(document.GetRootElement());
    SDLOG_DEBUG("FileExists.aspx returned " + text);
    return SameNoCase(text, "true");
}

bool CRASClient::GetFileAnnotationNav(int32_t dataType, const SRASContentId& content, XMLDoc& document)
{
    m_bCancel = false;
    const std::string type = GetFileType(dataType);
    if (type.empty())
        return false;
    // The Type attribute comes from dataType and the ID attribute from the content's own dataType.
    // These are separate inputs, so a caller has to set both; CRASBinderClient gives them the same
    // value.
    return PostXml(13,
                   "<GetFileAnnotationNav>" + Session(m_strSessionId) + "<File Type=\"" + type + "\" ID=\"" +
                       std::to_string(content.dataType) + "\">" + Esc(content.id) + "</File></GetFileAnnotationNav>",
                   document, "GetFileAnnotationNavOK");
}

bool CRASClient::GetFileTxExhibitNav(int32_t dataType, const SRASContentId& content, XMLDoc& document)
{
    m_bCancel = false;
    const std::string type = GetFileType(dataType);
    if (type.empty())
        return false;
    return PostXml(14,
                   "<GetFileTxExhibitNav>" + Session(m_strSessionId) + "<File Type=\"" + type + "\" ID=\"" +
                       std::to_string(content.dataType) + "\">" + Esc(content.id) + "</File></GetFileTxExhibitNav>",
                   document, "GetFileTxExhibitNavOK");
}

bool CRASClient::GetSearchNav(int32_t dataType, int32_t contentId, uint32_t issueColor, uint32_t autoTagColor,
                              uint32_t quickMarkColor, XMLDoc& document)
{
    m_bCancel = false;
    const std::string type = GetFileType(dataType);
    if (type.empty())
        return false;
    return PostXml(16,
                   "<GetSearchNav>" + Session(m_strSessionId) + "<File Type =\"" + type + "\">" +
                       std::to_string(contentId) + "</File><Colors Issue=\"" + std::to_string(issueColor) +
                       "\" AutoTag=\"" + std::to_string(autoTagColor) + "\" QuickMark=\"" +
                       std::to_string(quickMarkColor) + "\"></Colors></GetSearchNav>",
                   document, "GetSearchNavOK");
}

bool CRASClient::UpdateSearchIndex(bool build)
{
    m_bCancel = false;
    // Emptied first so that a failed request does not leave the text of an earlier one, which a
    // caller might take for a task id.
    m_strIndexUpdate.clear();
    XMLDoc reply;
    // The body is the same for both commands, 31 to build and 17 to update; the page alone makes
    // the difference. No root name is given because either of two is accepted below.
    if (!PostXml(build ? 31 : 17, "<UpdateSearchIndex>" + Session(m_strSessionId) + "</UpdateSearchIndex>", reply,
                 {}))
        return false;
    if (!HasRoot(reply, "UpdateSearchIndexOK") && !HasRoot(reply, "BuildSearchIndexOK"))
        return false;
    m_strIndexUpdate = reply.GetNodeText(reply.GetRootElement());
    return true;
}

bool CRASClient::UpdateTaskProgress(const std::string& taskId, XMLDoc& document)
{
    m_bCancel = false;
    return PostXml(24,
                   "<UpdateTaskProgress>" + Session(m_strSessionId) + Element("TaskID", Esc(taskId)) +
                       "</UpdateTaskProgress>",
                   document, "TaskProgressOK");
}

bool CRASClient::ReadTaskProgress(const std::string& taskId, int32_t& percent, std::string& progress)
{
    XMLDoc reply;
    if (!UpdateTaskProgress(taskId, reply))
        return false;
    const XMLNodePtr p = Field(reply, "ProgressPercent");
    const XMLNodePtr s = Field(reply, "ProgressString");
    // A reply without its progress is no progress: read as one, a poll of
    // the task would wait on the unchanged percent for ever.
    if (p == nullptr || s == nullptr) {
        m_strError = "The task progress reply lacks the progress.";
        m_nError = int32_t(RASError::Failed);
        return false;
    }
    // Both outputs are written only once the reply is known to hold both fields. A percent that is
    // not a number reads as 0, which PollTask takes as not finished.
    percent = Decimal(reply.GetNodeText(p));
    progress = reply.GetNodeText(s);
    return true;
}

// ---------------------------------------------------- search and reports

std::string CRASClient::GetContentType(int32_t docType)
{
    // The place in the table is the document type: 11 is "FileRTX" and 29 the last entry. The null
    // entries hold the places of unsupported numbers, so that those after them keep theirs; they
    // end in the same error as a number outside the table.
    static const char* const kNames[] = {
        "NoType",         "FilePTX",       "DocumentOCR",       "ResearchVT",         "PleadingVT",
        "DocumentVT",     "PleadingOCR",   "ResearchOCR",       nullptr,              nullptr,
        nullptr,          "FileRTX",       "AnnotationPTX",     "AnnotationDoc",      "AnnotationDoc",
        "AnnotationPleading", "AnnotationResearch", "AnnotationKeyFact", nullptr, nullptr,
        nullptr,          nullptr,         nullptr,             nullptr,              nullptr,
        nullptr,          "CharacterTX",   "CharacterDoc",      "CharacterPleading",  "CharacterKeyFact",
    };
    if (docType >= 0 && docType < int32_t(std::size(kNames)) && kNames[docType] != nullptr)
        return kNames[docType];
    m_nError = int32_t(RASError::NotSupported);
    m_strError = "The file type specified is not supported";
    SD_LOG_LOCATED(3, "Unknown file type " + std::to_string(docType));
    return {};
}

void CRASClient::PollSleep(uint32_t ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Waits until the task reports exactly 100 or a progress request fails, and does not say which.
// Callers simply go on; after a failure, the error fields hold what ReadTaskProgress left.
void CRASClient::PollTask(const std::string& taskId)
{
    uint32_t pause = 0;
    for (;;) {
        int32_t percent = 0;
        std::string text;
        if (!ReadTaskProgress(taskId, percent, text) || percent == 100)
            return;
        // The pauses grow by 50 ms, from 50, 100 and 150 up to 500, and stay there. Short tasks
        // are noticed quickly while long ones cost the server two requests a second at most.
        pause = std::min<uint32_t>(pause + 50, 500);
        PollSleep(pause);
    }
}

ado::RecordsetPtr CRASClient::Search(const CReportFilters& filters, CBinderDB* caseDb)
{
    m_bCancel = false;
    if (caseDb == nullptr)
        return nullptr;
    CDataGroup group = filters.dataGroup;
    CWebMemFile request("<Search>" + Session(m_strSessionId) + Element("Terms", Esc(filters.strSearchText)) +
                        rasxml::DataGroupXml(caseDb, group) + "</Search>");
    CWebMemFile reply;
    // Sent as a stream because the hits come back as a binary result set, which GetRecordset reads
    // from m_stream. A null result thus means no case database, a failed request or a reply that
    // could not be decoded.
    if (!PostStream(15, &request, &reply))
        return nullptr;
    return GetRecordset();
}

bool CRASClient::GetSearchResultCount(const CReportFilters& filters, CBinderDB* caseDb, uint32_t& count)
{
    m_bCancel = false;
    const std::string options = rasxml::ReportOptionsXml(CReportOptionsEx(7), 7, false);
    // The options travel as a document inside a CDATA section, so their markup needs no escaping.
    // The text put in must not contain "]]>", which would end the section early. The report
    // requests below are built the same way.
    CWebMemFile request("<SearchCount>" + Session(m_strSessionId) +
                        "<OptionsFiltersXML><![CDATA[<OptionsFilters>" + options +
                        rasxml::ReportFiltersXml(filters, caseDb) +
                        "</OptionsFilters>]]></OptionsFiltersXML></SearchCount>");
    CWebMemFile reply;
    if (!PostStream(32, &request, &reply))
        return false;
    XMLDoc document;
    if (!LoadReply(reply, document)) {
        SDLOG_WARN("CRASClient::GetSearchResultCount - Unable to create response doc");
        return false;
    }
    const XMLNodePtr field = HasRoot(document, "GetSearchCountOK") ? Field(document, "SearchCount") : nullptr;
    if (field == nullptr) {
        SDLOG_ERROR("CRASClient::GetSearchResultCount - unexpected reply");
        return false;
    }
    // The cast undoes the narrowing in Decimal, so counts above 2147483647 come out right.
    count = uint32_t(Decimal(document.GetNodeText(field)));
    return true;
}

bool CRASClient::GenerateReport(int32_t reportType, CBinderDB* caseDb, const std::string& reportGuid,
                                const CReportOptionsEx& options, const CReportFilters& filters, bool conflate)
{
    m_bCancel = false;
    // Without a case database there are no filters to write, so nothing is sent and the answer is
    // still true. It does not prove that a report was made.
    if (caseDb == nullptr)
        return true;
    XMLDoc reply;
    return PostXml(25,
                   "<GenerateReport>" + Session(m_strSessionId) + Element("ReportType", std::to_string(reportType)) +
                       Element("ReportGuid", Esc(reportGuid)) + "<OptionsFiltersXML><![CDATA[<OptionsFilters>" +
                       rasxml::ReportOptionsXml(options, reportType, conflate) +
                       rasxml::ReportFiltersXml(filters, caseDb) +
                       "</OptionsFilters>]]></OptionsFiltersXML></GenerateReport>",
                   reply, "GenerateReportOK");
}

bool CRASClient::StartGetReportURL(const std::string& reportGuid, int32_t reportType, CBinderDB* caseDb,
                                   const CReportOptionsEx& options, int32_t startId, int32_t endId,
                                   int32_t itemsPerPage, int32_t zoomFactor, bool conflate, std::string& url)
{
    // As in GenerateReport, true without a request; the caller's url keeps its old content.
    if (caseDb == nullptr)
        return true;
    XMLDoc reply;
    if (!PostXml(27,
                 "<StartGetReportURL>" + Session(m_strSessionId) + Element("ReportGuid", Esc(reportGuid)) +
                     Element("StartId", std::to_string(startId)) + Element("EndId", std::to_string(endId)) +
                     Element("ItemsPerPage", std::to_string(itemsPerPage)) +
                     Element("ZoomFactor", std::to_string(zoomFactor)) +
                     "<OptionsFiltersXML><![CDATA[<OptionsFilters>" +
                     rasxml::ReportOptionsXml(options, reportType, conflate) +
                     rasxml::ReportFiltersXml(CReportFilters(), caseDb) +
                     "</OptionsFilters>]]></OptionsFiltersXML></StartGetReportURL>",
                 reply, "StartGetReportURLOK"))
        return false;
    const XMLNodePtr task = Field(reply, "TaskID");
    const XMLNodePtr page = Field(reply, "URL");
    if (task == nullptr || page == nullptr)
        return false;
    const std::string pageText = reply.GetNodeText(page).substr(0, 2048);
    // The address is given out only after the server's task has been waited for, since the page it
    // names is that task's result.
    PollTask(reply.GetNodeText(task));
    const uint16_t standard = m_secure ? 443 : 80;
    url = std::string(m_secure ? "https" : "http") + "://" + m_host.substr(0, 256);
    if (m_port != 0 && m_port != standard)
        url += ":" + std::to_string(m_port);
    url += (m_basePath.empty() ? "" : "/" + m_basePath) + pageText;
    return true;
}

bool CRASClient::GetReportNavPane(XMLDoc& document, const std::string& reportGuid, uint32_t issueColor,
                                  uint32_t autoTagColor, uint32_t quickMarkColor, int32_t navType, bool conflate,
                                  int32_t documentType, int32_t documentId, int32_t issueId, int32_t groupIndex,
                                  int32_t annotationType, bool showIssueNumbering)
{
    m_bCancel = false;
    // With no root name to expect, any well-formed document is handed to the caller as the
    // navigation pane.
    return PostXml(18,
                   "<GetReportNavPane>" + Session(m_strSessionId) + Element("ReportGuid", Esc(reportGuid)) +
                       Element("IssueId", std::to_string(issueId)) + Element("ReportNavType", std::to_string(navType)) +
                       Element("DocumentType", std::to_string(documentType)) +
                       Element("DocID", std::to_string(documentId)) +
                       Element("GroupIndex", std::to_string(groupIndex)) +
                       Element("AnnotType", std::to_string(annotationType)) + "<Colors Issue=\"" +
                       std::to_string(issueColor) + "\" AutoTag=\"" + std::to_string(autoTagColor) +
                       "\" QuickMark=\"" + std::to_string(quickMarkColor) + "\"></Colors>" +
                       Element("ConflateFlag", conflate ? "1" : "0") +
                       Element("ShowIssueNumbering", showIssueNumbering ? "1" : "0") + "</GetReportNavPane>",
                   document, {});
}

bool CRASClient::StartGetReportFile(const std::string& reportGuid, int32_t reportType, CBinderDB* caseDb,
                                    int32_t saveFileType, const CReportOptionsEx& options,
                                    const std::string& destination, const CReportDelimiters* delimiters,
                                    bool conflate, bool saveAsCsv, bool useOutlineImages)
{
    if (caseDb == nullptr)
        return true;
    IRASReportFiles* files = nullptr;
    {
        // The pointer is copied once and used both for the delimiters now and for writing the
        // report at the end, so replacing the helper meanwhile does not split one report between
        // two. The helper must stay alive throughout.
        std::lock_guard<std::mutex> lock(g_suspendedMutex);
        files = g_reportFiles;
    }
    const std::string delimitersXml = files != nullptr ? files->DelimitersXml(delimiters) : std::string();
    XMLDoc started;
    // The first of three steps: command 28 starts the task, PollTask waits for it, and command 29
    // fetches the file by the report and task ids. All three go over the same session.
    if (!PostXml(28,
                 "<StartGetReportFile>" + Session(m_strSessionId) + Element("ReportGuid", Esc(reportGuid)) +
                     "<OptionsFiltersXML><![CDATA[<OptionsFilters>" +
                     rasxml::ReportOptionsXml(options, reportType, conflate) +
                     rasxml::ReportFiltersXml(CReportFilters(), caseDb) +
                     "</OptionsFilters>]]></OptionsFiltersXML><ReportDelimitersXML><![CDATA[" + delimitersXml +
                     "]]></ReportDelimitersXML>" + Element("FileType", std::to_string(saveFileType)) +
                     Element("UseOutlineImagesFlag", useOutlineImages ? "1" : "0") + "</StartGetReportFile>",
                 started, "StartGetReportFileOK"))
        return false;
    const XMLNodePtr task = Field(started, "TaskID");
    if (task == nullptr)
        return false;
    const std::string taskId = started.GetNodeText(task);
    PollTask(taskId);

    CTempFile temp;
    CWebFileWriteStd reply;
    if (temp.IsFailed() || temp.GetFileName().empty() || !reply.Open(temp.GetFileName())) {
        m_strError = "Unable to create temp file";
        return false;
    }
    CWebMemFile request("<GetReportFile>" + Session(m_strSessionId) + Element("ReportGuid", Esc(reportGuid)) +
                        Element("TaskID", Esc(taskId)) + Element("IsXML", saveFileType == 6 ? "1" : "0") +
                        "</GetReportFile>");
    if (!Post(29, &request, &reply))
        return false;
    reply.Close();
    // These two kinds need the helper: type 1 arrives as an archive to be extracted, a CSV report
    // is written by the helper as well. Type 1 is tested first below, so it wins when saveAsCsv is
    // also set. Other types are copied to the destination as they came.
    if (saveFileType == 1 || saveAsCsv) {
        if (files == nullptr) {
            m_nError = int32_t(RASError::NotSupported);
            m_strError = "The file type specified is not supported";
            return false;
        }
        // The page is not deleted first: the extraction puts the new page
        // in place whole, so one that fails keeps the old page. A report
        // that was not written is a failure, not a success.
        const bool written = saveFileType == 1 ? files->ExtractZipToClientHTMLPath(temp.GetFileName(), destination)
                                               : files->SaveCSVReport(destination, temp.GetFileName());
        if (!written) {
            m_strError = "Unable to write the report file: " + destination;
            m_nError = int32_t(RASError::LocalFile);
        }
        return written;
    }
    return PlaceDownload(temp.GetFileName(), destination, false);
}

bool CRASClient::GetContentExcerpt(CONTEXT_EXCERPT_PARAMS& p)
{
    const auto flag = [](bool b) { return std::string(b ? "1" : "0"); };
    const ExcerptLocation& l = p.location;
    char location[200];
    // The fixed text is 50 characters and each of the five numbers takes at most 11, sign
    // included. That makes 105 and a terminator, well inside the 200.
    std::snprintf(location, sizeof location,
                  "<Loc Raw1=\"%d\" Raw2=\"%d\" Raw3=\"%d\" Raw4=\"%d\" DispLoc=\"%d\" />", int(l.Raw1), int(l.Raw2),
                  int(l.Raw3), int(l.Raw4), int(l.DispLoc));
    std::string body = "<GetContentExcerpt>" + Session(m_strSessionId) + "<File Type=\"" +
                       GetContentType(p.nDocType) + "\">" + std::to_string(p.nContentId) + "</File>" + location +
                       Element("AnnotID", std::to_string(p.nAnnotId)) + Element("LineBreaks", flag(p.bLineBreaks)) +
                       Element("Outline", flag(p.bOutline)) +
                       Element("PageLineNumStyle", std::to_string(p.nPageLineNumStyle)) +
                       Element("IncludeSource", flag(p.bIncludeSource)) + Element("IsSmartTag", flag(p.bSmartTag)) +
                       "<ReportOptionsXML><![CDATA[";
    // Without options the CDATA section is sent empty rather than left out.
    if (p.pReportOptions != nullptr)
        body += "<ReportOptions>" + rasxml::ReportOptionsXml(*p.pReportOptions, 0, false) + "</ReportOptions>";
    body += "]]></ReportOptionsXML></GetContentExcerpt>";

    std::string path;
    XFileSys files;
    // Made by name rather than as a CTempFile, because for an image the file passes to the caller
    // and must outlive this call.
    if (!files.MakeUniqueTempFile("qvce", path, "jpg")) {
        m_strError = "Unable to create temp file for return data.";
        return false;
    }
    // The file is the caller's only as an image; otherwise it goes.
    struct Remover {
        std::string path;
        ~Remover()
        {
            // An empty path means there is nothing to remove. The early returns below need no
            // clean-up of their own because of this; the two successful ends clear the path first.
            if (!path.empty())
                std::remove(path.c_str());
        }
    } remover{path};
    NGRepos::CWebFileWriteEx reply;
    if (!reply.Open(path)) {
        char text[600];
        std::snprintf(text, sizeof text, "Failed to open %s (errno=%d)", path.c_str(), errno);
        m_strError = text;
        return false;
    }
    CWebMemFile request(body);
    if (!Post(26, &request, &reply))
        return false;
    // The reply comes in two parts: the XML description is taken from GetText, the excerpt itself
    // is read from the file. Closing first makes sure the file is complete.
    reply.Close();
    const auto fail = [this](const char* message) {
        m_strError = message;
        SDLOG_ERROR(message);
        return false;
    };
    XMLDoc document;
    if (reply.GetText().empty() || !document.LoadXML(reply.GetText()))
        return fail("Failed to create XML doc from return XML.");
    if (!HasRoot(document, "GetContentExcerptOK"))
        return fail("Unexpected return XML (expecting GetContentExcerptOK).");
    const XMLNodePtr title = Field(document, "Title");
    if (title == nullptr)
        return fail("'Title' node not found.");
    const XMLNodePtr image = Field(document, "IsImage");
    if (image == nullptr)
        return fail("'IsImage' node not found.");
    const XMLNodePtr loc = Field(document, "Loc");
    if (loc == nullptr)
        return fail("'Loc' node not found.");
    // The numbers are gathered here first so that a reply lacking one of them leaves the caller's
    // location unchanged.
    int32_t raw[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4; ++i) {
        const std::string name = "Raw" + std::to_string(i + 1);
        // A reply without one of them is refused, not thrown out of here.
        if (!document.HasAttribute(loc, name))
            return fail("XML attribute not found");
        raw[i] = Decimal(document.GetAttributeValue(loc, name));
    }
    // The first write to the caller's record. The checks on the reply are behind it, so a refused
    // reply never leaves a mixture of old and new values. DispLoc is not among the fields updated.
    p.strTitle = document.GetNodeText(title);
    p.bImage = SameNoCase(document.GetNodeText(image), "true");
    p.location.Raw1 = raw[0];
    p.location.Raw2 = raw[1];
    p.location.Raw3 = raw[2];
    p.location.Raw4 = raw[3];
    if (p.bImage) {
        // For an image strText holds the path of the file, not text, and clearing the remover
        // hands the file over: deleting it is now the caller's task.
        p.strText = path;
        remover.path.clear();
        return true;
    }
    CWebFileReadStd data;
    // The record may still hold text from an earlier use, and the loop below only appends.
    p.strText.clear();
    if (data.Open(path)) {
        char block[2048];
        for (uint32_t n; (n = data.Read(block, sizeof block)) > 0;)
            p.strText.append(block, n);
        data.Close();
    }
    // The remover is disarmed so that the file is deleted once, here, where a failure can be
    // logged. A file left behind does not spoil the excerpt, so the answer stays true.
    remover.path.clear();
    if (std::remove(path.c_str()) != 0)
        SDLogPPWarnF("Failed to delete temp file %s (%d)", path.c_str(), errno);
    return true;
}
