// The remote access server's client as the online case uses it: the
// connection record and the requests (IRASClient), made by an installed
// factory for each operation. The case library installs the factory of the
// real client when it is loaded (repository/manager/rasbinderclient.h);
// without one, as in a program that does not load it, the stand-in makes
// clients whose every request fails with "The remote access server is not
// available in this version.".
//
// Threads: a client is made, used and deleted by one operation on one
// thread; the factory is installed at start (guarded).
#pragma once

#include "binderdb/contentexcerpt.h"
#include "platform/ado/ado.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class IPEXReaderFactory;
class XMLDoc;

// The connection record of an online case: twelve texts and three numbers.
struct CRASConnectionInfo {
    std::string strServerAddress;
    std::string strSessionId;
    std::string strUserName;
    std::string strRasIdentity;
    std::string strPassword;
    std::string strDomain;
    std::string strProxyAddress;
    std::string strProxyUser;
    std::string strProxyPassword;
    std::string strClientName;
    std::string strClientVersion;
    std::string strCaseName;
    int32_t nPort = 0;
    int32_t nTimeoutSeconds = 0;
    int32_t nFlags = 0;
};

// The report navigation pane request (GetReportNavPane).
struct SRASReportNavRequest {
    std::string strReportGuid;
    int32_t nReportNavType = 0;
    int32_t nDocumentType = 0;
    int32_t nDocId = -1;
    int32_t nIssueId = -1;
    int32_t nGroupIndex = -1;
    int32_t nAnnotType = 35;
    int32_t nConflateFlag = 0;
    int32_t nShowIssueNumbering = 0;
    uint32_t nIssueColor = 0;
    int32_t nAutoTagColor = 0;
    uint32_t nQuickMarkColor = 0;

    // A request for the report; the callers add what narrows it further.
    static SRASReportNavRequest For(const std::string& report, int32_t conflate, int32_t navType = 0,
                                    int32_t docType = 0, int32_t issue = -1, int32_t groupIndex = -1) {
        SRASReportNavRequest r;
        r.strReportGuid = report;
        r.nReportNavType = navType;
        r.nDocumentType = docType;
        r.nIssueId = issue;
        r.nGroupIndex = groupIndex;
        r.nConflateFlag = conflate;
        return r;
    }
};

class IRASClient {
public:
    virtual ~IRASClient() = default;

    virtual bool OpenCase(int32_t caseId) = 0;
    [[nodiscard]] virtual bool CloseCase() = 0;
    // One SQL text on the case's database; its rows in rs (a recordset of
    // no fields for a statement without rows).
    virtual bool SqlCmd(const std::string& sql, ado::RecordsetPtr& rs) = 0;
    virtual bool GetFile(int32_t dataType, const std::string& content, const std::string& localPath) = 0;
    virtual bool PutFile(int32_t dataType, const std::string& localPath, const std::string& name,
                         const std::string& hash) = 0;
    virtual bool RemoveFile(int32_t dataType, const std::string& name) = 0;
    virtual bool FileExists(int32_t dataType, const std::string& name) = 0;
    virtual bool GetKeyFacts(int32_t keyFactId, XMLDoc& document) = 0;
    virtual bool GetFileAnnotationNav(int32_t dataType, const std::string& contentId, XMLDoc& document) = 0;
    virtual bool GetFileTxExhibitNav(int32_t dataType, const std::string& contentId, XMLDoc& document) = 0;
    virtual bool GetReportNavPane(const SRASReportNavRequest& request, XMLDoc& document) = 0;
    // The excerpt of a place; the request's outputs are set on success.
    virtual bool GetContentExcerpt(CONTEXT_EXCERPT_PARAMS& request) = 0;
    // Starts the server's index task (argument: "UpdateSearchIndex" or
    // "BuildSearchIndex"); the server's task id comes back for the progress
    // requests.
    virtual bool UpdateSearchIndex(const std::string& argument, std::string& taskId) = 0;
    virtual bool ReadTaskProgress(const std::string& taskId, int32_t& percent, std::string& text) = 0;

    // The server's error number of the last failed request (519: the case
    // must be upgraded first) and its text.
    virtual int32_t GetLastErrorNumber() const = 0;
    virtual std::string GetLastErrorText() const = 0;
    virtual std::string GetSessionId() const = 0;

    // The package readers of the case, reading each package member by
    // member over this client's connection, for the online case to install
    // process-wide while it lives (the caller's); none (the default): the
    // client cannot read packages, and nothing is installed.
    virtual std::unique_ptr<IPEXReaderFactory> CreatePEXReaderFactory();
};

using RASClientFactory = std::function<std::unique_ptr<IRASClient>(const CRASConnectionInfo&)>;

// Installs the factory (an empty one puts the stand-in back).
void SetRASClientFactory(RASClientFactory factory);
// A new client of the installed factory (never null).
std::unique_ptr<IRASClient> CreateRASClient(const CRASConnectionInfo& info);

inline constexpr char kRASNotAvailable[] = "The remote access server is not available in this version.";
inline constexpr int32_t kRASErrorUpgradeFirst = 519;
