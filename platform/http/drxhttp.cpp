#include "platform/http/drxhttp.h"
#include "platform/http/drxhttpdetail.h"

#include <curl/curl.h>

#include <cctype>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <functional>

namespace {

struct CodeText {
    uint32_t code;
    const char* text;
};

constexpr CodeText kStatusTexts[] = {
    {100, "The request can be continued."},
    {101, "The server has switched protocols in an upgrade header."},
    {200, "The request completed successfully."},
    {201, "The request has been fulfilled and resulted in the creation of a new resource."},
    {202, "The request has been accepted for processing, but the processing has not been completed."},
    {203, "The returned meta information in the entity-header is not the definitive set available from the origin "
          "server."},
    {204, "The server has fulfilled the request, but there is no new information to send back."},
    {205, "The request has been completed, and the client program should reset the document view that caused the "
          "request to be sent to allow the user to easily initiate another input action."},
    {206, "The server has fulfilled the partial GET request for the resource."},
    {300, "The server couldn't decide what to return."},
    {301, "The requested resource has been assigned to a new permanent URI (Uniform Resource Identifier), and any "
          "future references to this resource should be done using one of the returned URIs."},
    {302, "The requested resource resides temporarily under a different URI (Uniform Resource Identifier)."},
    {303, "The response to the request can be found under a different URI (Uniform Resource Identifier) and should "
          "be retrieved using a GET method on that resource."},
    {304, "The requested resource has not been modified."},
    {305, "The requested resource must be accessed through the proxy given by the location field."},
    {307, "The redirected request keeps the same verb. HTTP/1.1 behavior."},
    {400, "The request could not be processed by the server due to invalid syntax."},
    {401, "The requested resource requires user authentication."},
    {402, "Not currently implemented in the HTTP protocol."},
    {403, "The server understood the request, but is refusing to fulfill it."},
    {404, "The server has not found anything matching the requested URI (Uniform Resource Identifier)."},
    {405, "The method used is not allowed."},
    {406, "No responses acceptable to the client were found."},
    {407, "Proxy authentication required."},
    {408, "The server timed out waiting for the request."},
    {409, "The request could not be completed due to a conflict with the current state of the resource. The user "
          "should resubmit with more information."},
    {410, "The requested resource is no longer available at the server, and no forwarding address is known."},
    {411, "The server refuses to accept the request without a defined content length."},
    {412, "The precondition given in one or more of the request header fields evaluated to false when it was tested "
          "on the server."},
    {413, "The server is refusing to process a request because the request entity is larger than the server is "
          "willing or able to process."},
    {414, "The server is refusing to service the request because the request URI (Uniform Resource Identifier) is "
          "longer than the server is willing to interpret."},
    {415, "The server is refusing to service the request because the entity of the request is in a format not "
          "supported by the requested resource for the requested method."},
    {500, "The server encountered an unexpected condition that prevented it from fulfilling the request."},
    {501, "The server does not support the functionality required to fulfill the request."},
    {502, "The server, while acting as a gateway or proxy, received an invalid response from the upstream server it "
          "accessed in attempting to fulfill the request."},
    {503, "The service is temporarily overloaded."},
    {504, "The request was timed out waiting for a gateway."},
    {505, "The server does not support, or refuses to support, the HTTP protocol version that was used in the "
          "request message."},
};

constexpr CodeText kErrorTexts[] = {
    {12001, "No more internet handles could be generated at this time."},
    {12002, "The request has timed out."},
    {12003, "An extended error was returned from the server."},
    {12004, "An internal error has occurred."},
    {12005, "The URL is invalid."},
    {12006, "The URL scheme could not be recognized or is not supported."},
    {12007, "The server name could not be resolved."},
    {12008, "The requested protocol could not be located."},
    {12009, "A request to InternetQueryOption or InternetSetOption specified an invalid option value."},
    {12010, "The length of an option supplied to InternetQueryOption or InternetSetOption is incorrect for the type "
            "of option specified."},
    {12011, "The request option cannot be set, only queried."},
    {12012, "The Win32 Internet function support is being shut down or unloaded."},
    {12013, "The request to connect and log on to the server could not be completed because the supplied user name "
            "is incorrect."},
    {12014, "The request to connect and log on to the server could not be completed because the supplied password "
            "is incorrect."},
    {12015, "The request to connect to and log on to the server failed."},
    {12016, "The requested operation is invalid."},
    {12017, "The operation was canceled."},
    {12018, "The type of handle supplied is incorrect for this operation."},
    {12019, "The requested operation cannot be carried out because the handle supplied is not in the correct "
            "state."},
    {12020, "The request cannot be made via a proxy."},
    {12021, "A required registry value could not be located."},
    {12022, "A required registry value was located but is an incorrect type or has an invalid value."},
    {12023, "Direct network access cannot be made at this time."},
    {12024, "An asynchronous request could not be made because a zero context value was supplied."},
    {12025, "An asynchronous request could not be made because a callback function has not been set."},
    {12026, "The required operation could not be completed because one or more requests are pending."},
    {12027, "The format of the request is invalid."},
    {12028, "The requested item could not be located."},
    {12029, "The attempt to connect to the server failed."},
    {12030, "The connection with the server has been terminated."},
    {12031, "The connection with the server has been reset."},
    {12032, "The Win32 Internet function needs to be called a second time."},
    {12033, "Invalid proxy request."},
    {12036, "The request failed because the handle already exists."},
    {12037, "The SSL certificate date that was received from the server has an invalid date. The certificate is "
            "expired."},
    {12038, "The SSL certificate's hostname does not match the server name."},
    {12039, "Moving from a non-SSL to an SSL connection because of a redirect."},
    {12040, "Moving from an SSL to an non-SSL connection because of a redirect."},
    {12041, "Some of the content being viewed may have come from unsecured servers."},
    {12042, "An attempt was made to change multiple lines of text on a server that is not secure."},
    {12043, "An attempt was made to post data to a sever that is not secure"},
    {12045, "The SSL certificate for the server was issued by a CA that is not in your trust list."},
    {12150, "The requested header could not be located."},
    {12151, "The server did not return any headers."},
    {12152, "The server response could not be parsed."},
    {12153, "The supplied header is invalid."},
    {12154, "The request made to HttpQueryInfo is invalid."},
    {12155, "The header could not be added because it already exists."},
    {12156, "Redirect operation failed."},
};

template <size_t N>
const char* Find(const CodeText (&table)[N], uint32_t code)
{
    for (const CodeText& row : table)
        if (row.code == code)
            return row.text;
    return nullptr;
}

}  // namespace

