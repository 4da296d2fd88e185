/*
 * Open transcripts sit on a singly linked list and are counted by holds: a lookup by path unlinks
 * the match, which is then put back at the head or disposed of. Closing drops a hold, and the
 * object is deleted with the last one. Deleting or moving a file on disk goes through the same
 * lookup, so a held file is refused. The free functions judge a raw file by the trailer at its
 * end: protect marker, checksum, lump base. Extraction copies the transcript out of an envelope
 * and rebuilds that trailer.
 */
#include "transcript/sessionmgr.h"

#include "base/sdlogger.h"
#include "foundation/lbyteorder.h"
#include "base/lfiletest.h"
#include "transcript/auxblock.h"
#include "transcript/stream/auxstream.h"
#include "transcript/indexlumpfile.h"
#include "transcript/shellservices.h"
#include "transcript/txcipher.h"
#include "transcript/txcrc.h"
#include "transcript/txfile.h"
#include "util/nativepath.h"
#include "util/pathfs.h"
#include "util/xerr.h"
#include "util/xfile.h"

#include "platform/codepage/codepage.h"
#include "platform/fs/fs.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Exactly count bytes at pos, or false.
bool ReadExact(XFile& file, int64_t pos, void* buffer, uint32_t count)
{
    if (file.Seek(pos, 0) != pos)
        return false;
    auto* out = static_cast<uint8_t*>(buffer);
    uint32_t got = 0;
    while (got < count) {
        const int32_t n = file.Read(out + got, count - got);
        if (n <= 0)
            return false;
        got += static_cast<uint32_t>(n);
    }
    return true;
}

// A file opened for the small tests: read-only, with its length.
struct ProbeFile {
    XFile file;
    int64_t length = -1;
    bool Open(const std::string& path)
    {
        if (path.empty() || !file.Open(path, kXFileModeRead))
            return false;
        length = file.GetLength();
        return length >= 0;
    }
    bool ReadU32At(int64_t pos, uint32_t& value)
    {
        uint8_t b[4];
        if (pos < 0 || pos + 4 > length || !ReadExact(file, pos, b, 4))
            return false;
        value = QVFC::LoadLE32(b);
        return true;
    }
};

bool SameName(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && codepage::AnsiUpper(a) == codepage::AnsiUpper(b);
}

// Reads from an open XFile for the block reader.
class CXFileSource : public ITXByteSource {
public:
    explicit CXFileSource(XFile& file) : m_file(file) {}
    // Unlike ReadExact, a short read is not a failure here: the count of bytes obtained is
    // returned, and 0 when the seek fails.
    uint32_t ReadAt(uint64_t pos, void* buffer, uint32_t count) override
    {
        if (m_file.Seek(static_cast<int64_t>(pos), 0) < 0)
            return 0;
        uint32_t got = 0;
        auto* out = static_cast<uint8_t*>(buffer);
        while (got < count) {
            const int32_t n = m_file.Read(out + got, count - got);
            if (n <= 0)
                break;
            got += static_cast<uint32_t>(n);
        }
        return got;
    }

private:
    XFile& m_file;
};

}  // namespace

// ---- the manager ----

CTXSessionMgr::CTXSessionMgr() = default;

CTXSessionMgr::~CTXSessionMgr()
{
    // In a destructor virtual calls reach this class's versions, so a subclass's override of
    // CloseAll or DeleteFileObject does not run here.
    CloseAll();
}

// Clears the file's own link as well, so it can be pushed onto the list again; a file not on the
// list is left untouched.
void CTXSessionMgr::Unlink(CTXFile* file)
{
    CTXFile* previous = nullptr;
    for (CTXFile* f = m_head; f; previous = f, f = f->GetNextFile()) {
        if (f != file)
            continue;
        if (previous)
            previous->SetNextFile(f->GetNextFile());
        else
            m_head = f->GetNextFile();
        f->SetNextFile(nullptr);
        return;
    }
}

void CTXSessionMgr::PushFront(CTXFile* file)
{
    file->SetNextFile(m_head);
    m_head = file;
}

