// The HTTP transfer under the remote access client: a POST of a body taken
// from a sink with the reply written into another sink (CWebCopy), the
// variant that keeps a binary reply in a byte stream for result sets
// (CWebStream), the sinks (CWebFile and its kinds over memory, C files and
// a split file-plus-memory reply), gzip decompression of a downloaded file
// (ZlibEngine) and the adapter that hands transfer status to a progress
// sink (CProgressWrap over CWebProgress).
//
// Transfers run synchronously on the calling thread over platform/http's
// CDrxHttpFile: bodies and replies move in blocks of 2048 bytes, and
// nothing but the memory sinks and the binary stream holds a reply in
// memory. Only http and https are spoken; the host is a plain host name or
// address.
//
// Failures are the boolean result, the error text and the error code;
// nothing thrown inside a transfer leaves it but std::bad_alloc. A
// transfer object belongs to one thread; its cancel mark is set only
// through the status callback (a progress sink asking for a cancel).
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace NGRepos {

// The progress sink of web requests: no window is ever set by this
// library, so the notifications only keep the two status texts.
class CWebProgress {
public:
    virtual ~CWebProgress() = default;
    virtual void Notify(int32_t first, int32_t second);
    // A notification that may ask for a cancel; this sink never does.
    virtual void NotifyCancel(int32_t value, bool& cancel);
    virtual void NotifyDone();
    virtual void SetStatusText1(const std::string& text);
    virtual void SetStatusText2(const std::string& text);
    virtual void ClearStatusTexts();

    const std::string& GetStatusText1() const { return m_text1; }
    const std::string& GetStatusText2() const { return m_text2; }

private:
    std::string m_text1;
    std::string m_text2;
};

// Hands a transfer's status texts to a progress sink (not owned).
class CProgressWrap {
public:
    explicit CProgressWrap(CWebProgress* progress) : m_progress(progress) {}
    virtual ~CProgressWrap() = default;
    // The text becomes the sink's second status text, then the sink is
    // notified with 1; cancel is left clear.
    virtual void OnStatus(const char* text, bool& cancel);

private:
    CWebProgress* m_progress;
};

// ------------------------------------------------------------------ sinks

class CWebFile {
public:
    virtual ~CWebFile() = default;
    virtual uint32_t Read(void* buffer, uint32_t length) = 0;
    virtual uint32_t Write(const void* buffer, uint32_t length) = 0;
    virtual uint64_t GetLength() = 0;
    virtual void Reset() = 0;
    virtual bool Open(const std::string& path) = 0;
    virtual void Close() = 0;
    // The file's path, or null for a sink without one.
    virtual const char* GetPath() const = 0;
    // Back to the first byte for reading, keeping the content: a body is
    // sent whole again by every send of a retried request.
    virtual void Rewind() = 0;
};

// A text in memory with a read position.
class CWebMemFile : public CWebFile {
public:
    CWebMemFile() = default;
    explicit CWebMemFile(std::string text) : m_text(std::move(text)) {}
    uint32_t Read(void* buffer, uint32_t length) override;
    uint32_t Write(const void* buffer, uint32_t length) override;
    uint64_t GetLength() override { return m_text.size(); }
    void Reset() override;
    bool Open(const std::string&) override { return false; }
    void Close() override {}
    const char* GetPath() const override { return nullptr; }
    void Rewind() override { m_position = 0; }

    const std::string& GetText() const { return m_text; }

private:
    std::string m_text;
    size_t m_position = 0;
};

// A C file written from the start ("wb+"); reading rewinds once after
// writing and then reads on.
class CWebFileWriteStd : public CWebFile {
public:
    ~CWebFileWriteStd() override;
    uint32_t Read(void* buffer, uint32_t length) override;
    uint32_t Write(const void* buffer, uint32_t length) override;
    uint64_t GetLength() override { return m_written; }
    void Reset() override;
    bool Open(const std::string& path) override;
    void Close() override;
    const char* GetPath() const override { return m_file ? m_path.c_str() : nullptr; }
    void Rewind() override { Reset(); }
    bool IsOpen() const { return m_file != nullptr; }

protected:
    std::FILE* m_file = nullptr;
    std::string m_path;
    uint64_t m_written = 0;
    bool m_reading = false;
};

// A C file read from the start ("rb+", or "rb" when that is refused).
class CWebFileReadStd : public CWebFile {
public:
    ~CWebFileReadStd() override;
    uint32_t Read(void* buffer, uint32_t length) override;
    uint32_t Write(const void*, uint32_t) override { return 0; }
    uint64_t GetLength() override;
    void Reset() override;
    bool Open(const std::string& path) override;
    void Close() override;
    const char* GetPath() const override { return m_file ? m_path.c_str() : nullptr; }
    void Rewind() override { Reset(); }

private:
    std::FILE* m_file = nullptr;
    std::string m_path;
};

// A reply made of a big-endian 32-bit length N, N bytes for the file and
// the rest (an XML document) for memory; reading serves the memory part.
class CWebFileWriteEx : public CWebFileWriteStd {
public:
    uint32_t Read(void* buffer, uint32_t length) override;
    uint32_t Write(const void* buffer, uint32_t length) override;
    uint64_t GetLength() override { return m_text.size(); }
    void Reset() override;
    bool Open(const std::string& path) override;
    void Rewind() override { m_position = 0; }

    const std::string& GetText() const { return m_text; }
    uint32_t GetFileLength() const { return m_fileLength; }

private:
    enum class Part { Length, File, Memory };
    void StartOver();

    uint32_t m_fileLength = 0;
    int m_shift = 24;
    Part m_part = Part::Length;
    uint64_t m_fileWritten = 0;
    std::string m_text;
    size_t m_position = 0;
};

// ---------------------------------------------------------------- gunzip

class ZlibEngine {
public:
    static constexpr int kOk = 0;
    static constexpr int kErrno = -1;
    static constexpr int kCannotRead = -50;
    static constexpr int kCannotWrite = -51;
    // Decompresses the gzip file source into destination (data that is not
    // gzip passes through unchanged); 0 or one of the codes above or
    // zlib's (negative) error numbers.
    int Gunzip(const std::string& source, const std::string& destination);
};

// ------------------------------------------------------------- transfers

// The stages of an exchange (WinINet's status numbers) as progress texts;
// null for the stages that are not told.
const char* WebStatusText(uint32_t status);

class CWebCopy {
public:
    static constexpr uint32_t kBlockSize = 2048;

    explicit CWebCopy(std::string agent);
    virtual ~CWebCopy();
    CWebCopy(const CWebCopy&) = delete;
    CWebCopy& operator=(const CWebCopy&) = delete;

    // Records the server (port 0: the scheme's default) and the progress
    // sink. False, with the error text, for a host that is not a plain
    // host name or address.
    bool Connect(const std::string& host, bool secure, uint16_t port, CProgressWrap* progress);
    // POSTs the body sink's bytes to objectPath and writes a reply of
    // status 200 to 299 into the reply sink. True for 200 to 298; false
    // for 299 (the reply holds the server's error document, decompressed
    // when it came gzipped into a file sink) and for every failure. No
    // caller adds headers: addHeaders and headerText are not sent.
    bool PostFile(const std::string& objectPath, CWebFile* body, CWebFile* reply, CProgressWrap* progress,
                  bool addHeaders = false, const std::string& headerText = {});
    bool GunzipFile(const std::string& source, const std::string& destination);

    // Read and set by the client around each send.
    std::string m_strError;
    int32_t m_nError = 0;
    uint32_t m_nReceiveTimeout = 0;
    bool m_bCancel = false;

    uint32_t GetStatus() const { return m_nStatus; }
    const std::string& GetHost() const { return m_host; }
    uint16_t GetPort() const { return m_port; }
    bool IsSecure() const { return m_bSecure; }

protected:
    // What one exchange gave.
    struct Exchange {
        bool answered = false;   // an HTTP answer came back whole
        bool refused = false;    // a block was not taken
        uint32_t error = 0;      // the platform's error number
        std::string contentType;
        std::string contentEncoding;
    };
    // Sends the body sink and hands each reply block to write (200 to 299
    // only); status in m_nStatus.
    Exchange Exchange1(const std::string& objectPath, CWebFile* body,
                       const std::function<bool(const uint8_t*, size_t, const std::string& contentType)>& write);
    // The status callback: a stage told to the progress sink; true when
    // the sink asked for a cancel.
    bool OnStatus(uint32_t stage);
    void FailPlatform(uint32_t error);

    std::string m_agent;
    bool m_bStatusCallback = false;
    uint32_t m_nStatus = 0;
    bool m_bSecure = false;
    bool m_connected = false;
    std::string m_host;
    uint16_t m_port = 0;
    CProgressWrap* m_progress = nullptr;
};

// A binary reply kept in memory for a result set, with a position.
class CWebBinaryStream {
public:
    void SetPosition(size_t position) { m_position = position < m_bytes.size() ? position : m_bytes.size(); }
    size_t GetPosition() const { return m_position; }
    // Writes at the position; false when the stream would pass its limit.
    [[nodiscard]] bool Write(const uint8_t* data, size_t length);
    size_t GetSize() const { return m_bytes.size(); }
    const std::vector<uint8_t>& GetBytes() const { return m_bytes; }
    // The stream's limit: a larger result set fails to arrive. Held in
    // memory whole while it is decoded, beside the result set it becomes
    // (kMaxRASResultSetBytes, rasclient.h).
    static constexpr size_t kMaxBytes = size_t(256) << 20;

private:
    std::vector<uint8_t> m_bytes;
    size_t m_position = 0;
};

class CWebStream : public CWebCopy {
public:
    explicit CWebStream(std::string agent);
    // As PostFile, except that a reply of content type
    // "application/octet-stream" goes into the binary stream instead of the
    // reply sink, and a 299 reply is never decompressed.
    bool PostRequest(const std::string& objectPath, CWebFile* body, CWebFile* reply, CProgressWrap* progress,
                     bool addHeaders = false, const std::string& headerText = {});

    CWebBinaryStream& GetStream() { return m_stream; }
    size_t GetStreamSize() const { return m_stream.GetSize(); }

private:
    CWebBinaryStream m_stream;
};

}  // namespace NGRepos