namespace drxhttp_detail {

uint32_t ErrorOfCurl(int curlCode)
{
    const auto code = static_cast<CURLcode>(curlCode);
    switch (code) {
    case CURLE_OK: return 0;
    case CURLE_OPERATION_TIMEDOUT: return uint32_t(DrxHttpError::Timeout);
    case CURLE_URL_MALFORMAT: return uint32_t(DrxHttpError::InvalidUrl);
    case CURLE_UNSUPPORTED_PROTOCOL: return uint32_t(DrxHttpError::UnrecognizedScheme);
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return uint32_t(DrxHttpError::NameNotResolved);
    case CURLE_ABORTED_BY_CALLBACK: return uint32_t(DrxHttpError::Cancelled);
    case CURLE_COULDNT_CONNECT: return uint32_t(DrxHttpError::CannotConnect);
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR: return uint32_t(DrxHttpError::ConnectionReset);
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE: return uint32_t(DrxHttpError::ConnectionAborted);
    case CURLE_PEER_FAILED_VERIFICATION: return uint32_t(DrxHttpError::CertificateInvalidCa);
    case CURLE_SSL_CONNECT_ERROR: return uint32_t(DrxHttpError::CertificateHostName);
    case CURLE_WEIRD_SERVER_REPLY: return uint32_t(DrxHttpError::InvalidServerResponse);
    default: return uint32_t(DrxHttpError::Internal);
    }
}

namespace {

// ASCII ranges, not <cctype>: under a single-byte locale that would take
// bytes 0x80-0xFF for letters.
bool AsciiDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool AsciiAlnum(unsigned char c) { return AsciiDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool AsciiHexDigit(unsigned char c) { return AsciiDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

}  // namespace

// A host name, an IPv4 address or a bracketed IPv6 one, with an optional
// port: nothing that could carry a scheme, a path or user data.
bool IsHostAndPort(const std::string& server)
{
    if (server.empty() || server.size() > 255)
        return false;
    size_t hostEnd = server.size();
    size_t i = 0;
    if (server[0] == '[') {
        const size_t close = server.find(']');
        if (close == std::string::npos || close == 1)
            return false;
        for (i = 1; i < close; ++i)
            if (!AsciiHexDigit(static_cast<unsigned char>(server[i])) && server[i] != ':' && server[i] != '.')
                return false;
        hostEnd = close + 1;
        if (hostEnd < server.size() && server[hostEnd] != ':')
            return false;
    } else {
        const size_t colon = server.find(':');
        hostEnd = colon == std::string::npos ? server.size() : colon;
        if (hostEnd == 0)
            return false;
        for (i = 0; i < hostEnd; ++i) {
            const unsigned char c = static_cast<unsigned char>(server[i]);
            if (!AsciiAlnum(c) && c != '-' && c != '.')
                return false;
        }
    }
    if (hostEnd == server.size())
        return true;
    const std::string port = server.substr(hostEnd + 1);
    if (port.empty() || port.size() > 5)
        return false;
    for (char c : port)
        if (!AsciiDigit(static_cast<unsigned char>(c)))
            return false;
    const unsigned long number = std::stoul(port);
    return number >= 1 && number <= 65535;
}

// Path and query of a request: printable, no blanks (a caller escapes its
// values), so that nothing ends the request line early.
bool IsObjectPath(const std::string& path)
{
    if (path.empty() || path[0] != '/')
        return false;
    for (char c : path) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u >= 0x7F)
            return false;
    }
    return true;
}

void GlobalInit()
{
    static const CURLcode once = curl_global_init(CURL_GLOBAL_DEFAULT);
    (void)once;
}

}  // namespace drxhttp_detail

