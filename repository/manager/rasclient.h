// CRASClient: the client of the remote access server, the web application
// through which a repository or case reached over the internet is read and
// written. Each operation is one POST of one XML request element to the
// operation's page below the server's base path; the reply is an XML
// document whose root is the request's name followed by "OK", or raw bytes
// (files; result sets in the binary stream format below).
//
// Sends that fail with 503, 12007 (name not resolved) or 12029 (cannot
// connect) are repeated at once, 6 sends in all; then the process-wide
// network-error handler (when one is registered) may have the whole
// sequence started again. While it is asked, and for good after it
// declines, the session is suspended: every request of a client holding
// that session identifier fails at once without touching the network.
//
// Text values that can hold free text are escaped for XML in the request
// bodies; the user's id and password travel enciphered with the stored-login
// cipher of remote access servers and are never logged, nor is a password
// value of a SQL statement.
//
// Binary result sets ("application/octet-stream" replies of SqlCmd and
// Search): "QVRS", a 32-bit version (1), the field count, per field a 16-bit
// name length, the name, a 16-bit ADO type and a 32-bit defined size, the
// row count, then per cell a tag byte (0 NULL, 1 int32, 2 int64, 3 double,
// 4 bool byte, 5 OLE date double, 6 text, 7 bytes; texts and bytes with a
// 32-bit length); little-endian throughout, every count and length checked
// against what the stream holds.
//
// Threads: a client serves one request at a time on the calling thread;
// Cancel may come from another thread. The suspended sessions and the
// handler are process-wide, under their own lock. Failures are answers
// (false, the error text and code); nothing throws but std::bad_alloc.
#pragma once

#include "binderdb/contentexcerpt.h"
#include "repository/firebird/sconnect.h"
#include "repository/manager/httptransfer.h"
#include "repository/manager/rasreportxml.h"

#include "platform/ado/recordset.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class XMLDoc;

// What one decoded result set may take in memory. Every cell takes a
// slot of the row store (ado::RowStore::CellBytes(), 16 bytes) whatever
// its size in the stream, where a NULL takes one byte, and a text or bytes
// value its length besides: 16 Mi cells of a 256 MiB reply would take
// 4 GiB. The bound holds sixteen times the cells of a case of 100,000
// annotations, and with the reply itself (CWebBinaryStream::kMaxBytes)
// keeps a result set within 512 MiB.
inline constexpr size_t kMaxRASResultSetBytes = size_t(256) << 20;

// Reads a binary result-set stream (the format above) into a recordset;
// false, with the reason, for anything else. A stream whose cells would
// take more than kMaxRASResultSetBytes is refused: from its header before
// a cell is decoded, and as its texts are decoded.
bool ReadRASRecordset(const std::vector<uint8_t>& bytes, ado::RecordsetPtr& rs, std::string& reason);

// The process-wide handler of network errors that the case-open wizard
// registers; asked on the thread of the failing request.
class IRASNetworkErrorHandler {
public:
    virtual ~IRASNetworkErrorHandler() = default;
    virtual bool CanHandleRASNetworkError() = 0;
    // True asks the client to start its sends again.
    virtual bool HandleRASNetworkError() = 0;
};

// Registers the handler (null: none); the previous one is given back.
IRASNetworkErrorHandler* SetRASNetworkErrorHandler(IRASNetworkErrorHandler* handler);

// What the reports library does with a report file the server made: the
// XML of the CSV delimiters (a default set for none), unzipping an HTML
// report to its folder and writing a CSV report from the downloaded file.
// Installed by the reports library; without it those report files fail.
class CReportDelimiters;
class IRASReportFiles {
public:
    virtual ~IRASReportFiles() = default;
    virtual std::string DelimitersXml(const CReportDelimiters* delimiters) = 0;
    virtual bool ExtractZipToClientHTMLPath(const std::string& zipFile, const std::string& destination) = 0;
    [[nodiscard]] virtual bool SaveCSVReport(const std::string& destination, const std::string& sourceFile) = 0;
};

// Installs the report file services (null: none); the previous ones are
// given back.
IRASReportFiles* SetRASReportFiles(IRASReportFiles* files);

// A content item of a case: its data type number and its id text.
struct SRASContentId {
    int32_t dataType = 0;
    std::string id;
};

// The codes the client sets or reads.
enum class RASError : int32_t {
    NoMessage = 0,
    Failed = 1,
    Recordset = 2,
    ErrorNotXml = 3,
    LocalFile = 5,
    Unchanged = 303,
    DigestMismatch = 518,
    NoResultSet = 521,
    IncompatibleVersion = 534,
    NotSupported = 1220,
};

