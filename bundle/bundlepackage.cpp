// The bundle package: writer, file list, digest and reader.
#include "bundle/bundlepackage.h"

#include "bundle/bundlexmldoc.h"
#include "base/lascii.h"
#include "foundation/lencode.h"
#include "base/lfiletest.h"
#include "util/bindata.h"
#include "util/nativepath.h"
#include "util/pathfs.h"
#include "util/xdirectory.h"
#include "util/xfile.h"
#include "util/xfilesys.h"
#include "util/textutil.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// The program's own signing block: the default when the settings hold none.
// Every package written with it verifies only against these 64 bytes, the
// six zeros at the end included, so they are spelled out whole: a text of
// another length fails the assertion instead of shifting the block.
constexpr char kDefaultSigningText[] =
    "Quovella bundle package\x01\x02\x03\x04 signing block v1 -- PTZ ---- \x7F"
    "\0\0\0\0\0\0";
static_assert(sizeof(kDefaultSigningText) == kRipemd160BlockSize + 1, "the block is 64 bytes and a closing zero");

// The answer becomes the entry's stored flag in BuildFileList. Only the text from the last dot
// counts, in any letter case: "A.PTX" gives true, while "a.ptx.bak" and a name without a dot give
// false and are packed with compression.
bool IsCompressedFormat(const std::string& name)
{
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos) {
        return false;
    }
    const std::string ext = QVFC::ToAsciiLower(name.substr(dot));
    return ext == ".ptx" || ext == ".pex";
}

// The files of folder matching pattern, in name order (letter case ignored,
// as the folder listings the packages were first made from come), without
// folders, "." and names beginning with "..", and cache files.
std::vector<std::string> ListFiles(const std::string& folder, const char* pattern)
{
    std::vector<std::string> names;
    XFindHandle find;
    XFindData data;
    for (bool more = find.First(StoredPathJoin(folder, pattern), &data); more; more = find.Next(&data)) {
        const std::string& name = data.name;
        // rfind with position 0 can match only at the start of the name, so this is a prefix test:
        // "..x" is skipped, "a..b" is kept. The ".ficache" test matches anywhere in the name, so
        // "a.ficache.tmp" is skipped as well.
        if ((data.status.attributes & kXAttrFolder) != 0 || name == "." || name.rfind("..", 0) == 0 ||
            name.find(".ficache") != std::string::npos) {
            continue;
        }
        names.push_back(name);
    }
    // The exact comparison settles names that differ only in letter case, so the order never
    // depends on the order in which the file system lists them. The order matters because it fixes
    // the archive order, and with it the digest.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const std::string la = QVFC::ToAsciiLower(a);
        const std::string lb = QVFC::ToAsciiLower(b);
        return la != lb ? la < lb : a < b;
    });
    return names;
}

}  // namespace

// ---- the signing block ------------------------------------------------------------

void CPackageSigningSettings::GetDefaultBlock(uint8_t block[kRipemd160BlockSize])
{
    std::memcpy(block, kDefaultSigningText, kRipemd160BlockSize);
}

void CPackageSigningSettings::GetSigningBlock(uint8_t block[kRipemd160BlockSize])
{
    // The default goes in first, so every early return below leaves a complete, usable block
    // behind.
    GetDefaultBlock(block);
    std::string text;
    GetString("SigningBlock", text, "", 2 * kRipemd160BlockSize + 1);
    if (text.size() != 2 * kRipemd160BlockSize) {
        return;
    }
    // Parsed into a buffer of its own: a bad digit halfway through must leave the default block
    // whole, not a mixture of both. Each digit pair makes one byte, high digit first: "4A" gives 4
    // * 16 + 10 = 74.
    uint8_t parsed[kRipemd160BlockSize];
    for (size_t i = 0; i < kRipemd160BlockSize; ++i) {
        const int hi = QVFC::HexDigitValue(text[2 * i]);
        const int lo = QVFC::HexDigitValue(text[2 * i + 1]);
        if (hi < 0 || lo < 0) {
            return;
        }
        parsed[i] = static_cast<uint8_t>(hi * 16 + lo);
    }
    std::memcpy(block, parsed, kRipemd160BlockSize);
}

