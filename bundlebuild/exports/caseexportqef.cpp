#include "bundlebuild/exports/caseexportqef.h"

#include "base/caughtexception.h"
#include "base/sdlogger.h"
#include "bundle/bundleevents.h"
#include "bundle/pexfile.h"
#include "bundle/pubbundle.h"
#include "base/lascii.h"
#include "foundation/lblowfish.h"
#include "foundation/lencode.h"
#include "base/lfiletest.h"
#include "foundation/lsha1.h"
#include "foundation/msstrftime.h"
#include "image/imagemanager.h"
#include "platform/codepage/codepage.h"
#include "platform/fs/fs.h"
#include "transcript/sessionmgr.h"
#include "transcript/txfile.h"
#include "util/nativepath.h"
#include "util/pathfs.h"
#include "util/settings.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr char kPtfName[] = "transcript.ptf";
constexpr char kVidName[] = "transcript.vid";
constexpr char kPtxName[] = "pvxdoc.ptx";
constexpr char kExhName[] = "transcript.exh";
constexpr char kEexName[] = "transcript.eex";
constexpr char kIndexVersion[] = "1.0";
constexpr int32_t kIndexKeyNumber = 2;
constexpr size_t kMaxExhibitPath = 240;
constexpr size_t kDigestBlock = 10240;

// The three index keys. They are part of the package format (every reader
// deciphers with the same bytes), so the defaults must stay; a setting may
// replace each for a site whose readers use another.
constexpr const char* kDefaultKeys[] = {"5176b3e41c9a27d0", "8e2fd45a0b6c9137", "c30a7e95f1d2846b"};

class CExhibitIndexKeys : public CDrxSettings {
public:
    std::string GetKeyName() const override { return "CaseExport"; }
    // The 8 bytes of key 1 to 3; the default when the setting holds no 16
    // hexadecimal digits.
    std::vector<uint8_t> Key(int32_t number)
    {
        const int32_t index = number >= 1 && number <= 3 ? number - 1 : 1;
        std::string text;
        const std::string name = "ExhibitIndexKey" + std::to_string(index + 1);
        GetString(name.c_str(), text, kDefaultKeys[index], 64);
        std::vector<uint8_t> key = HexKey(text);
        return key.size() == 8 ? key : HexKey(kDefaultKeys[index]);
    }

private:
    static std::vector<uint8_t> HexKey(const std::string& text)
    {
        std::vector<uint8_t> bytes;
        if (text.size() != 16)
            return bytes;
        auto digit = [](char c) -> int {
            if (c >= '0' && c <= '9')
                return c - '0';
            c = QVFC::AsciiLower(c);
            return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        };
        for (size_t i = 0; i < 16; i += 2) {
            const int high = digit(text[i]);
            const int low = digit(text[i + 1]);
            if (high < 0 || low < 0)
                return {};
            bytes.push_back(uint8_t(high * 16 + low));
        }
        return bytes;
    }
};

std::string Join(const std::string& folder, const std::string& name) { return folder + "/" + name; }

// Where a member named in Windows-1252 lies in the working folder: its
// name in UTF-8, so that no text of it is read twice.
std::string OnDisk(const std::string& folder, const std::string& ansiName)
{
    return NativePath(StoredPath(folder)).native() + "/" + codepage::ToUtf8(codepage::CodePage::Ansi1252, ansiName);
}

// A name in the system's text form as a member name of the package, which
// its list names in Windows-1252.
std::string PackageName(const std::string& name)
{
    return CaseExportAnsiName(CaseExportUtf8Name(CPubCaseExportBase::SanitizeFileName(name, '_')));
}

void WriteFileBytes(const std::string& path, const std::string& bytes)
{
    if (const int e = pathfs::ReplaceFileContents(StoredPath(path), bytes.data(), bytes.size()); e != 0)
        THROW_CASE_EXPORT(CCaseExportException::kFileIO, path + ": " + std::strerror(e));
}

// Leading and trailing white space removed, every inner run one blank.
std::string CollapseWhiteSpace(const std::string& text)
{
    std::string out;
    bool gap = false;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f') {
            gap = !out.empty();
            continue;
        }
        if (gap)
            out += ' ';
        gap = false;
        out += c;
    }
    return out;
}

