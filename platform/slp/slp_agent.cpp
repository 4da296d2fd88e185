// The user agent: handles, settings and the search over UDP.
#include "platform/slp/slp.h"
#include "platform/slp/slp_wire.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <system_error>
#include <thread>
#include <vector>

namespace qvslp {

namespace {

using Clock = std::chrono::steady_clock;
using Millis = std::chrono::milliseconds;

// Sends of one search, first request included. The total wait bounds them
// too; this keeps a search with a very long wait from flooding the group.
constexpr int kMaxSends = 6;
// The first retransmission waits an eighth of the total, within these bounds
// (the upper one is RFC 2608's CONFIG_RETRY); each later wait doubles.
constexpr int64_t kMinRetryMs = 50;
constexpr int64_t kMaxRetryMs = 2000;
constexpr uint32_t kMaxTimeoutMs = 3600000;
constexpr int kMulticastTtl = 255;

bool ParseNumber(const char* text, uint32_t min, uint32_t max, uint32_t& value)
{
    if (!text || !*text)
        return false;
    uint64_t v = 0;
    for (const char* p = text; *p; ++p) {
        if (*p < '0' || *p > '9')
            return false;
        v = v * 10 + uint64_t(*p - '0');
        if (v > max)
            return false;
    }
    if (v < min)
        return false;
    value = static_cast<uint32_t>(v);
    return true;
}

bool ValidLanguage(const std::string& tag)
{
    if (tag.empty() || tag.size() > 64)
        return false;
    for (char c : tag) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
        if (!ok)
            return false;
    }
    return true;
}

bool ResolveIPv4(const std::string& host, in_addr& address)
{
    if (host.empty())
        return false;
    if (inet_pton(AF_INET, host.c_str(), &address) == 1)
        return true;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found)
        return false;
    address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
    freeaddrinfo(found);
    return true;
}

// "host[:port]", port 427 when absent.
bool ResolveAgent(const std::string& text, sockaddr_in& target)
{
    std::string host = text;
    uint32_t port = 427;
    const size_t colon = text.rfind(':');
    if (colon != std::string::npos) {
        host = text.substr(0, colon);
        if (!ParseNumber(text.c_str() + colon + 1, 1, 65535, port))
            return false;
    }
    target.sin_family = AF_INET;
    target.sin_port = htons(static_cast<uint16_t>(port));
    return ResolveIPv4(host, target.sin_addr);
}

std::string AddressText(const in_addr& address)
{
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &address, text, sizeof text);
    return text;
}

class Socket {
public:
    Socket() : m_fd(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {}
    ~Socket()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int Fd() const { return m_fd; }

private:
    int m_fd;
};

}  // namespace

class Handle {
public:
    Config config;
    sockaddr_in target{};
    bool viaAgent = false;
    bool multicast = false;
    std::string language;
    bool async = false;
    std::atomic<bool> busy{false};
    std::mutex workerMutex;  // guards worker against a Close or FindSrvs on another thread
    std::thread worker;
    uint16_t nextXid = 1;
};

namespace {

// Clears the busy mark of a handle unless dismissed (the worker clears it).
class BusyMark {
public:
    explicit BusyMark(Handle& handle) : m_handle(&handle) {}
    ~BusyMark()
    {
        if (m_handle)
            m_handle->busy = false;
    }
    BusyMark(const BusyMark&) = delete;
    BusyMark& operator=(const BusyMark&) = delete;
    void Dismiss() { m_handle = nullptr; }

private:
    Handle* m_handle;
};

class Search {
public:
    Search(Handle& handle, SrvURLCallback callback, void* cookie)
        : m_handle(handle), m_callback(callback), m_cookie(cookie)
    {
    }

    wire::SrvRqst& Request() { return m_request; }

    // Builds and sends the first request.
    Error Start()
    {
        if (!wire::BuildSrvRqst(m_request, m_packet))
            return SLP_BUFFER_OVERFLOW;
        if (m_socket.Fd() < 0)
            return SLP_NETWORK_INIT_FAILED;
        if (m_handle.multicast) {
            const int ttl = kMulticastTtl;
            if (setsockopt(m_socket.Fd(), IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof ttl) != 0)
                return SLP_NETWORK_INIT_FAILED;
        }
        return Send() ? SLP_OK : SLP_NETWORK_ERROR;
    }

