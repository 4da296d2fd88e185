// The exchange-package reader over libarchive. The archive is read from the
// package itself, from the byte after the header's end, so the archive's
// offsets count from its own start. Every member lands below the folder
// through the file layer; nothing is written through a link, and the
// process's working folder is never changed.
#include "import/converters/converters.h"
#include "import/converters/ingrelini.h"

#include "base/sdlogger.h"
#include "platform/fs/fs.h"
#include "platform/profile/profile.h"
#include "util/nativepath.h"
#include "util/xerr.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

constexpr size_t kBlock = 8192;
constexpr size_t kHeaderKept = 8192;
constexpr uint64_t kDefaultLimitMB = 4096;

// One extraction at a time: the counts live here while one runs.
bool g_extracting = false;
IExtractProgress* g_installedProgress = nullptr;

constexpr char kExtractCaption[] = "Extracting Qef...";

// The member's file name and extension, as the progress detail shows it.
std::string MemberFileName(const std::string& name)
{
    const size_t slash = name.find_last_of('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

// Closes the progress window on every way out of an extraction.
class ProgressScope {
public:
    explicit ProgressScope(IExtractProgress* progress) : m_progress(progress) {}
    ~ProgressScope()
    {
        if (m_progress != nullptr)
            m_progress->End();
    }
    IExtractProgress* operator->() const { return m_progress; }
    explicit operator bool() const { return m_progress != nullptr; }

private:
    IExtractProgress* m_progress;
};

// The member's name as unzip would place it: leading separators, "." and
// ".." components and empty components dropped. Empty when nothing is
// left.
std::string SafeMemberPath(const char* name)
{
    std::string path;
    std::string part;
    auto take = [&] {
        if (!part.empty() && part != "." && part != "..") {
            if (!path.empty())
                path += '/';
            path += part;
        }
        part.clear();
    };
    for (const char* p = name; p != nullptr && *p != '\0'; ++p) {
        if (*p == '/')
            take();
        else
            part += *p;
    }
    take();
    return path;
}

struct ArchiveSource {
    int fd = -1;
    int64_t base = 0;
    int64_t size = 0;  // of the archive part
    int64_t position = 0;
    std::vector<char> buffer = std::vector<char>(65536);
    bool readFailed = false;
};

la_ssize_t ReadArchive(struct archive*, void* data, const void** block)
{
    auto* s = static_cast<ArchiveSource*>(data);
    const int64_t left = s->size - s->position;
    if (left <= 0)
        return 0;
    const size_t want = static_cast<size_t>(std::min<int64_t>(left, static_cast<int64_t>(s->buffer.size())));
    ssize_t got = platform::fs::Current().ReadAt(s->fd, s->buffer.data(), want, s->base + s->position);
    if (got < 0) {
        s->readFailed = true;
        return -1;
    }
    s->position += got;
    *block = s->buffer.data();
    return got;
}

la_int64_t SeekArchive(struct archive*, void* data, la_int64_t offset, int whence)
{
    auto* s = static_cast<ArchiveSource*>(data);
    int64_t next = whence == SEEK_SET ? offset : whence == SEEK_CUR ? s->position + offset : s->size + offset;
    if (next < 0)
        return ARCHIVE_FATAL;
    s->position = next;
    return next;
}

la_int64_t SkipArchive(struct archive*, void* data, la_int64_t request)
{
    auto* s = static_cast<ArchiveSource*>(data);
    const int64_t left = std::max<int64_t>(0, s->size - s->position);
    const int64_t step = std::min<int64_t>(request, left);
    s->position += step;
    return step;
}

// Makes each folder of relative (a path below root) that is missing; an
// existing name that is not a folder (a link among them) refuses.
bool MakeFolders(const std::string& root, const std::string& relative)
{
    platform::fs::FileSystem& fs = platform::fs::Current();
    size_t from = 0;
    while (from <= relative.size()) {
        size_t slash = relative.find('/', from);
        const std::string path = root + "/" + relative.substr(0, slash);
        struct stat st {};
        if (fs.LinkStat(path.c_str(), &st) == 0) {
            if (!S_ISDIR(st.st_mode))
                return false;
        } else if (fs.MakeFolder(path.c_str(), 0777) != 0 && errno != EEXIST) {
            return false;
        }
        if (slash == std::string::npos)
            break;
        from = slash + 1;
    }
    return true;
}

enum class MemberResult { Written, Failed, RunFailed };

}  // namespace

void SetExtractProgress(IExtractProgress* progress)
{
    g_installedProgress = progress;
}

IExtractProgress* GetExtractProgress()
{
    return g_installedProgress;
}

bool CLPFile::Extract(const std::string& package, const std::string& folder, int32_t& filesUncompressed)
{
    SDLogPPDebug("CLPFile::Extract ( )");
    filesUncompressed = 0;
    if (g_extracting) {
        XErrSetError("XERR_FILEGENERIC", "Another exchange package is being extracted.");
        return false;
    }
    platform::fs::FileSystem& fs = platform::fs::Current();
    const std::string source = NativePath(StoredPath(package)).native();
    int in = fs.Open(source.c_str(), O_RDONLY, 0);
    if (in < 0) {
        SDLogPPWarnF("can't open input file[%s]", package.c_str());
        XErrReport("XERR_FILEOPEN", package.c_str());
        return false;
    }
    std::string base = folder;
    while (base.size() > 1 && (base.back() == '/' || base.back() == '\\'))
        base.pop_back();
    const std::string copyPath = base + "/lpf.zip";
    platform::fs::FileReplacement copy;
    platform::fs::FileReplacement::Options options;
    options.scratch = true;
    options.replaceLink = true;
    if (copy.Begin(copyPath, options) != 0) {
        SDLogPPWarnF("Can't open output file[%s]", copyPath.c_str());
        XErrReport("XERR_FILECREATE", copyPath.c_str());
        (void)fs.Close(in);  // the package was only read; the copy's failure is reported above
        return false;
    }
    g_extracting = true;
    struct stat packageStat {};
    const int64_t packageSize =
        fs.FileStat(in, &packageStat) == 0 ? std::max<int64_t>(1, packageStat.st_size) : int64_t(1);
    ProgressScope progress(ShownProgress());
    if (progress)
        progress->Begin(m_owner, kExtractCaption, 100, "  Extracting zip file...", "");

    // The header, up to and including its first byte 26; its first 8192
    // bytes are searched for the member count.
    std::string header;
    std::vector<char> block(kBlock);
    int64_t headerEnd = -1;
    int64_t position = 0;
    std::string rest;
    while (headerEnd < 0) {
        ssize_t got = fs.Read(in, block.data(), block.size());
        if (got <= 0)
            break;
        const char* end = static_cast<const char*>(std::memchr(block.data(), 26, static_cast<size_t>(got)));
        const size_t used = end != nullptr ? static_cast<size_t>(end - block.data()) : static_cast<size_t>(got);
        if (header.size() < kHeaderKept)
            header.append(block.data(), std::min(used, kHeaderKept - header.size()));
        if (end != nullptr) {
            headerEnd = position + static_cast<int64_t>(used) + 1;
            rest.assign(end + 1, static_cast<size_t>(block.data() + got - (end + 1)));
        }
        position += got;
    }
    bool ok = headerEnd >= 0;
    if (!ok) {
        SDLogPPWarn("CLPFile::Extract can't find end of header");
        XErrSetError("XERR_FILEGENERIC", "The exchange package has no header end.");
    }
    m_announced = 0;
    if (ok) {
        size_t tag = header.find("<NumberOfFiles>");
        if (tag != std::string::npos)
            m_announced = static_cast<int32_t>(std::strtol(header.c_str() + tag + 15, nullptr, 10));
        // The archive part is also kept as lpf.zip beside the members.
        int out = copy.Descriptor();
        // The bar follows the copy every tenth block, from the first; what
        // the header's last read brought past its end is the first block.
        int64_t copied = 0;
        int64_t blocks = 0;
        auto copiedBlock = [&](size_t bytes) {
            copied += static_cast<int64_t>(bytes);
            if (progress && blocks++ % 10 == 0) {
                progress->SetPosition(static_cast<int32_t>(copied * 100 / packageSize));
                progress->SetDetail("  Reading file...");
            }
        };
        ok = platform::fs::WriteAll(out, rest.data(), rest.size()) == 0;
        if (ok && !rest.empty())
            copiedBlock(rest.size());
        while (ok) {
            ssize_t got = fs.Read(in, block.data(), block.size());
            if (got < 0)
                ok = false;
            if (got <= 0)
                break;
            ok = platform::fs::WriteAll(out, block.data(), static_cast<size_t>(got)) == 0;
            if (ok)
                copiedBlock(static_cast<size_t>(got));
        }
        if (ok)
            ok = copy.Commit() == 0;
        if (!ok)
            XErrReport("XERR_FILEDISKFULL", copyPath.c_str());
    }
    if (!ok)
        copy.Abandon();
    (void)fs.Close(in);  // the package was only read; the copy's Commit answers for the written file
    if (ok) {
        char detail[64];
        std::snprintf(detail, sizeof detail, m_announced != 0 ? "Uncompressing %d files..." : "Uncompressing files...",
                      m_announced);
        SDLogPPDebug(detail);
        if (progress) {
            progress->SetDetail(detail);
            progress->SetPosition(50);
        }
        ok = Unzip(package, headerEnd, base);
        if (ok)
            filesUncompressed = m_unpacked;
        else
            SDLogPPDebug("Unzip failed or was cancelled by user");
    }
    g_extracting = false;
    return ok;
}

bool CLPFile::Unzip(const std::string& path, int64_t offset, const std::string& folder)
{
    m_unpacked = 0;
    IExtractProgress* progress = ShownProgress();
    if (progress != nullptr)
        progress->Begin(m_owner, kExtractCaption, m_announced != 0 ? m_announced : 50, "  Unzipping files...", "");
    auto counted = [&](const std::string& name) {
        ++m_unpacked;
        if (progress != nullptr) {
            progress->SetPosition(m_unpacked);
            progress->SetDetail("  Uncompressing file '" + MemberFileName(name) + "'...");
        }
        SDLogPPDebugF("Callback %s (%d)", name.c_str(), m_unpacked);
    };
    if (!m_settingsRead) {
        m_settingsRead = true;
        const std::string ini = IngrelIniPath();
        char password[256] = {};
        platform::profile::GetPrivateProfileString("Exchange", "Password", m_password.c_str(), password,
                                                   sizeof password, ini.c_str());
        m_password = password;
        if (m_totalLimit == 0) {
            const uint32_t mb = platform::profile::GetPrivateProfileInt(
                "Exchange", "MaxExtractMB", static_cast<int32_t>(kDefaultLimitMB), ini.c_str());
            m_totalLimit = static_cast<uint64_t>(mb == 0 ? kDefaultLimitMB : mb) << 20;
        }
    }
    platform::fs::FileSystem& fs = platform::fs::Current();
    ArchiveSource src;
    src.fd = fs.Open(NativePath(StoredPath(path)).c_str(), O_RDONLY, 0);
    if (src.fd < 0) {
        XErrReport("XERR_FILEOPEN", path.c_str());
        return false;
    }
    struct stat st {};
    if (fs.FileStat(src.fd, &st) != 0) {
        (void)fs.Close(src.fd);  // the archive was only read; the failed stat is reported below
        XErrReport("XERR_FILEOPEN", path.c_str());
        return false;
    }
    src.base = offset;
    src.size = std::max<int64_t>(0, st.st_size - offset);

    uint64_t freeBytes = UINT64_MAX;
    if (m_freeSpace) {
        freeBytes = m_freeSpace(folder);
    } else {
        struct statvfs vfs {};
        if (statvfs(folder.c_str(), &vfs) == 0)
            freeBytes = static_cast<uint64_t>(vfs.f_bavail) * vfs.f_frsize;
    }

    struct archive* a = archive_read_new();
    archive_read_support_format_zip_seekable(a);
    if (!m_password.empty())
        archive_read_add_passphrase(a, m_password.c_str());
    archive_read_set_read_callback(a, ReadArchive);
    archive_read_set_seek_callback(a, SeekArchive);
    archive_read_set_skip_callback(a, SkipArchive);
    archive_read_set_callback_data(a, &src);
    bool ok = true;
    if (archive_read_open1(a) != ARCHIVE_OK) {
        // A damaged or empty archive: nothing unpacked, as unzip reports it.
        SDLogPPInfoF("Error unzipping [%s]", archive_error_string(a) != nullptr ? archive_error_string(a) : "");
        archive_read_free(a);
        (void)fs.Close(src.fd);  // the archive was only read
        return true;
    }
    uint64_t total = 0;
    std::vector<char> data(65536);
    struct archive_entry* entry = nullptr;
    for (;;) {
        int r = archive_read_next_header(a, &entry);
        if (r == ARCHIVE_EOF)
            break;
        if (r != ARCHIVE_OK && r != ARCHIVE_WARN) {
            SDLogPPInfoF("Error unzipping [%s]", archive_error_string(a) != nullptr ? archive_error_string(a) : "");
            break;
        }
        const std::string name = SafeMemberPath(archive_entry_pathname(entry));
        const mode_t type = archive_entry_filetype(entry);
        if (name.empty() || archive_entry_hardlink(entry) != nullptr || (type != AE_IFREG && type != AE_IFDIR)) {
            // Links, devices and names with nothing left are never made.
            SDLogPPDebugF("Skipped member [%s]", archive_entry_pathname(entry) ? archive_entry_pathname(entry) : "");
            continue;
        }
        const std::string target = folder + "/" + name;
        if (type == AE_IFDIR) {
            if (MakeFolders(folder, name))
                counted(name);
            continue;
        }
        const bool sized = archive_entry_size_is_set(entry) != 0;
        const uint64_t declared = sized ? static_cast<uint64_t>(archive_entry_size(entry)) : 0;
        if (total + declared > m_totalLimit || total + declared > freeBytes) {
            SDLogPPWarnF("Member [%s] passes the space left for the package", name.c_str());
            XErrSetError("XERR_FILEDISKFULL", "The exchange package is too large to unpack.");
            ok = false;
            break;
        }
        const size_t slash = name.rfind('/');
        if (slash != std::string::npos && !MakeFolders(folder, name.substr(0, slash))) {
            SDLogPPWarnF("Member [%s] has no folder to go to", name.c_str());
            continue;
        }
        platform::fs::FileReplacement file;
        platform::fs::FileReplacement::Options opts;
        opts.scratch = true;
        opts.exclusive = true;
        opts.inPlace = true;
        int e = file.Begin(target, opts);
        if (e == EEXIST) {
            // An earlier file of that name is overwritten, a link replaced.
            platform::fs::FileReplacement::Options over;
            over.scratch = true;
            over.replaceLink = true;
            e = file.Begin(target, over);
        }
        if (e != 0) {
            SDLogPPWarnF("Can't open output file[%s]", target.c_str());
            continue;
        }
        MemberResult result = MemberResult::Written;
        uint64_t written = 0;
        for (;;) {
            la_ssize_t got = archive_read_data(a, data.data(), data.size());
            if (got == 0)
                break;
            if (got < 0) {
                SDLogPPInfoF("Error unzipping [%s] %s", name.c_str(),
                             archive_error_string(a) != nullptr ? archive_error_string(a) : "");
                result = MemberResult::Failed;
                break;
            }
            written += static_cast<uint64_t>(got);
            if ((sized && written > declared) || total + written > m_totalLimit || total + written > freeBytes) {
                // More data than the directory says: the member is cut
                // there and fails; past the bound the run fails.
                result = sized && written > declared ? MemberResult::Failed : MemberResult::RunFailed;
                break;
            }
            if (platform::fs::WriteAll(file.Descriptor(), data.data(), static_cast<size_t>(got)) != 0) {
                result = MemberResult::RunFailed;
                break;
            }
        }
        if (result == MemberResult::Written && sized && written != declared)
            result = MemberResult::Failed;
        if (result == MemberResult::Written && file.Commit() != 0)
            result = MemberResult::RunFailed;
        if (result != MemberResult::Written) {
            file.Abandon();
            // An earlier file of the name is gone too: the member failed.
            (void)fs.Remove(target.c_str());
        }
        if (result == MemberResult::RunFailed) {
            XErrReport("XERR_FILEDISKFULL", target.c_str());
            ok = false;
            break;
        }
        if (result == MemberResult::Written) {
            total += written;
            counted(name);
        }
    }
    archive_read_free(a);
    (void)fs.Close(src.fd);  // the archive was only read; each member's write answered for itself
    return ok;
}