// Without relink the file found is handed over off the list and with no hold added: the caller
// must push it back or delete it, or the manager loses track of it. The password matters only when
// a new object is made.
CTXFile* CTXSessionMgr::FindOpenFile(const std::string& path, const CTranscriptKey& password, bool relink,
                                     bool create)
{
    if (path.empty() || !pathfs::FileExists(StoredPath(path)))
        return nullptr;
    CTXFile* found = nullptr;
    for (CTXFile* f = m_head; f;) {
        // Taken before Unlink clears f's link; otherwise the walk would end at the first match.
        CTXFile* next = f->GetNextFile();
        if (SameName(f->GetFileName(), path)) {
            Unlink(f);
            // Only one object per path is ever made; a second one would be
            // a fault elsewhere, and is kept alive rather than lost.
            if (found)
                PushFront(found);
            found = f;
        }
        f = next;
    }
    if (!found) {
        if (!create)
            return nullptr;
        found = CreateFileObject(path, password);
        if (!found)
            return nullptr;
    }
    if (relink) {
        PushFront(found);
        found->AcquireHandle();
    }
    return found;
}

CTXFile* CTXSessionMgr::OpenSession(const std::string& path, const CTranscriptKey& password)
{
    return FindOpenFile(path, password, true, true);
}

bool CTXSessionMgr::IsOpenSession(const CTXFile* file) const
{
    if (!file)
        return true;
    for (CTXFile* f = m_head; f; f = f->GetNextFile())
        if (f == file)
            return true;
    return false;
}

bool CTXSessionMgr::CloseSession(CTXFile*& file)
{
    if (!file)
        return true;
    if (!IsOpenSession(file)) {
        // Off the list (CloseAll left it to its holders): the last holder
        // deletes it; deleting it earlier would pull it from under the others.
        file->ReleaseHandle();
        if (file->IsHandleHeld())
            file = nullptr;
        else
            DeleteFileObject(file);
        return true;
    }
    // Dropped before the test, so that the caller's own hold does not count. While others remain,
    // the file stays on the list and only this pointer is cleared.
    file->ReleaseHandle();
    if (file->IsHandleHeld()) {
        file = nullptr;
        return true;
    }
    // Unlinked before deletion, so the list is not left pointing at a deleted object.
    Unlink(file);
    DeleteFileObject(file);
    return true;
}

int32_t CTXSessionMgr::SessionHook(void* /*argument*/)
{
    return 0;
}

void CTXSessionMgr::IdleHook() {}

void CTXSessionMgr::CloseAll()
{
    while (m_head) {
        CTXFile* file = m_head;
        // The head is taken off before the hold test, so a held file cannot keep the loop from
        // ending. Its holders later free it through the off-list branch of CloseSession.
        m_head = file->GetNextFile();
        file->SetNextFile(nullptr);
        if (file->IsHandleHeld()) {
            SDLogPPWarn("CTXSessionMgr: Could not close session for " + file->GetFileName());
            continue;
        }
        DeleteFileObject(file);
    }
}

void CTXSessionMgr::DeleteFileObject(CTXFile*& file)
{
    delete file;
    file = nullptr;
}

CTXFile* CTXSessionMgr::CreateFileObject(const std::string& path, const CTranscriptKey& password)
{
    auto* file = new CTXFile(kTXFileDefaultBuckets);
    // The remembered checks are only lent for the length of Open. The pointer is withdrawn at
    // once, since a held file can outlive the manager and its vector.
    file->SetKnownChecks(&m_checks);
    const bool opened = file->Open(path, password);
    file->SetKnownChecks(nullptr);
    if (!opened) {
        delete file;
        return nullptr;
    }
    NoteChecksumCheck(file->GetChecksumCheck());
    return file;
}

void CTXSessionMgr::NoteChecksumCheck(const TXChecksumCheck& check)
{
    constexpr size_t kKeptChecks = 8;
    if (!check.Made())
        return;
    // An entry with the same stamp is dropped first, so a repeated check moves to the newest end
    // and does not take two of the 8 places; a ninth entry pushes out the oldest.
    std::erase_if(m_checks, [&check](const TXChecksumCheck& kept) { return kept.file == check.file; });
    m_checks.push_back(check);
    if (m_checks.size() > kKeptChecks)
        m_checks.erase(m_checks.begin());
}

