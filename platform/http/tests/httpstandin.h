// A small HTTP server on loopback for tests of HTTP clients: it accepts one
// connection at a time on a port of its own, reads a request (head and a
// Content-Length body), records it and answers with what the handler gives.
// A handler may ask for no answer at all (the client then waits), which
// lasts until the server stops. Header-only; POSIX sockets.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httptest {

// Answers HTTP/1.1 requests on a loopback port picked by the system, from one background thread.
// The constructor listens and starts the thread; Serve accepts a connection, and HandleOne reads a
// request, records it and turns the handler's Response into bytes. Waits are cut into short polls
// so that the destructor, which raises the stop flag and joins, is not held up by an idle client.
// The recorded requests are shared with the test's thread under a mutex.
struct Request {
    std::string method;
    std::string target;  // path and query
    std::string head;    // the request line and the header lines
    std::string body;
    // The value of the first header line of that name (any case), or "".
    std::string Header(const std::string& name) const
    {
        auto lower = [](std::string s) {
            // tolower is undefined for negative values other than EOF, so bytes above 127 go
            // through unsigned char.
            for (char& c : s)
                c = char(std::tolower(static_cast<unsigned char>(c)));
            return s;
        };
        // The line break in front and the colon behind tie the match to a whole name: asking for
        // Length does not hit Content-Length.
        const std::string wanted = "\r\n" + lower(name) + ":";
        // Lowering moves no byte, so a position found here is valid in head, from which the value
        // is taken in its own case.
        const std::string text = lower(head);
        const size_t at = text.find(wanted);
        if (at == std::string::npos)
            return {};
        size_t start = at + wanted.size();
        while (start < head.size() && head[start] == ' ')
            ++start;
        // The last header line has no line break behind it; find then gives npos, and substr takes
        // all that is left.
        const size_t end = head.find("\r\n", start);
        return head.substr(start, end - start);
    }
    // Tells a header that is present but empty from an absent one, which Header reports alike.
    bool HasHeader(const std::string& name) const
    {
        std::string lowerHead = head;
        for (char& c : lowerHead)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        std::string lowerName = name;
        for (char& c : lowerName)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        return lowerHead.find("\r\n" + lowerName + ":") != std::string::npos;
    }
};

struct Response {
    int status = 200;
    std::string reason = "OK";
    std::string body;
    // Whole lines without the line end, such as "Location: /x"; HandleOne adds the line ends and a
    // Content-Length.
    std::vector<std::string> headers;
    bool silent = false;  // answer nothing, keep the connection open
};

class CHttpStandIn {
public:
    using Handler = std::function<Response(const Request&)>;

    // If bind or listen fails the object is still built, but with port 0 and no thread. Otherwise
    // the thread starts last, so clients may connect as soon as the constructor returns.
    explicit CHttpStandIn(Handler handler) : m_handler(std::move(handler))
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        int on = 1;
        ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        if (::bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(m_listen, 8) != 0) {
            ::close(m_listen);
            m_listen = -1;
            return;
        }
        socklen_t length = sizeof address;
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { Serve(); });
    }
    ~CHttpStandIn()
    {
        // The thread polls and accepts on the socket, so it must have ended before the socket is
        // closed.
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_listen >= 0)
            ::close(m_listen);
    }
    // The running thread holds this, so the object must stay where it is.
    CHttpStandIn(const CHttpStandIn&) = delete;
    CHttpStandIn& operator=(const CHttpStandIn&) = delete;

    int Port() const { return m_port; }
    // "127.0.0.1:<port>"
    std::string Server() const { return "127.0.0.1:" + std::to_string(m_port); }
    std::vector<Request> Requests() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_requests;
    }

private:
    // Waits for the socket to be readable; false when the server stops.
    bool WaitReadable(int fd) const
    {
        while (!m_stop) {
            pollfd p{fd, POLLIN, 0};
            // A timeout gives 0 and leads back to the look at m_stop, at most 50 ms later.
            const int ready = ::poll(&p, 1, 50);
            // Also the case when the peer has hung up; recv then returns 0 and the connection is
            // given up.
            if (ready > 0)
                return true;
            if (ready < 0)
                return false;
        }
        return false;
    }

    void Serve()
    {
        while (!m_stop) {
            if (!WaitReadable(m_listen))
                return;
            const int client = ::accept(m_listen, nullptr, nullptr);
            if (client < 0)
                continue;
            // One connection may carry several requests (keep-alive).
            while (!m_stop && HandleOne(client)) {
            }
            ::close(client);
        }
    }

    // True means the reply went out whole and the connection may carry another request; false
    // makes Serve close it.
    bool HandleOne(int client)
    {
        std::string data;
        size_t headEnd = std::string::npos;
        char chunk[4096];
        while ((headEnd = data.find("\r\n\r\n")) == std::string::npos) {
            if (!WaitReadable(client))
                return false;
            const ssize_t n = ::recv(client, chunk, sizeof chunk, 0);
            if (n <= 0)
                return false;
            data.append(chunk, size_t(n));
        }
        Request request;
        request.head = data.substr(0, headEnd);
        // For "POST /p HTTP/1.1" the blanks are at 4 and 7, which gives POST and, from 5, the 2
        // characters /p.
        const size_t space = request.head.find(' ');
        const size_t space2 = request.head.find(' ', space + 1);
        request.method = request.head.substr(0, space);
        request.target = request.head.substr(space + 1, space2 - space - 1);
        const std::string length = request.Header("Content-Length");
        const size_t want = length.empty() ? 0 : size_t(std::stoul(length));
        // Part or all of the body may have come along with the head; the loop fetches only what is
        // lacking.
        request.body = data.substr(headEnd + 4);
        while (request.body.size() < want) {
            if (!WaitReadable(client))
                return false;
            const ssize_t n = ::recv(client, chunk, sizeof chunk, 0);
            if (n <= 0)
                return false;
            request.body.append(chunk, size_t(n));
        }
        {
            // Recorded before any reply leaves, so a client that has its answer finds its request
            // in the list. The lock is released before the handler runs, so a slow handler does
            // not block Requests.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_requests.push_back(request);
        }
        const Response response = m_handler(request);
        if (response.silent) {
            while (!m_stop)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            return false;
        }
        std::string out = "HTTP/1.1 " + std::to_string(response.status) + " " + response.reason + "\r\n";
        out += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
        for (const std::string& header : response.headers)
            out += header + "\r\n";
        out += "\r\n" + response.body;
        size_t sent = 0;
        while (sent < out.size()) {
            // send may take only a part. MSG_NOSIGNAL makes a vanished client an error return,
            // where SIGPIPE would by default end the test process.
            const ssize_t n = ::send(client, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            sent += size_t(n);
        }
        return true;
    }

    Handler m_handler;
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex;
    std::vector<Request> m_requests;
    std::thread m_thread;
};

}  // namespace httptest
