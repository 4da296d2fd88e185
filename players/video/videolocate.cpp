/*
 * Finds a video file from its bare name and remembers in the registry which folder held it. Locate
 * tries one source of folders after another and stops at the first path IsUsablePath accepts. What
 * it learns feeds later calls: a hit outside the remembered folder is stored with RememberFolder,
 * a CD-ROM volume becomes the default location, and every hit updates the process-wide
 * g_lastFileFound. Folder and file name are joined as they are, so a stored folder must end with
 * its own separator.
 */
#include "players/video/videolocate.h"

#include "platform/registry/registry.h"
#include "util/pathfs.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

namespace cinaro {

namespace reg = platform::registry;

namespace {

// Shared by every CVideoLocator in the process, without a lock. While it is empty, before the
// first hit or after a reset, Locate skips its third step.
std::string g_lastFileFound;

// A missing key, a failed query and a value that is not REG_SZ all give nullopt, so callers cannot
// tell them apart.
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
    // strnlen stops at the stored terminator, or at size when there is none, so the text carries
    // no trailing zero and nothing past the returned bytes is read.
    return std::string(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), size));
}

// Creates the key if it is not there yet. Failures are not reported to the caller.
void WriteText(const std::string& keyPath, const std::string& name, const std::string& text)
{
    reg::HKEY key = nullptr;
    if (reg::CreateKey(reg::HKEY_CURRENT_USER, keyPath, reg::KEY_ALL_ACCESS, &key) != 0)
        return;
    (void)reg::SetString(key, name, text);  // a folder not remembered only means the next play asks for the file again
    reg::CloseKey(key);
}

// Project P1 and transcript smith give the key P1\smith below kProjectsKey. In it, each value is
// named after a file and holds that file's folder.
std::string TranscriptKey(const std::string& projectId, const std::string& transcript)
{
    return std::string(kProjectsKey) + "\\" + projectId + "\\" + transcript;
}

// The path's root and directory, ending with a backslash.
std::string FolderOf(const std::string& path)
{
    // Whichever separator is found is kept, so a file name can be appended directly:
    // "/media/a/clip.mpg" gives "/media/a/". "C:clip.mpg" gives "C:", and a bare name gives an
    // empty folder.
    const size_t slash = path.find_last_of("\\/");
    if (slash != std::string::npos)
        return path.substr(0, slash + 1);
    if (path.size() >= 2 && path[1] == ':')
        return path.substr(0, 2);
    return {};
}

// Each successful return of Locate passes through here, which keeps the folder for its third step
// current.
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
    // An empty value name means a key's default value, so an empty file name must not get as far
    // as the write.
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
    // Only existence is tested: a file that cannot be read still passes, while a directory of the
    // same name does not.
    return !S_ISDIR(status.st_mode);
}