std::string TrimTrailing(std::string text, const char* set)
{
    while (!text.empty() && std::strchr(set, text.back()) != nullptr)
        text.pop_back();
    return text;
}

// One entry of the exhibit list, lines ending in a line feed only.
std::string ListEntry(const std::string& linkText, const std::string& fileName)
{
    return "\\{=e\n\\r=" + linkText + "\n\\p=" + fileName + "\n\\a=\n\\}=e\n";
}

// The text a link covers: from its start to the column before its end.
std::string LinkText(CTXFile& transcript, const CCaseLink& link)
{
    uint32_t endLine = uint32_t(link.nEndLine);
    uint32_t endColumn = 0;
    if (link.nEndCol > 0) {
        endColumn = uint32_t(link.nEndCol - 1);
    } else if (endLine > uint32_t(link.nStartLine) || link.nEndPage > link.nStartPage) {
        // Column 0 ends the link with the line before it.
        endLine = endLine > 0 ? endLine - 1 : 0;
        endColumn = 255;
    } else {
        return {};
    }
    std::string text;
    transcript.GetLineText(text, uint32_t(link.nStartPage), uint32_t(link.nStartLine), uint32_t(link.nStartCol),
                           uint32_t(link.nEndPage), endLine, endColumn, false);
    return text;
}

}  // namespace

// ---------------------------------------------------------------- the exhibit index

QVFC::LIdent ComputeEexFingerprint(const std::string& path)
{
    QVFC::LIdent digest;
    const int fd = pathfs::Open(StoredPath(path), O_RDONLY | O_CLOEXEC, 0);
    if (fd < 0)
        return digest;
    QVFC::Sha1Context context;
    QVFC::Sha1Begin(context);
    std::vector<uint8_t> block(kDigestBlock);
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(fd, block.data(), block.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            ok = false;
        if (n <= 0)
            break;
        QVFC::Sha1Update(context, block.data(), size_t(n));
    }
    ::close(fd);
    if (!ok)
        return digest;
    unsigned char out[QVFC::kSha1DigestLength];
    QVFC::Sha1End(context, out);
    digest.SetBytes(out, int32_t(sizeof out));
    return digest;
}

std::string EncodeEexText(const std::string& content, int32_t form, bool encipher, int32_t keyNumber)
{
    std::vector<uint8_t> bytes(content.begin(), content.end());
    if (encipher) {
        size_t padded = (bytes.size() + 7) / 8 * 8;
        if (padded < 16)
            padded = 16;
        bytes.resize(padded, ' ');
        CExhibitIndexKeys keys;
        const std::vector<uint8_t> key = keys.Key(keyNumber);
        QVFC::LBlowfish cipher;
        cipher.SetKey(key.data(), int32_t(key.size()));
        cipher.Encrypt(bytes.data(), int64_t(bytes.size()));
    }
    switch (form) {
    case 16: return QVFC::BytesToHex(bytes.data(), int32_t(bytes.size()));
    case 32: return QVFC::BytesToBase32(bytes.data(), int32_t(bytes.size()));
    case 64: return QVFC::BytesToBase64(bytes.data(), int32_t(bytes.size()));
    default: return {};
    }
}

void WriteEexFile(const std::string& path, const std::string& content, bool encipher, int32_t keyNumber)
{
    WriteFileBytes(path, encipher ? EncodeEexText(content, 64, true, keyNumber) : content);
}

// ---------------------------------------------------------------- the package

CPubCaseExportQEF::CPubCaseExportQEF()
{
    // The list and the index are Windows-1252 text, and name the members.
    m_bAnsiMemberNames = true;
}
CPubCaseExportQEF::~CPubCaseExportQEF() = default;

void CPubCaseExportQEF::ExportTranscript(const std::string&, CTXFile&, const CTXAuxData&)
{
    THROW_CASE_EXPORT(CCaseExportException::kUnsupported, "CPubCaseExportQEF::ExportTranscript");
}

