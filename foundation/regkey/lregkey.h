// QVFC::LRegKey: a registry key held by root and path, reading and writing
// named values with defaults. With keep-open the key is opened once and
// stays open; without it each value operation opens the key (creating it
// when missing) and closes it afterwards.
//
// Failure: every operation answers by its result; only Open records a text
// (GetErrorText). Threads: one object per thread. Nothing throws but
// std::bad_alloc.
#pragma once

#include "foundation/lstring.h"
#include "platform/registry/registry.h"

#include <cstdint>
#include <map>
#include <vector>

namespace QVFC {

class LRegKey {
public:
    using HKEY = platform::registry::HKEY;

    LRegKey(HKEY root, const char* path, bool keepOpen = false, bool create = false, bool readOnly = false);
    LRegKey(const LRegKey&) = delete;
    LRegKey& operator=(const LRegKey&) = delete;
    virtual ~LRegKey();

    // Closes an open key and takes the new root and flag. Without a path the
    // path is emptied and the answer is false; with keep-open the answer is
    // Open's, else true.
    bool Attach(HKEY root, const char* path, bool keepOpen = false, bool create = false, bool readOnly = false);
    // With create: creates or opens root\path for all access; else opens it
    // for reading (readOnly) or all access. On failure GetErrorText says why.
    bool Open(bool create = false, bool readOnly = false);
    // False when no key was open.
    [[nodiscard]] bool Close();
    // Whether parent\path exists and allows all access; leaves no key open.
    bool OpenSubKey(HKEY parent, const char* path);
    // Deletes the named sub-key of the open key.
    bool DeleteSubKey(const char* name);

    [[nodiscard]] bool WriteString(const char* name, const char* text);
    // out is -1 unless the value exists and is a 32-bit number.
    bool ReadDword(const char* name, int32_t& out);
    int32_t ReadInt(const char* name, int32_t defaultValue);
    // True only for a stored 1; the default when no number is stored.
    bool ReadBool(const char* name, bool defaultValue);
    // True only for a registry string; out gets its text (without the
    // terminator).
    bool ReadString(const char* name, LString& out);
    bool ReadString(const char* name, LString& out, const char* defaultValue);
    // Copies a string that fits with its terminator; otherwise the default,
    // cut to the buffer, and false.
    bool ReadString(const char* name, char* buffer, uint32_t bufferSize, const char* defaultValue);
    // Every value with a non-empty name and non-empty data, as text; stops
    // at the end or at the first value whose name or data passes 260 bytes.
    void ReadAllValues(std::map<LString, LString>& out);
    // Appends the sub-key names in index order; their number.
    uint32_t EnumSubKeys(std::vector<LString>& out);

    bool IsOpen() const { return m_key != nullptr; }
    HKEY GetHandle() const { return m_key; }
    const LString& GetPath() const { return m_path; }
    const LString& GetErrorText() const { return m_errorText; }

private:
    // Opens (creating) for a value operation; true when the key is open.
    bool Begin(bool& openedHere);
    void End(bool openedHere);

    HKEY m_key = nullptr;
    HKEY m_root = nullptr;
    LString m_path;
    uint8_t m_keepOpen = 0;
    LString m_errorText;
};

// The SID text (S-1-...) of a local account; empty when unknown.
LString GetAccountSidString(const char* accountName);
// The logon session number of the current process; 0 when it cannot be
// read.
uint32_t GetProcessSessionId();

class LSid;
// Both hold equal security identifiers (two empty ones are equal).
bool operator==(const LSid& a, const LSid& b);
bool operator!=(const LSid& a, const LSid& b);

}  // namespace QVFC
