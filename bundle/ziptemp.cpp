// Temporary folders for zip packages and members read as streams.
#include "bundle/ziptemp.h"

#include "foundation/lbyteorder.h"
#include "foundation/lencode.h"
#include "base/lfiletest.h"
#include "platform/fs/fs.h"
#include "util/nativepath.h"
#include "util/pathfs.h"
#include "util/xfilesys.h"
#include "util/textutil.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace {

constexpr uint32_t kChunkSize = 4096;

// Copies the open member into an open file (closing the member); the
// failure's reason, None when all of it was written.
ZipExtractFailure CopyMember(ZlibEngineEx& engine, ZipArchive* archive, int fd, Ripemd160State* state,
                             uint8_t* block, uint32_t maxBytes)
{
    std::vector<uint8_t> chunk(kChunkSize);
    ZipExtractFailure failure = ZipExtractFailure::None;
    uint64_t total = 0;
    for (;;) {
        // Fill the chunk completely unless the member ends, so that only
        // the last chunk can end with a partial digest block.
        uint32_t filled = 0;
        while (filled < kChunkSize) {
            const uint32_t got = engine.ReadEntry(chunk.data() + filled, kChunkSize - filled, archive);
            if (got == 0) {
                break;
            }
            filled += got;
        }
        if (filled == 0) {
            break;
        }
        // Counted as the bytes come, whatever the member declared.
        total += filled;
        if (total > maxBytes) {
            failure = ZipExtractFailure::TooLarge;
            break;
        }
        if (state != nullptr) {
            FeedPackageDigest(*state, block, chunk.data(), filled);
        }
        if (platform::fs::WriteAll(fd, chunk.data(), filled) != 0) {
            failure = ZipExtractFailure::NotWritten;
            break;
        }
    }
    if (engine.CloseEntry(archive) != 0 && failure == ZipExtractFailure::None) {
        failure = ZipExtractFailure::Damaged;
    }
    return failure;
}

}  // namespace

void FeedPackageDigest(Ripemd160State& state, uint8_t* block, const uint8_t* data, size_t length)
{
    uint32_t words[16];
    size_t at = 0;
    for (; length - at >= kRipemd160BlockSize; at += kRipemd160BlockSize) {
        std::memcpy(block, data + at, kRipemd160BlockSize);
        Ripemd160BlockWords(block, words);
        Ripemd160Compress(state, words);
    }
    if (at < length) {
        std::memcpy(block, data + at, length - at);
        Ripemd160BlockWords(block, words);
        Ripemd160Compress(state, words);
    }
}

bool IsSafeZipMemberName(const std::string& name)
{
    if (name.empty() || name[0] == '/' || name[0] == '\\') {
        return false;
    }
    if (name.size() >= 2 && name[1] == ':') {
        return false;
    }
    if (name.find('\0') != std::string::npos) {
        return false;
    }
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos) {
            end = name.size();
        }
        const std::string_view part(name.data() + start, end - start);
        if (part == "..") {
            return false;
        }
        start = end + 1;
    }
    return true;
}

// ---- CZipTempDir ----------------------------------------------------------------

CZipTempDir::CZipTempDir(ZlibEngineEx* engine, ZipArchive* archive) : m_engine(engine), m_archive(archive) {}

CZipTempDir::~CZipTempDir()
{
    if (!m_path.empty()) {
        // The folder is ours (mkdtemp), its names native; a destructor has
        // no one to tell of what could not be removed.
        (void)pathfs::RemoveTree(NativePath::FromNative(m_path));
    }
}

bool CZipTempDir::EnsureFolder()
{
    if (!m_path.empty()) {
        return true;
    }
    std::string path = GetTempFolderPath();
    if (path.empty()) {
        return false;
    }
    if (path.back() != '/') {
        path += '/';
    }
    // The GUID's 16 bytes as four little-endian numbers: unique per object.
    uint8_t bytes[16];
    GuidToBytes(CreateGuid(), bytes);
    char name[40];
    uint32_t n[4];
    for (int i = 0; i < 4; ++i) {
        n[i] = QVFC::LoadLE32(bytes + 4 * i);
    }
    std::snprintf(name, sizeof name, "%x%x%x%x", n[0], n[1], n[2], n[3]);
    path += name;
    if (platform::fs::Current().MakeFolder(path.c_str(), 0700) != 0) {
        return false;
    }
    m_path = path + "/";
    // Just made: nothing in it but what this object puts there.
    m_listing = std::make_unique<NativePathListingCache>(StoredPath(m_path), true);
    return true;
}