void CPubCaseExportQEF::ImageProgress(short, void* context)
{
    auto* self = static_cast<CPubCaseExportQEF*>(context);
    self->m_fPageRemainder += self->m_fPageShare;
    while (self->m_fPageRemainder >= 1.0f) {
        self->m_fPageRemainder -= 1.0f;
        ++self->m_nPercent;
        SDLogPPDebugF("ImageExportCB() m_nPercent: %d", int(self->m_nPercent));
        self->ReportProgress(true);
    }
}

void CPubCaseExportQEF::WriteExhibit(const std::string& folder, const CCaseExhibit& exhibit, std::string& fileName,
                                     int32_t progressShare)
{
    // An exhibit without a name is still written: under its id.
    std::string base = PackageName(exhibit.auxData.Name.empty() ? exhibit.strId : exhibit.auxData.Name);
    if (folder.size() + 1 + base.size() + 4 >= kMaxExhibitPath)
        base.resize(kMaxExhibitPath > folder.size() + 1 ? std::min(base.size(), kMaxExhibitPath - (folder.size() + 1))
                                                        : 0);
    // Two exhibits of one name must not share a file: the later gets a
    // number, so that neither is lost.
    auto unique = [&](const std::string& name, const std::string& extension) {
        std::string candidate = name;
        for (int n = 2; m_usedNames.count(QVFC::ToAsciiLower(candidate + extension)) != 0; ++n)
            candidate = name + "_" + std::to_string(n);
        m_usedNames.insert(QVFC::ToAsciiLower(candidate + extension));
        return candidate;
    };

    if (exhibit.bNativeIsPDF) {
        std::string name = TrimTrailing(QVFC::ToAsciiLower(base), " \t\r\n\v\f");
        if (name.size() >= 4 && name.compare(name.size() - 4, 4, ".pdf") == 0)
            name.resize(name.size() - 4);
        name = unique(name, ".pdf");
        if (!CPubPEXSaveAs(exhibit.strPexPath, 1).SaveNativePdf(OnDisk(folder, name + ".pdf")))
            THROW_CASE_EXPORT(CCaseExportException::kFileIO, "The PDF of " + exhibit.strPexPath + " was not written");
        fileName = name + ".pdf";
        return;
    }
    if (exhibit.auxData.IsImage && !exhibit.auxData.Pages.empty()) {
        base = unique(base, ".tif");
        const uint32_t pages = std::max<uint32_t>(exhibit.auxData.TotalPages, 1);
        m_fPageShare = float(progressShare) / float(pages);
        if (QvImage::CImageManager::SavePEXAs(StoredPath(exhibit.strPexPath), StoredPath(folder),
                                              codepage::ToUtf8(codepage::CodePage::Ansi1252, base), ".tif",
                                              &CPubCaseExportQEF::ImageProgress, this) != 1)
            THROW_CASE_EXPORT(CCaseExportException::kFileIO, "The pages of " + exhibit.strPexPath + " were not written");
        fileName = base + ".tif";
        return;
    }
    // The native file under the name it came with, made unique. A package
    // that does not open, like one without its file, is left out with its
    // links, and named at the end.
    std::string own;
    int copyError = 0;
    const auto destination = [&](const std::string& extracted) {
        if (!exhibit.auxData.Pages.empty() && exhibit.auxData.Pages.front()) {
            const CPexAuxDataPage& page = *exhibit.auxData.Pages.front();
            // The name the document came with; the member's own name else.
            own = page.Original.empty() ? page.File.FileName : page.Original;
        }
        const size_t slash = own.find_last_of("/\\");
        if (slash != std::string::npos)
            own.erase(0, slash + 1);
        if (own.empty())
            own = extracted.substr(extracted.find_last_of('/') + 1);
        own = PackageName(own);
        // The name comes with the package: one that names a folder step is no
        // file name of its own.
        if (own.empty() || own == "." || own == "..")
            own = exhibit.strId;
        const size_t dot = own.find_last_of('.');
        const std::string extension = dot == std::string::npos ? std::string() : own.substr(dot);
        own = unique(own.substr(0, own.size() - extension.size()), extension) + extension;
        return OnDisk(folder, own);
    };
    if (!CaseExportNativeFile(exhibit.strPexPath, destination, {}, false, &copyError)) {
        if (copyError != 0)
            THROW_CASE_EXPORT(CCaseExportException::kFileIO, own + ": " + std::strerror(copyError));
        THROW_CASE_EXPORT(CCaseExportException::kFileIO, "No native file in " + exhibit.strPexPath);
    }
    fileName = own;
}

