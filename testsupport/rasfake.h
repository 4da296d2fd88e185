// A remote access server for the online-case tests: its case is a database
// the test made (a connection string: a PostgreSQL case in the server
// suite), its files a folder ("<folder>/<data type>/<name>"). Install()
// makes the clients of CreateRASClient talk to it until the object goes.
// Every request is recorded ("GetFile 0 name", "SqlCmd <text>", ...).
//
// Threads: requests may come from any thread (the record is guarded); one
// test at a time installs a fake.
#pragma once

#include "binderdb/rasclient.h"
#include "util/db/sandoriandb.h"

#include <mutex>
#include <string>
#include <vector>

namespace qvtest {

class CFakeRASServer {
public:
    // caseId: the id of the one case it serves.
    CFakeRASServer(const std::string& connectionString, std::string folder, int32_t caseId);
    ~CFakeRASServer();
    CFakeRASServer(const CFakeRASServer&) = delete;
    CFakeRASServer& operator=(const CFakeRASServer&) = delete;

    bool IsConnected() const { return m_connected; }
    void Install();
    // Opening this case id answers the server's error 519.
    void SetUpgradeCase(int32_t caseId) { m_upgradeCaseId = caseId; }
    // Its clients give package reader factories (IRASClient::
    // CreatePEXReaderFactory): local readers recording "PEXReader <path>"
    // for each package opened. Off at first: no factory.
    void SetPackageReaders(bool give) { m_packageReaders = give; }
    bool GivesPackageReaders() const { return m_packageReaders; }
    // The XML every navigation and key-fact request answers.
    void SetReplyXml(std::string xml) { m_replyXml = std::move(xml); }
    // The index task a start-index request begins and the percents its
    // progress requests answer in turn (the last one repeats); with no task
    // the start is refused.
    void SetIndexTask(std::string taskId, std::vector<int32_t> percents);

    std::vector<std::string> Requests() const;
    void ClearRequests();
    // How many requests begin with the text.
    size_t CountRequests(const std::string& prefix) const;
    SRASReportNavRequest LastNavRequest() const;
    // Where the server keeps a file of that kind and name.
    std::string ServerFile(int32_t dataType, const std::string& name) const;

    // What the clients call.
    void Record(const std::string& request);
    void RecordNav(const SRASReportNavRequest& request);
    CSandorianDB& Database() { return m_db; }
    int32_t CaseId() const { return m_caseId; }
    int32_t UpgradeCaseId() const { return m_upgradeCaseId; }
    const std::string& ReplyXml() const { return m_replyXml; }
    std::string IndexTask() const;
    // The next percent of the task's progress; -1 for an unknown task.
    int32_t NextPercent(const std::string& taskId);
    std::mutex& DatabaseMutex() { return m_dbMutex; }

private:
    CSandorianDB m_db;
    bool m_connected = false;
    std::string m_folder;
    int32_t m_caseId;
    int32_t m_upgradeCaseId = -1;
    std::string m_replyXml = "<Reply/>";
    mutable std::mutex m_mutex;
    std::mutex m_dbMutex;
    std::vector<std::string> m_requests;
    SRASReportNavRequest m_lastNav;
    std::string m_indexTask;
    std::vector<int32_t> m_percents;
    size_t m_nextPercent = 0;
    bool m_packageReaders = false;
};

}  // namespace qvtest
