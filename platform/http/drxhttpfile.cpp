/*
 * Sends one POST through libcurl on the calling thread, streaming the body out and the reply in.
 * Open builds and checks the URL; Send then sets up a fresh curl handle and blocks in
 * curl_easy_perform, during which OnRead, OnHeader, OnWrite and OnProgress run. They share one
 * Transfer on Send's stack, which points at the caller's functions and at the object's cancel flag
 * and header list. A callback ends the transfer through its return value, and Send afterwards
 * turns the flags and the curl result into one error number.
 */
#include "platform/http/drxhttpfile.h"

#include "platform/http/drxhttp.h"
#include "platform/http/drxhttpdetail.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>

namespace {

std::string Lower(std::string text)
{
    // The cast matters: std::tolower is undefined for negative values, which a plain char above
    // 0x7F may have.
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The tail loses all white space, so a raw header line sheds its CR LF here: " text/xml\r\n"
// becomes "text/xml".
std::string Trim(const std::string& text)
{
    size_t start = 0;
    size_t end = text.size();
    while (start < end && (text[start] == ' ' || text[start] == '\t'))
        ++start;
    while (end > start && std::isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    return text.substr(start, end - start);
}

// What the libcurl callbacks share with Send.
struct Transfer {
    CURL* curl = nullptr;
    const CDrxHttpFile::BodyReader* body = nullptr;
    const CDrxHttpFile::ReplyWriter* reply = nullptr;
    const CDrxHttpFile::StatusCallback* status = nullptr;
    std::atomic<bool>* cancel = nullptr;
    // Bytes still owed to the length announced to libcurl; OnRead counts it down.
    uint64_t bodyLeft = 0;
    // Keeps stage 31 from being told twice; Send sets it itself when there is no body.
    bool sentAll = false;
    bool receiving = false;
    // Tells a block the writer refused from a cancel, since OnWrite returns 0 for both.
    bool refused = false;
    std::vector<std::pair<std::string, std::string>>* headers = nullptr;

    // Tells the callback a stage; its cancel request is kept.
    void Tell(uint32_t stage)
    {
        if (status != nullptr && *status && (*status)(stage))
            *cancel = true;
    }
};

size_t OnRead(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    if (*t->cancel)
        return CURL_READFUNC_ABORT;
    // With 5000 bytes left and a larger curl buffer, successive calls ask the reader for at most
    // 2048, 2048 and 904 bytes.
    size_t want = std::min<uint64_t>(t->bodyLeft, size * count);
    want = std::min(want, CDrxHttpFile::kBlockSize);
    size_t got = 0;
    if (want > 0 && t->body != nullptr && *t->body)
        got = (*t->body)(reinterpret_cast<uint8_t*>(data), want);
    // Keeps the unsigned bodyLeft from wrapping below zero when a reader reports more than it was
    // asked for.
    if (got > want)
        got = want;
    t->bodyLeft -= got;
    if (got == 0 && t->bodyLeft > 0)
        return CURL_READFUNC_ABORT;  // the body ended before its length
    if (t->bodyLeft == 0 && !t->sentAll) {
        t->sentAll = true;
        t->Tell(31);
    }
    return got;
}

// Called by libcurl once per header line, status line included; the data has no terminating null,
// hence the explicit length. Names are stored in lower case, which GetHeader relies on.
size_t OnHeader(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    const std::string line(data, size * count);
    if (line.compare(0, 5, "HTTP/") == 0) {
        // A new answer (after a redirect or an interim one) starts over.
        t->headers->clear();
        if (!t->receiving) {
            t->receiving = true;
            t->Tell(40);
        }
    } else {
        const size_t colon = line.find(':');
        if (colon != std::string::npos)
            t->headers->emplace_back(Lower(Trim(line.substr(0, colon))), Trim(line.substr(colon + 1)));
    }
    return size * count;
}

size_t OnWrite(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    const size_t total = size * count;
    if (*t->cancel)
        return 0;
    // The status is asked for on each call because redirects can put several answers in one
    // transfer. Claiming the whole block of an unwanted body lets the transfer run on, so a 404
    // still ends as an answer and not as a write error.
    long status = 0;
    curl_easy_getinfo(t->curl, CURLINFO_RESPONSE_CODE, &status);
    if (status < 200 || status > 299)
        return total;
    // libcurl may deliver more than kBlockSize at once; 5000 bytes reach the writer as 2048, 2048
    // and 904, with the cancel flag checked before each block.
    for (size_t done = 0; done < total;) {
        if (*t->cancel)
            return 0;
        const size_t n = std::min(total - done, CDrxHttpFile::kBlockSize);
        if (!(*t->reply) || !(*t->reply)(reinterpret_cast<const uint8_t*>(data + done), n)) {
            t->refused = true;
            return 0;
        }
        done += n;
    }
    return total;
}

// A non-zero result makes libcurl abort. This lets a cancel take effect while no body bytes move,
// as when waiting for the server.
int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto* t = static_cast<Transfer*>(user);
    return *t->cancel ? 1 : 0;
}

}  // namespace

CDrxHttpFile::CDrxHttpFile(std::string agent) : m_agent(std::move(agent))
{
    drxhttp_detail::GlobalInit();
}

bool CDrxHttpFile::Open(const std::string& host, uint16_t port, bool secure, const std::string& objectPath)
{
    // Cleared first, so a refused Open leaves no earlier target behind and a following Send fails
    // with InvalidUrl.
    m_url.clear();
    m_error = 0;
    // A bare IPv6 address needs brackets to keep its colons apart from the port's: "::1" with port
    // 8443 gives "[::1]:8443". front() is reached only after a colon was found, so never on an
    // empty host.
    const bool v6 = host.find(':') != std::string::npos && host.front() != '[';
    const std::string bracketed = v6 ? "[" + host + "]" : host;
    const uint16_t effective = port != 0 ? port : secure ? 443 : 80;
    const std::string server = bracketed + ":" + std::to_string(effective);
    if (host.empty() || !drxhttp_detail::IsHostAndPort(server) || !drxhttp_detail::IsObjectPath(objectPath)) {
        m_error = uint32_t(DrxHttpError::InvalidUrl);
        return false;
    }
    m_url = std::string(secure ? "https://" : "http://") + server + objectPath;
    return true;
}

std::string CDrxHttpFile::GetHeader(const std::string& name) const
{
    const std::string wanted = Lower(name);
    // When a header occurs more than once, the first one wins.
    for (const auto& header : m_headers)
        if (header.first == wanted)
            return header.second;
    return {};
}

bool CDrxHttpFile::Send(uint64_t bodyLength, const BodyReader& body, const ReplyWriter& reply,
                        const StatusCallback& status)
{
    m_status = 0;
    m_error = 0;
    m_writeRefused = false;
    // A Cancel made before this point is forgotten; one made later, even before the transfer
    // starts, counts.
    m_cancel = false;
    m_headers.clear();
    if (m_url.empty()) {
        m_error = uint32_t(DrxHttpError::InvalidUrl);
        return false;
    }
    CURL* curl = curl_easy_init();
    if (curl == nullptr) {
        m_error = uint32_t(DrxHttpError::Internal);
        return false;
    }
    Transfer t;
    t.curl = curl;
    t.body = &body;
    t.reply = &reply;
    t.status = &status;
    t.cancel = &m_cancel;
    t.headers = &m_headers;
    // An empty reader overrides bodyLength, so the announced size is 0 as well.
    t.bodyLeft = body ? bodyLength : 0;

    curl_slist* headers = nullptr;
    // The request describes no body of its own and waits for no interim
    // answer.
    headers = curl_slist_append(headers, "Content-Type:");
    headers = curl_slist_append(headers, "Expect:");
    headers = curl_slist_append(headers, "Cache-Control: no-cache");
    headers = curl_slist_append(headers, "Pragma: no-cache");
    curl_easy_setopt(curl, CURLOPT_URL, m_url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, m_agent.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(m_connectMs));
    if (m_receiveMs != 0) {
        // No byte for that long ends the transfer, as a receive time-out does.
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
        // libcurl counts this limit in whole seconds, so milliseconds are rounded up: 1500 gives
        // 2, and 1 gives 1 instead of 0, which would switch the limit off.
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, long((m_receiveMs + 999) / 1000));
    }
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(t.bodyLeft));
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, &OnRead);
    curl_easy_setopt(curl, CURLOPT_READDATA, &t);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &OnWrite);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &OnHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &OnProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
    // libcurl leaves the progress callback uncalled unless this is 0.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);

    t.Tell(20);
    t.Tell(30);
    if (t.bodyLeft == 0) {
        t.sentAll = true;
        t.Tell(31);
    }
    // A cancel asked for during the stages above skips the transfer altogether; answered then
    // stays 0.
    const CURLcode code = m_cancel ? CURLE_ABORTED_BY_CALLBACK : curl_easy_perform(curl);
    long answered = 0;
    // Must come before the cleanup, which frees the handle.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answered);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);

    m_writeRefused = t.refused;
    // The flags go before the curl code, because a cancel or a refused block reaches libcurl
    // merely as an aborted callback or a failed write. Cancel outranks refusal.
    if (m_cancel)
        m_error = uint32_t(DrxHttpError::Cancelled);
    else if (t.refused)
        m_error = uint32_t(DrxHttpError::Internal);
    else
        m_error = drxhttp_detail::ErrorOfCurl(code);
    if (m_error != 0)
        return false;
    // Set only on success, so GetStatus gives 0 after an error. A cancel answered to the two last
    // stages no longer changes the result.
    m_status = uint32_t(answered);
    t.Tell(41);
    t.Tell(100);
    return true;
}