bool CTXSessionMgr::DeleteTranscript(const std::string& path, bool& accessDenied)
{
    accessDenied = false;
    CTXFile* file = FindOpenFile(path, CTranscriptKey(), false, false);
    // FindOpenFile has already unlinked the file, so a refusal must push it back, or later lookups
    // would open a second object for the path.
    if (file && file->IsHandleHeld()) {
        PushFront(file);
        return false;
    }
    if (file)
        DeleteFileObject(file);
    if (path.empty())
        return true;
    int e = 0;
    if (pathfs::Remove(StoredPath(path)) != 0)
        e = errno;
    if (e != 0 && e != ENOENT) {
        XFileErrObj::ReportSystemError(e, path.c_str());
        accessDenied = XErrGetHandler()->IsCode("XERR_FILEACCESSDENIED");
        return false;
    }
    return true;
}

bool CTXSessionMgr::MoveTranscript(const std::string& source, const std::string& destination, bool& accessDenied)
{
    accessDenied = false;
    // The file comes back off the list, as in DeleteTranscript: a held one is pushed back, an idle
    // one deleted before the file on disk is touched.
    CTXFile* file = FindOpenFile(source, std::string(), false, false);
    if (file && file->IsHandleHeld()) {
        PushFront(file);
        return false;
    }
    if (file)
        DeleteFileObject(file);
    if (!CopyFileWithOemName(nullptr, source, destination)) {
        accessDenied = XErrGetHandler()->IsCode("XERR_FILEACCESSDENIED");
        return false;
    }
    return true;
}

uint16_t CTXSessionMgr::GetPageCount(const std::string& path, const CTranscriptKey& password)
{
    CTXFile* file = OpenSession(path, password);
    if (!file)
        return 0;
    // Read before CloseSession, which deletes the object when this call's hold was the last.
    const uint16_t count = file->GetPageCount();
    file->CloseIfUnheld();
    (void)CloseSession(file);  // closing a session cannot fail
    return count;
}

uint32_t CTXSessionMgr::GetPageNumber(const std::string& path, uint32_t pageIndex, const CTranscriptKey& password)
{
    CTXFile* file = OpenSession(path, password);
    if (!file)
        return 0;
    const uint32_t number = pageIndex < file->GetPageCount() ? file->GetPageNumber(pageIndex) : 0;
    file->CloseIfUnheld();
    (void)CloseSession(file);  // closing a session cannot fail
    return number;
}

// ---- the file tests ----

bool IsTranscriptPasswordProtected(const std::string& path)
{
    ProbeFile probe;
    uint32_t marker = 0;
    // The marker is the first u32 of the trailer; a file too short for one gives a negative
    // position, which ReadU32At refuses, and so false.
    return probe.Open(path) && probe.ReadU32At(probe.length - kTranscriptTrailerSize, marker) &&
           marker == kTranscriptProtectMarker;
}

bool CheckTranscriptPassword(const std::string& path, const CTranscriptKey& password)
{
    ProbeFile probe;
    uint32_t marker = 0;
    if (!probe.Open(path) || !probe.ReadU32At(probe.length - kTranscriptTrailerSize, marker) ||
        marker != kTranscriptProtectMarker)
        return false;
    uint8_t block[kTranscriptCheckBlockSize];
    // The check block lies directly before the trailer, so its start is counted from the end by
    // both sizes. The length test keeps that position from going negative.
    constexpr int64_t kBlockFromEnd = kTranscriptTrailerSize + kTranscriptCheckBlockSize;
    if (probe.length < kBlockFromEnd || !ReadExact(probe.file, probe.length - kBlockFromEnd, block, sizeof block))
        return false;
    return TestPasswordCheckBlock(block, password.Upper());
}

bool VerifyTranscriptChecksum(const std::string& path, TXChecksumCheck* check)
{
    ProbeFile probe;
    uint32_t stored = 0;
    if (!probe.Open(path) || !probe.ReadU32At(probe.length - 8, stored))
        return false;
    // A stamp is taken through the open descriptor on both sides of the read. If the two differ,
    // check is left as it was, while the result is still returned.
    TXFileStamp before;
    const bool stamped = check != nullptr && StampOpenFile(probe.file.GetDescriptor(), before);
    uint32_t crc = 0;
    if (!ComputeFileCrc(probe.file, 0, probe.length - 8, crc))
        return false;
    // An outcome is passed on only for bytes that held still while read.
    TXFileStamp after;
    if (stamped && StampOpenFile(probe.file.GetDescriptor(), after) && after == before && after.size == probe.length)
        *check = TXChecksumCheck{after, crc == stored};
    return crc == stored;
}