namespace {

using drxhttp_detail::GlobalInit;
using drxhttp_detail::IsHostAndPort;
using drxhttp_detail::IsObjectPath;

uint32_t ErrorOf(CURLcode code)
{
    return drxhttp_detail::ErrorOfCurl(code);
}

bool CaseStartsWith(const std::string& text, const char* prefix)
{
    const size_t n = std::strlen(prefix);
    if (text.size() < n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i])
            return false;
    return true;
}

}  // namespace

// ---------------------------------------------------------------- events

void CDrxHttp::CEvent::Set()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_set = true;
    }
    m_cv.notify_all();
}

void CDrxHttp::CEvent::Reset()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_set = false;
}

bool CDrxHttp::CEvent::Wait(uint32_t timeoutMs)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return m_set; });
}

// ---------------------------------------------------------------- client

CDrxHttp::CDrxHttp()
{
    GlobalInit();
}

CDrxHttp::~CDrxHttp()
{
    Cancel();
    JoinWorker();
}

void CDrxHttp::JoinWorker()
{
    if (m_worker.joinable())
        m_worker.join();
}

bool CDrxHttp::IsPending() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_pending;
}

bool CDrxHttp::Register(const std::string& agent, CDrxHttpCallBack* callback)
{
    if (IsPending())
        return false;
    Close();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_agent = agent;
    m_callback = callback;
    m_registered = true;
    return true;
}

bool CDrxHttp::BuildRequest(const std::string& server, const std::string& objectPath, bool secure,
                            const std::string& verb)
{
    if (IsPending() || !IsHostAndPort(server) || !IsObjectPath(objectPath) || verb.empty())
        return false;
    for (char c : verb)
        if (!std::isupper(static_cast<unsigned char>(c)))
            return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_registered)
        return false;
    const bool hasPort = server.back() != ']' && server.find(':', server[0] == '[' ? server.find(']') : 0) !=
                                                     std::string::npos;
    m_host = server;
    m_url = std::string(secure ? "https://" : "http://") + server + (hasPort ? "" : secure ? ":443" : ":80") +
            objectPath;
    m_verb = verb;
    return true;
}

bool CDrxHttp::BuildRequestForUrl(const std::string& url, const std::string& verb)
{
    bool secure = false;
    size_t rest = 0;
    if (CaseStartsWith(url, "https://")) {
        secure = true;
        rest = 8;
    } else if (CaseStartsWith(url, "http://")) {
        rest = 7;
    } else {
        return false;
    }
    const size_t slash = url.find('/', rest);
    const std::string server = url.substr(rest, slash == std::string::npos ? std::string::npos : slash - rest);
    const std::string path = slash == std::string::npos ? std::string("/") : url.substr(slash);
    return BuildRequest(server, path, secure, verb);
}

