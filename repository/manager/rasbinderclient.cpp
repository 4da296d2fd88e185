/*
 * Adapts the remote access client to the interface an online case uses. Each request first passes
 * through Begin, which clears the client's last error, and then goes to the shared CRASClient; its
 * answer comes back as it is, except where SqlCmd and GetKeyFacts set an error of their own.
 * RASClientSettingsOf turns a case's connection record into the client's settings, and the factory
 * function that InstallRASBinderClients registers joins the two.
 */
#include "repository/manager/rasbinderclient.h"

#include "base/lascii.h"
#include "platform/ado/rowstore.h"
#include "repository/manager/pexreaderras.h"
#include "repository/manager/rasclient.h"

#include <cstdlib>

namespace NGRepos {

SRASConnectionInfo RASClientSettingsOf(const CRASConnectionInfo& info)
{
    SRASConnectionInfo settings;
    settings.sessionId = info.strSessionId;
    settings.name = info.strUserName;
    settings.identity = info.strRasIdentity;
    settings.domain = info.strDomain;
    if (info.nTimeoutSeconds > 0)
        settings.timeout = info.nTimeoutSeconds;
    std::string address = info.strServerAddress;
    if (QVFC::AsciiStartsWithNoCase(address, "https://")) {
        settings.secure = true;
        address.erase(0, 8);
    } else if (QVFC::AsciiStartsWithNoCase(address, "http://")) {
        address.erase(0, 7);
    }
    const size_t slash = address.find('/');
    // Without a slash the position is npos, and substr then takes the whole address as the host
    // part.
    std::string hostPart = address.substr(0, slash);
    if (slash != std::string::npos)
        settings.path = address.substr(slash + 1);
    // An IPv6 literal keeps its brackets (the host goes back into a URL);
    // its port follows the closing one.
    const size_t close = hostPart.starts_with('[') ? hostPart.find(']') : std::string::npos;
    std::string portText;
    // For "[::1]:8080" the rest is ":8080" and the host stays "[::1]". Searching for the first
    // colon instead would cut the literal apart.
    if (close != std::string::npos) {
        const std::string rest = hostPart.substr(close + 1);
        hostPart.erase(close + 1);
        if (rest.starts_with(':'))
            portText = rest.substr(1);
    } else if (const size_t colon = hostPart.find(':'); colon != std::string::npos) {
        portText = hostPart.substr(colon + 1);
        hostPart.erase(colon);
    }
    if (!portText.empty()) {
        char* end = nullptr;
        const long port = std::strtol(portText.c_str(), &end, 10);
        // The text must be a number to its last character and lie in 1 to 65535; otherwise the
        // settings keep the port they had.
        if (end && *end == '\0' && port > 0 && port < 65536)
            settings.port = static_cast<uint16_t>(port);
    }
    settings.host = hostPart;
    // Comes last so that a port set in the record wins over one written in the address.
    if (info.nPort > 0 && info.nPort < 65536)
        settings.port = static_cast<uint16_t>(info.nPort);
    return settings;
}

CRASBinderClient::CRASBinderClient(std::shared_ptr<CRASClient> client) : m_client(std::move(client)) {}

CRASBinderClient::~CRASBinderClient() = default;

// SqlCmd depends on this reset: it reads the error number after a true answer, and a number left
// by an earlier request would be taken for this one's.
void CRASBinderClient::Begin()
{
    m_client->m_nError = 0;
    m_client->m_strError.clear();
}

bool CRASBinderClient::OpenCase(int32_t caseId)
{
    Begin();
    return m_client->OpenCase(caseId);
}

bool CRASBinderClient::CloseCase()
{
    Begin();
    return m_client->CloseCase();
}

bool CRASBinderClient::SqlCmd(const std::string& sql, ado::RecordsetPtr& rs)
{
    Begin();
    // A local reply keeps the caller's recordset unchanged when the request fails.
    ado::RecordsetPtr reply;
    if (!m_client->SqlCmd(sql, reply, false))
        return false;
    if (reply) {
        rs = std::move(reply);
        return true;
    }
    // The client answers true without rows for two things: a statement
    // the server ran without a result set, and a reply it could not decode.
    if (m_client->m_nError != int32_t(RASError::NoResultSet)) {
        // A reason the client has already given for the undecoded reply is more exact, so the
        // general text only fills a gap.
        if (m_client->m_strError.empty())
            m_client->m_strError = "The server's reply holds no result set.";
        return false;
    }
    rs = ado::Recordset::FromRows(nullptr, {}, {}, ado::RowStore(0));
    return true;
}

bool CRASBinderClient::GetFile(int32_t dataType, const std::string& content, const std::string& localPath)
{
    Begin();
    // The client takes the destination by reference because it may point it at a local copy. No
    // local copy is passed here, so the path cannot change and the copy is simply dropped.
    std::string destination = localPath;
    return m_client->GetFile(dataType, SRASContentId{dataType, content}, destination, nullptr, false);
}

bool CRASBinderClient::PutFile(int32_t dataType, const std::string& localPath, const std::string& name,
                               const std::string& hash)
{
    Begin();
    return m_client->PutFile(dataType, localPath, name, hash, false);
}

bool CRASBinderClient::RemoveFile(int32_t dataType, const std::string& name)
{
    Begin();
    return m_client->RemoveFile(dataType, name);
}

bool CRASBinderClient::FileExists(int32_t dataType, const std::string& name)
{
    Begin();
    return m_client->FileExists(dataType, name);
}

bool CRASBinderClient::GetKeyFacts(int32_t keyFactId, XMLDoc& document)
{
    Begin();
    // Refused before anything is sent, so the error has to be set here in place of the client's.
    if (keyFactId != 0) {
        m_client->m_nError = int32_t(RASError::NotSupported);
        m_client->m_strError = "The server gives the whole list of key facts only.";
        return false;
    }
    return m_client->GetKeyFacts(document);
}

bool CRASBinderClient::GetFileAnnotationNav(int32_t dataType, const std::string& contentId, XMLDoc& document)
{
    Begin();
    return m_client->GetFileAnnotationNav(dataType, SRASContentId{dataType, contentId}, document);
}

bool CRASBinderClient::GetFileTxExhibitNav(int32_t dataType, const std::string& contentId, XMLDoc& document)
{
    Begin();
    return m_client->GetFileTxExhibitNav(dataType, SRASContentId{dataType, contentId}, document);
}

bool CRASBinderClient::GetReportNavPane(const SRASReportNavRequest& r, XMLDoc& document)
{
    Begin();
    return m_client->GetReportNavPane(document, r.strReportGuid, r.nIssueColor, uint32_t(r.nAutoTagColor),
                                      r.nQuickMarkColor, r.nReportNavType, r.nConflateFlag != 0, r.nDocumentType,
                                      r.nDocId, r.nIssueId, r.nGroupIndex, r.nAnnotType, r.nShowIssueNumbering != 0);
}

bool CRASBinderClient::GetContentExcerpt(CONTEXT_EXCERPT_PARAMS& request)
{
    Begin();
    return m_client->GetContentExcerpt(request);
}

bool CRASBinderClient::UpdateSearchIndex(const std::string& argument, std::string& taskId)
{
    Begin();
    if (!m_client->UpdateSearchIndex(argument == "BuildSearchIndex"))
        return false;
    // UpdateSearchIndex has just stored the reply's text in the client; a further index request
    // would replace it, so it is fetched at once.
    taskId = m_client->GetIndexUpdateText();
    return true;
}

bool CRASBinderClient::ReadTaskProgress(const std::string& taskId, int32_t& percent, std::string& text)
{
    Begin();
    return m_client->ReadTaskProgress(taskId, percent, text);
}

int32_t CRASBinderClient::GetLastErrorNumber() const { return m_client->m_nError; }

std::string CRASBinderClient::GetLastErrorText() const { return m_client->m_strError; }

std::string CRASBinderClient::GetSessionId() const { return m_client->GetSessionId(); }

std::unique_ptr<IPEXReaderFactory> CRASBinderClient::CreatePEXReaderFactory()
{
    return std::make_unique<CPEXReaderFactoryRAS>(m_client);
}

std::unique_ptr<IRASClient> MakeRASBinderClient(const CRASConnectionInfo& info)
{
    return std::make_unique<CRASBinderClient>(std::make_shared<CRASClient>(RASClientSettingsOf(info)));
}

void InstallRASBinderClients() { SetRASClientFactory(MakeRASBinderClient); }

}  // namespace NGRepos
