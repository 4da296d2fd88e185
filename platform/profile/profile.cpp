#include "platform/profile/profile.h"

#include "platform/profile/profile_document.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>
#include <string_view>

namespace platform::profile {

namespace {

thread_local int32_t t_lastError = ERROR_SUCCESS;

FileLayer g_defaultLayer;
FileLayer* g_layer = &g_defaultLayer;

int32_t FromErrno(int error, int32_t otherwise)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
        return ERROR_ACCESS_DENIED;
    case ENOSPC:
    case EDQUOT:
        return ERROR_DISK_FULL;
    default:
        return otherwise;
    }
}

enum class Load { Read, Missing, Failed };

// Reads the whole file, bounded by kMaxFileBytes.
Load ReadFile(const char* path, std::string* bytes, int32_t* error)
{
    bytes->clear();
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *error = errno == ENOENT ? ERROR_FILE_NOT_FOUND : FromErrno(errno, ERROR_READ_FAULT);
        return errno == ENOENT ? Load::Missing : Load::Failed;
    }
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        *error = ERROR_ACCESS_DENIED;
        return Load::Failed;
    }
    char chunk[65536];
    for (;;) {
        const ssize_t n = read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            close(fd);
            *error = ERROR_READ_FAULT;
            return Load::Failed;
        }
        if (n == 0)
            break;
        if (bytes->size() + static_cast<size_t>(n) > kMaxFileBytes) {
            close(fd);
            *error = ERROR_FILE_TOO_LARGE;
            return Load::Failed;
        }
        bytes->append(chunk, static_cast<size_t>(n));
    }
    close(fd);
    return Load::Read;
}

bool WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = g_layer->Write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// Replaces the file at path with bytes: a new file beside it, flushed, then
// renamed over it. On failure the new file is removed and the old one stays.
int32_t ReplaceFile(const char* path, std::string_view bytes)
{
    // Write through a symbolic link, not over it.
    std::string target = path;
    if (char* resolved = realpath(path, nullptr)) {
        target = resolved;
        std::free(resolved);
    }
    mode_t mode = 0644;
    struct stat info;
    if (stat(target.c_str(), &info) == 0)
        mode = info.st_mode & 07777;

    std::string temp = target + ".XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0)
        return FromErrno(errno, ERROR_WRITE_FAULT);
    int32_t error = ERROR_SUCCESS;
    if (fchmod(fd, mode) != 0 || !WriteAll(fd, bytes) || g_layer->Sync(fd) != 0)
        error = FromErrno(errno, ERROR_WRITE_FAULT);
    if (close(fd) != 0 && error == ERROR_SUCCESS)
        error = FromErrno(errno, ERROR_WRITE_FAULT);
    if (error == ERROR_SUCCESS && g_layer->Rename(temp.c_str(), target.c_str()) != 0)
        error = FromErrno(errno, ERROR_WRITE_FAULT);
    if (error != ERROR_SUCCESS) {
        unlink(temp.c_str());
        return error;
    }
    // Make the rename itself durable.
    const size_t slash = target.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
    const int dirFd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        fsync(dirFd);
        close(dirFd);
    }
    return ERROR_SUCCESS;
}

std::string_view TrimTrailingBlanks(std::string_view text)
{
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

std::string_view Unquote(std::string_view text)
{
    if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') && text.back() == text.front())
        return text.substr(1, text.size() - 2);
    return text;
}

bool HasLineBreak(std::string_view text)
{
    return text.find_first_of("\r\n") != std::string_view::npos;
}

// The document of a file to read; a missing or unreadable file is empty.
ProfileDocument ReadDocument(const char* file)
{
    std::string bytes;
    int32_t error = ERROR_SUCCESS;
    if (file == nullptr) {
        t_lastError = ERROR_INVALID_PARAMETER;
        return {};
    }
    if (ReadFile(file, &bytes, &error) != Load::Read) {
        t_lastError = error;
        return {};
    }
    t_lastError = ERROR_SUCCESS;
    return ProfileDocument::Parse(bytes);
}

}  // namespace

ssize_t FileLayer::Write(int fd, const void* data, size_t size)
{
    return ::write(fd, data, size);
}

int FileLayer::Sync(int fd)
{
    return ::fsync(fd);
}

int FileLayer::Rename(const char* from, const char* to)
{
    return ::rename(from, to);
}

void SetFileLayer(FileLayer* layer)
{
    g_layer = layer != nullptr ? layer : &g_defaultLayer;
}

int32_t ProfileLastError()
{
    return t_lastError;
}

