// The remote access server of the online-case tests.
#include "testsupport/rasfake.h"

#include "bundle/pexfile.h"
#include "platform/fs/fs.h"
#include "util/ripemd160.h"
#include "util/xmldoc.h"

#include <sys/stat.h>

#include <algorithm>

namespace qvtest {
namespace rasfake_detail {

// The name becomes the last part of a path built by ServerFile, so a slash, "." or ".." would lead
// out of the data type's folder, and a NUL would end the path early once it is passed as a C
// string. "a.b" passes, "a/b" does not.
bool SafeName(const std::string& name) {
    return !name.empty() && name.find('/') == std::string::npos && name.find('\0') == std::string::npos &&
           name != "." && name != "..";
}

// Local package readers that record each package they open.
class CFakePackageReaders : public IPEXReaderFactory {
public:
    explicit CFakePackageReaders(CFakeRASServer& server) : m_server(server) {}
    std::unique_ptr<IPEXReader> CreateReader() override { return std::make_unique<Reader>(m_server); }

private:
    class Reader : public CReaderPEX {
    public:
        explicit Reader(CFakeRASServer& server) : m_server(server) {}
        bool Open(const std::string& path) override {
            // Recorded before the open is tried, so a package that fails to open shows in the
            // record too.
            m_server.Record("PEXReader " + path);
            return CReaderPEX::Open(path);
        }

    private:
        CFakeRASServer& m_server;
    };
    CFakeRASServer& m_server;
};

// Turns client calls into recorded requests and answers them from the server object. Requests are
// recorded before they are checked, so refused ones count too. The client itself keeps only its
// last error; the case, files and record are shared through the reference, so the server must
// outlive its clients.
class CFakeRASClient : public IRASClient {
public:
    explicit CFakeRASClient(CFakeRASServer& server) : m_server(server) {}

    bool OpenCase(int32_t caseId) override {
        m_server.Record("OpenCase " + std::to_string(caseId));
        // Tested before the served id, so a case id set as both answers the upgrade error.
        if (caseId == m_server.UpgradeCaseId())
            return Fail(kRASErrorUpgradeFirst, "The case must be upgraded on the server first.");
        if (caseId != m_server.CaseId())
            return Fail(1, "There is no case " + std::to_string(caseId) + " on the server.");
        return true;
    }
    bool CloseCase() override {
        m_server.Record("CloseCase");
        return true;
    }
    bool SqlCmd(const std::string& sql, ado::RecordsetPtr& rs) override {
        m_server.Record("SqlCmd " + sql);
        // Held until the return, so statements from clients on several threads run one at a time
        // on the shared connection. Record has already released its own mutex by then, so the two
        // locks are not nested here.
        std::lock_guard<std::mutex> lock(m_server.DatabaseMutex());
        bool ok = false;
        std::string error;
        rs = m_server.Database().ExecuteCommand(sql, &ok, false, &error);
        return ok || Fail(2, error);
    }
    bool GetFile(int32_t dataType, const std::string& content, const std::string& localPath) override {
        m_server.Record("GetFile " + std::to_string(dataType) + " " + content);
        if (!SafeName(content))
            return Fail(3, "bad name");
        return platform::fs::ReplaceWithCopy(m_server.ServerFile(dataType, content), localPath, {}) == 0 ||
               Fail(4, "no such file");
    }
    bool PutFile(int32_t dataType, const std::string& localPath, const std::string& name,
                 const std::string& hash) override {
        m_server.Record("PutFile " + std::to_string(dataType) + " " + name);
        // The hash is taken from the local file as it is now, and a mismatch stores nothing. A bad
        // name gives the same error 5.
        if (!SafeName(name) || hash != CCreateHash::CreateFileHash(localPath))
            return Fail(5, "the upload does not match its hash");
        const std::string target = m_server.ServerFile(dataType, name);
        (void)platform::fs::Current().MakeFolder(target.substr(0, target.find_last_of('/')).c_str(), 0700);
        return platform::fs::ReplaceWithCopy(localPath, target, {}) == 0 || Fail(6, "the upload failed");
    }
    bool RemoveFile(int32_t dataType, const std::string& name) override {
        m_server.Record("RemoveFile " + std::to_string(dataType) + " " + name);
        if (!SafeName(name))
            return Fail(3, "bad name");
        (void)platform::fs::Current().Remove(m_server.ServerFile(dataType, name).c_str());
        // The outcome of Remove is dropped, so removing a name with no file behind it also
        // succeeds.
        return true;
    }
    bool FileExists(int32_t dataType, const std::string& name) override {
        m_server.Record("FileExists " + std::to_string(dataType) + " " + name);
        struct stat st {};
        // ServerFile is reached only for an acceptable name. Anything stat finds counts, and a
        // false answer leaves the last error as it was.
        return SafeName(name) && ::stat(m_server.ServerFile(dataType, name).c_str(), &st) == 0;
    }
    bool GetKeyFacts(int32_t keyFactId, XMLDoc& document) override {
        m_server.Record("GetKeyFacts " + std::to_string(keyFactId));
        // The id does not choose the reply; it shows only in the record. The result is whether the
        // XML set by the test loads.
        return document.LoadXML(m_server.ReplyXml());
    }
    bool GetFileAnnotationNav(int32_t dataType, const std::string& contentId, XMLDoc& document) override {
        m_server.Record("GetFileAnnotationNav " + std::to_string(dataType) + " " + contentId);
        return document.LoadXML(m_server.ReplyXml());
    }
    bool GetFileTxExhibitNav(int32_t dataType, const std::string& contentId, XMLDoc& document) override {
        m_server.Record("GetFileTxExhibitNav " + std::to_string(dataType) + " " + contentId);
        return document.LoadXML(m_server.ReplyXml());
    }
    bool GetReportNavPane(const SRASReportNavRequest& request, XMLDoc& document) override {
        m_server.RecordNav(request);
        return document.LoadXML(m_server.ReplyXml());
    }
    bool GetContentExcerpt(CONTEXT_EXCERPT_PARAMS& request) override {
        m_server.Record("GetContentExcerpt " + std::to_string(request.nContentId));
        request.strText = "excerpt of " + std::to_string(request.nContentId);
        return true;
    }
    bool UpdateSearchIndex(const std::string& argument, std::string& taskId) override {
        m_server.Record("UpdateSearchIndex " + argument);
        taskId = m_server.IndexTask();
        // An empty id stands for a busy server. By then the caller's taskId has been overwritten
        // with it.
        return !taskId.empty() || Fail(7, "indexing is busy");
    }
    bool ReadTaskProgress(const std::string& taskId, int32_t& percent, std::string& text) override {
        m_server.Record("ReadTaskProgress " + taskId);
        percent = m_server.NextPercent(taskId);
        // The caller's percent is already -1 on this path, while text keeps its earlier value.
        if (percent < 0)
            return Fail(8, "no such task");
        text = std::to_string(percent) + "% indexed";
        return true;
    }
    int32_t GetLastErrorNumber() const override { return m_errorNumber; }
    std::string GetLastErrorText() const override { return m_errorText; }
    std::string GetSessionId() const override { return "fake-session"; }
    std::unique_ptr<IPEXReaderFactory> CreatePEXReaderFactory() override {
        if (!m_server.GivesPackageReaders())
            return nullptr;
        m_server.Record("CreatePEXReaderFactory");
        return std::make_unique<CFakePackageReaders>(m_server);
    }

private:
    // Always false, so that a method can end with "return Fail(...)" or "ok || Fail(...)", where
    // success skips the call. Nothing resets the pair: after a later success the getters still
    // give the last failure.
    bool Fail(int32_t number, const std::string& text) {
        m_errorNumber = number;
        m_errorText = text;
        return false;
    }

