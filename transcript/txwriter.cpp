#include "transcript/txwriter.h"

#include "base/sdlogger.h"
#include "foundation/lbyteorder.h"
#include "transcript/auxblock.h"
#include "transcript/stream/auxdata.h"
#include "transcript/stream/auxstream.h"
#include "transcript/lh5.h"
#include "transcript/sessionmgr.h"
#include "transcript/shellservices.h"
#include "transcript/themes/themesd.h"
#include "transcript/txcipher.h"
#include "transcript/txcrc.h"
#include "transcript/txfile.h"
#include "transcript/txpage.h"
#include "transcript/txreader.h"
#include "platform/codepage/codepage.h"
#include "platform/fs/fs.h"
#include "util/guid.h"
#include "util/nativepath.h"
#include "util/pathfs.h"
#include "util/xerr.h"
#include "util/xfile.h"
#include "util/xfilesys.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string_view>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uint32_t kCopyPiece = 8192;
// The widest page index a reader takes.
constexpr uint32_t kMaxLumps = 65535;
constexpr uint32_t kMaxLineCount = 32767;
constexpr size_t kMaxText2 = 255;
constexpr size_t kMaxPageText = 65535;

void PutText16(std::vector<uint8_t>& b, std::string_view text)
{
    if (text.size() > kMaxPageText)
        text = text.substr(0, kMaxPageText);
    QVFC::AppendLE16(b, static_cast<uint16_t>(text.size()));
    b.insert(b.end(), text.begin(), text.end());
}

uint64_t RoundUp8(uint64_t n)
{
    return (n + 7) & ~uint64_t(7);
}

void ReportTooLarge(const std::string& path)
{
    XErrSetError("TXTOOLARGE", "The transcript \"%s\" is too large to be stored.", path.c_str());
}

// Case-insensitive comparison of two stored paths, the session manager's rule.
bool SamePathText(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (codepage::AnsiUpper(static_cast<uint8_t>(a[i])) != codepage::AnsiUpper(static_cast<uint8_t>(b[i])))
            return false;
    }
    return true;
}

