// CDrxHttpFile: one HTTP POST sent synchronously on the calling thread, the
// body pulled from the caller's reader and the reply pushed into the
// caller's writer block by block, so that neither is held in memory here.
// Only http and https are spoken, redirects included (at most 5); TLS peers
// are verified. The system's proxy settings apply. Nothing here logs.
//
// Only the body of a reply whose status is 200 to 299 reaches the writer;
// other bodies are dropped. The writer refusing a block ends the transfer
// (WriteRefused). The status callback hears the stages of the exchange by
// their WinINet numbers (20 connecting, 30 sending, 31 sent, 40 receiving,
// 41 received, 100 complete) and may ask for a cancel by answering true.
//
// Threads: one object, one thread; Cancel may be called from any thread.
// Failures are answers (false, an error number, a status); nothing throws
// but std::bad_alloc, and nothing the caller's functions throw is caught.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class CDrxHttpFile {
public:
    // Up to length bytes into buffer; 0 ends the body.
    using BodyReader = std::function<size_t(uint8_t* buffer, size_t length)>;
    // One block of the reply; false refuses it and ends the transfer.
    using ReplyWriter = std::function<bool(const uint8_t* data, size_t length)>;
    // A stage of the exchange; true asks for a cancel.
    using StatusCallback = std::function<bool(uint32_t status)>;

    static constexpr size_t kBlockSize = 2048;

    explicit CDrxHttpFile(std::string agent);
    CDrxHttpFile(const CDrxHttpFile&) = delete;
    CDrxHttpFile& operator=(const CDrxHttpFile&) = delete;

    // Prepares a POST to objectPath (from "/", a query may follow) on host
    // (a name or address, no port) at port (0: 443 when secure, else 80).
    // Anything but a plain host, or a path with blanks or control
    // characters, is refused (false, error InvalidUrl).
    bool Open(const std::string& host, uint16_t port, bool secure, const std::string& objectPath);
    // Milliseconds without data after which the transfer ends (0: none).
    void SetReceiveTimeout(uint32_t ms) { m_receiveMs = ms; }
    void SetConnectTimeout(uint32_t ms) { m_connectMs = ms; }

    // Sends bodyLength bytes read from body (empty reader: no body) and
    // delivers the reply to reply. True when an HTTP answer came back
    // (whatever its status) and was taken whole; false after a network
    // error, a cancel or a refused block (GetError tells which).
    bool Send(uint64_t bodyLength, const BodyReader& body, const ReplyWriter& reply,
              const StatusCallback& status = {});
    // Ends a running Send (error Cancelled) as soon as the transfer notices.
    void Cancel() { m_cancel = true; }

    uint32_t GetStatus() const { return m_status; }
    // The error number of the last Send (DrxHttpError; 0 when none).
    uint32_t GetError() const { return m_error; }
    [[nodiscard]] bool WriteRefused() const { return m_writeRefused; }
    // The value of the reply's header of that name (any case), "" without;
    // good from the first block the writer is given on.
    std::string GetHeader(const std::string& name) const;
    const std::string& GetUrl() const { return m_url; }

private:
    std::string m_agent;
    std::string m_url;
    uint32_t m_receiveMs = 0;
    uint32_t m_connectMs = 30000;
    std::atomic<bool> m_cancel{false};
    uint32_t m_status = 0;
    uint32_t m_error = 0;
    bool m_writeRefused = false;
    std::vector<std::pair<std::string, std::string>> m_headers;
};
