// Settings and the pieces of the application shell they rest on (the
// settings root key path, the registry-backed text list).
//
// Every persisted option lives in a settings object: a class derived from
// CDrxSettings that names its key (GetKeyName) and reads or writes its members
// as named values. The values live in the registry (platform/registry) below
// HKEY_CURRENT_USER\<SettingsRootKeyPath()>\<GetKeyName()>, or, after
// UseIniFile(true, path), in the INI file at path (platform/profile), section
// GetKeyName(). Texts are REG_SZ with their terminating zero, numbers
// REG_DWORD; INI numbers are decimal text.
//
// State: settings objects hold no open key, so they may live on the stack.
// The process keeps one open handle per key path (root path and key name)
// and every Get and Write acts through it; a handle whose key was deleted
// meanwhile (by any process, also when the key was made again) or whose
// store moved is opened again by its path, creating the missing levels, and
// the call made again on it. Handles opened inside a batch's registry
// transaction serve that call only. OpenRootKey is taken to open the root
// path's key: an override that opens another root would need its own key
// names. Setting the root path forgets the kept handles.
//
// Failures: nothing throws except std::bad_alloc and nothing is shown to the
// user. A read whose key cannot be opened, whose value is missing or does not
// fit, gives the caller's default; a write whose key cannot be opened does
// nothing (and returns false).
//
// Batches: a Save of several values runs inside a SettingsBatch, so that it
// is stored whole or not at all and a failed write makes the Save answer
// false (see SettingsBatch below).
//
// Threads: the user-interface thread, as in the program. The calls keep no
// process-wide state of their own apart from the root key path and the kept
// key handles, both guarded, so other threads may use objects of their own.
#pragma once

#include "platform/registry/registry.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// ---- The settings root key path ---------------------------------------------

// The root key path every deliverable sets at start-up (the main program's).
inline constexpr const char* kMainProgramSettingsRoot = "SOFTWARE\\Quovella\\Harl Rariduvuv";

// The process-wide settings root key path (below HKEY_CURRENT_USER); none
// while it is not set.
std::optional<std::string> SettingsRootKeyPath();
// Sets it (a start-up initialiser of each deliverable calls this); nullopt
// makes it unset again.
void SetSettingsRootKeyPath(std::optional<std::string> path);

// ---- window placement (the platform's WINDOWPLACEMENT form) ----------------

struct SettingsPoint {
    int32_t x = 0;
    int32_t y = 0;
};

struct SettingsRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

struct WindowPlacement {
    uint32_t length = 0;
    uint32_t flags = 0;
    uint32_t showCmd = 0;
    SettingsPoint ptMinPosition;
    SettingsPoint ptMaxPosition;
    SettingsRect rcNormalPosition;
};
static_assert(sizeof(WindowPlacement) == 44, "WINDOWPLACEMENT is 44 bytes");

inline constexpr uint32_t kWindowPlacementLength = 44;

// Show commands (the platform's SW_* numbers) the placement routines know.
inline constexpr uint32_t kSwHide = 0;
inline constexpr uint32_t kSwShowNormal = 1;
inline constexpr uint32_t kSwShowMinimized = 2;
inline constexpr uint32_t kSwShowMaximized = 3;
inline constexpr uint32_t kSwShowNoActivate = 4;
inline constexpr uint32_t kSwShow = 5;
inline constexpr uint32_t kSwMinimize = 6;
inline constexpr uint32_t kSwShowMinNoActive = 7;
inline constexpr uint32_t kSwShowNa = 8;
inline constexpr uint32_t kSwRestore = 9;

// True when the rectangle's left and top are both negative.
bool IsOffScreenCorner(const SettingsRect& rect);

// What the placement routines need of a window; the user-interface layer
// (util/ui) implements it over a Qt widget, tests over a plain record.
class PlacementWindow {
public:
    virtual ~PlacementWindow() = default;
    // Fills the window's current placement (length already set to 44).
    virtual void GetPlacement(WindowPlacement& placement) const = 0;
    // Moves the window to the placement.
    virtual void SetPlacement(const WindowPlacement& placement) = 0;
    // Whether the window is maximised now.
    virtual bool IsMaximized() const = 0;
};

// ---- Batches of writes -------------------------------------------------------