// Changes the key for every later digest, on writing and on reading alike: a package written under
// a different block then fails the digest check of a full open.
bool CPackageSigningSettings::SetSigningBlock(const uint8_t block[kRipemd160BlockSize])
{
    std::string text;
    char digits[3];
    for (size_t i = 0; i < kRipemd160BlockSize; ++i) {
        // The leading zero is kept (10 becomes "0A"), so 64 bytes always give the 128 characters
        // that GetSigningBlock insists on.
        std::snprintf(digits, sizeof digits, "%02X", block[i]);
        text += digits;
    }
    return WriteString("SigningBlock", text);
}

// ---- CAddFilePTZ ------------------------------------------------------------------

CAddFilePTZ::~CAddFilePTZ()
{
    // Iteratively, so that a long list cannot exhaust the stack.
    CAddFilePTZ* next = m_next;
    m_next = nullptr;
    while (next != nullptr) {
        CAddFilePTZ* after = next->m_next;
        // Cut off before the delete: otherwise the entry's own destructor would delete the rest of
        // the list, which this loop still walks.
        next->m_next = nullptr;
        delete next;
        next = after;
    }
}

// ---- CHashPTZ ---------------------------------------------------------------------

void CHashPTZ::Begin(Ripemd160State& state, uint8_t blockBuffer[kRipemd160BlockSize])
{
    Ripemd160Init(state);
    CPackageSigningSettings settings;
    // The block stays in blockBuffer after it is compressed, so it is also what the first Feed
    // finds there. Writer and reader must both start here, with the same buffer passed on to every
    // later step.
    settings.GetSigningBlock(blockBuffer);
    uint32_t words[16];
    Ripemd160BlockWords(blockBuffer, words);
    Ripemd160Compress(state, words);
}

void CHashPTZ::Feed(Ripemd160State& state, uint8_t blockBuffer[kRipemd160BlockSize], const uint8_t* data,
                    size_t count)
{
    FeedPackageDigest(state, blockBuffer, data, count);
}

std::string CHashPTZ::End(Ripemd160State& state)
{
    // The remaining 63 bytes are zero. The block is compressed into the state itself, so End may
    // run only once per digest; a second call would give another text.
    uint8_t last[kRipemd160BlockSize] = {0x80};
    uint32_t words[16];
    Ripemd160BlockWords(last, words);
    Ripemd160Compress(state, words);
    char text[kPtzDigestChars + 1];
    // Each word is padded to eight digits (0x1F prints as "0000001F"), so five words always fill
    // the 40 characters.
    std::snprintf(text, sizeof text, "%08X%08X%08X%08X%08X", state.h[0], state.h[1], state.h[2], state.h[3],
                  state.h[4]);
    return text;
}

void CHashPTZ::HashFileList(const CAddFilePTZ* first, std::string& digestText)
{
    Ripemd160State state;
    uint8_t block[kRipemd160BlockSize];
    Begin(state, block);
    // 4096 is 64 blocks of 64 bytes, so a full chunk never ends inside a block.
    std::vector<uint8_t> chunk(4096);
    for (const CAddFilePTZ* entry = first; entry != nullptr; entry = entry->m_next) {
        XFile file;
        if (!file.Open(entry->m_path, kXFileModeRead)) {
            continue;
        }
        // Whole chunks of a multiple of 64 bytes: only the file's end can
        // give a short block, as when the reader feeds what it extracts.
        for (;;) {
            size_t filled = 0;
            // A read may deliver less than asked for, so the chunk is topped up until it is full
            // or nothing more comes. A file of 5000 bytes is fed as 4096 and then 904 bytes, and
            // only the 904 end in a short block (14 * 64 + 8).
            while (filled < chunk.size()) {
                const int32_t got = file.Read(chunk.data() + filled, static_cast<uint32_t>(chunk.size() - filled));
                if (got <= 0) {
                    break;
                }
                filled += static_cast<size_t>(got);
            }
            // Reached when the length is an exact multiple of 4096, or zero: the last full chunk
            // has been fed already, and an empty file adds nothing to the digest.
            if (filled == 0) {
                break;
            }
            Feed(state, block, chunk.data(), filled);
            if (filled < chunk.size()) {
                break;
            }
        }
    }
    digestText = End(state);
}

