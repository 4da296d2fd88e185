// Test kit for the SLP user agent: the other side of the wire (a reply
// encoder, a request decoder, a responder on loopback). Used by slp_tests and
// by the foundation's tests; the scoped environment variable they set is
// qvtest::ScopedEnv (testsupport/env.h).
#pragma once

#include "platform/slp/slp_wire.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qvslp::test {

// A service reply as a service agent sends it. withAuth adds one
// authentication block (SPI "spi", then authenticatorBytes of structured
// authenticator) to every entry.
std::vector<uint8_t> EncodeSrvRply(uint16_t xid, uint16_t errorCode, const std::vector<wire::UrlEntry>& entries,
                                   uint16_t flags = 0, const std::string& language = "en", bool withAuth = false,
                                   size_t authenticatorBytes = 4);

struct Request {
    wire::Header header;
    std::string prList;
    std::string serviceType;
    std::string scopeList;
    std::string predicate;
    std::string spi;
};

// Decodes a service request; false when it is not a complete one.
bool DecodeSrvRqst(const uint8_t* data, size_t size, Request& request);

// A thread answering service requests on 127.0.0.1 (ephemeral port). Extra
// peers are sockets bound to 127.0.0.2, 127.0.0.3, ... so that one test can
// play several responders with addresses of their own (the loopback net
// routes all of 127/8 here).
class Responder {
public:
    struct Datagram {
        int peer = 0;  // 0: the listening socket; 1..n: the extra peers
        std::vector<uint8_t> bytes;
    };
    // Called on the responder's thread for every request, with its index.
    using Handler = std::function<std::vector<Datagram>(const Request& request, int index)>;

    explicit Responder(Handler handler, int extraPeers = 0);
    ~Responder();
    Responder(const Responder&) = delete;
    Responder& operator=(const Responder&) = delete;

    uint16_t Port() const { return m_port; }
    static std::string PeerAddress(int peer);  // "127.0.0.<peer+1>"
    std::vector<Request> Requests() const;

private:
    void Serve();

    Handler m_handler;
    int m_listen = -1;
    std::vector<int> m_peers;
    uint16_t m_port = 0;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex;
    std::vector<Request> m_requests;
    std::thread m_thread;
};

}  // namespace qvslp::test
