// CDrxHttp: one form-encoded HTTP POST at a time, sent on a worker thread of
// its own over libcurl, with the reply body collected for the caller. The
// caller polls: WaitForPendingRequest until the request has completed (or
// was cancelled), then WaitForPendingRead for the body. Only http and https
// are spoken, redirects included; TLS peers are verified (certificate and
// host name). The system's proxy settings (http_proxy, https_proxy,
// no_proxy) apply. Server and proxy credentials are asked of the callback
// when the server answers 401 or 407, and the request is sent once more
// with them. Nothing here logs: bodies and credentials stay with the
// caller.
//
// Threads: the operations are called from one thread; the callback's
// OnProgress runs on the worker thread. Everything the two share is guarded.
// Failures are answers (false, a status, an error code); nothing throws but
// std::bad_alloc.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The error codes of a completed request (0: none), in the numbering the
// texts of GetInternetErrorText follow.
enum class DrxHttpError : uint32_t {
    None = 0,
    Timeout = 12002,
    Internal = 12004,
    InvalidUrl = 12005,
    UnrecognizedScheme = 12006,
    NameNotResolved = 12007,
    Cancelled = 12017,
    CannotConnect = 12029,
    ConnectionAborted = 12030,
    ConnectionReset = 12031,
    CertificateHostName = 12038,
    CertificateInvalidCa = 12045,
    InvalidServerResponse = 12152,
};

class CDrxHttpCallBack {
public:
    virtual ~CDrxHttpCallBack() = default;
    // A progress text; flag 1 when it reports the end of a request. Called
    // on the worker thread.
    virtual void OnProgress(const char* text, int flag) = 0;
    // The user name and password for the server (401) or the proxy (407);
    // false when there are none. Called on the worker thread.
    virtual bool GetCredentials(std::string& user, std::string& password) = 0;
};

class CDrxHttp {
public:
    CDrxHttp();
    // Cancels a pending request and waits for the worker to end.
    virtual ~CDrxHttp();
    CDrxHttp(const CDrxHttp&) = delete;
    CDrxHttp& operator=(const CDrxHttp&) = delete;

    // Opens the session with the agent text; the callback (not owned, may
    // be null) is kept until Close. False while a request is pending.
    bool Register(const std::string& agent, CDrxHttpCallBack* callback);
    // Prepares a request for verb and objectPath (from "/", a query may
    // follow) on server, by https on port 443 when secure, else http on 80.
    // server is a host name or address, optionally with ":port"; anything
    // else (a scheme, a path, user data, blanks or control characters) is
    // refused. False while a request is pending or before Register.
    bool BuildRequest(const std::string& server, const std::string& objectPath, bool secure,
                      const std::string& verb = "POST");
    // The same from a whole URL; only http:// and https:// are taken.
    bool BuildRequestForUrl(const std::string& url, const std::string& verb = "POST");
    // Sends the prepared request with the form body (null or empty: no
    // body and neither the Accept nor the Content-Type line). Answers at
    // once; false while a request is pending, its completion not yet
    // waited for (its answer would be overwritten) or its reply being
    // read, or when no request was prepared.
    bool SendRequest(const char* body);
    // Waits for the request to complete; false on time-out, else status is
    // the HTTP status (0 after an error or a cancel).
    bool WaitForPendingRequest(uint32_t& status, uint32_t timeoutMs);
    // Appends the reply body to buffer. True at once, reading nothing,
    // while the request is pending or when its status is not 200; false
    // only on time-out.
    bool WaitForPendingRead(std::vector<uint8_t>& buffer, uint32_t timeoutMs);
    // Ends a pending request at once (error Cancelled). Always true.
    bool Cancel();
    // Cancels, then forgets the request, the session and the callback.
    void Close();

    // Time limits of a transfer: connecting and the whole exchange
    // (milliseconds; 0 for the whole: none). Defaults 30 s and 300 s.
    void SetTimeouts(uint32_t connectMs, uint32_t totalMs);

    uint32_t GetError() const;
    // The text of an HTTP status; status 0 gives the recorded error's
    // text when there is one.
    std::string GetStatusText(uint32_t status) const;
    static std::string GetInternetErrorText(uint32_t error);
    static std::string GetHttpStatusText(uint32_t status);

protected:
    // Formats into at most 256 characters and hands the text to the
    // callback (nothing without one).
    void Progress(int flag, const char* format, ...) __attribute__((format(printf, 3, 4)));

private:
    class CEvent {
    public:
        explicit CEvent(bool set) : m_set(set) {}
        void Set();
        void Reset();
        bool Wait(uint32_t timeoutMs);

    private:
        std::mutex m_mutex;
        std::condition_variable m_cv;
        bool m_set;
    };

    void Run(std::string url, std::string verb, std::string host, std::string body, bool withBody);
    void JoinWorker();
    bool IsPending() const;

    mutable std::mutex m_mutex;
    bool m_registered = false;
    std::string m_agent;
    CDrxHttpCallBack* m_callback = nullptr;
    std::string m_url;
    std::string m_host;
    std::string m_verb;
    uint32_t m_status = 0;
    uint32_t m_error = 0;
    bool m_pending = false;
    // Completed, but not yet waited for by the caller.
    bool m_unclaimed = false;
    bool m_reading = false;
    bool m_cancel = false;
    std::vector<uint8_t> m_reply;
    std::string m_body;
    uint32_t m_connectMs = 30000;
    uint32_t m_totalMs = 300000;
    CEvent m_requestEvent{true};
    CEvent m_readEvent{true};
    std::thread m_worker;
};
