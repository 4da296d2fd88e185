// The system registry of settings: a tree of keys below two roots, each key
// holding named values of a type (text, 32-bit number, bytes). Callers were
// written against the Windows registry, so the calls keep its shape and its
// rules: result codes with the Win32 numbers, handles that are opened and
// closed, buffers with sizes in and out, enumeration by index.
//
// Storage: one SQLite file per root ("hive"); where the files lie is in
// README.md and HiveFilePath.
// HKEY_CURRENT_USER is read-write; HKEY_LOCAL_MACHINE is opened read-only and
// every attempt to write to it, or to open one of its keys for writing, fails
// with ERROR_ACCESS_DENIED. A missing HKEY_LOCAL_MACHINE file is an empty hive.
//
// Names: key paths are backslash-separated; each name is matched without
// regard to case (ASCII and the Windows-1252 letters) and keeps the case in
// which it was first created. Value names likewise; the empty value name is
// the key's default value.
//
// Threads and processes: every call may be made from any thread; calls on one
// hive are serialised inside the process. Any number of processes may use the
// same files at once: every write is one SQLite transaction, so it is applied
// whole or not at all, and a write that fails midway leaves the earlier
// content. A handle belongs to the process that opened it; a child made with
// fork() must open its own.
//
// Ownership: a handle returned by CreateKey or OpenKey is the caller's and is
// given back with CloseKey (or held in a UniqueKey). The two root handles are
// never closed; CloseKey on them does nothing.
//
// Nothing here throws except std::bad_alloc.
#pragma once

#include "platform/winerror/winerror.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform::registry {

// Result of every call: 0 on success, else a Win32 error number.
using Status = int32_t;

// Win32 error numbers (platform/winerror/winerror.h); the ones met here:
// ERROR_FILE_NOT_FOUND     key or value missing
// ERROR_ACCESS_DENIED      read-only hive or handle; a key with subkeys or a root deleted
// ERROR_INVALID_HANDLE     null handle, or one from another store file
// ERROR_INVALID_PARAMETER  bad name or access, missing size pointer
// ERROR_BAD_PATHNAME       leading or doubled backslash
// ERROR_MORE_DATA          the caller's buffer is too small
// ERROR_NO_MORE_ITEMS      enumeration past the last item
// ERROR_KEY_DELETED        the handle's key was deleted meanwhile
// ERROR_REGISTRY_CORRUPT   the store file is not a registry store
// ERROR_REGISTRY_IO_FAILED SQLite failed (locked too long, I/O)
// ERROR_OUTOFMEMORY, ERROR_DISK_FULL
using namespace platform::winerror;

// Value types, with the Windows numbers (they are stored in the files).
inline constexpr uint32_t REG_NONE = 0;
inline constexpr uint32_t REG_SZ = 1;
inline constexpr uint32_t REG_EXPAND_SZ = 2;
inline constexpr uint32_t REG_BINARY = 3;
inline constexpr uint32_t REG_DWORD = 4;  // 4 bytes, little-endian
inline constexpr uint32_t REG_MULTI_SZ = 7;
inline constexpr uint32_t REG_QWORD = 11;

// Access a handle is opened with.
using Access = uint32_t;
inline constexpr Access KEY_READ = 0x1;   // query and enumerate
inline constexpr Access KEY_WRITE = 0x2;  // set and delete values, create and delete subkeys
inline constexpr Access KEY_ALL_ACCESS = KEY_READ | KEY_WRITE;

// Longest key name (one level) and value name, in bytes.
inline constexpr size_t kMaxKeyNameLength = 255;
inline constexpr size_t kMaxValueNameLength = 16383;

class KeyObject;  // opaque; defined in registry.cpp
using HKEY = KeyObject*;

extern HKEY const HKEY_CURRENT_USER;
extern HKEY const HKEY_LOCAL_MACHINE;

enum class Disposition {
    CreatedNewKey,
    OpenedExistingKey,
};

// Opens subKey below parent, creating every missing level. An empty subKey
// opens parent itself again; one trailing backslash is ignored. Fails with
// ERROR_ACCESS_DENIED in HKEY_LOCAL_MACHINE when access asks for KEY_WRITE, or
// when a level must be created and parent was not opened for writing.
Status CreateKey(HKEY parent, std::string_view subKey, Access access, HKEY* result,
                 Disposition* disposition = nullptr);

// Opens an existing subKey below parent: ERROR_FILE_NOT_FOUND when any level
// is missing. Same path rules as CreateKey.
Status OpenKey(HKEY parent, std::string_view subKey, Access access, HKEY* result);

// Gives a handle back. Root handles and null are ignored (ERROR_SUCCESS and
// ERROR_INVALID_HANDLE).
Status CloseKey(HKEY key);

// Reads a value. With data null, *dataSize receives the stored size. With
// data given, *dataSize is the room in bytes on entry and the stored size on
// return; when the room is too small the result is ERROR_MORE_DATA and the
// buffer is left alone. type may be null. The bytes are returned as stored
// (a REG_SZ written with its terminating zero reads back with it).
Status QueryValue(HKEY key, std::string_view name, uint32_t* type, uint8_t* data, uint32_t* dataSize);
// The same into a vector, whatever the size.
Status QueryValue(HKEY key, std::string_view name, uint32_t* type, std::vector<uint8_t>* data);