void CPubCaseExportQEF::WriteExhibits(const std::string& folder, const CPubBundleTranscript& record,
                                      const std::string& ptxPath)
{
    m_strEntries.clear();
    m_listedLinks.clear();
    m_leftOut.clear();
    m_usedNames = {kPtfName, kVidName, kPtxName, kExhName, kEexName};
    const CCaseExhibitList exhibits = CollectLinkedExhibits(record);
    if (!exhibits.empty()) {
        const int32_t share = 80 / int32_t(exhibits.size());
        // Opened once the first exhibit is packed, for the link texts.
        std::unique_ptr<CCaseExportSession> session;
        int32_t number = 0;
        for (const auto& exhibit : exhibits) {
            // A link to an exhibit the bundle no longer holds names nothing
            // to pack: it is left out of the package and its list.
            if (exhibit->strPexPath.empty() || !pathfs::FileExists(StoredPath(exhibit->strPexPath))) {
                SDLogPPWarnF("Exhibit %s of a link is not in the bundle; left out of the package",
                             exhibit->strId.c_str());
                ++number;
                continue;
            }
            char status[64];
            std::snprintf(status, sizeof status, "Exporting exhibit %d of %d", int(++number), int(exhibits.size()));
            m_strProgressStatus = status;
            ReportProgress(false);
            std::string fileName;
            m_fPageRemainder = 0.0f;
            // One exhibit whose file cannot be written (a name too long for
            // the file system, a full disk) costs only itself: the package
            // goes without it and its links, and names it at the end.
            const auto leaveOut = [&](CCaseExportException* caught) {
                const auto e = TakeException(caught);
                SDLogPPWarnF("Exhibit %s left out of the package: %s", exhibit->strId.c_str(),
                             e->GetDetails().c_str());
                m_leftOut.push_back(exhibit->auxData.Name.empty() ? exhibit->strId : exhibit->auxData.Name);
            };
            try {
                WriteExhibit(folder, *exhibit, fileName, share);
            } catch (CCaseExportException* caught) {
                // Any other failure ends the export: its owner is further out.
                if (caught->GetCode() != CCaseExportException::kFileIO)
                    throw;
                leaveOut(caught);
                continue;
            }

            if (!session)
                session = std::make_unique<CCaseExportSession>(ptxPath);
            for (const CCaseLink& link : exhibit->links) {
                std::string text = TrimTrailing(LinkText(session->File(), link), " .;:,");
                const std::string key = QVFC::ToAsciiLower(text);
                if (m_listedLinks.count(key) != 0)
                    continue;
                m_listedLinks[key] = true;
                if (link.nStartLine != link.nEndLine || link.nStartPage != link.nEndPage)
                    text = CollapseWhiteSpace(text);
                const std::string entry = ListEntry(text, fileName);
                m_strEntries += entry;
            }
        }
    }
    // The list file ends its lines in CR LF; the index keeps the line feeds.
    std::string entries = m_strEntries;
    if (entries.empty())
        entries = ListEntry("", "");
    for (size_t at = 0; (at = entries.find('\n', at)) != std::string::npos; at += 2)
        entries.replace(at, 1, "\r\n");
    if (m_strEntries.empty())
        entries.resize(entries.size() - 2);  // the empty entry's last line has no end
    WriteFileBytes(Join(folder, kExhName), entries);

    m_strFingerPrint = ComputeEexFingerprint(Join(folder, kPtfName)).ToCode();
    const std::string content =
        "\\f=" + m_strFingerPrint + "\n\\v=" + std::string(kIndexVersion) + "\n" + m_strEntries;
    WriteEexFile(Join(folder, kEexName), content, true, kIndexKeyNumber);
}