void CDrxHttp::SetTimeouts(uint32_t connectMs, uint32_t totalMs)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_connectMs = connectMs;
    m_totalMs = totalMs;
}

bool CDrxHttp::SendRequest(const char* body)
{
    std::string url;
    std::string verb;
    std::string host;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_pending || m_unclaimed || m_reading || m_url.empty())
            return false;
        url = m_url;
        verb = m_verb;
        host = m_host;
    }
    // A cancelled transfer may still be winding down.
    JoinWorker();
    const bool withBody = body != nullptr && *body != '\0';
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_body = withBody ? std::string(body) : std::string();
        m_pending = true;
        m_cancel = false;
        m_status = 0;
        m_error = 0;
        m_reply.clear();
    }
    m_requestEvent.Reset();
    m_readEvent.Reset();
    m_worker = std::thread([this, url, verb, host, withBody] {
        std::string copy;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            copy = m_body;
        }
        Run(url, verb, host, copy, withBody);
    });
    return true;
}

namespace {

struct TransferState {
    std::mutex* mutex;
    bool* cancel;
    std::vector<uint8_t> body;
    bool sawResponse = false;
    std::function<void()> onResponse;
};

size_t WriteBody(char* data, size_t size, size_t count, void* user)
{
    auto* state = static_cast<TransferState*>(user);
    state->body.insert(state->body.end(), data, data + size * count);
    return size * count;
}

size_t ReadHeader(char* data, size_t size, size_t count, void* user)
{
    auto* state = static_cast<TransferState*>(user);
    if (!state->sawResponse && size * count >= 5 && std::memcmp(data, "HTTP/", 5) == 0) {
        state->sawResponse = true;
        if (state->onResponse)
            state->onResponse();
    }
    return size * count;
}

int CheckCancel(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto* state = static_cast<TransferState*>(user);
    std::lock_guard<std::mutex> lock(*state->mutex);
    return *state->cancel ? 1 : 0;
}

}  // namespace

void CDrxHttp::Run(std::string url, std::string verb, std::string host, std::string body, bool withBody)
{
    CURL* curl = curl_easy_init();
    TransferState state{&m_mutex, &m_cancel, {}, false, {}};
    state.onResponse = [this] {
        m_readEvent.Reset();
        Progress(0, "Receiving response...\n");
    };
    uint32_t status = 0;
    uint32_t error = curl == nullptr ? uint32_t(DrxHttpError::Internal) : 0;
    curl_slist* headers = nullptr;
    if (curl != nullptr) {
        std::string agent;
        uint32_t connectMs = 0;
        uint32_t totalMs = 0;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            agent = m_agent;
            connectMs = m_connectMs;
            totalMs = m_totalMs;
        }
        if (withBody) {
            headers = curl_slist_append(headers, "Accept: */*");
            headers = curl_slist_append(headers, "Content-Type: application/x-www-form-urlencoded");
        } else {
            // No body: no lines that would describe one.
            headers = curl_slist_append(headers, "Accept:");
            headers = curl_slist_append(headers, "Content-Type:");
        }
        headers = curl_slist_append(headers, "Expect:");
        headers = curl_slist_append(headers, "Cache-Control: no-cache");
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_USERAGENT, agent.c_str());
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(connectMs));
        curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, long(totalMs));
        if (verb == "POST") {
            curl_easy_setopt(curl, CURLOPT_POST, 1L);
            curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
            curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
        } else {
            curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, verb.c_str());
        }
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &WriteBody);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &state);
        curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &ReadHeader);
        curl_easy_setopt(curl, CURLOPT_HEADERDATA, &state);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &CheckCancel);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &state);
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);

        Progress(0, "Connecting to server: %s\n", host.c_str());
        Progress(0, "Sending request...\n");
        // Credentials are asked for once, after the first 401 or 407.
        bool asked = false;
        for (;;) {
            state.body.clear();
            state.sawResponse = false;
            const CURLcode code = curl_easy_perform(curl);
            error = ErrorOf(code);
            status = 0;
            if (code == CURLE_OK) {
                long answered = 0;
                curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answered);
                status = uint32_t(answered);
            }
            if (error != 0 || asked || (status != 401 && status != 407))
                break;
            asked = true;
            CDrxHttpCallBack* callback = nullptr;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                callback = m_callback;
            }
            std::string user;
            std::string password;
            if (callback == nullptr || !callback->GetCredentials(user, password) || user.empty())
                break;
            if (status == 401) {
                curl_easy_setopt(curl, CURLOPT_HTTPAUTH, CURLAUTH_ANY);
                curl_easy_setopt(curl, CURLOPT_USERNAME, user.c_str());
                curl_easy_setopt(curl, CURLOPT_PASSWORD, password.c_str());
            } else {
                curl_easy_setopt(curl, CURLOPT_PROXYAUTH, CURLAUTH_ANY);
                curl_easy_setopt(curl, CURLOPT_PROXYUSERNAME, user.c_str());
                curl_easy_setopt(curl, CURLOPT_PROXYPASSWORD, password.c_str());
            }
            // The copies of the secrets are not kept past the request.
            std::fill(password.begin(), password.end(), '\0');
            Progress(0, "Sending request...\n");
        }
        if (state.sawResponse)
            Progress(0, "Response received\n");
        curl_slist_free_all(headers);
        curl_easy_cleanup(curl);
    }

    bool wasPending = false;
    bool cancelled = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A cancel has already ended the request: what came after is not
        // the answer.
        cancelled = m_cancel;
        if (!cancelled) {
            m_status = status;
            m_error = error;
            m_reply = std::move(state.body);
            wasPending = m_pending;
            m_pending = false;
            m_unclaimed = true;
        }
    }
    if (cancelled)
        return;
    // Told before the waits end, so a caller that waited has heard it.
    if (error == 0)
        Progress(wasPending ? 1 : 0, "Request complete\n");
    else
        Progress(wasPending ? 1 : 0, "Request error: %s\n", GetInternetErrorText(error).c_str());
    m_readEvent.Set();
    m_requestEvent.Set();
}

