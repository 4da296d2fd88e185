#include "foundation/lopenslp.h"

#include <memory>

namespace QVFC {

LOpenSLP::LOpenSLP(ISLPCallback* receiver, bool async) : m_receiver(receiver)
{
    const qvslp::Error error = qvslp::Open(nullptr, async, &m_handle);
    if (error != qvslp::SLP_OK)
        throw LSLPException(error);
}

// The handle is closed here rather than never: each object would otherwise
// leave a handle (and in asynchronous mode a worker thread) behind.
LOpenSLP::~LOpenSLP()
{
    qvslp::Close(m_handle);
}

void LOpenSLP::FindServices(const LString& serviceType, const LString& scopeList, const LString& filter)
{
    const qvslp::Error error = qvslp::FindSrvs(m_handle, serviceType.c_str(), scopeList.c_str(), filter.c_str(),
                                               &LOpenSLP::FindServicesCallback, m_receiver);
    if (error != qvslp::SLP_OK)
        throw LSLPException(error);
}

void LOpenSLP::ParseServiceURL(const LString& url, ServiceURL& record)
{
    qvslp::SrvURL* raw = nullptr;
    const qvslp::Error error = qvslp::ParseSrvURL(url, &raw);
    // Released by the library in every case, thrown or not.
    const std::unique_ptr<qvslp::SrvURL, void (*)(qvslp::SrvURL*)> parsed(raw, &qvslp::Free);
    if (error != qvslp::SLP_OK)
        throw LSLPException(error);
    record.serviceType = parsed->serviceType;
    record.host = parsed->host;
    record.port = parsed->port;
    record.networkFamily = parsed->netFamily;
    record.remainingPart = parsed->srvPart;
}

bool LOpenSLP::FindServicesCallback(qvslp::Handle*, const char* url, uint16_t lifetime, qvslp::Error error,
                                    void* cookie)
{
    auto* receiver = static_cast<ISLPCallback*>(cookie);
    if (!receiver)
        return false;
    if (error != qvslp::SLP_OK && error != qvslp::SLP_LAST_CALL) {
        receiver->OnError(LSLPException(error, "Error in Service URL CB"));
        return false;
    }
    receiver->OnServiceURL(LString(url), lifetime, error == qvslp::SLP_LAST_CALL);
    return true;
}

}  // namespace QVFC