// Several settings writes as one. While a SettingsBatch lives, every write
// that a settings object makes on this thread joins it:
// - registry writes (values, deletions, key deletions) go into one registry
//   transaction (platform::registry::Transaction), begun at the first of
//   them; reads made after it see the pending values;
// - INI writes are kept and written at Commit, each file in one
//   read-change-write (platform::profile::WritePrivateProfileEntries); reads
//   see the file as it was until then.
// Commit answers true when every write succeeded and the stores took them
// all. Otherwise, and when the batch ends without Commit, nothing of it is
// stored (in the registry and in each INI file alike) and Commit answers
// false. Inside a batch a registry write answers for itself as always; an
// INI write answers true once it is kept (its failure comes at Commit).
// Deleting a value or key that is not there does not fail a batch.
//
// Batches nest: an inner one joins the outer one; its Commit stores nothing
// and answers whether everything so far succeeded, and ending it without
// Commit fails the outer one. Only the outermost Commit stores.
//
// Several INI files, or INI files and the registry, are stored one after the
// other (the files first, then the registry transaction): a failure after a
// file was replaced leaves that file replaced.
//
// Threads: a batch belongs to the thread that made it and ends there; while
// its registry transaction is open other threads' registry calls wait.
class SettingsBatch {
public:
    SettingsBatch();
    ~SettingsBatch();
    SettingsBatch(const SettingsBatch&) = delete;
    SettingsBatch& operator=(const SettingsBatch&) = delete;

    [[nodiscard]] bool Commit();

private:
    bool m_outer;
    bool m_ended = false;
};

// ---- The settings base ------------------------------------------------------

class CDrxSettings {
public:
    using HKEY = platform::registry::HKEY;

    // Room of the INI file path field, with its terminating zero.
    static constexpr size_t kIniPathChars = 260;
    // Work buffer of OpenKey: a key path is at most 1023 characters (longer
    // ones are cut).
    static constexpr size_t kKeyPathChars = 1024;
    // The buffer DeleteKeyTree works in, with its terminating zero.
    static constexpr size_t kDeleteKeyTreeChars = 520;
    // Work buffer of the text-object GetString; its size may not exceed it.
    static constexpr uint32_t kStringWorkChars = 4096;

    CDrxSettings();
    CDrxSettings(const CDrxSettings&) = default;
    CDrxSettings& operator=(const CDrxSettings&) = default;
    virtual ~CDrxSettings();

    // Virtual operations, in their fixed order.
    // The base body (for both): copies location into the INI path field when
    // given (cut to 259 characters), keeps the INI flag, returns true.
    [[nodiscard]] virtual bool Save(const char* location = nullptr);
    virtual bool Load(const char* location = nullptr);
    // The key path below the root (levels separated by backslashes); the INI
    // section name in INI mode.
    virtual std::string GetKeyName() const = 0;
    // Creates or opens HKEY_CURRENT_USER\<root path> for reading and writing;
    // none when the root path is not set or the key cannot be had. The
    // caller closes it.
    virtual HKEY OpenRootKey();

    // use true with a path: INI mode on that file (the path cut to 259
    // characters); otherwise registry mode and an empty path.
    void UseIniFile(bool use, const char* path);
    bool IsIniMode() const { return m_bUseIniFile; }
    const char* GetIniPath() const { return m_szIniPath; }

    // Creates or opens keyPath below OpenRootKey() level by level; none when
    // the root or a level cannot be had. The caller closes the key.
    HKEY OpenKey(const char* keyPath);

    // Value names: in registry mode a null name is the key's unnamed default
    // value (except for WriteString, below); in INI mode the private-profile
    // meanings of null apply.

    // Text reads. buffer: room for size characters with the zero. The stored
    // text, or defaultValue (null counts as empty) when the key cannot be
    // opened, the value is missing or the stored text does not fit. Result:
    // the characters placed in buffer (INI: the private-profile count).
    uint32_t GetString(const char* name, char* buffer, const char* defaultValue, uint32_t size);
    // The same into a text; size must not exceed kStringWorkChars (larger
    // sizes are cut to it).
    uint32_t GetString(const char* name, std::string& text, const char* defaultValue,
                       uint32_t size = kStringWorkChars);

    // Number reads: the stored value, else the default.
    void GetInt(const char* name, int32_t& out, int32_t defaultValue);
    void GetBool(const char* name, bool& out, bool defaultValue);
    void GetLong(const char* name, int32_t& out, int32_t defaultValue);

    // Writes. name null: registry: deletes the object's key (only when it has
    // no subkeys); INI: removes the section. text null: removes the value
    // (entry). Result true on success (inside a batch, INI writes: kept).
    [[nodiscard]] bool WriteString(const char* name, const char* text);
    [[nodiscard]] bool WriteString(const char* name, const std::string& text) { return WriteString(name, text.c_str()); }
    [[nodiscard]] bool WriteDword(const char* name, uint32_t value);
    [[nodiscard]] bool WriteInt(const char* name, int32_t value);

    // Deletes path below parent with everything under it. path is a writable
    // buffer of at least kDeleteKeyTreeChars characters that the routine
    // extends and restores; a subkey path that would not fit makes it fail.
    // A missing key counts as deleted ("Key not found." on standard output).
    static bool DeleteKeyTree(HKEY parent, char* path);

    // Appends the names of the object's key's subkeys; their count (0 when
    // the key cannot be opened).
    size_t GetSubkeyNames(std::vector<std::string>& names);

