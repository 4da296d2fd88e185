#include "platform/profile/profile.h"

#include "platform/profile/profile_document.h"
#include "platform/fs/fs.h"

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
    fs::FileSystem& files = fs::Current();
    const int fd = files.Open(path, O_RDONLY, 0);
    if (fd < 0) {
        *error = errno == ENOENT ? ERROR_FILE_NOT_FOUND : FromErrno(errno, ERROR_READ_FAULT);
        return errno == ENOENT ? Load::Missing : Load::Failed;
    }
    struct stat info;
    if (files.FileStat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        (void)files.Close(fd);  // the failure above is the one answered
        *error = ERROR_ACCESS_DENIED;
        return Load::Failed;
    }
    char chunk[65536];
    for (;;) {
        const ssize_t n = files.Read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            (void)files.Close(fd);  // the failure above is the one answered
            *error = ERROR_READ_FAULT;
            return Load::Failed;
        }
        if (n == 0)
            break;
        if (bytes->size() + static_cast<size_t>(n) > kMaxFileBytes) {
            (void)files.Close(fd);  // the failure above is the one answered
            *error = ERROR_FILE_TOO_LARGE;
            return Load::Failed;
        }
        bytes->append(chunk, static_cast<size_t>(n));
    }
    (void)files.Close(fd);  // nothing was written through it
    return Load::Read;
}

// Replaces the file at path with bytes through the one file-replacement
// primitive: the old file stays whole until the new one is.
int32_t ReplaceFile(const char* path, std::string_view bytes)
{
    const int e = fs::ReplaceFileContents(path, bytes.data(), bytes.size());
    return e == 0 ? ERROR_SUCCESS : FromErrno(e, ERROR_WRITE_FAULT);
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