bool CHashPTZ::WriteSignFile(const std::string& path, const std::string& digestText)
{
    const std::string text = "<Sign>" + digestText + "</Sign>";
    XFile file;
    if (!file.Open(path, kXFileModeWrite)) {
        return false;
    }
    if (!file.Write(text.data(), static_cast<uint32_t>(text.size()))) {
        file.Abandon();
        return false;
    }
    // The result of closing counts too: the file is reported as written only when Close succeeds.
    return file.Close();
}

// ---- CWriterPTZ -------------------------------------------------------------------

CAddFilePTZ* CWriterPTZ::BuildFileList(const std::string& workingFolder)
{
    // Read from the head, the finished list is bundle.xml, the DTDs, CoverPage.htm,
    // CoverPageInfo.xml, the GIF and then the JPG files, Summaries, Transcripts, Exhibits, Video
    // and Links. Within a group the names run backwards: "a" and "b" are pushed in that order and
    // packed as "b", "a".
    CAddFilePTZ* head = nullptr;
    auto push = [&](const std::string& path, const std::string& member, bool stored) {
        head = new CAddFilePTZ(path, member, stored, head);
    };
    // Each entry goes to the head, so the steps run in the reverse of the
    // package order, and each folder's files in reverse too.
    for (const char* sub : {"Links", "Video", "Exhibits", "Transcripts", "Summaries"}) {
        const std::string folder = StoredPathJoin(workingFolder, sub);
        // ListFiles leaves folders out and nothing here descends into them, so only files directly
        // inside the five subfolders are packed.
        for (const std::string& name : ListFiles(folder, "*")) {
            push(StoredPathJoin(folder, name), std::string(sub) + "/" + name, IsCompressedFormat(name));
        }
    }
    for (const char* pattern : {"*.jpg", "*.gif"}) {
        for (const std::string& name : ListFiles(workingFolder, pattern)) {
            push(StoredPathJoin(workingFolder, name), name, IsCompressedFormat(name));
        }
    }
    for (const char* single : {"CoverPageInfo.xml", "CoverPage.htm"}) {
        const std::string path = StoredPathJoin(workingFolder, single);
        if (pathfs::PathExists(StoredPath(path))) {
            push(path, single, false);
        }
    }
    for (const std::string& name : ListFiles(workingFolder, "*.dtd")) {
        push(StoredPathJoin(workingFolder, name), name, IsCompressedFormat(name));
    }
    // Pushed last, so that it directly follows "sign.xml" in the package. Its presence is not
    // tested here; WritePackage does that before it asks for the list.
    push(StoredPathJoin(workingFolder, "bundle.xml"), "bundle.xml", false);
    return head;
}