NativePathListingCache& CZipTempDir::Listing()
{
    if (!m_listing) {
        m_listing = std::make_unique<NativePathListingCache>(StoredPath(m_path), false);
    }
    return *m_listing;
}

bool CZipTempDir::Failed(ZipExtractFailure failure)
{
    m_lastFailure = failure;
    return false;
}

bool CZipTempDir::ExtractAt(int32_t index, const std::string& nativePath, bool known, Ripemd160State* state,
                            uint8_t* block, uint32_t maxBytes)
{
    platform::fs::FileSystem& files = platform::fs::Current();
    NativePathListingCache& listing = Listing();
    if (known) {
        // Extracted before (or there from the start): kept while it is
        // still there.
        struct stat st;
        if (files.LinkStat(nativePath.c_str(), &st) == 0) {
            return true;
        }
        listing.NoteRemoved(nativePath);
    }
    // The declared size bounds what the engine inflates: refused before a
    // byte of it is.
    if (m_engine->GetEntrySize(m_archive, index) > maxBytes) {
        return Failed(ZipExtractFailure::TooLarge);
    }
    platform::fs::FileReplacement file;
    platform::fs::FileReplacement::Options options;
    options.scratch = true;
    options.exclusive = true;
    options.inPlace = true;
    if (const int e = file.Begin(nativePath, options); e != 0) {
        if (e == EEXIST) {
            listing.NoteAdded(nativePath);  // made behind the listing's back: kept
            return true;
        }
        return Failed(ZipExtractFailure::NotWritten);
    }
    ZipExtractFailure failure = ZipExtractFailure::Damaged;
    if (m_engine->OpenEntry(m_archive, index) != nullptr) {
        failure = CopyMember(*m_engine, m_archive, file.Descriptor(), state, block, maxBytes);
    }
    // A file that could not be completed goes, so that it is never taken
    // for the member later.
    if (failure != ZipExtractFailure::None) {
        file.Abandon();
        return Failed(failure);
    }
    if (file.Commit() != 0) {
        return Failed(ZipExtractFailure::NotWritten);
    }
    listing.NoteAdded(nativePath);
    return true;
}

std::string CZipTempDir::GetPath()
{
    EnsureFolder();
    return m_path;
}

bool CZipTempDir::ExtractEntry(int32_t index, std::string& outputPath, uint32_t maxBytes)
{
    m_lastFailure = ZipExtractFailure::None;
    if (!EnsureFolder() || m_engine == nullptr || m_archive == nullptr) {
        return Failed(ZipExtractFailure::NoFolder);
    }
    const char* name = m_engine->GetEntryName(m_archive, index);
    // Names are taken as they stand, so one that climbs out is refused.
    if (name == nullptr || !IsSafeZipMemberName(name)) {
        return Failed(ZipExtractFailure::UnsafeName);
    }
    bool known = false;
    outputPath = Listing().Resolve(name, &known);
    return ExtractAt(index, outputPath, known, nullptr, nullptr, maxBytes);
}

bool CZipTempDir::ExtractEntryHashed(int32_t index, Ripemd160State& digestState, uint8_t* blockBuffer,
                                     uint32_t maxBytes)
{
    m_lastFailure = ZipExtractFailure::None;
    if (!EnsureFolder() || m_engine == nullptr || m_archive == nullptr || blockBuffer == nullptr) {
        return Failed(ZipExtractFailure::NoFolder);
    }
    const char* entryName = m_engine->GetEntryName(m_archive, index);
    if (entryName == nullptr || !IsSafeZipMemberName(entryName)) {
        return Failed(ZipExtractFailure::UnsafeName);
    }
    NativePathListingCache& listing = Listing();
    const std::string_view name = entryName;
    // Each folder of the name, made when the listings do not know it.
    for (size_t slash = name.find('/'); slash != std::string_view::npos; slash = name.find('/', slash + 1)) {
        bool known = false;
        const std::string folder = listing.Resolve(name.substr(0, slash), &known);
        if (known) {
            continue;
        }
        if (platform::fs::Current().MakeFolder(folder.c_str(), 0700) == 0) {
            listing.NoteAdded(folder, true);
        } else if (errno == EEXIST) {
            listing.NoteAdded(folder);  // made by another: read when needed
        } else {
            return Failed(ZipExtractFailure::NotWritten);
        }
    }
    if (name.back() == '/') {
        return true;  // a folder entry: the folder is there now, nothing to feed
    }
    bool known = false;
    const std::string outputPath = listing.Resolve(name, &known);
    return ExtractAt(index, outputPath, known, &digestState, blockBuffer, maxBytes);
}

