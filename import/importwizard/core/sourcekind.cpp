/*
 * Sorts a path into a source kind by its extension or file name, and goes to the content only
 * where these don't settle it. The tests on content come in pairs: one half fetches a bounded head
 * of the file, the other judges bytes already in memory and so needs no file. A second group
 * answers whether a path lies on a network mount: the folder is resolved, matched against the
 * mount table, and then checked through statfs if the table gave no yes. The two groups share no
 * state; the replaceable mount table reader is held in one atomic pointer.
 */
#include "import/importwizard/core/sourcekind.h"

#include "transcript/sessionmgr.h"
#include "util/pathfs.h"
#include "base/lextension.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <vector>

namespace {

std::string Lower(std::string_view text)
{
    // The lambda takes unsigned char because tolower is undefined for negative values, which a
    // plain char can hold for bytes above 127.
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// The name after the last separator (either kind).
std::string_view NamePart(std::string_view path)
{
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Up to max bytes from the start of the file; false when it cannot be
// opened or read.
bool ReadHead(const std::string& path, size_t max, std::string& out)
{
    // Cleared first, so a file that can't be opened or isn't regular leaves out empty rather than
    // holding an earlier caller's bytes.
    out.clear();
    // Non-blocking, and only a regular file is read.
    const int fd = pathfs::Open(pathfs::FilePath(StoredPath(path)), O_RDONLY | O_CLOEXEC | O_NONBLOCK, 0);
    if (fd < 0)
        return false;
    // The type is checked on the open descriptor, so it is that of the very file the reads below
    // use, even if the path is replaced meanwhile.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    out.resize(max);
    size_t got = 0;
    bool ok = true;
    // One read may return fewer bytes than asked, so the loop goes on until max bytes or the end
    // of the file. An interrupted read is repeated; another error gives false, with the bytes got
    // so far left in out.
    while (got < max) {
        const ssize_t n = ::read(fd, out.data() + got, max - got);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ok = false;
            break;
        }
        if (n == 0)
            break;
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    out.resize(got);
    return ok;
}

// Only a regular file is a source: a folder is none, and a pipe or a
// device would block the reads or never end.
std::string FolderOfPath(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

bool IsRegularFile(const std::string& path)
{
    struct stat st {};
    return pathfs::Stat(pathfs::FilePath(StoredPath(path)), &st) == 0 && S_ISREG(st.st_mode);
}

// The first lines of text (each cut to max characters), up to count.
void FirstLines(std::string_view head, size_t count, size_t max, std::string_view* lines)
{
    // The views point into head and are valid only as long as its bytes are. Entries past the last
    // line are set to empty, so callers can compare all count entries: "a\r\nb" with count 3 gives
    // "a", "b" and "".
    size_t pos = 0;
    for (size_t i = 0; i < count; ++i) {
        if (pos >= head.size()) {
            lines[i] = std::string_view();
            continue;
        }
        size_t end = head.find('\n', pos);
        // Taken before end is replaced below: an unterminated last line must move pos to the end
        // of head, not one past it.
        const size_t next = end == std::string_view::npos ? head.size() : end + 1;
        if (end == std::string_view::npos)
            end = head.size();
        std::string_view line = head.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines[i] = line.substr(0, max);
        pos = next;
    }
}

// Null stands for the real mount table.
std::atomic<MountTableReader> g_mountTableReader{nullptr};

std::string ReadMountTable()
{
    if (const MountTableReader reader = g_mountTableReader.load())
        return reader();
    // Failure is not reported: an open error gives an empty text and a read error the part read so
    // far. The caller still has statfs to fall back on.
    std::string text;
    const int fd = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return text;
    char buffer[8192];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        text.append(buffer, static_cast<size_t>(got));
    }
    ::close(fd);
    return text;
}

// A mount table field with its octal escapes ("\040" for a space) decoded.
std::string Unescaped(std::string_view field)
{
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && field.size() - i >= 4 &&
            std::all_of(field.begin() + i + 1, field.begin() + i + 4, [](char c) { return c >= '0' && c <= '7'; })) {
            // For "\040" the digits 0, 4 and 0 give 0 + 32 + 0 = 32, a space. The loop's own step
            // then passes the fourth character. A backslash without three octal digits after it is
            // copied as it stands.
            out += static_cast<char>(((field[i + 1] - '0') << 6) | ((field[i + 2] - '0') << 3) | (field[i + 3] - '0'));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

// The mount point holds the folder: equal, or a parent of it.
bool MountHolds(std::string_view mountPoint, std::string_view folder)
{
    // The root needs its own case: the test at the end would look for a separator after "/", and
    // "/home" has an "h" there.
    if (mountPoint == "/")
        return !folder.empty() && folder.front() == '/';
    if (folder.substr(0, mountPoint.size()) != mountPoint)
        return false;
    // The match must end at a folder boundary, or "/mnt/a" would claim "/mnt/ab".
    return folder.size() == mountPoint.size() || folder[mountPoint.size()] == '/';
}

// The folder with its symbolic links resolved; a missing one by the
// nearest folder above it that exists.
std::string ResolvedFolder(std::string folder)
{
    // Each round drops the last component, so "/a/b/c" is tried as "/a/b", "/a" and finally "/". A
    // relative folder that runs out of separators gives an empty string.
    for (;;) {
        const NativePath native{StoredPath(folder)};
        // With a null buffer realpath allocates the result, which must be freed here.
        if (char* real = ::realpath(native.c_str(), nullptr)) {
            std::string resolved(real);
            std::free(real);
            return resolved;
        }
        const size_t slash = folder.find_last_of('/');
        if (slash == std::string::npos || folder == "/")
            return std::string();
        folder = slash == 0 ? std::string("/") : folder.substr(0, slash);
    }
}

// A folder on a network file system: the place of a share on this system.
bool IsOnNetworkMountImpl(const std::string& path)
{
    if (path.rfind("\\\\", 0) == 0)
        return true;
    std::string folder = FolderOfPath(path);
    if (folder.empty())
        folder = ".";
    const std::string resolved = ResolvedFolder(folder);
    // Only a yes from the table is final. A no may just mean that the table was empty or had no
    // matching line, so statfs is asked as well.
    if (!resolved.empty() && IsNetworkMountIn(ReadMountTable(), resolved))
        return true;
    struct statfs fs {};
    const NativePath native{StoredPath(resolved.empty() ? folder : resolved)};
    if (::statfs(native.c_str(), &fs) != 0)
        return false;
    // The cast brings f_type, a signed type on some platforms, to the unsigned type of the labels.
    switch (static_cast<unsigned long>(fs.f_type)) {
    case 0x6969UL:        // NFS
    case 0xFF534D42UL:    // CIFS
    case 0xFE534D42UL:    // SMB2
    case 0x517BUL:        // SMB
    case 0x564C6F63UL:    // AFS (kafs)
    case 0x6B414653UL:    // AFS
    case 0x00C36400UL:    // Ceph
    case 0x47504653UL:    // GPFS
        return true;
    default:
        return false;
    }
}

}  // namespace

bool IsOnNetworkMount(const std::string& path)
{
    return IsOnNetworkMountImpl(path);
}

bool IsNetworkFileSystemType(std::string_view type)
{
    static constexpr std::string_view kNetwork[] = {"nfs",    "nfs4", "cifs",  "smb3", "smbfs", "afs",  "ceph",
                                                    "glusterfs", "lustre", "gpfs", "9p", "davfs", "coda", "ncpfs"};
    // Names are compared whole and by case, so a type that merely begins with "nfs" doesn't match.
    if (std::find(std::begin(kNetwork), std::end(kNetwork), type) != std::end(kNetwork))
        return true;
    // FUSE names the file system after its dot: "fuse.sshfs".
    static constexpr std::string_view kFuse[] = {"sshfs", "glusterfs", "cephfs", "s3fs", "rclone", "davfs", "smbnetfs"};
    // Once a FUSE prefix is found, the name after it decides alone: "fuse.sshfs" is a network
    // type, while a FUSE file system not in the list is taken as local.
    for (const std::string_view prefix : {std::string_view("fuse."), std::string_view("fuseblk.")})
        if (type.substr(0, prefix.size()) == prefix)
            return std::find(std::begin(kFuse), std::end(kFuse), type.substr(prefix.size())) != std::end(kFuse);
    return false;
}

bool IsNetworkMountIn(std::string_view mountinfo, std::string_view folder)
{
    // "id parent major:minor root mountpoint options [optional...] - type
    // source superoptions": the mount listed last of the longest mount
    // point that holds the folder is the one on top.
    size_t best = 0;
    bool found = false;
    bool network = false;
    size_t pos = 0;
    while (pos < mountinfo.size()) {
        size_t end = mountinfo.find('\n', pos);
        if (end == std::string_view::npos)
            end = mountinfo.size();
        const std::string_view line = mountinfo.substr(pos, end - pos);
        pos = end + 1;
        std::vector<std::string_view> fields;
        // Splits at blanks; a run of them yields no empty field, so the indexes used below stay
        // right.
        for (size_t at = 0; at < line.size();) {
            const size_t space = line.find(' ', at);
            const size_t stop = space == std::string_view::npos ? line.size() : space;
            if (stop > at)
                fields.push_back(line.substr(at, stop - at));
            at = stop + 1;
        }
        // The number of optional fields varies, so the type can't be found by a fixed index; it
        // follows the lone "-". The search starts after the six fixed fields, and the min keeps
        // the start inside a shorter line.
        const auto dash = std::find(fields.begin() + std::min<size_t>(fields.size(), 6), fields.end(), "-");
        if (fields.size() < 7 || dash == fields.end() || dash + 1 == fields.end())
            continue;
        const std::string mountPoint = Unescaped(fields[4]);
        // A mount point of equal length passes, so the later line replaces the earlier. For
        // "/mnt/share/x", a line for "/" sets best to 1, then one for "/mnt/share" sets it to 10
        // and its type decides.
        if (!MountHolds(mountPoint, folder) || (found && mountPoint.size() < best))
            continue;
        best = mountPoint.size();
        found = true;
        network = IsNetworkFileSystemType(*(dash + 1));
    }
    return network;
}

MountTableReader SetMountTableReader(MountTableReader reader)
{
    // The exchange hands back the reader replaced, so a test can put it in place again.
    return g_mountTableReader.exchange(reader);
}

bool IsPrintableBytes(std::string_view head)
{
    if (head.empty())
        return false;
    for (const char ch : head) {
        // Without the cast, bytes above 127 could be negative and fail as control characters; as
        // it is, they count as text.
        const auto c = static_cast<unsigned char>(ch);
        if (c < 32 && c != 9 && c != 10 && c != 12 && c != 13)
            return false;
    }
    return true;
}

bool IsPrintableText(const std::string& path)
{
    std::string head;
    return ReadHead(path, 4096, head) && IsPrintableBytes(head);
}

int32_t XmlKindOfBytes(std::string_view head)
{
    if (head.substr(0, 13) != "<?xml version")
        return kSrcUnknown;
    const size_t close = head.find('>');
    if (close == std::string_view::npos)
        return kSrcUnknown;
    const size_t open = head.find('<', close + 1);
    if (open == std::string_view::npos)
        return kSrcUnknown;
    const std::string_view rest = head.substr(open + 1);
    // The order matters. The name followed by a blank wins even if the namespace is present; a
    // longer name that merely begins with "Transcript" counts only after the namespace has been
    // ruled out.
    if (rest.substr(0, 11) == "Transcript ")
        return kSrcTranscriptXml;
    if (rest.find(kLegalXmlNamespace) != std::string_view::npos)
        return kSrcLegalXml;
    if (rest.substr(0, 10) == "Transcript")
        return kSrcTranscriptXml;
    if (rest.substr(0, 15) == "!DOCTYPE Devido")
        return kSrcDevido;
    return kSrcUnknown;
}

int32_t DetectSourceKind(const std::string& path)
{
    if (path.empty() || !IsRegularFile(path))
        return kSrcUnknown;
    const std::string ext = Lower(QVFC::ExtensionWithDot(path));
    if (ext == ".qef")
        return kSrcExchange;
    // A failed checksum ends the search, so such a file never reaches the text test at the end.
    if (ext == ".exe" || ext == ".ptx")
        return VerifyTranscriptChecksum(path) ? kSrcParvex : kSrcUnknown;
    // Must stand before the ".xml" rule, which would otherwise judge this file by its content.
    if (Lower(NamePart(path)) == "bundle.xml")
        return kSrcBundleXml;
    if (ext == ".ptf")
        return kSrcPtf;
    if (ext == ".xml") {
        std::string head;
        if (!ReadHead(path, 511, head))
            return kSrcUnknown;
        return XmlKindOfBytes(head);
    }
    if (ext == ".trn")
        return kSrcSummation;
    if (ext == ".pts")
        return kSrcTimaro;
    // A video information file is no transcript, though ".v" would take it.
    if (ext == ".vid")
        return kSrcUnknown;
    if (ext == ".txt" || ext == ".asc" || ext.starts_with(".pr") || ext.starts_with(".v"))
        return kSrcText;
    if (ext == ".exh")
        return kSrcExhibitList;
    if (ext == ".ptz")
        return kSrcPackage;
    if (ext == ".pcf")
        return kSrcPortableCase;
    // Refused by name, since the test below would take such a file for text if its head happened
    // to be printable.
    if (ext == ".hsx" || ext == ".doc")
        return kSrcUnknown;
    if (ext == ".mdb")
        return kSrcSanction;
    return IsPrintableText(path) ? kSrcText : kSrcUnknown;
}

bool IsPtfBytes(std::string_view head)
{
    std::string_view lines[2];
    FirstLines(head, 2, 20, lines);
    return lines[0] == "begin=Head" && lines[1] == "type=ptf";
}

bool IsPtfText(const std::string& path)
{
    std::string head;
    // Room for two lines of 20 characters, each with a carriage return and line feed: 2 * 22 = 44
    // bytes.
    return ReadHead(path, 2 * 21 + 2, head) && IsPtfBytes(head);
}

bool IsTrnBytes(std::string_view head)
{
    std::string_view lines[2];
    FirstLines(head, 2, 2048, lines);
    return lines[0].starts_with("<TRN>") || lines[1].starts_with("<TRN>");
}

bool IsTrnText(const std::string& path)
{
    std::string head;
    // 2048 characters and a two-byte line end, for each of the two lines.
    return ReadHead(path, 2 * 2050, head) && IsTrnBytes(head);
}

bool FirstLineHasXmlMark(const std::string& path)
{
    std::string head;
    if (!ReadHead(path, 2050, head))
        return false;
    std::string_view line;
    FirstLines(head, 1, 2048, &line);
    // Unlike the "<TRN>" test, the mark may stand anywhere in the line.
    return line.find("<%xml") != std::string_view::npos;
}