    // Waits for replies, retransmits, reports; ends with the last call
    // unless the callback stopped the search.
    void Run()
    {
        const auto deadline = Clock::now() + Millis(m_handle.config.timeoutMs);
        int64_t waitMs = std::clamp<int64_t>(m_handle.config.timeoutMs / 8, kMinRetryMs, kMaxRetryMs);
        int sends = 1;
        bool firstPeriod = true;
        for (;;) {
            const auto periodEnd = std::min(Clock::now() + Millis(waitMs), deadline);
            bool heardNew = false;
            switch (Listen(periodEnd, heardNew)) {
            case Outcome::Stopped:
                return;
            case Outcome::Done:
                Report(nullptr, 0, SLP_LAST_CALL);
                return;
            default:
                break;
            }
            const bool timeUp = Clock::now() >= deadline;
            if (m_handle.viaAgent) {
                // A directory agent answers once and completely; silence
                // until the end is an error of its own.
                if (timeUp) {
                    if (Report(nullptr, 0, SLP_NETWORK_TIMED_OUT))
                        Report(nullptr, 0, SLP_LAST_CALL);
                    return;
                }
                if (sends < kMaxSends && Send())
                    ++sends;
            } else {
                // Converged: a retransmission that brought no new responder.
                if (timeUp || (!firstPeriod && !heardNew) || sends >= kMaxSends)
                    break;
                m_request.prList = PreviousResponders();
                // A list too long for one datagram ends the search; so does
                // a network that stops taking our datagrams.
                if (!wire::BuildSrvRqst(m_request, m_packet) || !Send())
                    break;
                ++sends;
            }
            firstPeriod = false;
            waitMs *= 2;
        }
        Report(nullptr, 0, SLP_LAST_CALL);
    }

private:
    enum class Outcome { Continue, Stopped, Done };

    bool Send()
    {
        const ssize_t sent = sendto(m_socket.Fd(), m_packet.data(), m_packet.size(), 0,
                                    reinterpret_cast<const sockaddr*>(&m_handle.target), sizeof m_handle.target);
        return sent == static_cast<ssize_t>(m_packet.size());
    }

    bool Report(const char* url, uint16_t lifetime, Error error)
    {
        return m_callback(&m_handle, url, lifetime, error, m_cookie);
    }

    std::string PreviousResponders() const
    {
        std::string list;
        for (const auto& r : m_responders) {
            if (!list.empty())
                list += ',';
            list += r;
        }
        return list;
    }

    Outcome Listen(Clock::time_point until, bool& heardNew)
    {
        std::vector<uint8_t> buffer(65536);
        for (;;) {
            const auto now = Clock::now();
            if (now >= until)
                return Outcome::Continue;
            const auto left = std::chrono::ceil<Millis>(until - now).count();
            pollfd p{m_socket.Fd(), POLLIN, 0};
            const int ready = poll(&p, 1, static_cast<int>(left));
            if (ready < 0) {
                if (errno == EINTR)
                    continue;
                return Report(nullptr, 0, SLP_NETWORK_ERROR) ? Outcome::Done : Outcome::Stopped;
            }
            if (ready == 0)
                continue;
            sockaddr_in from{};
            socklen_t fromLength = sizeof from;
            const ssize_t n = recvfrom(m_socket.Fd(), buffer.data(), buffer.size(), MSG_DONTWAIT,
                                       reinterpret_cast<sockaddr*>(&from), &fromLength);
            if (n < 0)
                continue;  // EINTR, EAGAIN, or an ICMP error left on the socket
            const Outcome outcome = Receive(buffer.data(), static_cast<size_t>(n), from, heardNew);
            if (outcome != Outcome::Continue)
                return outcome;
        }
    }

    Outcome Receive(const uint8_t* data, size_t size, const sockaddr_in& from, bool& heardNew)
    {
        wire::SrvRply reply;
        if (wire::ParseSrvRply(data, size, reply) != wire::ReplyParse::Ok)
            return Outcome::Continue;
        if (reply.header.xid != m_request.xid)
            return Outcome::Continue;
        if (m_handle.viaAgent && from.sin_addr.s_addr != m_handle.target.sin_addr.s_addr)
            return Outcome::Continue;

        const std::string responder = AddressText(from.sin_addr);
        if (std::find(m_responders.begin(), m_responders.end(), responder) == m_responders.end()) {
            m_responders.push_back(responder);
            heardNew = true;
        }
        const Outcome after = m_handle.viaAgent ? Outcome::Done : Outcome::Continue;
        // Agents answering a multicast or broadcast request send no errors
        // (RFC 2608, 6.3): one that does is not believed, or any host could
        // end everybody's search with it.
        if (reply.errorCode != 0 && !m_handle.viaAgent)
            return Outcome::Continue;
        if (reply.errorCode != 0)
            return Report(nullptr, 0, wire::MapProtocolError(reply.errorCode)) ? after : Outcome::Stopped;
        for (const auto& entry : reply.entries) {
            if (!m_urls.insert(entry.url).second)
                continue;
            if (!Report(entry.url.c_str(), entry.lifetime, SLP_OK))
                return Outcome::Stopped;
        }
        return after;
    }