uint32_t GetPrivateProfileString(const char* section, const char* key, const char* defaultValue, char* buffer,
                                 uint32_t size, const char* file)
{
    const ProfileDocument document = ReadDocument(file);
    const int32_t readError = t_lastError;
    uint32_t count = 0;
    bool cut = false;
    if (section == nullptr || key == nullptr) {
        const std::vector<std::string> names =
            section == nullptr ? document.SectionNames() : document.KeyNames(section).value_or(std::vector<std::string>{});
        count = FillList(names, buffer, size);
        size_t full = 0;
        for (const std::string& name : names)
            full += name.size() + 1;
        cut = size > 0 && full > count;
    } else {
        const std::optional<std::string> value = document.Value(section, key);
        const std::string_view text =
            value ? Unquote(*value) : TrimTrailingBlanks(defaultValue != nullptr ? defaultValue : "");
        count = FillString(text, buffer, size);
        cut = size > 0 && text.size() > count;
    }
    t_lastError = cut ? ERROR_MORE_DATA : readError;
    return count;
}

uint32_t GetPrivateProfileInt(const char* section, const char* key, int32_t defaultValue, const char* file)
{
    const auto fallback = static_cast<uint32_t>(defaultValue);
    if (section == nullptr || key == nullptr) {
        t_lastError = ERROR_INVALID_PARAMETER;
        return fallback;
    }
    const std::optional<std::string> value = ReadDocument(file).Value(section, key);
    if (!value)
        return fallback;
    std::string_view text = Unquote(*value);
    if (text.empty())
        return fallback;
    bool negative = false;
    if (text.front() == '-' || text.front() == '+') {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // Wraps at 32 bits, as the unsigned result does; never overflows.
    uint32_t number = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            break;
        number = number * 10u + static_cast<uint32_t>(c - '0');
    }
    return negative ? 0u - number : number;
}

namespace {

// Whether a write keeps to the lines it names (see the header).
bool AcceptableWrite(const char* section, const char* key, const char* value)
{
    if (section == nullptr || HasLineBreak(section) || (key != nullptr && HasLineBreak(key)) ||
        (value != nullptr && HasLineBreak(value)))
        return false;
    if (key != nullptr) {
        const std::string_view name = key;
        const size_t first = name.find_first_not_of(" \t");
        if (name.find('=') != std::string_view::npos ||
            (first != std::string_view::npos && (name[first] == ';' || name[first] == '[')))
            return false;
    }
    return true;
}

// Applies one write to the document; whether anything changed.
bool ApplyWrite(ProfileDocument& document, const char* section, const char* key, const char* value)
{
    if (key == nullptr)
        return document.DeleteSection(section);
    if (value == nullptr)
        return document.DeleteKey(section, key);
    document.SetValue(section, key, value);
    return true;
}

}  // namespace

bool WritePrivateProfileString(const char* section, const char* key, const char* value, const char* file)
{
    if (file == nullptr || !AcceptableWrite(section, key, value)) {
        t_lastError = ERROR_INVALID_PARAMETER;
        return false;
    }

    std::string bytes;
    int32_t error = ERROR_SUCCESS;
    const Load load = ReadFile(file, &bytes, &error);
    if (load == Load::Failed) {
        // Never replace a file that could not be read with a new one.
        t_lastError = error;
        return false;
    }
    ProfileDocument document = ProfileDocument::Parse(bytes);
    const bool changed = ApplyWrite(document, section, key, value);
    if (!changed) {
        t_lastError = ERROR_SUCCESS;
        return true;
    }
    error = ReplaceFile(file, document.Serialize());
    t_lastError = error;
    return error == ERROR_SUCCESS;
}

bool WritePrivateProfileEntries(const char* file, const ProfileWrite* writes, size_t count)
{
    if (file == nullptr || (writes == nullptr && count > 0)) {
        t_lastError = ERROR_INVALID_PARAMETER;
        return false;
    }
    for (size_t i = 0; i < count; ++i) {
        if (!AcceptableWrite(writes[i].section, writes[i].key, writes[i].value)) {
            t_lastError = ERROR_INVALID_PARAMETER;
            return false;
        }
    }
    std::string bytes;
    int32_t error = ERROR_SUCCESS;
    if (ReadFile(file, &bytes, &error) == Load::Failed) {
        t_lastError = error;
        return false;
    }
    ProfileDocument document = ProfileDocument::Parse(bytes);
    bool changed = false;
    for (size_t i = 0; i < count; ++i)
        changed = ApplyWrite(document, writes[i].section, writes[i].key, writes[i].value) || changed;
    error = changed ? ReplaceFile(file, document.Serialize()) : ERROR_SUCCESS;
    t_lastError = error;
    return error == ERROR_SUCCESS;
}

}  // namespace platform::profile
