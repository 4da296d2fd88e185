// The Windows private-profile functions over plain files: read a text or a
// number from a section of an INI file, list its sections or a section's
// keys, write or delete an entry or a whole section. Callers were written
// against the Windows calls, so names, arguments, null meanings, buffer
// rules and result counts are those of Windows. The parsing rules are in
// profile_document.h.
//
// Files are read whole on every call (at most kMaxFileBytes; a larger file
// reads as missing and is never rewritten). A write reads the file, changes
// the lines concerned and replaces the file whole through the one file layer
// (platform/fs), so the original is whole until the new one is; a failure
// is reported and leaves it as it was. A read-only file is not rewritten
// (ERROR_ACCESS_DENIED). Paths are native paths, used as given; a path
// naming a symbolic link writes through to the link's target.
//
// Threads: any thread; calls do not lock each other, and two writers of the
// same file at once may lose one update (as in Windows, read, change, write).
// Failures are reported by the result and by ProfileLastError (per thread).
// Nothing throws except std::bad_alloc.
#pragma once

#include "platform/winerror/winerror.h"

#include <cstddef>
#include <cstdint>

namespace platform::profile {

inline constexpr size_t kMaxFileBytes = 16 * 1024 * 1024;

// Win32 error numbers (platform/winerror/winerror.h) left by the calls below.
using namespace platform::winerror;

// Reads into buffer (size characters). section null: every section name as a
// list (each name ended by a zero, the list by another). key null: the keys
// of the section as such a list. Otherwise the key's value, trimmed, with
// one pair of surrounding single or double quotes removed; when missing, the
// default (null counts as empty) without its trailing blanks. Result: the
// count copied without the final zero; a cut text gives size - 1, a cut list
// size - 2 (ProfileLastError is ERROR_MORE_DATA then).
uint32_t GetPrivateProfileString(const char* section, const char* key, const char* defaultValue, char* buffer,
                                 uint32_t size, const char* file);

// The value's leading decimal digits as a number (an optional sign first;
// "-12" gives the 32-bit pattern of -12), 0 when it starts with no digit,
// defaultValue when the entry is missing or empty.
uint32_t GetPrivateProfileInt(const char* section, const char* key, int32_t defaultValue, const char* file);

// Writes key=value in section, creating the file, the section or the entry.
// value null deletes the entry; key null deletes the section. A section,
// key or value holding a line break, or a key holding '=' or starting with
// ';' or '[', is refused (ERROR_INVALID_PARAMETER): it would change other
// lines of the file. Deleting what is not there succeeds and leaves the file
// alone. Result true on success.
[[nodiscard]] bool WritePrivateProfileString(const char* section, const char* key, const char* value, const char* file);

// One change for WritePrivateProfileEntries, with the meanings of
// WritePrivateProfileString's arguments (key null: the section goes; value
// null: the entry goes). The texts are the caller's.
struct ProfileWrite {
    const char* section;
    const char* key;
    const char* value;
};

// Several changes of one file in one read-change-write: they are applied in
// order to the file's text and the file is replaced once, so it holds either
// all of them or none. Every change is checked first by the rules of
// WritePrivateProfileString; one that would be refused fails the whole call
// (ERROR_INVALID_PARAMETER) before the file is read. No change at all, or
// only deletions of what is not there, leaves the file alone. Result true on
// success.
[[nodiscard]] bool WritePrivateProfileEntries(const char* file, const ProfileWrite* writes, size_t count);

// The error of this thread's last call above (ERROR_SUCCESS after success).
int32_t ProfileLastError();

}  // namespace platform::profile