bool CDrxHttp::WaitForPendingRequest(uint32_t& status, uint32_t timeoutMs)
{
    if (!m_requestEvent.Wait(timeoutMs))
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    status = m_status;
    m_unclaimed = false;
    return true;
}

bool CDrxHttp::WaitForPendingRead(std::vector<uint8_t>& buffer, uint32_t timeoutMs)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_pending || m_status != 200)
            return true;
        m_reading = true;
    }
    if (!m_readEvent.Wait(timeoutMs))
        return false;
    std::vector<uint8_t> reply;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        reply = std::move(m_reply);
        m_reply.clear();
        m_reading = false;
    }
    if (!reply.empty()) {
        Progress(0, "Downloaded %lu bytes.\n", static_cast<unsigned long>(reply.size()));
        buffer.insert(buffer.end(), reply.begin(), reply.end());
        Progress(0, "Read %lu bytes.\n", static_cast<unsigned long>(reply.size()));
    }
    return true;
}

bool CDrxHttp::Cancel()
{
    bool wasPending = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_cancel = true;
        m_unclaimed = false;
        wasPending = m_pending;
        if (m_pending) {
            m_pending = false;
            m_status = 0;
            m_error = uint32_t(DrxHttpError::Cancelled);
        }
        m_reading = false;
    }
    if (wasPending)
        m_requestEvent.Set();
    m_readEvent.Set();
    return true;
}

void CDrxHttp::Close()
{
    Cancel();
    JoinWorker();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_url.clear();
    m_host.clear();
    m_callback = nullptr;
    m_registered = false;
}

uint32_t CDrxHttp::GetError() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_error;
}

std::string CDrxHttp::GetStatusText(uint32_t status) const
{
    if (status == 0) {
        const uint32_t error = GetError();
        if (error != 0)
            return GetInternetErrorText(error);
    }
    return GetHttpStatusText(status);
}

std::string CDrxHttp::GetHttpStatusText(uint32_t status)
{
    const char* text = Find(kStatusTexts, status);
    return text ? text : "Unknown http error.";
}

std::string CDrxHttp::GetInternetErrorText(uint32_t error)
{
    const char* text = Find(kErrorTexts, error);
    return text ? text : "The connection is busy or has timed out. Please try again.";
}

void CDrxHttp::Progress(int flag, const char* format, ...)
{
    CDrxHttpCallBack* callback = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        callback = m_callback;
    }
    if (callback == nullptr)
        return;
    char text[257];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    callback->OnProgress(text, flag);
}
