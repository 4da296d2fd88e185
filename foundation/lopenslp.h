// Service location: finds the services of a type on the network (SLPv2) and
// hands every service URL found to a receiver object.
//
// Ownership: LOpenSLP owns its library handle and closes it when destroyed;
// it does not own the receiver, which must outlive it.
// Threads: with the asynchronous flag off the search runs on the caller's
// thread and the receiver is called there before FindServices returns. With
// it on, FindServices returns once the first request is sent and the
// receiver is called on a worker thread; destroying the LOpenSLP waits for
// that search to end (never destroy it from inside the receiver).
// Where requests go: the QUOVELLA_SLP_* environment settings read when the
// object is made (see platform/slp/README.md).
#pragma once

#include "foundation/lexception.h"
#include "foundation/lstring.h"
#include "platform/slp/slp.h"

#include <cstdint>

namespace QVFC {

// Receives the reports of a search.
class ISLPCallback {
public:
    virtual ~ISLPCallback() = default;
    // An error reported for the search; the search has stopped.
    virtual void OnError(const LSLPException& error) = 0;
    // Not called.
    virtual void Reserved1() {}
    // One service URL, or with lastCall set the end of the search (then the
    // URL is empty and the lifetime 0).
    virtual void OnServiceURL(const LString& url, uint16_t lifetime, bool lastCall) = 0;
    // Not called.
    virtual void Reserved2() {}
};

class LOpenSLP {
public:
    // A service URL in parts.
    struct ServiceURL {
        virtual ~ServiceURL() = default;
        LString serviceType;
        LString host;
        int32_t port = 0;  // 0 when the URL names none
        LString networkFamily;  // empty for IP
        LString remainingPart;  // after the address, starting with "/" when there is one
    };

    // Stores the receiver (may be null: every search then stops at its
    // first report) and opens a library handle with the default language.
    // Throws LSLPException with the library's code when it cannot (for
    // example SLP_NETWORK_INIT_FAILED for an address that cannot be used).
    LOpenSLP(ISLPCallback* receiver, bool async);
    virtual ~LOpenSLP();
    LOpenSLP(const LOpenSLP&) = delete;
    LOpenSLP& operator=(const LOpenSLP&) = delete;

    // Finds the services of serviceType in scopeList (empty: the default
    // scope) matching the LDAPv3 filter (empty: all), reporting to the
    // receiver. Throws LSLPException when the search cannot start
    // (SLP_NETWORK_ERROR when the request cannot be sent,
    // SLP_HANDLE_IN_USE while an asynchronous search still runs, ...).
    // Errors of the search itself go to OnError and throw nothing.
    void FindServices(const LString& serviceType, const LString& scopeList, const LString& filter);

    // Parses a service URL into record. Throws LSLPException with
    // SLP_PARSE_ERROR for a malformed URL (record unchanged).
    static void ParseServiceURL(const LString& url, ServiceURL& record);

    // The library's callback; cookie is the receiver.
    static bool FindServicesCallback(qvslp::Handle* handle, const char* url, uint16_t lifetime, qvslp::Error error,
                                     void* cookie);

private:
    qvslp::Handle* m_handle = nullptr;
    ISLPCallback* m_receiver;
};

}  // namespace QVFC