bool VerifyTranscriptChecksum(const pathfs::FilePath& path)
{
    return VerifyTranscriptChecksum(path.Native().native());
}

bool IsTranscriptEnvelope(const std::string& path, TXChecksumCheck* check)
{
    ProbeFile probe;
    if (!probe.Open(path))
        return false;
    auto readU16 = [&probe](int64_t pos, uint16_t& value) {
        uint8_t b[2];
        if (pos < 0 || pos + 2 > probe.length || !ReadExact(probe.file, pos, b, 2))
            return false;
        value = QVFC::LoadLE16(b);
        return true;
    };
    uint16_t relocations = 0;
    uint16_t h = 0;
    // A DOS header whose relocation table starts at 64 or beyond has room for the field at 60,
    // which gives the offset of the NE or PE header.
    if (!readU16(24, relocations) || relocations < 64 || !readU16(60, h))
        return false;
    char sig[2];
    if (h + 2 > probe.length || !ReadExact(probe.file, h, sig, 2))
        return false;
    // Only an NE program is asked for its name; a PE one goes straight on to the checksum, which
    // comes last because it reads the whole file.
    if (sig[0] == 'N' && sig[1] == 'E') {
        uint16_t names = 0;
        uint8_t entry[9];
        // The name table's offset counts from the NE header: with h 128 and names 64 the entry is
        // read at 192, and the file must have at least 201 bytes.
        if (!readU16(h + 38, names) || h + names + 9 > probe.length ||
            !ReadExact(probe.file, h + names, entry, sizeof entry))
            return false;
        // An entry is a length byte followed by the name without a terminator, so both are
        // compared. Only the first entry is looked at.
        if (entry[0] != 8 || codepage::AnsiUpper(std::string(reinterpret_cast<char*>(entry + 1), 8)) != "ENVELOPE")
            return false;
    } else if (!(sig[0] == 'P' && sig[1] == 'E')) {
        return false;
    }
    (void)probe.file.Close();  // read only
    return VerifyTranscriptChecksum(path, check);
}