void CPubCaseExportQEF::ExportFromBundle(const std::string& path, CPubBundle* bundle, const CContentId& id)
{
    try {
        m_pBundle = bundle;
        CPubBundleTranscript record;
        if (bundle == nullptr || path.empty() || !bundle->GetTranscript(id, record))
            THROW_CASE_EXPORT(CCaseExportException::kInvalidData, "No such transcript: " + id.GetIdText());
        platform::fs::FileReplacement target;
        BeginTarget(target, path);

        m_strProgressTitle = "Exporting " + record.strName;
        m_nPercent = 0;
        m_strProgressStatus = "Writing transcript";
        ReportProgress(false);

        // Members in a folder of their own, the archive beside it.
        const std::string work = CreateTempFolder();
        std::string members;
        if (!CreateSubfolder(work, "members", members))
            THROW_CASE_EXPORT(CCaseExportException::kFileIO, "The working folder cannot be made");
        WriteFileBytes(Join(members, kPtfName), BuildTranscriptFile(record));
        std::vector<uint8_t> video;
        if (BuildVideoFile(record, video))
            WriteFileBytes(Join(members, kVidName), std::string(video.begin(), video.end()));
        m_nPercent += 10;
        ReportProgress(false);

        const std::string ptxPath = GetTranscriptPath(record);
        if (const int e = pathfs::ReplaceWithCopy(StoredPath(ptxPath), StoredPath(Join(members, kPtxName)), {});
            e != 0)
            THROW_CASE_EXPORT(CCaseExportException::kFileIO, ptxPath + ": " + std::strerror(e));

        WriteExhibits(members, record, ptxPath);

        m_strProgressTitle = "Finishing export process";
        m_strProgressStatus = "Writing QEF file";
        ReportProgress(false);
        const std::string archive = Join(work, "package.zip");
        if (!ZipFolder(members, "", StoredPath(archive), ""))
            THROW_CASE_EXPORT(CCaseExportException::kFileIO, "The archive was not written");
        m_nPercent += 10;

        m_strProgressStatus = "Cleaning up";
        ReportProgress(false);
        DeleteFilesByExtension(members, "ptf|vid|exh|eex|tif|pdf|ptx");

        const std::time_t now = std::time(nullptr);
        struct tm local {};
        localtime_r(&now, &local);
        // The zone's name, as the format's last part has always given it.
        const std::string created = QVFC::MsStrftime("%H:%M:%S %Y/%m/%d %Z", local);
        char header[1024];
        std::snprintf(header, sizeof header,
                      "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<QEFInfo>\n  <Version>1.1</Version>\n"
                      "  <CreationDate>%s</CreationDate>\n  <NumberOfFiles>%d</NumberOfFiles>\n"
                      "  <NumberOfScannedPages>0</NumberOfScannedPages>  <FingerPrint>%s</FingerPrint>\n"
                      "  <Note/>\n</QEFInfo>\n",
                      created.c_str(), int(m_nFilesZipped), m_strFingerPrint.c_str());
        std::string package = header;
        package += '\x1A';
        WriteTarget(target, package);
        {
            const int fd = pathfs::Open(StoredPath(archive), O_RDONLY | O_CLOEXEC, 0);
            if (fd < 0)
                THROW_CASE_EXPORT(CCaseExportException::kFileIO, archive + ": " + std::strerror(errno));
            char block[1024];
            int e = 0;
            for (;;) {
                const ssize_t n = ::read(fd, block, sizeof block);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n < 0)
                    e = errno;
                if (n <= 0)
                    break;
                if ((e = platform::fs::WriteAll(target.Descriptor(), block, size_t(n))) != 0)
                    break;
            }
            ::close(fd);
            if (e != 0)
                THROW_CASE_EXPORT(CCaseExportException::kFileIO, path + ": " + std::strerror(e));
        }
        CommitTarget(target);
        DeleteTempFolder();
        if (!m_leftOut.empty()) {
            std::string text = "The exchange package was written without these exhibits, whose files could not be "
                               "written:";
            for (const std::string& name : m_leftOut)
                text += "\n" + name;
            CaseExportTellUser(text);
        }
    } catch (...) {
        DeleteTempFolder();
        RETHROW_AS_CASE_EXPORT();
    }
}
