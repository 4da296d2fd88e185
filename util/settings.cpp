// Settings over the registry and INI files, the settings root key path, the
// registry-backed text list and the stored window placement.
#include "util/settings.h"

#include "foundation/lstring.h"
#include "platform/profile/profile.h"
#include "platform/fs/fs.h"
#include "util/pathfs.h"
#include "util/xfilesys.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace reg = platform::registry;
namespace prof = platform::profile;

namespace {

std::mutex g_rootMutex;
std::optional<std::string> g_rootPath;

// Copies text into a buffer of size characters, always terminated (when size
// is not 0); the count copied.
size_t BoundedCopy(char* buffer, size_t size, const char* text)
{
    if (size == 0)
        return 0;
    const size_t length = text != nullptr ? std::min(std::strlen(text), size - 1) : 0;
    if (length > 0)
        std::memcpy(buffer, text, length);
    buffer[length] = '\0';
    return length;
}

// The C library's atol on a 32-bit long: overflow gives LONG_MAX or LONG_MIN.
int32_t Atol32(const char* text)
{
    errno = 0;
    const long long value = std::strtoll(text, nullptr, 10);
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

// Reads a value of at most 4 bytes; ERROR_SUCCESS with out set when it
// could be read.
reg::Status QueryDword(reg::HKEY key, const char* name, uint32_t& out)
{
    uint8_t data[4] = {0, 0, 0, 0};
    uint32_t size = sizeof data;
    const reg::Status status = reg::QueryValue(key, name, nullptr, data, &size);
    if (status == reg::ERROR_SUCCESS)
        out = static_cast<uint32_t>(data[0]) | static_cast<uint32_t>(data[1]) << 8 |
              static_cast<uint32_t>(data[2]) << 16 | static_cast<uint32_t>(data[3]) << 24;
    return status;
}

// ---- the batch of this thread ------------------------------------------------

// An INI write kept until its batch commits.
struct IniWrite {
    std::string file;
    std::string section;
    std::optional<std::string> key;
    std::optional<std::string> value;
};

struct BatchState {
    int depth = 0;  // open SettingsBatch objects
    bool failed = false;
    std::unique_ptr<reg::Transaction> registry;  // from the first registry write on
    std::vector<IniWrite> ini;
};

thread_local BatchState t_batch;

bool InBatch()
{
    return t_batch.depth > 0;
}

// Called before each registry write: inside a batch the write joins its
// transaction, begun here the first time.
void JoinRegistry()
{
    if (!InBatch() || t_batch.registry)
        return;
    t_batch.registry = std::make_unique<reg::Transaction>(reg::HKEY_CURRENT_USER);
    if (t_batch.registry->State() != reg::ERROR_SUCCESS)
        t_batch.failed = true;
}

// A write's outcome; a failed one fails the batch it belongs to.
bool Note(bool ok)
{
    if (!ok && InBatch())
        t_batch.failed = true;
    return ok;
}

bool KeepIniWrite(const std::string& file, const std::string& section, const char* key, const char* value)
{
    IniWrite write{file, section, std::nullopt, std::nullopt};
    if (key != nullptr)
        write.key = key;
    if (value != nullptr)
        write.value = value;
    t_batch.ini.push_back(std::move(write));
    return true;
}

// The kept INI writes, each file in one read-change-write, files in the
// order they were first written.
bool WriteIniFiles(const std::vector<IniWrite>& writes)
{
    std::vector<const std::string*> files;
    for (const IniWrite& write : writes) {
        if (std::none_of(files.begin(), files.end(), [&write](const std::string* f) { return *f == write.file; }))
            files.push_back(&write.file);
    }
    for (const std::string* file : files) {
        std::vector<prof::ProfileWrite> changes;
        for (const IniWrite& write : writes) {
            if (write.file == *file)
                changes.push_back({write.section.c_str(), write.key ? write.key->c_str() : nullptr,
                                   write.value ? write.value->c_str() : nullptr});
        }
        if (!prof::WritePrivateProfileEntries(file->c_str(), changes.data(), changes.size()))
            return false;
    }
    return true;
}

void ResetBatch()
{
    t_batch.registry.reset();  // rolls back what was not committed
    t_batch.ini.clear();
    t_batch.failed = false;
    t_batch.depth = 0;
}

// ---- the open key of each settings key path ---------------------------------

// Opening a settings key walks its path level by level; a value read or
// written through a key already open costs one statement. So the process
// keeps one open handle per key path (root path and key name) and uses it
// while it answers. A handle whose key was deleted meanwhile, by this or any
// other process, answers ERROR_KEY_DELETED (also when a key of that name was
// made again: key ids are never reused), and one whose store moved answers
// ERROR_INVALID_HANDLE: then the key is opened again by its path and the call
// made once more. Handles opened inside a registry transaction are not kept:
// the key may vanish with the transaction.
using SharedKey = std::shared_ptr<reg::KeyObject>;

// More key paths than this and the cache starts again.
constexpr size_t kMaxOpenKeys = 64;

std::mutex g_openKeysMutex;
std::unordered_map<std::string, SharedKey> g_openKeys;

void ForgetOpenKeys()
{
    std::lock_guard<std::mutex> lock(g_openKeysMutex);
    g_openKeys.clear();
}

// The object's own key: the kept handle, or (reopen, or none kept) one
// opened now with CDrxSettings::OpenKey. None when it cannot be had.
SharedKey OwnKey(CDrxSettings& settings, bool reopen)
{
    const std::optional<std::string> root = SettingsRootKeyPath();
    if (!root)
        return {};
    const std::string name = settings.GetKeyName();
    std::string path = *root;
    path += '\0';  // no key path holds a zero: root and name stay apart
    path += name;
    if (!reopen) {
        std::lock_guard<std::mutex> lock(g_openKeysMutex);
        const auto kept = g_openKeys.find(path);
        if (kept != g_openKeys.end())
            return kept->second;
    }
    reg::HKEY opened = settings.OpenKey(name.c_str());
    if (opened == nullptr)
        return {};
    SharedKey key(opened, reg::CloseKey);
    if (!t_batch.registry) {
        std::lock_guard<std::mutex> lock(g_openKeysMutex);
        if (g_openKeys.size() >= kMaxOpenKeys && g_openKeys.count(path) == 0)
            g_openKeys.clear();
        g_openKeys[path] = key;
    }
    return key;
}

// call(key) on the object's own key, once more on the key opened again when
// the kept handle no longer answers; none when the key cannot be had.
template <class Call>
std::optional<reg::Status> OnOwnKey(CDrxSettings& settings, const Call& call)
{
    SharedKey key = OwnKey(settings, false);
    if (!key)
        return std::nullopt;
    reg::Status status = call(key.get());
    if (status == reg::ERROR_KEY_DELETED || status == reg::ERROR_INVALID_HANDLE) {
        key = OwnKey(settings, true);
        if (!key)
            return std::nullopt;
        status = call(key.get());
    }
    return status;
}

}  // namespace

// ---- SettingsBatch ---------------------------------------------------------

SettingsBatch::SettingsBatch() : m_outer(t_batch.depth++ == 0) {}

SettingsBatch::~SettingsBatch()
{
    if (m_ended)
        return;
    if (m_outer) {
        ResetBatch();
    } else {
        t_batch.failed = true;
        --t_batch.depth;
    }
}

bool SettingsBatch::Commit()
{
    if (m_ended)
        return false;
    m_ended = true;
    if (!m_outer) {
        --t_batch.depth;
        return !t_batch.failed;
    }
    bool ok = !t_batch.failed && WriteIniFiles(t_batch.ini);
    if (ok && t_batch.registry)
        ok = t_batch.registry->Commit() == reg::ERROR_SUCCESS;
    ResetBatch();
    return ok;
}

// ---- the settings root key path --------------------------------------------

std::optional<std::string> SettingsRootKeyPath()
{
    std::lock_guard<std::mutex> lock(g_rootMutex);
    return g_rootPath;
}

void SetSettingsRootKeyPath(std::optional<std::string> path)
{
    {
        std::lock_guard<std::mutex> lock(g_rootMutex);
        g_rootPath = std::move(path);
    }
    ForgetOpenKeys();  // a new root is often a new store as well (tests)
}

bool IsOffScreenCorner(const SettingsRect& rect)
{
    return rect.left < 0 && rect.top < 0;
}

// ---- CDrxSettings ----------------------------------------------------------

CDrxSettings::CDrxSettings() : m_placement(), m_bUseIniFile(false), m_szIniPath()
{
    m_placement.length = kWindowPlacementLength;
}

CDrxSettings::~CDrxSettings() = default;

bool CDrxSettings::Save(const char* location)
{
    if (location != nullptr)
        BoundedCopy(m_szIniPath, kIniPathChars, location);
    return true;
}

bool CDrxSettings::Load(const char* location)
{
    if (location != nullptr)
        BoundedCopy(m_szIniPath, kIniPathChars, location);
    return true;
}

CDrxSettings::HKEY CDrxSettings::OpenRootKey()
{
    const std::optional<std::string> root = SettingsRootKeyPath();
    if (!root)
        return nullptr;
    HKEY key = nullptr;
    if (reg::CreateKey(reg::HKEY_CURRENT_USER, *root, reg::KEY_READ | reg::KEY_WRITE, &key) != reg::ERROR_SUCCESS)
        return nullptr;
    return key;
}

void CDrxSettings::UseIniFile(bool use, const char* path)
{
    if (use && path != nullptr) {
        m_bUseIniFile = true;
        BoundedCopy(m_szIniPath, kIniPathChars, path);
    } else {
        m_bUseIniFile = false;
        m_szIniPath[0] = '\0';
    }
}

std::string CDrxSettings::IniFile() const
{
    return std::string(m_szIniPath);
}

CDrxSettings::HKEY CDrxSettings::OpenKey(const char* keyPath)
{
    HKEY root = OpenRootKey();
    if (root == nullptr)
        return nullptr;

    char work[kKeyPathChars];
    BoundedCopy(work, sizeof work, keyPath);
    const std::string_view path(work);

    HKEY key = nullptr;
    if (path.find('\\') == std::string_view::npos) {
        if (reg::CreateKey(root, path, reg::KEY_READ | reg::KEY_WRITE, &key) != reg::ERROR_SUCCESS)
            key = nullptr;
    } else {
        // Level by level, as the C tokeniser splits: empty parts are skipped.
        HKEY current = root;
        bool failed = false;
        size_t start = 0;
        while (start <= path.size()) {
            size_t end = path.find('\\', start);
            if (end == std::string_view::npos)
                end = path.size();
            const std::string_view part = path.substr(start, end - start);
            start = end + 1;
            if (part.empty())
                continue;
            HKEY next = nullptr;
            const reg::Status status = reg::CreateKey(current, part, reg::KEY_READ | reg::KEY_WRITE, &next);
            if (current != root)
                reg::CloseKey(current);
            if (status != reg::ERROR_SUCCESS) {
                failed = true;
                current = nullptr;
                break;
            }
            current = next;
        }
        if (!failed) {
            if (current == root) {
                // Nothing but backslashes: the root itself.
                if (reg::CreateKey(root, "", reg::KEY_READ | reg::KEY_WRITE, &key) != reg::ERROR_SUCCESS)
                    key = nullptr;
            } else {
                key = current;
            }
        }
    }
    reg::CloseKey(root);
    return key;
}

CDrxSettings::HKEY CDrxSettings::OpenOwnKey()
{
    return OpenKey(GetKeyName().c_str());
}

uint32_t CDrxSettings::GetString(const char* name, char* buffer, const char* defaultValue, uint32_t size)
{
    if (m_bUseIniFile) {
        const std::string file = IniFile();
        return prof::GetPrivateProfileString(GetKeyName().c_str(), name, defaultValue, buffer, size, file.c_str());
    }
    if (buffer == nullptr || size == 0)
        return 0;

    if (name == nullptr)
        name = "";  // the key's unnamed default value
    // One read with room for size bytes: stored data larger than that does
    // not fit (ERROR_MORE_DATA) and reads as the default.
    std::vector<uint8_t> data(size);
    uint32_t room = size;
    const std::optional<reg::Status> read = OnOwnKey(*this, [&](reg::HKEY key) {
        room = size;
        return reg::QueryValue(key, name, nullptr, data.data(), &room);
    });
    if (read == reg::ERROR_SUCCESS) {
        // The text is the data up to its first zero; it fits only with room
        // for the terminating zero.
        size_t length = 0;
        while (length < room && data[length] != 0)
            ++length;
        if (length < size) {
            if (length > 0)
                std::memcpy(buffer, data.data(), length);
            buffer[length] = '\0';
            return static_cast<uint32_t>(length);
        }
    }
    return static_cast<uint32_t>(BoundedCopy(buffer, size, defaultValue));
}

uint32_t CDrxSettings::GetString(const char* name, std::string& text, const char* defaultValue, uint32_t size)
{
    std::vector<char> work(kStringWorkChars, '\0');
    const uint32_t count = GetString(name, work.data(), defaultValue, std::min(size, kStringWorkChars));
    text.assign(work.data());
    return count;
}

void CDrxSettings::GetInt(const char* name, int32_t& out, int32_t defaultValue)
{
    if (m_bUseIniFile) {
        const std::string file = IniFile();
        out = static_cast<int32_t>(prof::GetPrivateProfileInt(GetKeyName().c_str(), name, defaultValue, file.c_str()));
        return;
    }
    uint32_t value = 0;
    const std::optional<reg::Status> read =
        OnOwnKey(*this, [&](reg::HKEY key) { return QueryDword(key, name != nullptr ? name : "", value); });
    out = read == reg::ERROR_SUCCESS ? static_cast<int32_t>(value) : defaultValue;
}

void CDrxSettings::GetBool(const char* name, bool& out, bool defaultValue)
{
    int32_t value = 0;
    GetInt(name, value, defaultValue ? 1 : 0);
    out = value != 0;
}

void CDrxSettings::GetLong(const char* name, int32_t& out, int32_t defaultValue)
{
    if (m_bUseIniFile) {
        char defaultText[32];
        std::snprintf(defaultText, sizeof defaultText, "%d", defaultValue);
        char text[32] = {};
        const std::string file = IniFile();
        prof::GetPrivateProfileString(GetKeyName().c_str(), name, defaultText, text, sizeof text, file.c_str());
        out = Atol32(text);
        return;
    }
    GetInt(name, out, defaultValue);
}

bool CDrxSettings::WriteIni(const char* name, const char* text)
{
    const std::string file = IniFile();
    if (InBatch())
        return KeepIniWrite(file, GetKeyName(), name, text);
    return prof::WritePrivateProfileString(GetKeyName().c_str(), name, text, file.c_str());
}

bool CDrxSettings::WriteString(const char* name, const char* text)
{
    if (m_bUseIniFile)
        return WriteIni(name, text);
    JoinRegistry();
    if (name == nullptr) {
        // The object's key itself (made first, as every write opens it):
        // closed, then deleted below the root.
        HKEY key = OpenOwnKey();
        if (key == nullptr)
            return Note(false);
        reg::CloseKey(key);
        HKEY root = OpenRootKey();
        if (root == nullptr)
            return Note(false);
        const reg::Status status = reg::DeleteKey(root, GetKeyName());
        reg::CloseKey(root);
        Note(status == reg::ERROR_SUCCESS || status == reg::ERROR_FILE_NOT_FOUND);
        return status == reg::ERROR_SUCCESS;
    }
    const std::optional<reg::Status> written = OnOwnKey(*this, [&](reg::HKEY key) {
        if (text == nullptr)
            return reg::DeleteValue(key, name);
        return reg::SetValue(key, name, reg::REG_SZ, text, static_cast<uint32_t>(std::strlen(text) + 1));
    });
    if (!written)
        return Note(false);
    const reg::Status status = *written;
    // A value that is not there is as good as deleted.
    Note(status == reg::ERROR_SUCCESS || (text == nullptr && status == reg::ERROR_FILE_NOT_FOUND));
    return status == reg::ERROR_SUCCESS;
}

bool CDrxSettings::WriteDword(const char* name, uint32_t value)
{
    if (m_bUseIniFile) {
        char text[32];
        std::snprintf(text, sizeof text, "%d", static_cast<int32_t>(value));  // "%ld" of a 32-bit long
        return WriteIni(name, text);
    }
    JoinRegistry();
    const std::optional<reg::Status> written =
        OnOwnKey(*this, [&](reg::HKEY key) { return reg::SetDword(key, name != nullptr ? name : "", value); });
    return Note(written == reg::ERROR_SUCCESS);
}

bool CDrxSettings::WriteInt(const char* name, int32_t value)
{
    if (m_bUseIniFile) {
        char text[32];
        std::snprintf(text, sizeof text, "%d", value);
        return WriteIni(name, text);
    }
    return WriteDword(name, static_cast<uint32_t>(value));
}

bool CDrxSettings::DeleteKeyTree(HKEY parent, char* path)
{
    // A key deletion inside a batch belongs to its transaction like any
    // other write.
    JoinRegistry();
    if (reg::DeleteKey(parent, path) == reg::ERROR_SUCCESS)
        return true;

    HKEY key = nullptr;
    const reg::Status opened = reg::OpenKey(parent, path, reg::KEY_READ, &key);
    if (opened == reg::ERROR_FILE_NOT_FOUND) {
        std::fputs("Key not found.\n", stdout);
        return true;
    }
    if (opened != reg::ERROR_SUCCESS) {
        std::fputs("Error opening key.\n", stdout);
        return false;
    }

    size_t length = std::strlen(path);
    const size_t base = length;
    if (length == 0 || path[length - 1] != '\\') {
        if (length + 1 >= kDeleteKeyTreeChars) {
            reg::CloseKey(key);
            return false;
        }
        path[length++] = '\\';
        path[length] = '\0';
    }

    bool ok = true;
    for (;;) {
        char name[260];
        uint32_t nameChars = sizeof name;
        if (reg::EnumKey(key, 0, name, &nameChars) != reg::ERROR_SUCCESS)
            break;
        if (length + nameChars >= kDeleteKeyTreeChars) {
            ok = false;  // the subkey path would not fit the buffer
            break;
        }
        std::memcpy(path + length, name, nameChars + 1);
        const bool deleted = DeleteKeyTree(parent, path);
        path[length] = '\0';
        if (!deleted) {
            ok = false;
            break;
        }
    }

    path[base] = '\0';
    reg::CloseKey(key);
    if (!ok)
        return false;
    return reg::DeleteKey(parent, path) == reg::ERROR_SUCCESS;
}

size_t CDrxSettings::GetSubkeyNames(std::vector<std::string>& names)
{
    reg::UniqueKey key(OpenOwnKey());
    if (!key)
        return 0;
    size_t count = 0;
    for (uint32_t index = 0;; ++index) {
        char name[261];
        uint32_t nameChars = sizeof name;
        if (reg::EnumKey(key.get(), index, name, &nameChars) != reg::ERROR_SUCCESS)
            break;
        names.emplace_back(name, nameChars);
        ++count;
    }
    return count;
}

bool CDrxSettings::DeleteSettingsKey()
{
    // A cut name would be another key: a name that does not fit deletes nothing.
    if (GetKeyName().size() >= kDeleteKeyTreeChars)
        return false;
    char path[kDeleteKeyTreeChars];
    BoundedCopy(path, sizeof path, GetKeyName().c_str());
    JoinRegistry();
    HKEY root = OpenRootKey();
    if (root == nullptr)
        return Note(false);
    const bool deleted = DeleteKeyTree(root, path);
    reg::CloseKey(root);
    return Note(deleted);
}

// ---- window placement ------------------------------------------------------

bool CDrxSettings::SaveWindowPlacement(PlacementWindow& window)
{
    WindowPlacement placement{};
    placement.length = kWindowPlacementLength;
    window.GetPlacement(placement);

    const SettingsRect& stored = m_placement.rcNormalPosition;
    const bool storedEmpty = stored.left == 0 && stored.top == 0 && stored.right == 0 && stored.bottom == 0;
    if ((window.IsMaximized() || IsOffScreenCorner(placement.rcNormalPosition)) && !storedEmpty)
        placement.rcNormalPosition = stored;

    m_placement = placement;
    SettingsBatch batch;
    // Inside the batch: its Commit answers for every write.
    (void)WriteInt("ShowCmd", static_cast<int32_t>(placement.showCmd));
    (void)WriteInt("MinLeft", placement.ptMinPosition.x);  // the batch's Commit answers
    (void)WriteInt("MinTop", placement.ptMinPosition.y);  // the batch's Commit answers
    (void)WriteInt("MaxLeft", placement.ptMaxPosition.x);  // the batch's Commit answers
    (void)WriteInt("MaxTop", placement.ptMaxPosition.y);  // the batch's Commit answers
    (void)WriteInt("NormalLeft", placement.rcNormalPosition.left);  // the batch's Commit answers
    (void)WriteInt("NormalTop", placement.rcNormalPosition.top);  // the batch's Commit answers
    (void)WriteInt("NormalRight", placement.rcNormalPosition.right);  // the batch's Commit answers
    (void)WriteInt("NormalBottom", placement.rcNormalPosition.bottom);  // the batch's Commit answers
    return batch.Commit();
}

bool CDrxSettings::RestoreWindowPlacement(PlacementWindow& window)
{
    WindowPlacement placement{};
    placement.length = kWindowPlacementLength;
    window.GetPlacement(placement);

    int32_t showCmd = 0;
    GetInt("ShowCmd", showCmd, 0);
    placement.showCmd = static_cast<uint32_t>(showCmd);
    GetInt("MinLeft", placement.ptMinPosition.x, 0);
    GetInt("MinTop", placement.ptMinPosition.y, 0);
    GetInt("MaxLeft", placement.ptMaxPosition.x, 0);
    GetInt("MaxTop", placement.ptMaxPosition.y, 0);
    GetInt("NormalLeft", placement.rcNormalPosition.left, 0);
    GetInt("NormalTop", placement.rcNormalPosition.top, 0);
    GetInt("NormalRight", placement.rcNormalPosition.right, 0);
    GetInt("NormalBottom", placement.rcNormalPosition.bottom, 0);

    if (placement.showCmd == kSwShowMinimized || placement.showCmd == kSwMinimize)
        placement.showCmd = kSwRestore;

    if (placement.rcNormalPosition.bottom != 0 && placement.rcNormalPosition.right != 0) {
        m_placement = placement;
        window.SetPlacement(placement);
    }
    return true;
}

// ---- CDrxRegistry ----------------------------------------------------------

CDrxRegistry::CDrxRegistry(const std::string& currentKeyPath, const std::vector<std::string>& oldKeyPaths,
                           bool deleteOldKeys)
    : m_sourceRoot(reg::HKEY_CURRENT_USER),
      m_destRoot(reg::HKEY_CURRENT_USER),
      m_currentPath(currentKeyPath),
      m_oldPaths(oldKeyPaths),
      m_bDeleteOldKeys(deleteOldKeys)
{
}

CDrxRegistry::~CDrxRegistry() = default;

bool CDrxRegistry::Update()
{
    return true;
}

bool CDrxRegistry::CopyKey(const char* destPath, const char* sourcePath)
{
    HKEY destination = nullptr;
    if (reg::CreateKey(m_destRoot, destPath != nullptr ? destPath : "", reg::KEY_ALL_ACCESS, &destination) !=
        reg::ERROR_SUCCESS)
        return false;
    HKEY source = nullptr;
    if (reg::OpenKey(m_sourceRoot, sourcePath != nullptr ? sourcePath : "", reg::KEY_READ, &source) !=
        reg::ERROR_SUCCESS) {
        reg::CloseKey(destination);
        return false;
    }
    CopyKeyTree(destination, source);
    reg::CloseKey(source);
    reg::CloseKey(destination);
    return true;
}

void CDrxRegistry::CopyValues(HKEY destination, HKEY source)
{
    for (uint32_t index = 0;; ++index) {
        char name[255];
        uint32_t nameChars = sizeof name;
        uint8_t data[255];
        uint32_t dataSize = sizeof data;
        uint32_t type = 0;
        if (reg::EnumValue(source, index, name, &nameChars, &type, data, &dataSize) != reg::ERROR_SUCCESS)
            break;
        if (nameChars == 0)
            break;  // the unnamed default value ends the copy
        dataSize = sizeof data;
        if (reg::QueryValue(source, std::string_view(name, nameChars), &type, data, &dataSize) != reg::ERROR_SUCCESS ||
            dataSize == 0)
            continue;
        // A value the destination does not take is left out, as a long name is.
        (void)reg::SetValue(destination, std::string_view(name, nameChars), type, data, dataSize);
    }
}

bool CDrxRegistry::CopyKeyTree(HKEY destination, HKEY source)
{
    for (uint32_t index = 0;;) {
        char name[255];
        uint32_t nameChars = sizeof name;
        const reg::Status status = reg::EnumKey(source, index, name, &nameChars);
        if (status == reg::ERROR_MORE_DATA) {
            // A name longer than 254 characters: not copied, the walk goes on.
            CopyValues(destination, source);
            ++index;
            continue;
        }
        if (status != reg::ERROR_SUCCESS) {
            // No more items (or a handle that no longer answers): the key's
            // own values, and done.
            CopyValues(destination, source);
            return false;
        }
        const std::string_view subName(name, nameChars);
        HKEY sourceSub = nullptr;
        if (reg::OpenKey(source, subName, reg::KEY_READ, &sourceSub) != reg::ERROR_SUCCESS)
            return false;
        HKEY destSub = nullptr;
        if (reg::CreateKey(destination, subName, reg::KEY_ALL_ACCESS, &destSub) != reg::ERROR_SUCCESS) {
            reg::CloseKey(sourceSub);
            return false;
        }
        CopyKeyTree(destSub, sourceSub);
        CopyValues(destSub, sourceSub);
        reg::CloseKey(destSub);
        reg::CloseKey(sourceSub);

        if (m_bDeleteOldKeys) {
            char path[kDeleteKeyTreeChars];
            BoundedCopy(path, sizeof path, std::string(subName).c_str());
            if (DeleteKeyTree(source, path))
                continue;  // the next subkey has moved up to this index
        }
        ++index;
    }
}

// ---- CStringRegList --------------------------------------------------------

CStringRegList::CStringRegList(const std::string& name, int maxCount)
    : m_name(name), m_keyName(name + "\\ListEntries"), m_maxCount(maxCount)
{
}

CStringRegList::~CStringRegList() = default;

size_t CStringRegList::LoadList()
{
    m_list.clear();
    for (int i = 1; i <= m_maxCount; ++i) {
        char valueName[16];
        std::snprintf(valueName, sizeof valueName, "%d", i);
        std::string text;
        GetString(valueName, text, "", kEntryChars);
        if (!text.empty())
            m_list.push_back(std::move(text));
    }
    return m_list.size();
}

bool CStringRegList::SaveList()
{
    SettingsBatch batch;
    for (int i = 0; i < m_maxCount; ++i) {
        char valueName[16];
        std::snprintf(valueName, sizeof valueName, "%d", i + 1);
        if (static_cast<size_t>(i) < m_list.size())
            // Inside the batch: its Commit answers for every write.
            (void)WriteString(valueName, m_list[static_cast<size_t>(i)].c_str());
        else
            (void)WriteString(valueName, nullptr);  // the batch's Commit answers
    }
    return batch.Commit();
}

bool CStringRegList::Add(const std::string& text)
{
    const std::string entry = QVFC::LString(text).TrimLeft().TrimRight();
    if (entry.empty())
        return true;
    LoadList();
    m_list.erase(std::remove(m_list.begin(), m_list.end(), entry), m_list.end());
    m_list.insert(m_list.begin(), entry);
    return SaveList();
}

bool CStringRegList::Replace(const std::vector<std::string>& texts, bool replaceAll)
{
    if (replaceAll) {
        // The deletion and the new list together: never an emptied history
        // that the new list did not reach.
        SettingsBatch batch;
        DeleteSettingsKey();
        m_list = texts;
        (void)SaveList();  // inside the batch: its Commit answers
        return batch.Commit();
    }
    LoadList();
    m_list.erase(std::remove_if(m_list.begin(), m_list.end(),
                                [&texts](const std::string& stored) {
                                    return std::find(texts.begin(), texts.end(), stored) != texts.end();
                                }),
                 m_list.end());
    m_list.insert(m_list.begin(), texts.begin(), texts.end());
    return SaveList();
}

// ---- MoveFileByCopy --------------------------------------------------------

namespace {

// Clears the read-only state ("normal" attributes): the owner may write.
void MakeWritable(const pathfs::FilePath& path)
{
    struct stat info;
    if (pathfs::Stat(path, &info) == 0)
        (void)pathfs::ChangeMode(path, (info.st_mode & 07777) | S_IWUSR);  // the removal below reports
}

}  // namespace

bool MoveFileByCopy(const char* source, const char* target)
{
    if (source == nullptr || target == nullptr)
        return false;
    // A copy that fails leaves an existing target as it was.
    if (XFileSys::ReplaceWithCopy(source, target) != 0)
        return false;
    const pathfs::FilePath from{StoredPath(source)};
    MakeWritable(from);
    return pathfs::Remove(from) == 0;
}