// The same file: the same text (case ignored) or the same file on disk.
bool SameFile(const std::string& a, const std::string& b)
{
    if (SamePathText(a, b))
        return true;
    struct stat sa, sb;
    if (pathfs::Stat(StoredPath(a), &sa) != 0 || pathfs::Stat(StoredPath(b), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// The open file of the session manager that is path, or null.
CTXFile* FindOpenTranscript(CTXSessionMgr* manager, const std::string& path)
{
    if (manager == nullptr)
        return nullptr;
    for (CTXFile* f = manager->GetFirstFile(); f != nullptr; f = f->GetNextFile()) {
        if (SameFile(f->GetFileName(), path))
            return f;
    }
    return nullptr;
}

// Opens path for writing: created (replacing) or at its end.
bool OpenForAppend(XFile& file, const std::string& path, bool create)
{
    if (!file.Open(path, create ? kXFileModeWrite : kXFileReadWrite))
        return false;
    return create || file.Seek(0, 2) >= 0;
}

// A plain or an enciphering output file.
std::unique_ptr<XFile> MakeOutputFile(const CTranscriptKey& password)
{
    if (password.Empty())
        return std::make_unique<XFile>();
    return std::make_unique<CEncryptFile>(password.Upper());
}

// Removes a file the writer made; false (with errno) when it stays.
int RemoveFile(const std::string& path)
{
    if (pathfs::Remove(StoredPath(path)) != 0 && errno != ENOENT)
        return errno;
    return 0;
}

}  // namespace

// ---------------------------------------------------------------- records

bool SerializePage(const CTranscriptPage& page, std::vector<uint8_t>& record)
{
    record.clear();
    uint32_t lines = 0;
    for (const CNumberedLine* line = page.GetFirstLine(); line != nullptr; line = line->GetNext())
        ++lines;
    if (lines > kMaxLineCount)
        return false;
    try {
        record.reserve(1024);
        QVFC::AppendLE16(record, static_cast<uint16_t>(lines));
        for (const CNumberedLine* line = page.GetFirstLine(); line != nullptr; line = line->GetNext()) {
            QVFC::AppendLE16(record, line->bLineNumber);
            std::string_view text = line->GetTextView();
            if (text.size() > kTXMaxLineText)
                text = text.substr(0, kTXMaxLineText);
            QVFC::AppendLE16(record, static_cast<uint16_t>(text.size()));
            record.insert(record.end(), text.begin(), text.end());
            std::string_view text2 = line->GetText2View();
            if (text2.size() > kMaxText2)
                text2 = text2.substr(0, kMaxText2);
            record.push_back(static_cast<uint8_t>(text2.size()));
            record.insert(record.end(), text2.begin(), text2.end());
        }
        PutText16(record, page.GetHeaderView());
        PutText16(record, page.GetFooterView());
        QVFC::AppendLE32(record, page.GetPageFlags());
        for (const CNumberedLine* line = page.GetFirstLine(); line != nullptr; line = line->GetNext())
            QVFC::AppendLE16(record, static_cast<uint16_t>(line->dwSpeechFlags & 0xFFFF));
    } catch (const std::bad_alloc&) {
        record.clear();
        record.shrink_to_fit();
        XErrReport("XERR_OUTOFMEMORY");
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- lump file

CIndexLumpWriteFile::CIndexLumpWriteFile()
    : m_engine(std::make_unique<CCompressionEngine>()), m_file(std::make_unique<XFile>())
{
}

CIndexLumpWriteFile::~CIndexLumpWriteFile()
{
    Close();
}

bool CIndexLumpWriteFile::IsOpen() const
{
    return m_file->IsOpen();
}

bool CIndexLumpWriteFile::Create(const std::string& path)
{
    Close();
    if (!m_file->Open(path, kXFileModeWrite))
        return false;
    const uint8_t header[8] = {};
    if (!m_file->Write(header, sizeof header)) {
        m_failed = true;
        return false;
    }
    m_position = sizeof header;
    return true;
}

uint32_t CIndexLumpWriteFile::ReadSource(void* buffer, uint32_t count, void* context)
{
    auto* self = static_cast<CIndexLumpWriteFile*>(context);
    const uint32_t n = count < self->m_sourceLeft ? count : self->m_sourceLeft;
    if (n > 0) {
        std::memcpy(buffer, self->m_source, n);
        self->m_source += n;
        self->m_sourceLeft -= n;
    }
    return n;
}

uint32_t CIndexLumpWriteFile::WriteOutput(const void* buffer, uint32_t count, void* context)
{
    auto* self = static_cast<CIndexLumpWriteFile*>(context);
    if (self->m_failed)
        return 0;
    if (!self->m_file->Write(buffer, count)) {
        self->m_failed = true;
        return 0;
    }
    self->m_position += count;
    return count;
}

int CIndexLumpWriteFile::AddLump(uint32_t pageNumber, const void* data, uint32_t length)
{
    if (!m_file->IsOpen() || m_failed)
        return 0;
    if (m_offsets.size() >= kMaxLumps) {
        m_failed = true;
        ReportTooLarge(m_file->GetName());
        return 0;
    }
    // A record the reader would refuse is never written.
    if (length > kMaxPageRecordLength) {
        m_failed = true;
        const std::string size = std::to_string(length);
        const std::string bound = std::to_string(kMaxPageRecordLength);
        const std::string number = std::to_string(pageNumber);
        XErrSetError("BADPAGE", "Page %s needs a record of %s bytes; a transcript page holds at most %s.",
                     number.c_str(), size.c_str(), bound.c_str());
        return 0;
    }
    m_pageNumbers.push_back(pageNumber);
    if (length == 0) {
        m_offsets.push_back(0);
        return 1;
    }
    m_offsets.push_back(static_cast<uint32_t>(m_position));
    uint8_t word[4];
    QVFC::StoreLE32(word, length);
    if (WriteOutput(word, sizeof word, this) != sizeof word)
        return 0;
    m_source = static_cast<const uint8_t*>(data);
    m_sourceLeft = length;
    const int result = m_engine->Compress(&CIndexLumpWriteFile::ReadSource, &CIndexLumpWriteFile::WriteOutput, this);
    m_source = nullptr;
    m_sourceLeft = 0;
    if (result == 0 || m_failed) {
        if (!m_failed)
            XErrSetError("XNOCOMPRESS", "Could not compress a page of \"%s\".", m_file->GetName().c_str());
        m_failed = true;
        return 0;
    }
    // Every offset and the index must stay addressable by 32 bits.
    if (m_position + 8 * (m_offsets.size() + 1) > UINT32_MAX - 8) {
        m_failed = true;
        ReportTooLarge(m_file->GetName());
        return 0;
    }
    return 1;
}

bool CIndexLumpWriteFile::Finish()
{
    if (!m_file->IsOpen())
        return false;
    if (m_failed) {
        Close();
        return false;
    }
    const uint32_t indexOffset = static_cast<uint32_t>(m_position);
    std::vector<uint8_t> index;
    index.reserve(4 + 8 * m_offsets.size());
    QVFC::AppendLE32(index, static_cast<uint32_t>(m_offsets.size()));
    for (uint32_t offset : m_offsets)
        QVFC::AppendLE32(index, offset);
    for (uint32_t number : m_pageNumbers)
        QVFC::AppendLE32(index, number);
    uint8_t word[4];
    QVFC::StoreLE32(word, indexOffset);
    const bool ok = m_file->Write(index.data(), static_cast<uint32_t>(index.size())) && m_file->Seek(0, 0) == 0 &&
                    m_file->Write(word, sizeof word);
    if (!ok) {
        Close();
        return false;
    }
    const bool closed = m_file->Close();
    m_offsets.clear();
    m_pageNumbers.clear();
    m_position = 0;
    return closed;
}

void CIndexLumpWriteFile::Close()
{
    if (m_file->IsOpen())
        m_file->Abandon();
    m_offsets.clear();
    m_pageNumbers.clear();
    m_position = 0;
    m_failed = false;
}

// ---------------------------------------------------------------- transcript lump file

CTXWriteFile::~CTXWriteFile()
{
    if (IsOpen())
        Finish();
    Close();
}

bool CTXWriteFile::Create(const std::string& path)
{
    m_speechState = 0;
    return CIndexLumpWriteFile::Create(path);
}

void CTXWriteFile::ClassifyPage(CTranscriptPage& page)
{
    for (CNumberedLine* line = page.GetFirstLine(); line != nullptr; line = line->GetNext()) {
        const uint32_t flags = line->ClassifySpeech(m_speechState);
        line->SetFlags(flags);
        m_speechState = flags;
    }
}

bool CTXWriteFile::WritePage(CTranscriptPage& page)
{
    ClassifyPage(page);
    std::vector<uint8_t> record;
    if (!SerializePage(page, record)) {
        if (!XErrGetHandler()->IsCode("XERR_OUTOFMEMORY")) {
            const std::string number = std::to_string(page.dwPageNumber);
            XErrSetError("BADPAGE", "Page %s has more lines than a transcript page can hold.", number.c_str());
        }
        return false;
    }
    return AddLump(page.dwPageNumber, record.data(), static_cast<uint32_t>(record.size())) != 0;
}

bool CTXWriteFile::WriteEmptyPage(uint32_t pageNumber)
{
    return AddLump(pageNumber, nullptr, 0) != 0;
}

bool CTXWriteFile::Finish()
{
    return CIndexLumpWriteFile::Finish();
}

// ---------------------------------------------------------------- final file steps

CTranscriptKey TXAuxPassword(const CTXAuxData& aux)
{
    if (aux.bHasPassword == 0 || aux.szPassword.Empty())
        return CTranscriptKey();
    return CTranscriptKey(aux.szPassword.Str());
}

bool WriteEnvelope(const std::string& outputPath, uint32_t /*resourceId*/, const std::string& envelopeFilePath)
{
    // Programs here carry no resources: an envelope comes from a file only.
    if (envelopeFilePath.empty()) {
        XErrSetError("XNOENVELOPE", "Could not get the envelope executable resource.");
        return false;
    }
    struct stat st;
    if (pathfs::Stat(StoredPath(envelopeFilePath), &st) != 0 || !S_ISREG(st.st_mode)) {
        XFileErrObj::ReportError(ENOENT, envelopeFilePath.c_str());
        return false;
    }
    XFile in;
    if (!in.Open(envelopeFilePath, kXFileModeRead))
        return false;
    XFile out;
    if (!out.Open(outputPath, kXFileModeWrite))
        return false;
    std::vector<uint8_t> piece(kCopyPiece);
    uint64_t length = 0;
    for (;;) {
        const int32_t n = in.Read(piece.data(), kCopyPiece);
        if (n < 0) {
            out.Abandon();
            return false;
        }
        if (n == 0)
            break;
        length += static_cast<uint32_t>(n);
        if (length > UINT32_MAX - 8) {
            out.Abandon();
            ReportTooLarge(outputPath);
            return false;
        }
        if (!out.Write(piece.data(), static_cast<uint32_t>(n))) {
            out.Abandon();
            return false;
        }
    }
    if (length % 8 != 0) {
        const uint8_t pad[8] = {'X', 'X', 'X', 'X', 'X', 'X', 'X', 'X'};
        if (!out.Write(pad, static_cast<uint32_t>(8 - length % 8))) {
            out.Abandon();
            return false;
        }
    }
    return out.Close();
}

bool CopyLumpRegion(const std::string& outputPath, const std::string& tempPath, bool createOutput,
                    uint32_t& lumpBase, const CTranscriptKey& password, uint32_t& pageDataCrc)
{
    XFile in;
    if (!in.Open(tempPath, kXFileModeRead))
        return false;
    const int64_t tempLength = in.GetLength();
    if (tempLength < 0)
        return false;
    uint8_t header[8];
    if (tempLength < static_cast<int64_t>(sizeof header) || in.Read(header, sizeof header) != sizeof header ||
        QVFC::LoadLE32(header) < sizeof header || QVFC::LoadLE32(header) > tempLength - 4) {
        XErrSetError("XBADLUMPFILE", "The page file \"%s\" is damaged.", tempPath.c_str());
        return false;
    }
    const uint64_t padded = RoundUp8(static_cast<uint64_t>(tempLength));

    std::unique_ptr<XFile> out = MakeOutputFile(password);
    if (!OpenForAppend(*out, outputPath, createOutput))
        return false;
    const int64_t base = out->GetPosition();
    // The cipher's blocks must lie at absolute multiples of 8.
    if (base < 0 || base % 8 != 0 || static_cast<uint64_t>(base) + padded > UINT32_MAX) {
        out->Abandon();
        if (base < 0 || base % 8 != 0)
            XErrSetError("XBADLUMPFILE", "The lump region of \"%s\" would not start on a block boundary.",
                         outputPath.c_str());
        else
            ReportTooLarge(outputPath);
        return false;
    }
    QVFC::StoreLE32(header + 4, static_cast<uint32_t>(padded));
    bool ok = out->Write(header, sizeof header);
    std::vector<uint8_t> piece(kCopyPiece);
    int64_t copied = sizeof header;
    while (ok && copied < tempLength) {
        const int32_t n = in.Read(piece.data(), kCopyPiece);
        if (n <= 0) {
            if (n == 0)
                XErrSetError("XBADLUMPFILE", "The page file \"%s\" ended early.", tempPath.c_str());
            ok = false;
            break;
        }
        ok = out->Write(piece.data(), static_cast<uint32_t>(n));
        copied += n;
    }
    if (ok && copied != tempLength) {
        XErrSetError("XBADLUMPFILE", "The page file \"%s\" changed while it was copied.", tempPath.c_str());
        ok = false;
    }
    // An enciphering file completes its last block with 'X' itself.
    if (ok && password.Empty() && tempLength % 8 != 0)
        ok = out->Write(kTXPageFiller, static_cast<uint32_t>(8 - tempLength % 8));
    if (ok)
        ok = out->Flush();
    if (!ok) {
        out->Abandon();
        return false;
    }
    if (!out->Close())
        return false;
    (void)in.Close();  // read only

    XFile check;
    if (!check.Open(outputPath, kXFileModeRead))
        return false;
    const int64_t end = check.GetLength();
    uint32_t crc = 0;
    if (end < 0 || !ComputeFileCrc(check, base, end, crc)) {
        if (!XErrGetHandler()->IsErrorSet())
            XFileErrObj::ReportError(EIO, outputPath.c_str());
        return false;
    }
    lumpBase = static_cast<uint32_t>(base);
    pageDataCrc = crc;
    return true;
}

bool WriteSignatureRecord(CTXAuxWriter& writer, const CTXSignature& signature)
{
    // The writer keeps its first failure; Ok() answers for the record.
    (void)writer.WriteText(signature.szText1.c_str(), 32);
    if (signature.szText1.Empty())
        return writer.Ok();
    (void)writer.WriteText(signature.szText2.c_str(), 32);  // Ok() answers
    (void)writer.WriteText(signature.szText3.c_str(), 127);  // Ok() answers
    (void)writer.WriteText(signature.szText4.c_str(), 64);  // Ok() answers
    (void)writer.WriteText(signature.szText5.c_str(), 127);  // Ok() answers
    (void)writer.WriteU32(static_cast<uint32_t>(signature.Data.size()));  // Ok() answers
    if (!signature.Data.empty())
        (void)writer.WriteBytes(signature.Data.data(), signature.Data.size());  // Ok() answers
    (void)writer.WriteDouble(signature.Date);  // Ok() answers
    (void)writer.WriteU16(static_cast<uint16_t>(signature.Page));  // Ok() answers
    (void)writer.WriteU16(static_cast<uint16_t>(signature.Line));  // Ok() answers
    return writer.Ok();
}

bool WriteAuxData(const std::string& outputPath, CTXAuxData& aux, uint16_t hdrFtrOption)
{
    std::unique_ptr<XFile> out = MakeOutputFile(TXAuxPassword(aux));
    if (!OpenForAppend(*out, outputPath, false))
        return false;
    if (aux.AppliedTheme.Theme != nullptr && TXDefaultThemeHook().IsMultiTheme())
        aux.AppliedTheme.Theme->ApplyToAuxData(aux);
    // A theme resolved without an identity of its own (the single theme)
    // must not wipe the identity the transcript carries: a rewrite keeps it.
    const CTXThemeIdentity applied = aux.AppliedTheme;
    const bool keepStored = aux.AppliedTheme.Name.empty() && aux.AppliedTheme.Guid.empty();
    if (keepStored)
        static_cast<CTXThemeIdentity&>(aux.AppliedTheme) = aux.StoredTheme;
    CTXAuxWriter writer(*out);
    const bool written = WriteAuxDataBlock(writer, aux, hdrFtrOption);
    if (keepStored)
        static_cast<CTXThemeIdentity&>(aux.AppliedTheme) = applied;
    if (!written || !writer.Ok() || !out->Flush()) {
        out->Abandon();
        if (!XErrGetHandler()->IsErrorSet())
            XErrSetError("XAUXDATA", "Could not write the transcript data of \"%s\".", outputPath.c_str());
        return false;
    }
    return out->Close();
}

bool WriteTrailer(const std::string& outputPath, uint32_t lumpBase, const CTranscriptKey& password)
{
    XFile out;
    if (!OpenForAppend(out, outputPath, false))
        return false;
    bool ok = true;
    uint32_t marker = 0;
    if (!password.Empty()) {
        uint8_t block[16];
        MakePasswordCheckBlock(password.Upper(), block);
        ok = out.Write(block, sizeof block);
        marker = kTranscriptProtectMarker;
    }
    uint8_t word[4];
    QVFC::StoreLE32(word, marker);
    ok = ok && out.Write(word, sizeof word);
    const int64_t end = ok ? out.GetPosition() : -1;
    uint32_t crc = 0;
    ok = ok && end >= 0 && ComputeFileCrc(out, 0, end, crc) && out.Seek(0, 2) == end;
    if (ok) {
        uint8_t tail[8];
        QVFC::StoreLE32(tail, crc);
        QVFC::StoreLE32(tail + 4, lumpBase);
        ok = out.Write(tail, sizeof tail) && out.Flush();
    }
    if (!ok) {
        if (!XErrGetHandler()->IsErrorSet())
            XFileErrObj::ReportError(EIO, outputPath.c_str());
        out.Abandon();
        return false;
    }
    return out.Close();
}

// ---------------------------------------------------------------- final file

namespace {

bool AssembleFinalFile(const std::string& tempPath, const std::string& outputPath, bool envelopeWanted,
                       uint16_t hdrFtrOption, CTXAuxData& aux, uint32_t envelopeResourceId,
                       const std::string& envelopeFilePath, bool newIdentity)
{
    const CTranscriptKey password = TXAuxPassword(aux);
    if (password.Empty()) {
        aux.bHasPassword = 0;
    } else {
        aux.szPassword.Set(password.Upper());
    }

    // The target is replaced only by a complete file (the one file
    // replacement: its mode and owner kept, a link kept); one we may not
    // write is not replaced through its folder.
    platform::fs::FileReplacement replacement;
    if (const int e = pathfs::Begin(replacement, StoredPath(outputPath)); e != 0) {
        XFileErrObj::ReportError(e == EISDIR ? EACCES : e, outputPath.c_str());
        return false;
    }
    const std::string staging = replacement.TempPath();

    bool ok = true;
    if (envelopeWanted)
        ok = WriteEnvelope(staging, envelopeResourceId, envelopeFilePath);
    uint32_t lumpBase = 0;
    uint32_t pageDataCrc = 0;
    ok = ok && CopyLumpRegion(staging, tempPath, !envelopeWanted, lumpBase, password, pageDataCrc);
    if (ok) {
        aux.dwPageDataCrc = pageDataCrc;
        if (newIdentity)
            aux.TxGuid = CreateGuid();
        // The company theme comes from the installed theme hook; the
        // library does not make a theme manager for it.
        if (aux.AppliedTheme.Theme == nullptr)
            aux.AppliedTheme.Theme = TXDefaultThemeHook().GetCompanyTheme();
    }
    ok = ok && WriteAuxData(staging, aux, hdrFtrOption);
    ok = ok && WriteTrailer(staging, lumpBase, password);

    if (ok) {
        if (const int e = replacement.Commit(); e != 0) {
            XFileErrObj::ReportSystemError(e, outputPath.c_str());
            ok = false;
        }
    }
    return ok;
}

}  // namespace

bool WriteFinalFile(const std::string& tempPath, const std::string& outputPath, bool envelopeWanted,
                    uint16_t hdrFtrOption, CTXAuxData& aux, uint32_t envelopeResourceId,
                    const std::string& envelopeFilePath, bool newIdentity)
{
    // A file a user holds open is not written over.
    if (FindOpenTranscript(GetSessionManager(), outputPath) != nullptr) {
        XFileErrObj::ReportError(EDEADLK, outputPath.c_str());
        return false;
    }
    return AssembleFinalFile(tempPath, outputPath, envelopeWanted, hdrFtrOption, aux, envelopeResourceId,
                             envelopeFilePath, newIdentity);
}

bool RewriteTranscriptFile(const std::string& sourcePath, const CTranscriptKey& oldPassword,
                           const std::string& outputPath, const CTranscriptKey& newPassword,
                           bool envelopeWanted, bool readHeaderFirst, uint16_t hdrFtrOption,
                           CTXAuxData& aux, uint32_t envelopeResourceId,
                           const std::string& envelopeFilePath)
{
    // A longer password could never be tested: the check block holds 16.
    if (newPassword.Upper().size() > CTXText<17>::MaxLength) {
        XErrSetError("XBADPASSWORD", "A transcript password has at most 16 characters.");
        return false;
    }

    if (IsTranscriptPasswordProtected(sourcePath) && !CheckTranscriptPassword(sourcePath, oldPassword)) {
        // The message is shown to the user and may be logged: never the password itself.
        XErrSetError("INVALIDPWD", "The password \"%s\" is not valid for the transcript \"%s\"", "********",
                     sourcePath.c_str());
        return false;
    }

    // Without an application manager the writer opens the source itself.
    CTXSessionMgr ownManager;
    CTXSessionMgr* manager = GetSessionManager();
    if (manager == nullptr)
        manager = &ownManager;

    const bool inPlace = SameFile(sourcePath, outputPath);
    if (!inPlace && FindOpenTranscript(manager, outputPath) != nullptr) {
        XFileErrObj::ReportError(EDEADLK, outputPath.c_str());
        return false;
    }

    OpenTranscriptForReading reader(manager, sourcePath, oldPassword);
    CTXFile* source = reader.File();
    if (source == nullptr) {
        XErrSetError("NOOPENSOURCE", "Could not open source transcript file.");
        return false;
    }

    XFileSys fs;
    std::string tempPath;
    if (!fs.MakeUniqueTempFile("~pvx", tempPath))
        return false;

    bool ok = true;
    if (readHeaderFirst) {
        uint16_t storedOption = 0;
        source->ReadHeader(aux, storedOption, false);
    }
    {
        CTXWriteFile lumps;
        ok = lumps.Create(tempPath);
        const uint32_t count = ok ? source->GetPageCount() : 0;
        for (uint32_t i = 0; ok && i < count; ++i) {
            CTranscriptPage* page = source->GetPage(i);
            if (page != nullptr) {
                ok = lumps.WritePage(*page);
                source->ReleasePage(page);
                continue;
            }
            // No page object: fine for a page stored without a record (or
            // with one too short to hold a page, which the reader takes as
            // none), a failure for one whose record cannot be read.
            std::vector<uint8_t> record;
            uint32_t pageNumber = 0;
            if (source->ReadLump(i, record, pageNumber) && record.size() < kMinPageRecordLength) {
                ok = lumps.WriteEmptyPage(pageNumber);
            } else {
                const std::string index = std::to_string(i + 1);
                XErrSetError("NOPAGE", "Could not read page %s of the transcript \"%s\".", index.c_str(),
                             sourcePath.c_str());
                ok = false;
            }
        }
        ok = ok && lumps.Finish();
        if (!ok)
            lumps.Close();
    }
    reader.Close();

    if (ok) {
        aux.szPassword.Set(newPassword.Upper());
        aux.bHasPassword = newPassword.Empty() ? 0 : 1;
        ok = AssembleFinalFile(tempPath, outputPath, envelopeWanted, hdrFtrOption, aux, envelopeResourceId,
                               envelopeFilePath, false);
    }
    if (ok && inPlace) {
        // Users who still hold the source would go on reading the unlinked
        // old file: switch them to the new one, which opens with the new
        // password. Should that fail they keep the old file (stale but
        // whole); the rewrite itself succeeded.
        for (CTXFile* f = manager->GetFirstFile(); f != nullptr; f = f->GetNextFile()) {
            if (SameFile(f->GetFileName(), sourcePath) && !f->Reopen(newPassword))
                SDLOG_WARN("Rewrite of " + sourcePath + ": an open session keeps the old file: " + f->GetLastError());
        }
    }

    if (int e = RemoveFile(tempPath); e != 0 && ok)
        XFileErrObj::ReportSystemError(e, tempPath.c_str());
    return ok;
}
