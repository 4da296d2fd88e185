#include "platform/slp/tests/slp_test_support.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace qvslp::test {

namespace {

void Put8(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v));
}

void Put16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

void PutString(std::vector<uint8_t>& out, const std::string& s)
{
    Put16(out, static_cast<uint32_t>(s.size()));
    out.insert(out.end(), s.begin(), s.end());
}

bool GetString(const uint8_t* data, size_t size, size_t& pos, std::string& out)
{
    if (size - pos < 2)
        return false;
    const size_t n = (size_t(data[pos]) << 8) | data[pos + 1];
    pos += 2;
    if (size - pos < n)
        return false;
    out.assign(reinterpret_cast<const char*>(data + pos), n);
    pos += n;
    return true;
}

int BoundSocket(const std::string& address)
{
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        throw std::runtime_error("responder: no socket");
    sockaddr_in a{};
    a.sin_family = AF_INET;
    inet_pton(AF_INET, address.c_str(), &a.sin_addr);
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        throw std::runtime_error("responder: cannot bind " + address);
    }
    return fd;
}

}  // namespace

std::vector<uint8_t> EncodeSrvRply(uint16_t xid, uint16_t errorCode, const std::vector<wire::UrlEntry>& entries,
                                   uint16_t flags, const std::string& language, bool withAuth,
                                   size_t authenticatorBytes)
{
    std::vector<uint8_t> out;
    Put8(out, wire::kVersion);
    Put8(out, wire::kSrvRply);
    Put8(out, 0);
    Put16(out, 0);  // length, patched below
    Put16(out, flags);
    Put8(out, 0);
    Put16(out, 0);  // no extensions
    Put16(out, xid);
    PutString(out, language);
    Put16(out, errorCode);
    Put16(out, static_cast<uint32_t>(entries.size()));
    for (const auto& e : entries) {
        Put8(out, 0);
        Put16(out, e.lifetime);
        PutString(out, e.url);
        Put8(out, withAuth ? 1 : 0);
        if (withAuth) {
            Put16(out, 2);  // BSD: DSA with SHA-1
            Put16(out, static_cast<uint32_t>(2 + 2 + 4 + 2 + 3 + authenticatorBytes));
            Put16(out, 0x1234);
            Put16(out, 0x5678);  // timestamp
            PutString(out, "spi");
            for (size_t i = 0; i < authenticatorBytes; ++i)
                out.push_back(static_cast<uint8_t>(0xA0 + i));
        }
    }
    const size_t n = out.size();
    out[2] = static_cast<uint8_t>(n >> 16);
    out[3] = static_cast<uint8_t>(n >> 8);
    out[4] = static_cast<uint8_t>(n);
    return out;
}

bool DecodeSrvRqst(const uint8_t* data, size_t size, Request& request)
{
    if (!wire::ParseHeader(data, size, request.header) || request.header.function != wire::kSrvRqst ||
        request.header.length != size)
        return false;
    size_t pos = request.header.bodyOffset;
    return GetString(data, size, pos, request.prList) && GetString(data, size, pos, request.serviceType) &&
           GetString(data, size, pos, request.scopeList) && GetString(data, size, pos, request.predicate) &&
           GetString(data, size, pos, request.spi) && pos == size;
}

Responder::Responder(Handler handler, int extraPeers) : m_handler(std::move(handler))
{
    m_listen = BoundSocket("127.0.0.1");
    sockaddr_in a{};
    socklen_t length = sizeof a;
    getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &length);
    m_port = ntohs(a.sin_port);
    try {
        for (int i = 1; i <= extraPeers; ++i)
            m_peers.push_back(BoundSocket(PeerAddress(i)));
    } catch (...) {
        close(m_listen);
        for (int fd : m_peers)
            close(fd);
        throw;
    }
    m_thread = std::thread([this] { Serve(); });
}

Responder::~Responder()
{
    m_stop = true;
    m_thread.join();
    close(m_listen);
    for (int fd : m_peers)
        close(fd);
}

std::string Responder::PeerAddress(int peer)
{
    return "127.0.0." + std::to_string(peer + 1);
}

std::vector<Request> Responder::Requests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

void Responder::Serve()
{
    std::vector<uint8_t> buffer(65536);
    while (!m_stop) {
        pollfd p{m_listen, POLLIN, 0};
        if (poll(&p, 1, 20) <= 0)
            continue;
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        const ssize_t n = recvfrom(m_listen, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from),
                                   &fromLength);
        Request request;
        if (n <= 0 || !DecodeSrvRqst(buffer.data(), static_cast<size_t>(n), request))
            continue;
        int index = 0;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            index = static_cast<int>(m_requests.size());
            m_requests.push_back(request);
        }
        for (const auto& d : m_handler(request, index)) {
            const int fd = d.peer == 0 ? m_listen : m_peers.at(static_cast<size_t>(d.peer - 1));
            sendto(fd, d.bytes.data(), d.bytes.size(), 0, reinterpret_cast<sockaddr*>(&from), sizeof from);
        }
    }
}

}  // namespace qvslp::test
