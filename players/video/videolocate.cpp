#include "players/video/videolocate.h"

#include "platform/registry/registry.h"
#include "util/pathfs.h"

#include <sys/stat.h>

#include <cstring>

namespace cinaro {

namespace reg = platform::registry;

namespace {

std::string g_lastFileFound;

std::optional<std::string> ReadText(const std::string& keyPath, const std::string& name)
{
    reg::HKEY key = nullptr;
    if (reg::OpenKey(reg::HKEY_CURRENT_USER, keyPath, reg::KEY_READ, &key) != 0)
        return std::nullopt;
    uint8_t data[2048];
    uint32_t size = sizeof data;
    uint32_t type = 0;
    const reg::Status status = reg::QueryValue(key, name, &type, data, &size);
    reg::CloseKey(key);
    if (status != 0 || type != reg::REG_SZ)
        return std::nullopt;
    return std::string(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), size));
}

void WriteText(const std::string& keyPath, const std::string& name, const std::string& text)
{
    reg::HKEY key = nullptr;
    if (reg::CreateKey(reg::HKEY_CURRENT_USER, keyPath, reg::KEY_ALL_ACCESS, &key) != 0)
        return;
    (void)reg::SetString(key, name, text);
    reg::CloseKey(key);
}

std::string TranscriptKey(const std::string& projectId, const std::string& transcript)
{
    return std::string(kProjectsKey) + "\\" + projectId + "\\" + transcript;
}

// The path's root and directory, ending with a backslash.
std::string FolderOf(const std::string& path)
{
    const size_t slash = path.find_last_of("\\/");
    if (slash != std::string::npos)
        return path.substr(0, slash + 1);
    if (path.size() >= 2 && path[1] == ':')
        return path.substr(0, 2);
    return {};
}

std::string Found(const std::string& path)
{
    g_lastFileFound = path;
    return path;
}

}  // namespace

std::optional<std::string> LookUpFolder(const std::string& projectId, const std::string& transcript,
                                        const std::string& fileName)
{
    // Names from data that the registry layer refuses (empty, doubled or
    // leading separators) simply find nothing.
    if (projectId.empty() || transcript.empty() || fileName.empty())
        return std::nullopt;
    return ReadText(TranscriptKey(projectId, transcript), fileName);
}

void RememberFolder(const std::string& projectId, const std::string& transcript, const std::string& fileName,
                    const std::string& folder)
{
    if (projectId.empty() || transcript.empty() || fileName.empty())
        return;
    WriteText(TranscriptKey(projectId, transcript), fileName, folder);
}

std::optional<std::string> DefaultLocation()
{
    return ReadText(std::string(kProjectsKey) + "\\default\\location", "dir");
}

void SetDefaultLocation(const std::string& folder)
{
    WriteText(std::string(kProjectsKey) + "\\default\\location", "dir", folder);
}

bool IsUsablePath(const std::string& path)
{
    if (path.empty())
        return false;
    struct stat status {};
    if (pathfs::Stat(NativePath{StoredPath(path)}, &status) != 0)
        return false;
    return !S_ISDIR(status.st_mode);
}

const std::string& CVideoLocator::LastFileFound()
{
    return g_lastFileFound;
}

void CVideoLocator::ResetLastFileFound()
{
    g_lastFileFound.clear();
}

std::string CVideoLocator::Locate(const std::string& projectId, const std::string& transcript,
                                  const std::string& fileName, const std::string& mediaLabel)
{
    // 1. remembered folder
    if (const auto folder = LookUpFolder(projectId, transcript, fileName)) {
        const std::string path = *folder + fileName;
        if (IsUsablePath(path))
            return Found(path);
    }
    // 2. default location
    if (const auto folder = DefaultLocation()) {
        const std::string path = *folder + fileName;
        if (IsUsablePath(path)) {
            RememberFolder(projectId, transcript, fileName, *folder);
            return Found(path);
        }
    }
    // 3. folder of the last file found
    if (!g_lastFileFound.empty()) {
        const std::string folder = FolderOf(g_lastFileFound);
        const std::string path = folder + fileName;
        if (IsUsablePath(path)) {
            RememberFolder(projectId, transcript, fileName, folder);
            return Found(path);
        }
    }
    // 4. the drives
    std::string start = "C:\\";
    for (const CDrive& drive : m_drives) {
        const std::string root = std::string(1, drive.letter) + ":\\";
        if (drive.cdrom) {
            SetDefaultLocation(root);
            start = root;
        }
        const std::string path = root + fileName;
        if (IsUsablePath(path)) {
            RememberFolder(projectId, transcript, fileName, root);
            return Found(path);
        }
    }
    // 5. the user
    if (!m_ask)
        return {};
    for (;;) {
        const auto folder = m_ask(mediaLabel, start, fileName);
        if (!folder)
            return {};
        const std::string path = *folder + fileName;  // no separator is put between
        if (IsUsablePath(path)) {
            RememberFolder(projectId, transcript, fileName, *folder);
            return Found(path);
        }
    }
}

}  // namespace cinaro