    CFakeRASServer& m_server;
    int32_t m_errorNumber = 0;
    std::string m_errorText;
};

}  // namespace rasfake_detail

CFakeRASServer::CFakeRASServer(const std::string& connectionString, std::string folder, int32_t caseId)
    : m_folder(std::move(folder)), m_caseId(caseId) {
    // A failed open does not stop the construction; a test asks IsConnected() before it relies on
    // the database.
    m_connected = m_db.OpenGeneric(connectionString.c_str());
    (void)platform::fs::Current().MakeFolder(m_folder.c_str(), 0700);
}

CFakeRASServer::~CFakeRASServer() {
    // The installed factory holds a bare pointer to this object, so it is taken away before the
    // members go.
    SetRASClientFactory({});
    (void)m_db.Close();
}

void CFakeRASServer::Install() {
    // The connection info is ignored: whatever a caller asks for, it gets a new client of this
    // server, with an error state of its own.
    SetRASClientFactory([this](const CRASConnectionInfo&) -> std::unique_ptr<IRASClient> {
        return std::make_unique<rasfake_detail::CFakeRASClient>(*this);
    });
}

void CFakeRASServer::Record(const std::string& request) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_requests.push_back(request);
}

void CFakeRASServer::RecordNav(const SRASReportNavRequest& request) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Added directly and not through Record, which would lock the same non-recursive mutex again.
    // The text carries only the GUID, so the whole request is kept beside it for LastNavRequest.
    m_requests.push_back("GetReportNavPane " + request.strReportGuid);
    m_lastNav = request;
}

std::vector<std::string> CFakeRASServer::Requests() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

void CFakeRASServer::ClearRequests() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_requests.clear();
}

void CFakeRASServer::SetIndexTask(std::string taskId, std::vector<int32_t> percents) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_indexTask = std::move(taskId);
    m_percents = std::move(percents);
    // Reset under the same lock as the new list, so a progress request cannot pair the new
    // percents with the old position.
    m_nextPercent = 0;
}

std::string CFakeRASServer::IndexTask() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_indexTask;
}

int32_t CFakeRASServer::NextPercent(const std::string& taskId) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // The empty id is refused by itself, since it would equal m_indexTask when no task is set. The
    // empty list must be refused because size() - 1 would wrap below.
    if (taskId.empty() || taskId != m_indexTask || m_percents.empty())
        return -1;
    // With {10, 60} the calls answer 10, 60, 60 and so on: at position 2 the index is min(2, 1) =
    // 1.
    const int32_t percent = m_percents[std::min(m_nextPercent, m_percents.size() - 1)];
    ++m_nextPercent;
    return percent;
}

// A plain prefix match: "GetFile" also counts "GetFileAnnotationNav ...", so end the prefix with a
// space to count one kind of request. An empty prefix counts them all.
size_t CFakeRASServer::CountRequests(const std::string& prefix) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    size_t n = 0;
    for (const std::string& r : m_requests)
        n += r.compare(0, prefix.size(), prefix) == 0 ? 1 : 0;
    return n;
}

SRASReportNavRequest CFakeRASServer::LastNavRequest() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lastNav;
}

// Makes the data type's folder on each call, so a test can write straight to the returned path.
// The name is not checked here; the clients run SafeName first.
std::string CFakeRASServer::ServerFile(int32_t dataType, const std::string& name) const {
    const std::string folder = m_folder + "/" + std::to_string(dataType);
    (void)platform::fs::Current().MakeFolder(folder.c_str(), 0700);
    return folder + "/" + name;
}

}  // namespace qvtest