PtzWriteResult CWriterPTZ::WritePackage(const std::string& packagePath, const std::string& workingFolder)
{
    if (!pathfs::PathExists(StoredPath(StoredPathJoin(workingFolder, "bundle.xml")))) {
        return kPtzNoBundleDocument;
    }
    CZipTempDir temp(nullptr, nullptr);
    const std::string folder = temp.GetPath();
    if (folder.empty()) {
        return kPtzSignFileFailed;
    }
    // The names are appended without a separator, so this relies on GetPath ending with one.
    const std::string signPath = folder + "sign.xml";
    const std::string archivePath = folder + "~ziptemp.zip";

    std::unique_ptr<CAddFilePTZ> list(BuildFileList(workingFolder));
    std::string digest;
    // The digest is taken from the files on disk, and CreateArchive reads them again later. The
    // same list serves both, which keeps the order equal; a file changed in between would make the
    // package fail its digest check when opened.
    CHashPTZ::HashFileList(list.get(), digest);
    if (!CHashPTZ::WriteSignFile(signPath, digest)) {
        return kPtzSignFileFailed;
    }

    // The three vectors run in parallel, one position per member. They hold bare pointers into
    // signPath and the list's strings, so both must stay alive and unchanged until CreateArchive
    // returns. "sign.xml" must be at position 0, where the reader demands it.
    std::vector<const char*> sources = {signPath.c_str()};
    std::vector<const char*> names = {"sign.xml"};
    std::vector<uint8_t> stored = {1};  // 53 bytes gain nothing from deflate
    for (const CAddFilePTZ* entry = list.get(); entry != nullptr; entry = entry->m_next) {
        sources.push_back(entry->m_path.c_str());
        names.push_back(entry->m_memberName.c_str());
        stored.push_back(entry->m_stored ? 1 : 0);
    }
    ZlibEngineEx engine;
    if (engine.CreateArchive(static_cast<int32_t>(sources.size()), sources.data(), names.data(), archivePath.c_str(), 6,
                             stored.data()) != kZipOk) {
        return kPtzArchiveFailed;
    }
    // Copied beside the package and renamed over it: an old package stays
    // whole until the new one is complete.
    if (XFileSys::ReplaceContents(archivePath, packagePath) != 0) {
        return kPtzArchiveFailed;
    }
    return kPtzWritten;
}

// ---- CReaderPTZ -------------------------------------------------------------------

bool IsPtzXmlMember(const std::string& memberName)
{
    return QVFC::AsciiEndsWithNoCase(memberName, ".xml");
}

CReaderPTZ::~CReaderPTZ()
{
    Reset();
}

// Also the start of every new open. The folder object was given a pointer to the engine, so it is
// released before the engine. After a successful open the archive is already closed and only these
// two are left to release.
void CReaderPTZ::Reset()
{
    if (m_archive != nullptr && m_engine != nullptr) {
        // The archive was only read: closing it loses nothing.
        (void)m_engine->CloseEntry(m_archive);
        (void)m_engine->CloseArchive(m_archive);  // the archive was only read
    }
    m_archive = nullptr;
    m_folder.reset();
    m_engine.reset();
    m_failedMember.clear();
    m_memberFailure = ZipExtractFailure::None;
}

bool CReaderPTZ::Extract(int32_t index, Ripemd160State* state, uint8_t* block, std::string* path)
{
    const char* name = m_engine->GetEntryName(m_archive, index);
    // XML members get the document limit; for the others UINT32_MAX is passed.
    const uint32_t bound = name != nullptr && IsPtzXmlMember(name) ? BundleMaxXmlBytes() : UINT32_MAX;
    std::string extracted;
    // Only the branch without a digest fills extracted, so a caller that wants the path must not
    // pass a state.
    const bool ok = state != nullptr ? m_folder->ExtractEntryHashed(index, *state, block, bound)
                                     : m_folder->ExtractEntry(index, extracted, bound);
    if (!ok) {
        m_failedMember = name != nullptr ? name : "";
        // Fetched now because Fail, which the callers run next, deletes the folder object that
        // knows the reason.
        m_memberFailure = m_folder->LastFailure();
    } else if (path != nullptr) {
        *path = extracted;
    }
    return ok;
}

// The failed member's name and reason are left alone, so they can still be asked for after the
// open has failed. The engine also stays until the next Reset.
PtzOpenResult CReaderPTZ::Fail(PtzOpenResult result)
{
    // The folder object goes first (removing a folder the reader made),
    // then the archive.
    m_folder.reset();
    if (m_archive != nullptr) {
        // The archive was only read: closing it loses nothing.
        (void)m_engine->CloseEntry(m_archive);
        (void)m_engine->CloseArchive(m_archive);  // the archive was only read
        m_archive = nullptr;
    }
    return result;
}