bool ExtractTranscriptFromEnvelope(const std::string& output, const std::string& envelope, bool& badPassword,
                                   uint32_t& auxOffset, const CTranscriptKey& password, std::string* passwordUsed,
                                   bool keepEncrypted)
{
    badPassword = false;
    auxOffset = 0;
    ProbeFile in;
    if (!in.Open(envelope))
        return false;
    const uint64_t size = static_cast<uint64_t>(in.length);
    uint32_t marker = 0;
    uint32_t lumpBase = 0;
    if (!in.ReadU32At(in.length - 12, marker) || !in.ReadU32At(in.length - 4, lumpBase)) {
        XErrSetError("XERR_FILEHARDIO", "%s is too short for a transcript.", envelope.c_str());
        return false;
    }
    const bool isProtected = marker == kTranscriptProtectMarker;
    const std::string& upper = password.Upper();
    // An empty password for a protected envelope is reported as a bad one, and the check is made
    // even when keepEncrypted is set.
    if (isProtected && (password.Empty() || !CheckTranscriptPassword(envelope, password))) {
        badPassword = true;
        // Shown to the user and maybe logged: never the password itself.
        XErrSetError("INVALIDPWD", "The password \"%s\" is not valid for the transcript \"%s\"", "********",
                     envelope.c_str());
        return false;
    }
    const bool decrypt = isProtected && !keepEncrypted;
    // What is copied: from the lump base to the end, less the protected
    // trailer when decrypting (a plain one is written instead).
    const uint64_t copyEnd = decrypt ? size - kTranscriptTrailerSize - kTranscriptCheckBlockSize : size;
    // The room demanded after the base makes the first piece's u32 at 4 and the later copied - 8
    // valid. The cipher works on 8-byte blocks, so a stretch to be decrypted must be a multiple of
    // 8.
    if (lumpBase % 8 != 0 || static_cast<uint64_t>(lumpBase) + 8 + kTranscriptTrailerSize > copyEnd ||
        (decrypt && (copyEnd - lumpBase) % 8 != 0)) {
        XErrSetError("XERR_FILEHARDIO", "%s holds no transcript that can be extracted.", envelope.c_str());
        return false;
    }

    // The copy is made beside the output and put in its place at the end:
    // a failure never leaves a partial output.
    platform::fs::FileReplacement replacement;
    if (const int e = pathfs::Begin(replacement, StoredPath(output)); e != 0) {
        XFileErrObj::ReportSystemError(e, output.c_str());
        return false;
    }
    XFile out;
    // Failures between Begin and Commit leave through here; the file is abandoned before the
    // replacement whose temporary path it has open.
    auto fail = [&]() {
        out.Abandon();
        replacement.Abandon();
        return false;
    };
    // Opened for reading too, since the checksums are computed by reading the copy back.
    if (!out.Open(replacement.TempPath(), kXFileReadWrite))
        return fail();

    CBlowfishClient cipher;
    if (decrypt) {
        cipher.SetKey(upper);
        if (passwordUsed)
            *passwordUsed = upper;
    }
    std::vector<uint8_t> piece(8192);
    bool first = true;
    for (uint64_t pos = lumpBase; pos < copyEnd;) {
        const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(piece.size(), copyEnd - pos));
        if (!ReadExact(in.file, static_cast<int64_t>(pos), piece.data(), n)) {
            XFileErrObj::ReportSystemError(EIO, envelope.c_str());
            return fail();
        }
        // Pieces are multiples of 8 from the (8-aligned) lump base, so every
        // cipher block lies whole inside one piece.
        if (decrypt)
            cipher.DecryptBuffer(piece.data(), n);
        if (first) {
            // The first piece holds the start of the transcript, whose u32 at 4 is the AuxOffset.
            // It is read after the decryption step, since before it the value would still be
            // cipher text.
            auxOffset = QVFC::LoadLE32(piece.data() + 4);
            first = false;
        }
        if (!out.Write(piece.data(), n))
            return fail();
        pos += n;
    }

    const uint64_t copied = copyEnd - lumpBase;
    uint8_t tail[8];
    if (decrypt) {
        // The decrypted page region is what the block's page-data CRC now
        // covers; a block from version 4 on carries it.
        if (auxOffset != 0 && auxOffset < copied) {
            CXFileSource source(out);
            const uint64_t field = FindPageDataCrcField(source, auxOffset, copied);
            uint32_t pageCrc = 0;
            if (field != 0) {
                // Stored before the file checksum is computed below, because the field lies within
                // the bytes that checksum covers.
                if (!ComputeFileCrc(out, 0, auxOffset, pageCrc))
                    return fail();
                QVFC::StoreLE32(tail, pageCrc);
                if (out.Seek(static_cast<int64_t>(field), 0) < 0 || !out.Write(tail, 4))
                    return fail();
            }
        }
        // A plain trailer: no check block, marker 0.
        QVFC::StoreLE32(tail, 0);
        if (out.Seek(0, 2) < 0 || !out.Write(tail, 4))
            return fail();
    }
    // With 1000 bytes copied, a decrypted copy has its marker at 1000, so the CRC covers 1004
    // bytes and the file ends at 1012. Any other copy brought its trailer along, so the CRC covers
    // 992 bytes and the last 8 are overwritten.
    const int64_t crcEnd = static_cast<int64_t>(decrypt ? copied + 4 : copied - 8);
    uint32_t crc = 0;
    if (!ComputeFileCrc(out, 0, crcEnd, crc))
        return fail();
    QVFC::StoreLE32(tail, crc);
    QVFC::StoreLE32(tail + 4, 0);
    if (out.Seek(crcEnd, 0) != crcEnd || !out.Write(tail, 8) || !out.Flush() || !out.Close())
        return fail();

    // Reached only with the copy flushed and closed, so a half-written file is not put under the
    // output's name.
    if (const int e = replacement.Commit(); e != 0) {
        XFileErrObj::ReportSystemError(e, output.c_str());
        return false;
    }
    return true;
}
