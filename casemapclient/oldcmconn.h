// OldCMConn: the older CaseMap, one application object ("Casemap.App")
// through which a file viewer and a fact are inserted.
#pragma once

#include "casemapclient/cmbus.h"
#include "casemapclient/cmdata.h"

#include <memory>

namespace tallis {

class OldCMConn {
public:
    explicit OldCMConn(CMData* data);
    ~OldCMConn();
    OldCMConn(const OldCMConn&) = delete;
    OldCMConn& operator=(const OldCMConn&) = delete;

    // Whether the registered local server of the application class names
    // an existing file.
    bool IsInstalled();
    bool Connect();
    bool Disconnect();
    bool IsConnected() const { return m_connected != 0; }
    bool QueryCMAnyCaseOpen();
    // CaseMap's issue list as a new character array, or null when not
    // connected.
    char* QueryCMIssueList();
    bool Transfer();

private:
    bool checkIfExeExists();
    bool loadApp();
    void releaseApp();
    void releaseApplication();
    bool setCMOldFileViewer();
    bool setCMOldFact();

    unsigned char m_connected = 0;
    std::unique_ptr<bus::Instance> m_application;  // never loaded
    std::unique_ptr<bus::Instance> m_app;
    CMData* m_data;
    QVFC::LString m_source;
};

}  // namespace tallis