// The server's address.
class CRASCmd {
public:
    CRASCmd(const std::string& host, const std::string& basePath, bool secure, uint16_t port);
    virtual ~CRASCmd() = default;

    // Replaces the host and the base path when given; always sets the
    // secure flag and the port.
    virtual void SetServer(const std::string& host, const std::string& basePath, bool secure, uint16_t port);

    // The page and receive time-out of a command (1 to 32); false for any
    // other number.
    static bool GetCommand(int command, std::string& page, uint32_t& timeoutMs);

    const std::string& GetHost() const { return m_host; }
    const std::string& GetBasePath() const { return m_basePath; }
    bool IsSecure() const { return m_secure; }
    uint16_t GetPort() const { return m_port; }

protected:
    std::string m_host;
    std::string m_basePath;
    bool m_secure = false;
    uint16_t m_port = 0;
};

class CRASClient : public CRASCmd {
public:
    static constexpr char kClientVersion[] = "5.5.1.149";
    static constexpr char kCopyAgent[] = "Sandorian-WebCopy";
    static constexpr char kStreamAgent[] = "Quovella-WebStream";

    explicit CRASClient(const SRASConnectionInfo& info);
    CRASClient(const std::string& host, const std::string& basePath, bool secure, uint16_t port);
    // Logs out first when a session is held and the log-out-on-destroy
    // mark is set.
    ~CRASClient() override;
    CRASClient(const CRASClient&) = delete;
    CRASClient& operator=(const CRASClient&) = delete;

    virtual bool Locate(std::string& location, std::string& name, std::string& identity, std::string& version,
                        std::string& domain, std::string& serverDomain, std::string& domainName);
    virtual bool FindSession(const std::string& sessionId, int32_t& userId, int32_t& caseId);
    virtual bool Login(const std::string& userId, const std::string& password, const std::string& clientApplication,
                       const std::string& accessToken, const std::string& clientMachine);
    virtual bool LoginUsingSessionID(const std::string& sessionId, const std::string& clientApplication,
                                     const std::string& accessToken, const std::string& clientMachine);
    virtual bool Logout();
    virtual bool TouchSession();
    virtual bool OpenCase(int32_t caseId);
    [[nodiscard]] virtual bool CloseCase();
    // One SQL batch on the repository database (repositoryDb) or the
    // session's case database; rs becomes the reply's result set (which may
    // be none); a statement without a result set (521) leaves rs as it was.
    virtual bool SqlCmd(const std::string& sql, ado::RecordsetPtr& rs, bool repositoryDb);
    // Downloads a content file to destination; with a local copy whose
    // digest the server knows (303) destination becomes that copy's path.
    virtual bool GetFile(int32_t dataType, const SRASContentId& content, std::string& destination,
                         const std::string* localCopy, bool gzip);
    virtual bool GetPexFile(int32_t dataType, const SRASContentId& content, const std::string& member,
                            const std::string& destination, uint32_t memberCrc, bool gzip);
    virtual bool GetFileAnnotationNav(int32_t dataType, const SRASContentId& content, XMLDoc& document);
    virtual bool GetFileTxExhibitNav(int32_t dataType, const SRASContentId& content, XMLDoc& document);
    virtual bool GetKeyFacts(XMLDoc& document);
    // Full-text search over the filters' text and data group; none on failure.
    virtual ado::RecordsetPtr Search(const CReportFilters& filters, CBinderDB* caseDb);
    virtual bool GetSearchNav(int32_t dataType, int32_t contentId, uint32_t issueColor, uint32_t autoTagColor,
                              uint32_t quickMarkColor, XMLDoc& document);
    virtual bool UpdateSearchIndex(bool build);
    // The task's percent and text; false (outputs unchanged) when the reply
    // lacks either.
    virtual bool ReadTaskProgress(const std::string& taskId, int32_t& percent, std::string& progress);
    virtual bool UpdateTaskProgress(const std::string& taskId, XMLDoc& document);
    virtual bool PutFile(int32_t dataType, const std::string& localPath, const std::string& fileName,
                         const std::string& digest, bool gzip);
    virtual bool RemoveFile(int32_t dataType, const std::string& fileName);
    virtual bool FileExists(int32_t dataType, const std::string& fileName);
    // Report requests; without a case database they answer true at once.
    virtual bool GenerateReport(int32_t reportType, CBinderDB* caseDb, const std::string& reportGuid,
                                const CReportOptionsEx& options, const CReportFilters& filters, bool conflate);
    virtual bool StartGetReportURL(const std::string& reportGuid, int32_t reportType, CBinderDB* caseDb,
                                   const CReportOptionsEx& options, int32_t startId, int32_t endId,
                                   int32_t itemsPerPage, int32_t zoomFactor, bool conflate, std::string& url);
    virtual bool GetReportNavPane(XMLDoc& document, const std::string& reportGuid, uint32_t issueColor,
                                  uint32_t autoTagColor, uint32_t quickMarkColor, int32_t navType, bool conflate,
                                  int32_t documentType, int32_t documentId, int32_t issueId, int32_t groupIndex,
                                  int32_t annotationType, bool showIssueNumbering);
    // Has the server make a report file and stores it at destination:
    // type 1 (zipped HTML) unzipped there, a CSV written from it, anything
    // else copied.
    virtual bool StartGetReportFile(const std::string& reportGuid, int32_t reportType, CBinderDB* caseDb,
                                    int32_t saveFileType, const CReportOptionsEx& options,
                                    const std::string& destination, const CReportDelimiters* delimiters,
                                    bool conflate, bool saveAsCsv, bool useOutlineImages);
    virtual bool GetContentExcerpt(CONTEXT_EXCERPT_PARAMS& params);
    virtual bool GetSearchResultCount(const CReportFilters& filters, CBinderDB* caseDb, uint32_t& count);
    // Marks the running or next request as cancelled.
    virtual void Cancel() { m_bCancel = true; }
    virtual int32_t Reserved1(int32_t, int32_t) { return 0; }
    virtual bool Reserved2() { return false; }
    // Called before every request but Login and TouchSession, and after
    // every successful logon and touch; nothing in this class.
    virtual void NoteActivity() {}