namespace {

// A field of the mount table: octal escapes (\040 a space) taken back.
std::string MountField(std::string_view field)
{
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        // Three more characters must follow the backslash. A shorter tail, or one with other than
        // octal digits, is copied unchanged.
        if (field[i] == '\\' && i + 3 < field.size()) {
            const std::string_view digits = field.substr(i + 1, 3);
            if (digits.find_first_not_of("01234567") == std::string_view::npos) {
                // For \134 this is 64 + 24 + 4 = 92, a backslash. The i += 3 below and the loop's
                // own step then pass over all four characters.
                out += static_cast<char>(((digits[0] - '0') << 6) | ((digits[1] - '0') << 3) | (digits[2] - '0'));
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

bool StartsWith(std::string_view text, std::string_view prefix)
{
    // substr clamps to the length of text, so a text shorter than the prefix simply compares
    // unequal.
    return text.substr(0, prefix.size()) == prefix;
}

bool IsPseudoFileSystem(std::string_view type)
{
    // Compared by whole type name. A type not listed, such as tmpfs, stays in the search unless
    // IsSystemTree excludes its mount point.
    static const char* const kPseudo[] = {
        "proc",      "sysfs",     "devtmpfs", "devpts",     "securityfs", "pstore",     "bpf",
        "tracefs",   "debugfs",   "mqueue",   "hugetlbfs",  "configfs",   "fusectl",    "autofs",
        "binfmt_misc", "rpc_pipefs", "nsfs",  "efivarfs",   "selinuxfs",  "ramfs",      "cgroup",
        "cgroup2",   "nfsd",      "fuse.gvfsd-fuse", "fuse.portal",
    };
    for (const char* pseudo : kPseudo)
        if (type == pseudo)
            return true;
    return false;
}

bool IsSystemTree(std::string_view mountPoint)
{
    // The slash test keeps to whole path components: /dev/shm lies in /dev, /devices does not.
    // Equality is tested first, so a mount point that reaches the index is longer than tree and
    // the character exists.
    for (std::string_view tree : {"/proc", "/sys", "/dev", "/run"})
        if (mountPoint == tree || (StartsWith(mountPoint, tree) && mountPoint[tree.size()] == '/'))
            return true;
    return false;
}

}  // namespace

std::vector<CDrive> ParseMounts(std::string_view mountsText)
{
    // The root is kept apart from the others so that it comes first in the result whatever the
    // sort does.
    std::optional<CDrive> root;
    std::vector<CDrive> others;
    while (!mountsText.empty()) {
        const size_t end = mountsText.find('\n');
        std::string_view line = mountsText.substr(0, end);
        // A last line without a newline is still parsed: end is npos, line takes the whole rest
        // and the loop then ends.
        mountsText = end == std::string_view::npos ? std::string_view() : mountsText.substr(end + 1);
        // device, mount point, type, options, ...
        std::string_view fields[3];
        size_t count = 0;
        while (count < 3 && !line.empty()) {
            const size_t start = line.find_first_not_of(" \t");
            if (start == std::string_view::npos)
                break;
            line.remove_prefix(start);
            const size_t stop = line.find_first_of(" \t");
            fields[count++] = line.substr(0, stop);
            line = stop == std::string_view::npos ? std::string_view() : line.substr(stop);
        }
        if (count < 3)
            continue;
        // Escapes are undone only after the split, since a decoded space would cut a mount point
        // in two.
        const std::string device = MountField(fields[0]);
        std::string point = MountField(fields[1]);
        const std::string_view type = fields[2];
        if (point.empty() || point[0] != '/' || IsPseudoFileSystem(type) || IsSystemTree(point))
            continue;
        CDrive drive;
        drive.cdrom = type == "iso9660" || type == "udf" || StartsWith(device, "/dev/sr") ||
                      StartsWith(device, "/dev/cdrom");
        // With the slash added, root + fileName is a complete path: /media/cd becomes /media/cd/.
        // The comparisons with known roots below rely on the same form.
        if (point.back() != '/')
            point += '/';
        drive.root = point;
        // A point mounted again names the volume mounted last.
        if (drive.root == "/") {
            root = drive;
            continue;
        }
        bool replaced = false;
        for (CDrive& known : others)
            if (known.root == drive.root) {
                known = drive;
                replaced = true;
            }
        if (!replaced)
            others.push_back(drive);
    }
    // Sorting by path makes the search order independent of the order of mounting.
    std::sort(others.begin(), others.end(), [](const CDrive& a, const CDrive& b) { return a.root < b.root; });
    std::vector<CDrive> drives;
    // A table that lists no root still gives "/", so the result is never empty.
    drives.push_back(root.value_or(CDrive{"/", false}));
    drives.insert(drives.end(), others.begin(), others.end());
    return drives;
}

std::vector<CDrive> MountedDrives()
{
    std::ifstream in("/proc/self/mounts");
    if (!in)
        return {CDrive{"/", false}};
    // Read through to the end by iterators because files under /proc report a size of 0.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return ParseMounts(text);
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
            // Copied to the file's own entry, so the next call finds it in step 1 even after the
            // default location has changed.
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
    // 4. the drives: every mounted volume; the root file system stands for
    // drive C
    std::string start = "/";
    // When m_drives is set, its list is searched in place of the system's mount table.
    const std::vector<CDrive> drives = m_drives ? *m_drives : MountedDrives();
    for (const CDrive& drive : drives) {
        const std::string& root = drive.root;
        if (root.empty())
            continue;
        if (drive.cdrom) {
            // Done before the file is looked for, so even a disc without it becomes the default
            // location and the place where the user's choice starts. With several discs the last
            // one visited wins.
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
    // Asks again, with the same start folder, until the chosen folder holds the file. The only
    // other way out is m_ask returning no folder, so it must be able to do that.
    for (;;) {
        const auto folder = m_ask(mediaLabel, start, fileName);
        if (!folder)
            return {};
        // "/media/a" and "clip.mpg" would give "/media/aclip.mpg", so m_ask has to return the
        // folder with its trailing separator.
        const std::string path = *folder + fileName;  // no separator is put between
        if (IsUsablePath(path)) {
            RememberFolder(projectId, transcript, fileName, *folder);
            return Found(path);
        }
    }
}

}  // namespace cinaro