bool CZipTempDir::Rezip(const char* archivePath, int32_t newCount, const char* const* newNames,
                        const char* const* newPaths, int32_t removeCount, const char* const* removeNames)
{
    if (archivePath == nullptr || !pathfs::PathExists(StoredPath(archivePath)) || newCount < 0 || removeCount < 0 ||
        (newCount > 0 && (newNames == nullptr || newPaths == nullptr)) ||
        (removeCount > 0 && removeNames == nullptr)) {
        return false;
    }
    ZlibEngineEx engine;
    ZipArchive* archive = engine.OpenArchive(archivePath, "r");
    if (archive == nullptr) {
        return false;
    }
    const int32_t members = engine.GetEntryCount(archive);
    if (int64_t(newCount) + members - removeCount < 1) {
        (void)engine.CloseArchive(archive);  // the archive was only read: closing it loses nothing
        return false;
    }
    std::vector<std::string> names;
    std::vector<std::string> paths;
    std::vector<bool> used(static_cast<size_t>(newCount), false);
    bool failed = false;
    CZipTempDir temp(&engine, archive);
    for (int32_t i = 0; i < members; ++i) {
        const char* name = engine.GetEntryName(archive, i);
        bool removed = false;
        for (int32_t k = 0; k < removeCount && !removed; ++k) {
            removed = removeNames[k] != nullptr && AsciiEqualNoCase(name, removeNames[k]);
        }
        if (removed) {
            continue;
        }
        int32_t replacement = -1;
        for (int32_t k = 0; k < newCount && replacement < 0; ++k) {
            if (newNames[k] != nullptr && AsciiEqualNoCase(name, newNames[k])) {
                replacement = k;
            }
        }
        if (replacement >= 0) {
            names.emplace_back(newNames[replacement]);
            paths.emplace_back(newPaths[replacement] != nullptr ? newPaths[replacement] : "");
            used[size_t(replacement)] = true;
            continue;
        }
        std::string extracted;
        if (!temp.ExtractEntry(i, extracted)) {
            failed = true;
            continue;
        }
        names.emplace_back(name);
        paths.push_back(extracted);
    }
    for (int32_t k = 0; k < newCount; ++k) {
        if (!used[size_t(k)] && newNames[k] != nullptr && newPaths[k] != nullptr) {
            names.emplace_back(newNames[k]);
            paths.emplace_back(newPaths[k]);
        }
    }
    (void)engine.CloseArchive(archive);  // the archive was only read: closing it loses nothing
    if (failed || names.empty() || temp.GetPath().empty()) {
        return false;
    }
    std::vector<const char*> nameList;
    std::vector<const char*> pathList;
    for (size_t i = 0; i < names.size(); ++i) {
        nameList.push_back(names[i].c_str());
        pathList.push_back(paths[i].c_str());
    }
    const std::string rebuilt = temp.GetPath() + "~rezip~.tmp";
    ZlibEngineEx writer;
    if (writer.CreateArchive(static_cast<int32_t>(names.size()), pathList.data(), nameList.data(), rebuilt.c_str(), 6,
                             nullptr) != kZipOk) {
        return false;
    }
    // Copied beside the archive and renamed over it: never half replaced.
    return XFileSys::ReplaceContents(rebuilt, archivePath) == 0;
}

// ---- CZipTempDirEx --------------------------------------------------------------

CZipTempDirEx::CZipTempDirEx(ZlibEngineEx* engine, ZipArchive* archive, const std::string& folder)
    : CZipTempDir(engine, archive), m_ownsFolder(folder.empty())
{
    if (!folder.empty()) {
        m_path = folder;
        if (m_path.back() != '/' && m_path.back() != '\\') {
            m_path += '/';
        }
    }
}

CZipTempDirEx::~CZipTempDirEx()
{
    if (!m_ownsFolder) {
        m_path.clear();  // the caller's folder stays
    }
}

// ---- CZipStream -----------------------------------------------------------------

