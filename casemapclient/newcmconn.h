// NewCMConn: the current CaseMap automation, six classes created on connect
// and filled in turn before CaseMap executes the new sourced fact.
#pragma once

#include "casemapclient/cmbus.h"
#include "casemapclient/cmdata.h"

#include <memory>

namespace tallis {

class NewCMConn {
public:
    explicit NewCMConn(CMData* data);
    ~NewCMConn();
    NewCMConn(const NewCMConn&) = delete;
    NewCMConn& operator=(const NewCMConn&) = delete;

    bool IsInstalled();
    bool Connect();
    bool Disconnect();
    bool IsConnected() const { return m_connected != 0; }
    bool Transfer(unsigned char mode);
    // The version text CaseMap reports; empty when not connected.
    QVFC::LString queryCMVersion();

private:
    enum Slot { kVersion, kLinkedApp, kViewerDDE, kViewerScript, kSourcedFact, kLinkedObj, kSlotCount };

    bool load(Slot slot);
    void release(Slot slot);
    bool setCMApp();
    bool setCMFileViewerScript();
    bool setCMObject();
    bool setCMFact();
    void buildSource();

    CMData* m_data;
    unsigned char m_connected = 0;
    std::unique_ptr<bus::Instance> m_iface[kSlotCount];
    QVFC::LString m_source;
};

}  // namespace tallis