    // Copies the client's session and server values into record.
    void GetConnectionInfo(SRASConnectionInfo& record) const;
    // The result set of the last stream request's binary reply, or none.
    ado::RecordsetPtr GetRecordset();
    // The normalised server URL that keys the stored remote access login.
    std::string GetServerUrl() const;

    // The file type code of a data type ("" for none or unknown; unknown
    // sets error 1220).
    std::string GetFileType(int32_t dataType);
    // The name of a document type ("" for none; sets error 1220).
    std::string GetContentType(int32_t docType);

    void SetLogoutOnDestroy(bool logout) { m_bLogoutOnDestroy = logout; }
    const std::string& GetSessionId() const { return m_strSessionId; }
    int32_t GetSessionTimeout() const { return m_nSessionTimeout; }
    const std::string& GetIndexUpdateText() const { return m_strIndexUpdate; }
    const std::string& GetLastFileDigest() const { return m_strLastFileHash; }

    static bool IsSessionSuspended(const std::string& sessionId);

    std::string m_strError;
    int32_t m_nError = 0;

protected:
    // One request (Post) and one stream request (PostStream); the reply in
    // reply (a stream request's binary reply in the stream transfer).
    bool Post(int command, NGRepos::CWebFile* body, NGRepos::CWebFile* reply, const std::string& query = {});
    bool PostStream(int command, NGRepos::CWebFile* body, NGRepos::CWebFile* reply);
    // A request whose reply is XML loaded into document with the root
    // rootName (empty: any root).
    bool PostXml(int command, const std::string& body, XMLDoc& document, const std::string& rootName);
    // The reply text as a document; false when it is not XML.
    static bool LoadReply(NGRepos::CWebFile& reply, XMLDoc& document);
    void MapError(NGRepos::CWebCopy& transfer, NGRepos::CWebFile* reply);
    // Moves a downloaded temporary file onto destination (gunzipped when
    // gzip is set).
    bool PlaceDownload(const std::string& temp, const std::string& destination, bool gzip);
    // Waits for a server task: polls its progress until 100 or a failure.
    void PollTask(const std::string& taskId);
    // One pause of the poll.
    virtual void PollSleep(uint32_t ms);

private:
    bool Send(int command, NGRepos::CWebCopy& transfer, NGRepos::CWebFile* body, NGRepos::CWebFile* reply,
              const std::string& query, bool stream);
    // The session and its time-out of a logon's reply; false without them.
    bool TakeSession(const XMLDoc& reply);

    std::string m_strLastFileHash;
    std::unique_ptr<NGRepos::CWebStream> m_stream;
    std::unique_ptr<NGRepos::CProgressWrap> m_progressWrap;
    std::unique_ptr<NGRepos::CWebProgress> m_progress;
    std::string m_strSessionId;
    std::string m_strLocation;
    std::string m_strName;
    std::string m_strIdentity;
    std::string m_strVersion;
    std::string m_strDomain;
    std::string m_strServerDomain;
    std::string m_strDomainName;
    std::string m_strIndexUpdate;
    int32_t m_nSessionTimeout = 0;
    std::atomic<bool> m_bCancel{false};
    bool m_bLogoutOnDestroy = false;
};
