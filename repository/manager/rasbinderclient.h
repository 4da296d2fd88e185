// The online case's remote access client (binderdb's IRASClient) over the
// real one, CRASClient: each request of the case database is carried as the
// server's request of the same name, on the session of the case's
// connection record. InstallRASBinderClients makes the clients of
// CreateRASClient these; the case library calls it when it is loaded, so a
// host that loads the library reaches the server with nothing of its own.
//
// Ownership: an adapter shares its CRASClient with the package reader
// factory it gives (CreatePEXReaderFactory), which may outlive it.
// Threads: as CRASClient, one request at a time per client. Failures: the
// client's answers, with its error number and text (cleared as each
// request starts, so they always speak of the last one).
#pragma once

#include "binderdb/rasclient.h"
#include "repository/firebird/sconnect.h"
#include "repository/manager/repomanager_export.h"

#include <memory>
#include <string>

class CRASClient;

namespace NGRepos {

// The remote access client's record of an online case's connection: the
// server address taken apart into scheme, host, port and base path ("http"
// unless it says "https"; a port in the address, then nPort when set; an
// IPv6 literal keeps its brackets), the session, user, identity, domain and
// time-out (when above 0) copied.
REPOMANAGER_EXPORT SRASConnectionInfo RASClientSettingsOf(const CRASConnectionInfo& info);

class CRASBinderClient : public IRASClient {
public:
    explicit CRASBinderClient(std::shared_ptr<CRASClient> client);
    ~CRASBinderClient() override;

    bool OpenCase(int32_t caseId) override;
    [[nodiscard]] bool CloseCase() override;
    // On the case's database; a statement the server answers without a
    // result set gives an empty recordset of no fields.
    bool SqlCmd(const std::string& sql, ado::RecordsetPtr& rs) override;
    // The content of that name, downloaded whole to localPath.
    bool GetFile(int32_t dataType, const std::string& content, const std::string& localPath) override;
    // The hash travels as the upload's digest.
    bool PutFile(int32_t dataType, const std::string& localPath, const std::string& name,
                 const std::string& hash) override;
    bool RemoveFile(int32_t dataType, const std::string& name) override;
    bool FileExists(int32_t dataType, const std::string& name) override;
    // The server gives the whole list only: any id but 0 is refused.
    bool GetKeyFacts(int32_t keyFactId, XMLDoc& document) override;
    bool GetFileAnnotationNav(int32_t dataType, const std::string& contentId, XMLDoc& document) override;
    bool GetFileTxExhibitNav(int32_t dataType, const std::string& contentId, XMLDoc& document) override;
    bool GetReportNavPane(const SRASReportNavRequest& request, XMLDoc& document) override;
    bool GetContentExcerpt(CONTEXT_EXCERPT_PARAMS& request) override;
    // "BuildSearchIndex" builds the index anew, anything else updates it;
    // the task id is the text of the server's reply.
    bool UpdateSearchIndex(const std::string& argument, std::string& taskId) override;
    bool ReadTaskProgress(const std::string& taskId, int32_t& percent, std::string& text) override;
    int32_t GetLastErrorNumber() const override;
    std::string GetLastErrorText() const override;
    std::string GetSessionId() const override;
    // Readers that fetch each package member alone (CPEXReaderFactoryRAS)
    // over this adapter's client.
    std::unique_ptr<IPEXReaderFactory> CreatePEXReaderFactory() override;

private:
    // Forgets the last request's error.
    void Begin();

    std::shared_ptr<CRASClient> m_client;
};

// An adapter over a new CRASClient made from the record (never null).
std::unique_ptr<IRASClient> MakeRASBinderClient(const CRASConnectionInfo& info);

// Makes MakeRASBinderClient the factory of CreateRASClient.
void InstallRASBinderClients();

}  // namespace NGRepos