PtzOpenResult CReaderPTZ::Open(const std::string& packagePath, std::string& folder, bool documentOnly,
                               const PtzOpenProgress& progress)
{
    // Tested before Reset, so a missing package leaves the extraction folder of an earlier open in
    // place. Past this point that folder is given up.
    if (packagePath.empty() || !pathfs::PathExists(StoredPath(packagePath))) {
        return kPtzNoPackage;
    }
    Reset();
    m_engine = std::make_unique<ZlibEngineEx>();
    m_archive = m_engine->OpenArchive(packagePath.c_str(), "r");
    if (m_archive == nullptr) {
        return kPtzNotArchive;
    }
    m_folder = std::make_unique<CZipTempDirEx>(m_engine.get(), m_archive, folder);

    if (documentOnly) {
        const int32_t index = m_engine->FindEntry(m_archive, "bundle.xml");
        if (index < 0) {
            return Fail(kPtzExtractFailed);
        }
        if (!Extract(index, nullptr, nullptr)) {
            return Fail(kPtzExtractFailed);
        }
    } else {
        // Any answer but 0 fails: a missing "sign.xml" as well as one further back. The digest
        // loop starts at member 1, so the digest file must be the one member it leaves out.
        if (m_engine->FindEntry(m_archive, "sign.xml") != 0) {
            return Fail(kPtzSignatureFailed);
        }
        // The digest file is read whole: its size is bounded before anything
        // of it is extracted.
        if (m_engine->GetEntrySize(m_archive, 0) > kPtzMaxSignFileSize) {
            return Fail(kPtzSignatureFailed);
        }
        std::string signPath;
        if (!Extract(0, nullptr, nullptr, &signPath)) {
            return Fail(kPtzExtractFailed);
        }
        CBinData sign;
        CBinData stored;
        if (!sign.ReadFile(signPath, true) || !sign.ExtractBetween(stored, "<Sign>", "</Sign>")) {
            return Fail(kPtzSignatureFailed);
        }
        const std::string storedText = stored.GetText();
        Ripemd160State state;
        uint8_t block[kRipemd160BlockSize];
        CHashPTZ::Begin(state, block);
        const int32_t count = m_engine->GetEntryCount(m_archive);
        uint64_t total = 0;
        // The callback is part of the loop condition: without one the loop ends at once and no
        // sizes are added up.
        for (int32_t i = 1; i < count && progress; ++i) {
            total += m_engine->GetEntrySize(m_archive, i);
        }
        uint64_t done = 0;
        // Members are hashed as they are extracted, in archive order, all through the same state
        // and block. Skipping or reordering one would change the digest.
        for (int32_t i = 1; i < count; ++i) {
            if (!Extract(i, &state, block)) {
                return Fail(kPtzExtractFailed);
            }
            done += m_engine->GetEntrySize(m_archive, i);
            // For members of 100 and 300 bytes the calls are (100, 400) and (400, 400); "sign.xml"
            // counts in neither figure. The callback is also asked after the last member, so it
            // can still stop the open before the digest is compared.
            if (progress && !progress(done, total)) {
                return Fail(kPtzCancelled);
            }
        }
        // The verdict comes only after everything has been extracted, so a mismatch has to go
        // through Fail to give up the folder object.
        if (!AsciiEqualNoCase(CHashPTZ::End(state), storedText)) {
            return Fail(kPtzSignatureFailed);
        }
    }
    folder = m_folder->GetPath();
    (void)m_engine->CloseArchive(m_archive);  // the archive was only read: closing it loses nothing
    // Cleared so that a later Reset does not close the archive again. The folder object is kept on
    // purpose: a temporary folder lasts as long as it does.
    m_archive = nullptr;
    return kPtzOpened;
}