    Handle& m_handle;
    SrvURLCallback m_callback;
    void* m_cookie;
    Socket m_socket;
    wire::SrvRqst m_request;
    std::vector<uint8_t> m_packet;
    std::vector<std::string> m_responders;
    std::set<std::string> m_urls;
};

}  // namespace

Error Config::FromEnvironment(Config& config)
{
    Config c = config;
    if (const char* v = std::getenv("QUOVELLA_SLP_ADDRESS"); v && *v)
        c.address = v;
    if (const char* v = std::getenv("QUOVELLA_SLP_PORT"); v && *v) {
        uint32_t port = 0;
        if (!ParseNumber(v, 1, 65535, port))
            return SLP_PARAMETER_BAD;
        c.port = static_cast<uint16_t>(port);
    }
    if (const char* v = std::getenv("QUOVELLA_SLP_DA"); v && *v)
        c.directoryAgent = v;
    if (const char* v = std::getenv("QUOVELLA_SLP_TIMEOUT_MS"); v && *v) {
        if (!ParseNumber(v, 1, kMaxTimeoutMs, c.timeoutMs))
            return SLP_PARAMETER_BAD;
    }
    config = c;
    return SLP_OK;
}

Error Open(const char* language, bool isAsync, Handle** handle)
{
    if (!handle)
        return SLP_PARAMETER_BAD;
    *handle = nullptr;
    Config config;
    const Error read = Config::FromEnvironment(config);
    if (read != SLP_OK)
        return read;
    return Open(config, language, isAsync, handle);
}

Error Open(const Config& config, const char* language, bool isAsync, Handle** handle)
{
    if (!handle)
        return SLP_PARAMETER_BAD;
    *handle = nullptr;
    auto h = std::make_unique<Handle>();
    h->language = (language && *language) ? language : "en";
    if (!ValidLanguage(h->language) || config.port == 0 || config.timeoutMs == 0 ||
        config.timeoutMs > kMaxTimeoutMs)
        return SLP_PARAMETER_BAD;
    h->config = config;
    h->async = isAsync;
    if (!config.directoryAgent.empty()) {
        if (!ResolveAgent(config.directoryAgent, h->target))
            return SLP_NETWORK_INIT_FAILED;
        h->viaAgent = true;
    } else {
        h->target.sin_family = AF_INET;
        h->target.sin_port = htons(config.port);
        if (inet_pton(AF_INET, config.address.c_str(), &h->target.sin_addr) != 1)
            return SLP_NETWORK_INIT_FAILED;
        h->multicast = IN_MULTICAST(ntohl(h->target.sin_addr.s_addr));
    }
    // Random first XID, so that two processes asking at once do not take
    // each other's replies.
    h->nextXid = static_cast<uint16_t>(std::random_device{}());
    *handle = h.release();
    return SLP_OK;
}

void Close(Handle* handle)
{
    if (!handle)
        return;
    {
        std::lock_guard<std::mutex> lock(handle->workerMutex);
        if (handle->worker.joinable())
            handle->worker.join();
    }
    delete handle;
}

Error FindSrvs(Handle* handle, const char* serviceType, const char* scopeList, const char* filter,
               SrvURLCallback callback, void* cookie)
{
    if (!handle || !serviceType || !*serviceType || !callback)
        return SLP_PARAMETER_BAD;
    if (handle->busy.exchange(true))
        return SLP_HANDLE_IN_USE;
    BusyMark mark(*handle);
    std::lock_guard<std::mutex> lock(handle->workerMutex);
    if (handle->worker.joinable())
        handle->worker.join();  // the previous search has ended: it cleared the mark

    auto search = std::make_unique<Search>(*handle, callback, cookie);
    wire::SrvRqst& request = search->Request();
    if (handle->nextXid == 0)
        ++handle->nextXid;
    request.xid = handle->nextXid++;
    request.multicast = handle->multicast;
    request.language = handle->language;
    request.serviceType = serviceType;
    request.scopeList = (scopeList && *scopeList) ? scopeList : "DEFAULT";
    request.predicate = filter ? filter : "";
    const Error started = search->Start();
    if (started != SLP_OK)
        return started;

    if (!handle->async) {
        search->Run();
        return SLP_OK;
    }
    try {
        handle->worker = std::thread([s = std::move(search), handle]() {
            // An exception has nowhere to go on the worker: it ends the search.
            try {
                s->Run();
            } catch (...) {
            }
            handle->busy = false;
        });
    } catch (const std::system_error&) {
        return SLP_INTERNAL_SYSTEM_ERROR;
    }
    mark.Dismiss();
    return SLP_OK;
}

}  // namespace qvslp
