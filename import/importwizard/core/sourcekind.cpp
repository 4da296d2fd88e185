#include "import/importwizard/core/sourcekind.h"

#include "transcript/sessionmgr.h"
#include "util/pathfs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>

namespace {

std::string Lower(std::string_view text)
{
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

// The extension with its dot, or empty.
std::string_view ExtensionOf(std::string_view path)
{
    const std::string_view name = NamePart(path);
    const size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string_view() : name.substr(dot);
}

// Up to max bytes from the start of the file; false when it cannot be
// opened or read.
bool ReadHead(const std::string& path, size_t max, std::string& out)
{
    out.clear();
    // Non-blocking, and only a regular file is read.
    const int fd = pathfs::Open(pathfs::FilePath(StoredPath(path)), O_RDONLY | O_CLOEXEC | O_NONBLOCK, 0);
    if (fd < 0)
        return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    out.resize(max);
    size_t got = 0;
    bool ok = true;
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
    size_t pos = 0;
    for (size_t i = 0; i < count; ++i) {
        if (pos >= head.size()) {
            lines[i] = std::string_view();
            continue;
        }
        size_t end = head.find('\n', pos);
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

// A folder on a network file system: the place of a share on this system.
bool IsOnNetworkMountImpl(const std::string& path)
{
    if (path.rfind("\\\\", 0) == 0)
        return true;
    std::string folder = FolderOfPath(path);
    if (folder.empty())
        folder = ".";
    struct statfs fs {};
    const NativePath native{StoredPath(folder)};
    if (::statfs(native.c_str(), &fs) != 0)
        return false;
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

bool IsPrintableBytes(std::string_view head)
{
    if (head.empty())
        return false;
    for (const char ch : head) {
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
    const std::string ext = Lower(ExtensionOf(path));
    if (ext == ".qef")
        return kSrcExchange;
    if (ext == ".exe" || ext == ".ptx")
        return VerifyTranscriptChecksum(path) ? kSrcParvex : kSrcUnknown;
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
    return ReadHead(path, 2 * 2050, head) && IsTrnBytes(head);
}

bool FirstLineHasXmlMark(const std::string& path)
{
    std::string head;
    if (!ReadHead(path, 2050, head))
        return false;
    std::string_view line;
    FirstLines(head, 1, 2048, &line);
    return line.find("<%xml") != std::string_view::npos;
}
