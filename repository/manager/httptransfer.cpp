/*
 * Posts a request body to a web server and stores the reply as it arrives, block by block, so that
 * large replies need not sit in memory. PostFile and PostRequest both run Exchange1, which pulls
 * the body out of one sink and pushes each reply block through a callback into another sink or
 * into the binary stream. Connect must have succeeded first, since it only records the server that
 * later exchanges open. The sinks differ in where bytes land, but share the habit of a read
 * position that Rewind puts back to the start. A cancel mark is tested at each block and status
 * stage and outranks the other outcomes when the error text is chosen.
 */
#include "repository/manager/httptransfer.h"

#include "base/sdlogger.h"
#include "platform/http/drxhttp.h"
#include "platform/http/drxhttpdetail.h"
#include "platform/http/drxhttpfile.h"
#include "util/xtemp.h"
#include "base/lfiletest.h"

#include <zlib.h>

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

namespace NGRepos {

namespace {

bool SameNoCase(const std::string& a, const char* b)
{
    const size_t n = std::strlen(b);
    // Both lengths must agree, so a header value with anything after the wanted word, such as
    // "gzip, br" against "gzip", does not match.
    if (a.size() != n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::string Format(const char* format, const std::string& value)
{
    // The format must hold exactly one %s. A longer result is cut at 4095 characters and still
    // ends in a zero byte.
    char text[4096];
    std::snprintf(text, sizeof text, format, value.c_str());
    return text;
}

constexpr char kCanceled[] = "Operation canceled.";
constexpr char kError299[] = "299:Unknown Error, description in inline XML.";

}  // namespace

// ------------------------------------------------------------ progress

void CWebProgress::Notify(int32_t, int32_t) {}

void CWebProgress::NotifyCancel(int32_t, bool& cancel)
{
    cancel = false;
}

void CWebProgress::NotifyDone() {}

void CWebProgress::SetStatusText1(const std::string& text)
{
    m_text1 = text;
}

void CWebProgress::SetStatusText2(const std::string& text)
{
    m_text2 = text;
}

void CWebProgress::ClearStatusTexts()
{
    m_text1.clear();
    m_text2.clear();
}

void CProgressWrap::OnStatus(const char* text, bool& cancel)
{
    cancel = false;
    if (m_progress == nullptr)
        return;
    m_progress->SetStatusText2(text);
    bool ignored = false;
    m_progress->NotifyCancel(1, ignored);
}

// --------------------------------------------------------------- sinks

uint32_t CWebMemFile::Read(void* buffer, uint32_t length)
{
    // m_position never passes the text's size, as only this method advances it and Reset clears
    // both, so the subtraction cannot wrap. At the end of the text n is 0, which tells the reader
    // to stop.
    const size_t n = std::min<size_t>(length, m_text.size() - m_position);
    std::memcpy(buffer, m_text.data() + m_position, n);
    m_position += n;
    return uint32_t(n);
}

uint32_t CWebMemFile::Write(const void* buffer, uint32_t length)
{
    m_text.append(static_cast<const char*>(buffer), length);
    return length;
}

void CWebMemFile::Reset()
{
    // Unlike Rewind, this drops the content as well as the position.
    m_text.clear();
    m_position = 0;
}

CWebFileWriteStd::~CWebFileWriteStd()
{
    if (m_file != nullptr)
        std::fclose(m_file);
}

bool CWebFileWriteStd::Open(const std::string& path)
{
    // Closing first lets one object be opened repeatedly without leaking the former handle. The
    // path is stored even when fopen fails, but GetPath answers null as long as m_file is null.
    Close();
    m_file = std::fopen(path.c_str(), "wb+");
    m_path = path;
    m_written = 0;
    m_reading = false;
    return m_file != nullptr;
}

void CWebFileWriteStd::Close()
{
    if (m_file != nullptr)
        std::fclose(m_file);
    m_file = nullptr;
    m_written = 0;
    m_reading = false;
}

uint32_t CWebFileWriteStd::Write(const void* buffer, uint32_t length)
{
    if (m_file == nullptr || length == 0)
        return 0;
    if (m_reading) {
        // Writing goes on after what was written, not after what was read.
        std::fseek(m_file, 0, SEEK_END);
        // The seek above also meets the C rule that an update stream needs a positioning call
        // between reading and writing.
        m_reading = false;
    }
    const size_t n = std::fwrite(buffer, 1, length, m_file);
    m_written += n;
    return uint32_t(n);
}

uint32_t CWebFileWriteStd::Read(void* buffer, uint32_t length)
{
    if (m_file == nullptr)
        return 0;
    // The first read after writing starts from the beginning; later reads
    // go on, so a reader in blocks comes to the end.
    if (!m_reading) {
        // Flush and rewind let the stream change from writing to reading. Setting m_reading keeps
        // the next call from rewinding again, which would hand out the first block forever.
        std::fflush(m_file);
        std::rewind(m_file);
        m_reading = true;
    }
    return uint32_t(std::fread(buffer, 1, length, m_file));
}

void CWebFileWriteStd::Reset()
{
    // The content and m_written stay. With m_reading set, the next Read starts at byte 0 without
    // another rewind, and the next Write first seeks to the end, so nothing already written is
    // overwritten.
    if (m_file != nullptr) {
        std::fflush(m_file);
        std::rewind(m_file);
        m_reading = true;
    }
}

CWebFileReadStd::~CWebFileReadStd()
{
    if (m_file != nullptr)
        std::fclose(m_file);
}

bool CWebFileReadStd::Open(const std::string& path)
{
    Close();
    m_file = std::fopen(path.c_str(), "rb+");
    // A file without write permission refuses "rb+", so plain reading is tried before giving up.
    if (m_file == nullptr)
        m_file = std::fopen(path.c_str(), "rb");
    m_path = path;
    return m_file != nullptr;
}

void CWebFileReadStd::Close()
{
    if (m_file != nullptr)
        std::fclose(m_file);
    m_file = nullptr;
}

uint32_t CWebFileReadStd::Read(void* buffer, uint32_t length)
{
    return m_file == nullptr ? 0 : uint32_t(std::fread(buffer, 1, length, m_file));
}

uint64_t CWebFileReadStd::GetLength()
{
    if (m_file == nullptr)
        return 0;
    // Measuring moves the file position and leaves it at the start, so a call in the middle of
    // reading makes the reader begin again. An ftell failure counts as length 0.
    std::fseek(m_file, 0, SEEK_END);
    const long size = std::ftell(m_file);
    std::rewind(m_file);
    return size < 0 ? 0 : uint64_t(size);
}

void CWebFileReadStd::Reset()
{
    if (m_file != nullptr)
        std::rewind(m_file);
}

void CWebFileWriteEx::StartOver()
{
    m_fileLength = 0;
    // The first length byte is the most significant one, so it is shifted by 24 bits and the
    // following ones by 16, 8 and 0.
    m_shift = 24;
    m_part = Part::Length;
    m_fileWritten = 0;
    m_text.clear();
    m_position = 0;
}

bool CWebFileWriteEx::Open(const std::string& path)
{
    StartOver();
    return CWebFileWriteStd::Open(path);
}

void CWebFileWriteEx::Reset()
{
    // Only the read positions go back; the parsed length, the current part and the memory text are
    // kept. StartOver is what clears those.
    CWebFileWriteStd::Reset();
    m_position = 0;
}

uint32_t CWebFileWriteEx::Write(const void* buffer, uint32_t length)
{
    // Splits the stream with a small state machine whose state lives in members, so a block may
    // end anywhere, even inside the length. For a first block of 10 bytes with N = 3, 4 bytes go
    // to the length, 3 to the file and 3 to memory, all in one call.
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    uint32_t at = 0;
    while (at < length && m_part == Part::Length) {
        // The bytes 00 00 01 02 add up as 0 + 0 + 256 + 2 = 258. After the fourth byte m_shift is
        // -8, which ends the length part.
        m_fileLength += uint32_t(bytes[at++]) << m_shift;
        m_shift -= 8;
        if (m_shift < 0)
            m_part = Part::File;
    }
    if (m_part == Part::File) {
        const uint64_t want = m_fileLength - m_fileWritten;
        // Taking the smaller of what the file still wants and what the block still holds keeps the
        // bytes behind the file part out of the file.
        const uint32_t n = uint32_t(std::min<uint64_t>(want, length - at));
        if (n > 0) {
            CWebFileWriteStd::Write(bytes + at, n);
            m_fileWritten += n;
            at += n;
        }
        // This also holds at once for N = 0, so an empty file part is closed as soon as the length
        // is complete and the rest goes to memory.
        if (m_fileWritten == m_fileLength) {
            if (m_file != nullptr)
                std::fflush(m_file);
            // The file is closed as soon as its last byte is in, before the reply ends. From then
            // on GetPath answers null, while GetLength and Read go on serving the memory text.
            CWebFileWriteStd::Close();
            m_part = Part::Memory;
        }
    }
    if (m_part == Part::Memory && at < length)
        m_text.append(reinterpret_cast<const char*>(bytes + at), length - at);
    return length;
}

uint32_t CWebFileWriteEx::Read(void* buffer, uint32_t length)
{
    const size_t n = std::min<size_t>(length, m_text.size() - m_position);
    std::memcpy(buffer, m_text.data() + m_position, n);
    m_position += n;
    return uint32_t(n);
}

// ---------------------------------------------------------------- gunzip

int ZlibEngine::Gunzip(const std::string& source, const std::string& destination)
{
    // The destination is opened, and so emptied, before the source is tried; a source that cannot
    // be opened leaves an empty destination behind.
    std::FILE* out = std::fopen(destination.c_str(), "wb");
    if (out == nullptr)
        return kCannotWrite;
    gzFile in = gzopen(source.c_str(), "rb6");
    if (in == nullptr) {
        std::fclose(out);
        return kCannotRead;
    }
    int result = kOk;
    std::vector<uint8_t> buffer(4096);
    for (;;) {
        const int n = gzread(in, buffer.data(), unsigned(buffer.size()));
        if (n == 0)
            break;
        if (n < 0) {
            int code = 0;
            gzerror(in, &code);
            // gzerror may report a system error or no negative code at all; both become kErrno, so
            // that a failed read never looks like success. Others, such as Z_DATA_ERROR (-3), pass
            // through.
            result = code == Z_ERRNO || code >= 0 ? kErrno : code;
            break;
        }
        if (std::fwrite(buffer.data(), 1, size_t(n), out) != size_t(n)) {
            result = kErrno;
            break;
        }
    }
    // A source cut off in the middle of its gzip data can read as a normal end above; gzclose is
    // what reports it, as Z_BUF_ERROR. Its answer is therefore kept and checked below.
    const int closed = gzclose(in);
    // fclose stands first in the condition so that it runs whatever the result is. It writes out
    // the last buffered bytes, so a full disk may show only here. An earlier error is not
    // replaced.
    if (std::fclose(out) != 0 && result == kOk)
        result = kErrno;
    if (result == kOk && closed != Z_OK && closed != Z_STREAM_END)
        result = closed == Z_BUF_ERROR ? Z_BUF_ERROR : kErrno;
    return result;
}

// ------------------------------------------------------------- transfers

const char* WebStatusText(uint32_t status)
{
    switch (status) {
    case 10: return "Resolving hostname...";
    case 11: return "Hostname resolved.";
    case 20: return "Connecting to server.";
    case 21: return "Connected to server.";
    case 30: return "Sending request...";
    case 31: return "Request sent.";
    case 40: return "Receiving response...";
    case 41: return "Response received.";
    case 50: return "Closing connection...";
    case 51: return "Connection closed.";
    case 60:
    case 70: return nullptr;
    case 100: return "Request complete.";
    case 110: return "Redirected.";
    case 120: return "Intermediate response.";
    case 200: return "Status state change.";
    default: return "Updating...";
    }
}

CWebCopy::CWebCopy(std::string agent) : m_agent(std::move(agent)) {}

CWebCopy::~CWebCopy()
{
    m_connected = false;
    m_bStatusCallback = false;
}

bool CWebCopy::Connect(const std::string& host, bool secure, uint16_t port, CProgressWrap* progress)
{
    // Nothing is sent here. m_connected stays false until the host has passed the check, so after
    // a failed call the posts answer "Not connected."
    m_bCancel = false;
    m_bSecure = secure;
    m_progress = progress;
    m_bStatusCallback = true;
    m_connected = false;
    const uint16_t effective = port != 0 ? port : secure ? 443 : 80;
    // A colon marks an IPv6 address, which needs brackets in front of a port: "::1" with port 0
    // and secure set is checked as "[::1]:443". The host itself is stored without brackets and the
    // port as given, 0 included.
    const bool v6 = host.find(':') != std::string::npos;
    if (host.empty() || !drxhttp_detail::IsHostAndPort((v6 ? "[" + host + "]" : host) + ":" +
                                                       std::to_string(effective))) {
        m_strError = CDrxHttp::GetInternetErrorText(uint32_t(DrxHttpError::InvalidUrl));
        return false;
    }
    m_host = host;
    m_port = port;
    m_connected = true;
    return true;
}

bool CWebCopy::OnStatus(uint32_t stage)
{
    const char* text = WebStatusText(stage);
    // Stages without a text still return the mark, so a cancel noted earlier stops the transfer at
    // these stages too.
    if (text == nullptr || m_progress == nullptr)
        return m_bCancel;
    bool cancel = false;
    m_progress->OnStatus(text, cancel);
    if (cancel && !m_bCancel)
        m_bCancel = true;
    return m_bCancel;
}

void CWebCopy::FailPlatform(uint32_t error)
{
    m_nError = int32_t(error);
    // A canceled transfer also ends as a platform failure, so the cancel text takes precedence,
    // while m_nError keeps the platform's number.
    m_strError = m_bCancel ? kCanceled : CDrxHttp::GetInternetErrorText(error);
}

CWebCopy::Exchange CWebCopy::Exchange1(
    const std::string& objectPath, CWebFile* body,
    const std::function<bool(const uint8_t*, size_t, const std::string&)>& write)
{
    Exchange result;
    CDrxHttpFile file(m_agent);
    // A bare page is asked for from the server's root.
    const std::string target = objectPath.empty() || objectPath[0] != '/' ? "/" + objectPath : objectPath;
    // On this early return m_nStatus still holds the value of the previous exchange, so callers
    // must look at answered before they read it.
    if (!file.Open(m_host, m_port, m_bSecure, target)) {
        result.error = file.GetError();
        return result;
    }
    if (m_nReceiveTimeout != 0)
        file.SetReceiveTimeout(m_nReceiveTimeout);
    // The body may have been read by an earlier send, so it is put back to its start before its
    // length is taken and its bytes are pulled.
    if (body != nullptr)
        body->Rewind();
    const uint64_t length = body != nullptr ? body->GetLength() : 0;
    CDrxHttpFile::BodyReader reader;
    if (body != nullptr && length > 0)
        reader = [this, body](uint8_t* buffer, size_t want) -> size_t {
            if (m_bCancel)
                return 0;
            // One call delivers at most 2048 bytes, even when more is wanted; a request for 5000
            // takes three calls.
            return body->Read(buffer, uint32_t(std::min<size_t>(want, kBlockSize)));
        };
    const CDrxHttpFile::ReplyWriter writer = [&](const uint8_t* data, size_t n) {
        if (m_bCancel)
            return false;
        // The content type goes along with each block because PostRequest chooses the destination
        // by it while the reply is still arriving.
        return write(data, n, file.GetHeader("Content-Type"));
    };
    const bool answered = file.Send(length, reader, writer, [this](uint32_t stage) { return OnStatus(stage); });
    m_nStatus = file.GetStatus();
    // The writer returns false for a cancel just as it does for a full sink. Masking both results
    // with m_bCancel keeps a cancel from being reported as a local write failure.
    result.answered = answered && !m_bCancel;
    result.refused = file.WriteRefused() && !m_bCancel;
    result.error = answered ? 0 : file.GetError();
    result.contentType = file.GetHeader("Content-Type");
    result.contentEncoding = file.GetHeader("Content-Encoding");
    return result;
}

bool CWebCopy::GunzipFile(const std::string& source, const std::string& destination)
{
    // Checked before the engine runs, because Gunzip would empty the destination even for a
    // missing source.
    if (!QVFC::PathExists(source)) {
        m_strError = Format("Failed to find '%s' for reading.", source);
        return false;
    }
    ZlibEngine engine;
    // The cases are ZlibEngine's own codes (-51 and -50) and zlib's negative error numbers.
    switch (engine.Gunzip(source, destination)) {
    case 0: return true;
    case -51: m_strError = Format("Failed to open '%s' for writing.", destination); break;
    case -50: m_strError = Format("Failed to open '%s' for reading.", source); break;
    case -6: m_strError = "Unknown gzip error. (zLib version)"; break;
    case -5: m_strError = "Unknown gzip error. (zLib buffer)"; break;
    case -4: m_strError = "Unknown gzip error. (zLib memory)"; break;
    case -3: m_strError = "Unknown gzip error. (zLib data)"; break;
    case -2: m_strError = "Unknown gzip error. (zLib stream)"; break;
    case -1: m_strError = "Unknown gzip error. (zLib errno)"; break;
    default: m_strError = "Unknown gzip error."; break;
    }
    return false;
}

bool CWebCopy::PostFile(const std::string& objectPath, CWebFile* body, CWebFile* reply, CProgressWrap* progress,
                        bool, const std::string&)
{
    // The mark is cleared at the start, so a cancel set before the call has no effect on it.
    m_bCancel = false;
    m_progress = progress;
    if (!m_connected) {
        m_strError = "Not connected.";
        return false;
    }
    uint64_t downloaded = 0;
    const Exchange exchange = Exchange1(objectPath, body, [&](const uint8_t* data, size_t n, const std::string&) {
        // Returning false stops the transfer. A null reply sink therefore fails only when the
        // server actually sends reply bytes.
        if (reply == nullptr || reply->Write(data, uint32_t(n)) != n)
            return false;
        downloaded += n;
        return true;
    });
    // The order of these checks decides the message: cancel first, then a refused block, then a
    // platform failure, and the HTTP status last, since it means something only after a whole
    // answer.
    if (m_bCancel) {
        m_strError = kCanceled;
        return false;
    }
    if (exchange.refused) {
        m_strError = "Failed to write the http-post response to a local file.";
        return false;
    }
    if (!exchange.answered) {
        FailPlatform(exchange.error);
        return false;
    }
    if (m_nStatus < 200 || m_nStatus > 299) {
        m_nError = int32_t(m_nStatus);
        char text[64];
        std::snprintf(text, sizeof text, "Http error code: %lu", static_cast<unsigned long>(m_nStatus));
        m_strError = text;
        return false;
    }
    SDLogPPDebugF("CWebCopy::PostFile() - %d bytes downloaded", int(downloaded));
    if (m_nStatus != 299)
        return true;
    m_strError = kError299;
    if (SameNoCase(exchange.contentEncoding, "gzip") && reply != nullptr && reply->GetPath() != nullptr) {
        // The error document came zipped into a file: put it there in clear.
        const std::string path = reply->GetPath();
        reply->Close();
        CTempFile temp;
        if (temp.IsFailed() || temp.GetFileName().empty()) {
            m_strError = "Unable to create temp file";
            return false;
        }
        if (!GunzipFile(path, temp.GetFileName()))
            return false;
        CWebFileReadStd clear;
        // The clear copy is opened first; only when that works is the reply reopened, which
        // empties it for the plain text. The reply sink stays open afterwards, ready for reading.
        if (!clear.Open(temp.GetFileName()) || !reply->Open(path))
            return false;
        uint8_t block[kBlockSize];
        for (uint32_t n; (n = clear.Read(block, kBlockSize)) > 0;)
            reply->Write(block, n);
        m_strError = kError299;
    }
    // Even a well decompressed document ends in false, because status 299 carries an error
    // description, not a result.
    return false;
}

bool CWebBinaryStream::Write(const uint8_t* data, size_t length)
{
    // Testing length first keeps the subtraction from wrapping, and subtracting instead of adding
    // keeps the sum from overflowing.
    if (length > kMaxBytes || m_position > kMaxBytes - length)
        return false;
    // Bytes under the position are overwritten and the stream grows only by what is missing: with
    // 10 bytes, position 8 and length 5 it becomes 13 bytes long.
    if (m_position + length > m_bytes.size())
        m_bytes.resize(m_position + length);
    std::memcpy(m_bytes.data() + m_position, data, length);
    m_position += length;
    return true;
}

CWebStream::CWebStream(std::string agent) : CWebCopy(std::move(agent)) {}

bool CWebStream::PostRequest(const std::string& objectPath, CWebFile* body, CWebFile* reply,
                             CProgressWrap* progress, bool, const std::string&)
{
    m_bCancel = false;
    m_progress = progress;
    bool ok = false;
    if (!m_connected) {
        m_strError = "Not connected.";
    } else {
        // The previous result is dropped here, so a caller must be done with GetStream before it
        // posts again.
        m_stream = CWebBinaryStream();
        // Exchange tells only that some block was refused; this flag tells which of the two
        // destinations refused it.
        bool streamRefused = false;
        const Exchange exchange =
            Exchange1(objectPath, body, [&](const uint8_t* data, size_t n, const std::string& contentType) {
                if (SameNoCase(contentType, "application/octet-stream")) {
                    if (!m_stream.Write(data, n)) {
                        streamRefused = true;
                        return false;
                    }
                    return true;
                }
                return reply != nullptr && reply->Write(data, uint32_t(n)) == n;
            });
        if (m_bCancel) {
            m_strError = kCanceled;
        } else if (exchange.refused) {
            m_strError = streamRefused ? "Failed to write response to output stream."
                                       : "Failed to write the http-post response to a local file.";
        } else if (!exchange.answered) {
            FailPlatform(exchange.error);
        } else if (m_nStatus < 200 || m_nStatus > 299) {
            m_nError = int32_t(m_nStatus);
            char text[64];
            std::snprintf(text, sizeof text, "Http error code: %lu", static_cast<unsigned long>(m_nStatus));
            m_strError = text;
        } else if (m_nStatus == 299) {
            m_strError = kError299;
        } else {
            // Writing left the position at the end; the reader of the result set starts from the
            // first byte.
            m_stream.SetPosition(0);
            SDLogPPDebugF("Wrote %d bytes from Response to output Stream", int(m_stream.GetSize()));
            ok = true;
        }
    }
    if (!ok)
        SDLogPPInfoF("CWebStream::PostRequest(): %s", m_strError.c_str());
    return ok;
}

}  // namespace NGRepos