    // Deletes the object's key with everything below it; false when the root
    // cannot be opened.
    bool DeleteSettingsKey();

    // The window's placement stored as the nine whole numbers
    // ShowCmd, MinLeft, MinTop, MaxLeft, MaxTop, NormalLeft, NormalTop,
    // NormalRight, NormalBottom below the object's key. Saving writes the
    // nine in one batch and answers whether they were stored; restoring
    // always answers true.
    [[nodiscard]] bool SaveWindowPlacement(PlacementWindow& window);
    bool RestoreWindowPlacement(PlacementWindow& window);

    // The last placement saved or applied.
    const WindowPlacement& GetPlacementRecord() const { return m_placement; }

protected:
    WindowPlacement m_placement;
    bool m_bUseIniFile;
    char m_szIniPath[kIniPathChars];

private:
    // Opens the key for one value: OpenKey(GetKeyName()).
    HKEY OpenOwnKey();
    // An INI write: kept inside a batch, else written at once.
    [[nodiscard]] bool WriteIni(const char* name, const char* text);
    std::string IniFile() const;
};

// MoveFileByCopy: moves source onto target by copying: a target that exists is
// made writable and deleted (false when that fails); the copy refuses an
// existing target (false when it fails); the source is made writable and
// deleted, and the result is whether that delete succeeded. Stored paths
// (backslashes allowed) go through NativePath.
[[nodiscard]] bool MoveFileByCopy(const char* source, const char* target);

// ---- CDrxRegistry: copying a settings tree ---------------------------------

class CDrxRegistry : public CDrxSettings {
public:
    CDrxRegistry(const std::string& currentKeyPath, const std::vector<std::string>& oldKeyPaths,
                 bool deleteOldKeys);
    ~CDrxRegistry() override;

    std::string GetKeyName() const override { return m_currentPath; }
    // The fifth virtual operation: nothing to do, true.
    virtual bool Update();

    // Creates or opens destPath below the destination root (full access),
    // opens sourcePath below the source root (read access) and copies the
    // source's tree into it. False when either key cannot be had.
    bool CopyKey(const char* destPath, const char* sourcePath);
    // Copies subkeys (recursively) and values of source into destination.
    // Values of more than 255 bytes, and every value after them or after the
    // unnamed default value, are not copied. Always false (callers ignore
    // it). With delete-old-keys on, each source subkey is deleted after it is
    // copied and the walk stays at its index.
    bool CopyKeyTree(HKEY destination, HKEY source);

    const std::string& CurrentPath() const { return m_currentPath; }
    const std::vector<std::string>& OldPaths() const { return m_oldPaths; }

private:
    static void CopyValues(HKEY destination, HKEY source);

    HKEY m_sourceRoot;
    HKEY m_destRoot;
    std::string m_currentPath;
    std::vector<std::string> m_oldPaths;
    bool m_bDeleteOldKeys;
};

// ---- CStringRegList ---------------------------------------------------------

// A list of at most maxCount texts stored below <name>\ListEntries as the
// values "1" .. maxCount, the most recent first.
class CStringRegList : public CDrxSettings {
public:
    // The size each entry is read with ("room for 255 characters", the
    // terminating zero included: an entry of 255 or more characters does not
    // fit and is skipped).
    static constexpr uint32_t kEntryChars = 255;

    CStringRegList(const std::string& name, int maxCount);
    ~CStringRegList() override;

    std::string GetKeyName() const override { return m_keyName; }

    // Reads "1" .. maxCount into m_list (replacing it), skipping empty ones;
    // the count.
    size_t LoadList();
    // Writes m_list's first maxCount entries as "1".. and deletes the values
    // beyond the list's end, in one batch: false, and the stored list as it
    // was, when a write fails.
    [[nodiscard]] bool SaveList();
    // Trims text; ignores an empty one (true); else puts it first (removing
    // stored equal entries, case-sensitive) and saves (SaveList's result).
    bool Add(const std::string& text);
    // replaceAll false: the given texts first, then the stored ones not among
    // them; replaceAll true: the key is deleted and the given texts saved
    // alone. One batch, deletion included; false when it was not stored.
    [[nodiscard]] bool Replace(const std::vector<std::string>& texts, bool replaceAll);

    const std::vector<std::string>& List() const { return m_list; }
    std::vector<std::string>& List() { return m_list; }
    int MaxCount() const { return m_maxCount; }
    const std::string& Name() const { return m_name; }

protected:
    std::string m_name;
    std::string m_keyName;
    int m_maxCount;
    std::vector<std::string> m_list;
};

// ---- CWindowPositions -------------------------------------------------------

// A settings object whose key name is given at construction; used for the
// placement of dialogs and windows.
class CWindowPositions : public CDrxSettings {
public:
    explicit CWindowPositions(const std::string& keyName) : m_keyName(keyName) {}
    std::string GetKeyName() const override { return m_keyName; }

private:
    std::string m_keyName;
};