// Stores a value (replacing one of the same name in place, keeping its
// position in the enumeration and the case of its first name).
[[nodiscard]] Status SetValue(HKEY key, std::string_view name, uint32_t type, const void* data, uint32_t dataSize);
// Conveniences: text as REG_SZ with its terminating zero; a number as REG_DWORD.
[[nodiscard]] Status SetString(HKEY key, std::string_view name, std::string_view text);
[[nodiscard]] Status SetDword(HKEY key, std::string_view name, uint32_t value);

// One value of a SetValues call; data is not kept beyond the call.
struct ValueData {
    std::string_view name;
    uint32_t type;
    const void* data;
    uint32_t dataSize;
};
// Several values of one key stored as one write (whole or not at all), each
// as SetValue stores it; the values new to the key enumerate after its
// others, in the order given. A name given twice keeps the last data.
[[nodiscard]] Status SetValues(HKEY key, const ValueData* values, size_t count);

Status DeleteValue(HKEY key, std::string_view name);

// Deletes subKey with its values. ERROR_ACCESS_DENIED when it has subkeys or
// when it is a root; an empty subKey deletes parent's own key. As in Windows,
// deleting needs no write access on the parent handle (a key opened for
// reading may have its subkeys deleted), only a writable hive. Open handles
// to a deleted key answer ERROR_KEY_DELETED.
Status DeleteKey(HKEY parent, std::string_view subKey);

// Deletes subKey with everything below it, in one transaction. An empty
// subKey empties parent (all its values and subkeys) and keeps parent; that
// form needs parent opened for writing.
Status DeleteTree(HKEY parent, std::string_view subKey);

// Gives subKey (below parent) the name newName, with its values and
// subkeys; one statement, parent opened for writing. newName is one name,
// matched without case among its siblings: ERROR_ACCESS_DENIED when another
// sibling has it (a change of case only is allowed), as for a root or a
// read-only hive.
Status RenameKey(HKEY parent, std::string_view subKey, std::string_view newName);

// The subkey at index, ordered by name without regard to case (a stable
// order across processes). nameChars: room including the terminating zero on
// entry, length without it on return; ERROR_MORE_DATA when the name does not
// fit; ERROR_NO_MORE_ITEMS past the last subkey.
Status EnumKey(HKEY key, uint32_t index, char* name, uint32_t* nameChars);
Status EnumKey(HKEY key, uint32_t index, std::string* name);

// The value at index, in the order the values were first set. name and
// nameChars as EnumKey; type may be null; data and dataSize as QueryValue
// (data null asks for the size only). ERROR_MORE_DATA when either the name or
// the data does not fit (*dataSize then holds the size needed).
Status EnumValue(HKEY key, uint32_t index, char* name, uint32_t* nameChars, uint32_t* type,
                 uint8_t* data, uint32_t* dataSize);
Status EnumValue(HKEY key, uint32_t index, std::string* name, uint32_t* type, std::vector<uint8_t>* data);

// Several calls as one: while a Transaction lives, every call this thread
// makes on the hive of root joins one SQLite transaction (BEGIN IMMEDIATE),
// and Commit applies them together; a Transaction that ends without Commit
// rolls all of them back. Each call inside still answers for itself, and one
// that fails takes back only its own part; the caller decides whether the
// rest is committed (the settings layer's batches commit nothing after a
// failed write). A transaction whose begin failed, or that SQLite dropped
// after an error, fails every call made in it and its Commit.
//
// Threads and processes: the hive stays locked for the Transaction's life:
// calls from other threads wait for it, writers in other processes wait up
// to the busy timeout. It is made, used and ended on one thread, and that
// thread must not wait for another thread that uses the hive meanwhile.
// A Transaction made while one is open on the same thread joins it: its
// Commit applies nothing and answers the outer one's state, and ending it
// without Commit spoils the outer one (ERROR_REGISTRY_IO_FAILED).
// HKEY_LOCAL_MACHINE takes no writes: a Transaction on it answers
// ERROR_ACCESS_DENIED.
class Transaction {
public:
    explicit Transaction(HKEY root = HKEY_CURRENT_USER);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // ERROR_SUCCESS while the transaction can still be committed, else what
    // spoiled it.
    Status State() const;
    // Applies every call made in it (the outermost one only) and ends it;
    // ERROR_SUCCESS, or the error that left everything as it was before.
    // A second Commit answers ERROR_INVALID_HANDLE.
    [[nodiscard]] Status Commit();

private:
    void End();

    int hive_;
    bool outer_ = false;
    bool ended_ = false;
};

// Closes the SQLite connections this process holds (open handles stay valid
// and reopen on use). For tests that copy or inspect the files, and for a
// tidy exit.
void CloseStores();

// The file that holds the hive of a root handle, as the environment gives it
// now (see README.md).
std::string HiveFilePath(HKEY root);

// Short name of a status ("ERROR_MORE_DATA"), for log lines.
std::string_view StatusName(Status status);

// A handle that closes itself.
struct KeyCloser {
    void operator()(KeyObject* key) const { CloseKey(key); }
};
using UniqueKey = std::unique_ptr<KeyObject, KeyCloser>;

// A REG_SZ value of subKey from the user's hive, else the machine's, without
// its terminating zeros; empty when neither holds one.
std::string QueryUserOrMachineText(std::string_view subKey, std::string_view name);

}  // namespace platform::registry