const GUID kIID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const GUID kIID_ISequentialStream = {0x0C733A30, 0x2A1C, 0x11CE, {0xAD, 0xE5, 0x00, 0xAA, 0x00, 0x44, 0x77, 0x3A}};
const GUID kIID_IStream = {0x0000000C, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

CZipStream::CZipStream() = default;
CZipStream::~CZipStream() = default;

int32_t CZipStream::QueryInterface(const GUID& iid, void** object)
{
    if (object == nullptr) {
        return kZipStreamPointer;
    }
    if (iid == kIID_IUnknown || iid == kIID_ISequentialStream || iid == kIID_IStream) {
        AddRef();
        *object = this;
        return kZipStreamOk;
    }
    *object = nullptr;
    return kZipStreamNoInterface;
}

uint32_t CZipStream::AddRef()
{
    return ++m_refCount;
}

uint32_t CZipStream::Release()
{
    const uint32_t count = --m_refCount;
    if (count == 0) {
        delete this;
    }
    return count;
}

int32_t CZipStream::Read(void* buffer, uint32_t count, uint32_t* countRead)
{
    if (countRead != nullptr) {
        *countRead = 0;
    }
    if (m_engine == nullptr || m_archive == nullptr) {
        return kZipStreamFalse;
    }
    const uint32_t got = m_engine->ReadEntry(buffer, count, m_archive);
    if (countRead != nullptr) {
        *countRead = got;
    }
    // A damaged member must not read as one that simply ended.
    if (got == 0 && m_archive->damaged) {
        return kZipStreamReadFault;
    }
    return kZipStreamOk;
}

int32_t CZipStream::Write(const void*, uint32_t, uint32_t*)
{
    return kZipStreamUnexpected;
}
int32_t CZipStream::Seek(int64_t, uint32_t, uint64_t*)
{
    return kZipStreamUnexpected;
}
int32_t CZipStream::SetSize(uint64_t)
{
    return kZipStreamUnexpected;
}
int32_t CZipStream::CopyTo(CZipStream*, uint64_t, uint64_t*, uint64_t*)
{
    return kZipStreamUnexpected;
}
int32_t CZipStream::Commit(uint32_t)
{
    return kZipStreamUnexpected;
}
int32_t CZipStream::Revert()
{
    return kZipStreamUnexpected;
}
int32_t CZipStream::LockRegion(uint64_t, uint64_t, uint32_t)
{
    return kZipStreamUnexpected;
}
int32_t CZipStream::UnlockRegion(uint64_t, uint64_t, uint32_t)
{
    return kZipStreamUnexpected;
}
int32_t CZipStream::Stat(void*, uint32_t)
{
    return kZipStreamUnexpected;
}
int32_t CZipStream::Clone(CZipStream**)
{
    return kZipStreamUnexpected;
}

void CZipStream::Attach(ZlibEngineEx* engine, ZipArchive* archive)
{
    m_engine = engine;
    m_archive = archive;
}

// ---- CZipXmlDoc -----------------------------------------------------------------

namespace {

bool IsNameStart(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || c >= 0x80;
}

}  // namespace

uint64_t CountXmlNodes(const char* text, size_t length)
{
    // The bytes with the zeros left out, looked at through one index.
    std::string bytes;
    const bool zeros = std::memchr(text, 0, length) != nullptr;
    if (zeros) {
        bytes.reserve(length / 2);
        for (size_t i = 0; i < length; ++i) {
            if (text[i] != 0) {
                bytes += text[i];
            }
        }
        text = bytes.data();
        length = bytes.size();
    }
    const std::string_view t(text, length);
    // Skips to just past the text that ends a section; the end when absent.
    auto past = [&](size_t from, std::string_view end) {
        const size_t at = t.find(end, from);
        return at == std::string_view::npos ? length : at + end.size();
    };
    uint64_t nodes = 0;
    bool inTag = false;  // inside a start tag, outside its quoted values
    char quote = 0;      // the quote of the value being read, if any
    size_t i = 0;
    while (i < length) {
        const auto c = static_cast<unsigned char>(t[i]);
        if (c == '&') {
            size_t j = i + 1;
            if (j < length && t[j] == '#') {
                // A character reference: only "<" can make markup (in an
                // entity's replacement text).
                ++j;
                const bool hex = j < length && (t[j] == 'x' || t[j] == 'X');
                j += hex ? 1 : 0;
                uint32_t value = 0;
                for (; j < length && value < 0x10000; ++j) {
                    const int digit = QVFC::HexDigitValue(t[j]);
                    if (digit < 0 || (!hex && digit > 9)) {
                        break;
                    }
                    value = value * (hex ? 16 : 10) + uint32_t(digit);
                }
                nodes += value == '<' ? 1 : 0;
            } else {
                while (j < length && j - i <= 6 && t[j] != ';') {
                    ++j;
                }
                const std::string_view name = t.substr(i + 1, j - i - 1);
                if (!(name == "lt" || name == "gt" || name == "amp" || name == "quot" || name == "apos")) {
                    ++nodes;
                }
            }
            i = std::max(j, i + 1);
            continue;
        }
        if (quote != 0) {
            quote = c == static_cast<unsigned char>(quote) ? 0 : quote;
        } else if (inTag) {
            if (c == '"' || c == '\'') {
                quote = static_cast<char>(c);
            } else if (c == '=') {
                ++nodes;  // an attribute
            } else if (c == '>') {
                inTag = false;
            }
        } else if (c == '<' && i + 1 < length) {
            const std::string_view rest = t.substr(i + 1);
            if (rest.substr(0, 3) == "!--") {
                i = past(i + 4, "-->");
                continue;
            }
            if (rest.substr(0, 8) == "![CDATA[") {
                i = past(i + 9, "]]>");
                continue;
            }
            if (rest[0] == '?') {
                i = past(i + 2, "?>");
                continue;
            }
            if (IsNameStart(static_cast<unsigned char>(rest[0]))) {
                ++nodes;  // an element
                inTag = true;
            }
            // End tags and declarations ("<!DOCTYPE", "<!ENTITY") are read
            // on as text: markup in an entity's value is counted.
        }
        ++i;
    }
    return nodes;
}

int32_t CZipXmlDoc::LoadFromZipEntry(ZlibEngineEx* engine, ZipArchive* archive, uint32_t maxBytes,
                                     uint64_t maxNodes)
{
    m_memberAtFault = false;
    if (engine == nullptr || archive == nullptr || archive->openIndex < 0) {
        return kXMLDocFail;
    }
    // The declared size bounds what reading gives (a member that runs on
    // is damaged), so it is checked before anything is read.
    if (engine->GetEntrySize(archive, archive->openIndex) > maxBytes) {
        m_memberAtFault = true;
        return kXMLDocFail;
    }
    CZipStream* stream = new CZipStream();
    stream->Attach(engine, archive);
    if (!CreateDocument()) {
        stream->Release();
        return kXMLDocFail;
    }
    // The document parser reads files, so the member passes through a
    // private temporary file (mode 0600) that goes at once.
    std::string bytes;
    std::vector<char> chunk(kChunkSize);
    int32_t readResult = kZipStreamOk;
    for (;;) {
        uint32_t got = 0;
        readResult = stream->Read(chunk.data(), kChunkSize, &got);
        if (readResult != kZipStreamOk || got == 0) {
            break;
        }
        bytes.append(chunk.data(), got);
    }
    stream->Release();
    if (readResult != kZipStreamOk) {
        m_memberAtFault = true;
        return kXMLDocFail;
    }
    // The parser's memory grows with the nodes, many times their bytes:
    // counted before the parse, in one pass over the text.
    if (maxNodes != UINT64_MAX && CountXmlNodes(bytes.data(), bytes.size()) > maxNodes) {
        m_memberAtFault = true;
        return kXMLDocFail;
    }
    std::string path = GetTempFolderPath();
    if (!path.empty() && path.back() != '/') {
        path += '/';
    }
    path += "zipxmlXXXXXX";
    platform::fs::FileSystem& files = platform::fs::Current();
    const int fd = files.MakeTemp(path);
    if (fd < 0) {
        return kXMLDocFail;
    }
    const int written = platform::fs::WriteAll(fd, bytes.data(), bytes.size());
    // A close can be where the file system first says the bytes did not land.
    const int closed = files.Close(fd);
    if (written != 0 || closed != 0) {
        files.Remove(path.c_str());
        return kXMLDocFail;
    }
    m_lastLoadCode = 0;
    const bool ok = Load(path, false);
    files.Remove(path.c_str());
    if (ok) {
        return 0;
    }
    m_memberAtFault = true;  // the text is as it is: not well-formed
    return m_lastLoadCode != 0 ? m_lastLoadCode : kXMLDocFail;
}

bool CZipXmlDoc::HandleReportError(int32_t line, int32_t linePos, int32_t errorCode, const std::string& url,
                                   const std::string& reason)
{
    m_lastLoadCode = errorCode;
    return XMLDoc::HandleReportError(line, linePos, errorCode, url, reason);
}
