// The report output stream over the utility library's file.
#include "caselib/reports/filestreamsd.h"

#include "platform/codepage/codepage.h"
#include "util/xfile.h"

#include <algorithm>

namespace {

// The wide path as UTF-8 (code points beyond the range become '?').
std::string WidePathToUtf8(const std::wstring& path) {
    std::string out;
    for (wchar_t wc : path) {
        const uint32_t c = static_cast<uint32_t>(wc);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000 && (c < 0xD800 || c > 0xDFFF)) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c >= 0x10000 && c <= 0x10FFFF) {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += '?';
        }
    }
    return out;
}

class CFileStreamSD : public IFileStreamSD {
public:
    ~CFileStreamSD() override {
        if (m_file.IsOpen())
            m_file.Abandon();
    }
    int32_t Open(const std::wstring& path) override {
        if (m_file.IsOpen())
            m_file.Abandon();
        m_failed = false;
        const std::string stored = codepage::FromUtf8(codepage::CodePage::Ansi1252, WidePathToUtf8(path));
        return m_file.Open(stored, kXFileModeWrite) ? eFileStreamOk : eFileStreamOpenFailed;
    }
    bool Write(const void* bytes, size_t n) override {
        if (!m_file.IsOpen() || m_failed)
            return false;
        const char* p = static_cast<const char*>(bytes);
        while (n > 0) {
            const uint32_t chunk = static_cast<uint32_t>(std::min<size_t>(n, 1u << 30));
            if (!m_file.Write(p, chunk)) {
                m_failed = true;
                return false;
            }
            p += chunk;
            n -= chunk;
        }
        return true;
    }
    int32_t Close() override {
        if (!m_file.IsOpen())
            return eFileStreamNotOpen;
        if (m_failed) {
            m_file.Abandon();
            return eFileStreamWriteFailed;
        }
        return m_file.Close() ? eFileStreamOk : eFileStreamCloseFailed;
    }

private:
    XFile m_file;
    bool m_failed = false;
};

FileStreamFactory& Factory() {
    static FileStreamFactory factory;
    return factory;
}

}  // namespace

std::unique_ptr<IFileStreamSD> NewFileStreamSD() { return std::make_unique<CFileStreamSD>(); }

void SetFileStreamFactory(FileStreamFactory factory) { Factory() = std::move(factory); }

std::unique_ptr<IFileStreamSD> CreateFileStreamSD(int32_t* result) {
    int32_t code = eFileStreamOk;
    std::unique_ptr<IFileStreamSD> stream = Factory() ? Factory()(&code) : NewFileStreamSD();
    if (!stream && code == eFileStreamOk)
        code = eFileStreamCreateFailed;
    if (result)
        *result = code;
    return stream;
}
