#include "foundation/regkey/lregkey.h"

#include "foundation/wsspi/lsid.h"

#include <algorithm>
#include <cstring>
#include <fstream>

namespace reg = platform::registry;

namespace QVFC {

namespace {

constexpr uint32_t kEnumBufferSize = 261;

LString MessageFor(reg::Status status)
{
    const char* text = nullptr;
    switch (status) {
    case reg::ERROR_FILE_NOT_FOUND: text = "The system cannot find the file specified."; break;
    case reg::ERROR_ACCESS_DENIED: text = "Access is denied."; break;
    case reg::ERROR_INVALID_HANDLE: text = "The handle is invalid."; break;
    case reg::ERROR_INVALID_PARAMETER: text = "The parameter is incorrect."; break;
    case reg::ERROR_BAD_PATHNAME: text = "The specified path is invalid."; break;
    case reg::ERROR_OUTOFMEMORY: text = "Not enough storage is available to complete this operation."; break;
    default: break;
    }
    LString message = text ? LString(text) : LString(std::string(reg::StatusName(status)));
    if (message.size() > 511)
        message.resize(511);
    return message;
}

}  // namespace

LRegKey::LRegKey(HKEY root, const char* path, bool keepOpen, bool create, bool readOnly)
    : m_root(root), m_path(path ? path : ""), m_keepOpen(keepOpen ? 1 : 0)
{
    if (path && keepOpen)
        Open(create, readOnly);
}

LRegKey::~LRegKey()
{
    (void)Close();  // a destructor has no one to tell; every write was stored at once
}

bool LRegKey::Attach(HKEY root, const char* path, bool keepOpen, bool create, bool readOnly)
{
    (void)Close();  // every write was stored at once, and no key open answers false
    m_root = root;
    m_keepOpen = keepOpen ? 1 : 0;
    if (!path) {
        m_path.clear();
        return false;
    }
    m_path = path;
    return keepOpen ? Open(create, readOnly) : true;
}

bool LRegKey::Open(bool create, bool readOnly)
{
    (void)Close();  // every write was stored at once, and no key open answers false
    HKEY key = nullptr;
    const reg::Status status = create ? reg::CreateKey(m_root, m_path, reg::KEY_ALL_ACCESS, &key)
                                      : reg::OpenKey(m_root, m_path, readOnly ? reg::KEY_READ : reg::KEY_ALL_ACCESS, &key);
    if (status != reg::ERROR_SUCCESS) {
        m_errorText = MessageFor(status);
        return false;
    }
    m_key = key;
    return true;
}

bool LRegKey::Close()
{
    // Every registry write is stored at once: there is nothing to flush.
    if (!m_key)
        return false;
    const reg::Status status = reg::CloseKey(m_key);
    m_key = nullptr;
    return status == reg::ERROR_SUCCESS;
}

bool LRegKey::OpenSubKey(HKEY parent, const char* path)
{
    (void)Close();  // every write was stored at once, and no key open answers false
    HKEY key = nullptr;
    if (reg::OpenKey(parent, path ? path : "", reg::KEY_ALL_ACCESS, &key) != reg::ERROR_SUCCESS)
        return false;
    reg::CloseKey(key);
    return true;
}

bool LRegKey::DeleteSubKey(const char* name)
{
    if (!m_key || !name)
        return false;
    return reg::DeleteKey(m_key, name) == reg::ERROR_SUCCESS;
}

bool LRegKey::Begin(bool& openedHere)
{
    openedHere = false;
    if (m_key)
        return true;
    if (!Open(true, false))
        return false;
    openedHere = true;
    return true;
}

void LRegKey::End(bool openedHere)
{
    if (openedHere && !m_keepOpen)
        (void)Close();  // every write was stored at once: closing loses nothing
}

bool LRegKey::WriteString(const char* name, const char* text)
{
    bool opened;
    if (!Begin(opened))
        return false;
    const bool ok = reg::SetString(m_key, name ? name : "", text ? text : "") == reg::ERROR_SUCCESS;
    End(opened);
    return ok;
}

bool LRegKey::ReadDword(const char* name, int32_t& out)
{
    out = -1;
    bool opened;
    if (!Begin(opened))
        return false;
    uint32_t type = 0;
    uint8_t data[4];
    uint32_t size = sizeof data;
    const reg::Status status = reg::QueryValue(m_key, name ? name : "", &type, data, &size);
    End(opened);
    if (status != reg::ERROR_SUCCESS || type != reg::REG_DWORD || size != 4)
        return false;
    out = static_cast<int32_t>(static_cast<uint32_t>(data[0]) | static_cast<uint32_t>(data[1]) << 8 |
                               static_cast<uint32_t>(data[2]) << 16 | static_cast<uint32_t>(data[3]) << 24);
    return true;
}

int32_t LRegKey::ReadInt(const char* name, int32_t defaultValue)
{
    int32_t value;
    return ReadDword(name, value) ? value : defaultValue;
}

bool LRegKey::ReadBool(const char* name, bool defaultValue)
{
    int32_t value;
    return ReadDword(name, value) ? value == 1 : defaultValue;
}

bool LRegKey::ReadString(const char* name, LString& out)
{
    bool opened;
    if (!Begin(opened))
        return false;
    uint32_t type = 0;
    std::vector<uint8_t> data;
    const reg::Status status = reg::QueryValue(m_key, name ? name : "", &type, &data);
    End(opened);
    if (status != reg::ERROR_SUCCESS || type != reg::REG_SZ)
        return false;
    // The text ends at its terminator (or the data's end when it has none).
    const auto end = std::find(data.begin(), data.end(), uint8_t{0});
    out.assign(data.begin(), end);
    return true;
}

bool LRegKey::ReadString(const char* name, LString& out, const char* defaultValue)
{
    if (ReadString(name, out))
        return true;
    out = defaultValue ? defaultValue : "";
    return false;
}

bool LRegKey::ReadString(const char* name, char* buffer, uint32_t bufferSize, const char* defaultValue)
{
    if (!buffer || bufferSize == 0)
        return false;
    LString text;
    if (ReadString(name, text) && text.size() < bufferSize) {
        std::memcpy(buffer, text.c_str(), text.size() + 1);
        return true;
    }
    const char* fallback = defaultValue ? defaultValue : "";
    const size_t n = std::min<size_t>(std::strlen(fallback), bufferSize - 1);
    std::memcpy(buffer, fallback, n);
    buffer[n] = '\0';
    return false;
}

void LRegKey::ReadAllValues(std::map<LString, LString>& out)
{
    bool opened;
    if (!Begin(opened))
        return;
    for (uint32_t index = 0;; ++index) {
        char name[kEnumBufferSize];
        uint32_t nameChars = kEnumBufferSize;
        uint8_t data[kEnumBufferSize];
        uint32_t dataSize = kEnumBufferSize;
        uint32_t type = 0;
        if (reg::EnumValue(m_key, index, name, &nameChars, &type, data, &dataSize) != reg::ERROR_SUCCESS)
            break;
        const auto* end = std::find(data, data + dataSize, uint8_t{0});
        LString text(reinterpret_cast<const char*>(data), static_cast<size_t>(end - data));
        if (nameChars > 0 && !text.empty())
            out[LString(name, nameChars)] = text;
    }
    End(opened);
}

uint32_t LRegKey::EnumSubKeys(std::vector<LString>& out)
{
    bool opened;
    if (!Begin(opened))
        return 0;
    uint32_t count = 0;
    for (uint32_t index = 0;; ++index) {
        char name[kEnumBufferSize];
        uint32_t nameChars = kEnumBufferSize;
        if (reg::EnumKey(m_key, index, name, &nameChars) != reg::ERROR_SUCCESS)
            break;
        out.emplace_back(name, nameChars);
        ++count;
    }
    End(opened);
    return count;
}

LString GetAccountSidString(const char* accountName)
{
    if (!accountName || !*accountName)
        return LString();
    return LookupAccountSidText(accountName);
}

uint32_t GetProcessSessionId()
{
    // The audit login session of the process; unset reads as 4294967295.
    std::ifstream in("/proc/self/sessionid");
    uint64_t id = 0;
    if (!(in >> id) || id >= 0xFFFFFFFFu)
        return 0;
    return static_cast<uint32_t>(id);
}

bool operator==(const LSid& a, const LSid& b)
{
    return a.GetLength() == b.GetLength() &&
           (a.GetLength() == 0 || std::memcmp(a.GetSid(), b.GetSid(), a.GetLength()) == 0);
}

bool operator!=(const LSid& a, const LSid& b)
{
    return !(a == b);
}

}  // namespace QVFC
