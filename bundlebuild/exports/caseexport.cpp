/*
 * Supplies what the case exports share: their error type, progress reports, working folder,
 * zipping, and the reading of exhibits, links and video data from the folders beside the bundle
 * document. Errors are thrown as pointers to CCaseExportException, and
 * RethrowAsCaseExportException turns other exceptions into that type. The collecting methods build
 * paths from ids, accept just ids that name a plain file, and fill CCaseExhibit objects owned by
 * the returned list. The free functions at the end copy native files out of packages and convert
 * names, paths and text.
 */
#include "bundlebuild/exports/caseexport.h"

#include "base/caughtexception.h"
#include "base/sdlogger.h"
#include "bundle/pexfile.h"
#include "bundle/pubbundle.h"
#include "bundle/translinks.h"
#include "bundle/bundleview.h"
#include "bundle/zipengine.h"
#include "bundle/ziptemp.h"
#include "bundlebuild/exports/casevideo.h"
#include "bundlebuild/saveas.h"
#include "base/lascii.h"
#include "base/lfiletest.h"
#include "platform/codepage/codepage.h"
#include "platform/fs/fs.h"
#include "transcript/stream/auxdata.h"
#include "transcript/sessionmgr.h"
#include "transcript/txfile.h"
#include "transcript/txreader.h"
#include "util/dialogfolders.h"
#include "util/nativepath.h"
#include "util/pathfs.h"
#include "util/xmldoc.h"
#include "util/xtemp.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <map>
#include <new>
#include <sys/stat.h>

namespace {

// The error code is the index into this table, so an entry's position must match its code in
// CCaseExportException.
constexpr const char* kMessages[] = {
    "Invalid internal data encountered during export.",
    "A file I/O operation failed during export.",
    "A database operation failed during export.",
    "A memory operation failed during export.",
    "An unsupported operation was attempted during export",
    "An undetermined error occurred during export.",
    "Export cancelled at user request.",
    // One message over two source lines: the parentheses say the joining is meant.
    ("The Export file path (including necessary subfolders) is too long.\n Choose a destination with a shorter "
     "path name."),
};

// CheckPathLength compares this with the size of the string, so it counts bytes: a path of 260
// passes and one of 261 throws.
constexpr size_t kMaxPathChars = 260;
constexpr size_t kMaxDetailsChars = 255;

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// Separators at the end are skipped first, so "a/b/" gives "b"; a path of nothing but separators
// gives an empty string.
std::string LastComponent(const std::string& path)
{
    size_t end = path.size();
    while (end > 0 && IsSeparator(path[end - 1]))
        --end;
    size_t start = end;
    while (start > 0 && !IsSeparator(path[start - 1]))
        --start;
    return path.substr(start, end - start);
}

// A path without a separator comes back unchanged, not empty, and "/x" gives an empty string.
std::string FolderOfPath(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(0, slash);
}

// Ids from the bundle's documents name files below its folders: one that
// holds a separator or is a folder step names none.
bool IsPlainId(const std::string& id)
{
    return !id.empty() && id != "." && id != ".." && id.find_first_of("/\\") == std::string::npos;
}

}  // namespace

// ---------------------------------------------------------------- the error

CCaseExportException::CCaseExportException(int32_t code, std::string details, const char* fileName, int32_t line)
    : m_nCode(code),
      m_strFileName(fileName ? fileName : ""),
      m_nLine(line),
      m_strMessage(MessageOf(code)),
      m_strDetails(std::move(details))
{
    // The cut counts bytes and applies to the details alone; the message from the table is kept
    // whole.
    if (m_strDetails.size() > kMaxDetailsChars)
        m_strDetails.resize(kMaxDetailsChars);
}

CCaseExportException::~CCaseExportException() = default;

// Gives the message without the details, which GetUserString adds. The text is cut to leave room
// for the closing zero: with maxChars 10, nine characters are copied. A null or zero-sized buffer
// returns false, though helpContext has been set to 0 by then.
bool CCaseExportException::GetErrorMessage(char* buffer, unsigned maxChars, unsigned* helpContext) const
{
    if (helpContext)
        *helpContext = 0;
    if (buffer == nullptr || maxChars == 0)
        return false;
    const size_t count = std::min<size_t>(m_strMessage.size(), maxChars - 1);
    std::memcpy(buffer, m_strMessage.data(), count);
    buffer[count] = '\0';
    return true;
}

std::string CCaseExportException::GetUserString() const
{
    return m_strDetails.empty() ? m_strMessage : m_strMessage + "\n\n" + m_strDetails;
}

const char* CCaseExportException::MessageOf(int32_t code)
{
    // A code outside the table gets the text for an undetermined error, so callers can pass a code
    // without checking it.
    if (code < 0 || code >= int32_t(std::size(kMessages)))
        return kMessages[kUndetermined];
    return kMessages[code];
}

void ThrowCaseExportException(int32_t code, const std::string& details, const char* fileName, int32_t line)
{
    // The log entry is written before the throw, so the error is recorded even where a handler
    // drops it. The exception is made with new and caught by pointer, which leaves the handler
    // that ends it to release it.
    SDLogPPWarnF("%s %s\t%s %d", CCaseExportException::MessageOf(code), details.c_str(), fileName ? fileName : "",
                 int(line));
    throw new CCaseExportException(code, details, fileName, line);
}

// Must be called from inside a catch block: the bare throw below raises the exception being
// handled again, and with none in hand the program would terminate.
void RethrowAsCaseExportException(const char* fileName, int32_t line)
{
    try {
        throw;
    } catch (CCaseExportException*) {
        // An export error passes on unchanged, so its code, details and place of origin survive
        // several nested calls of this function.
        throw;
    } catch (CSDException* caught) {
        const auto e = TakeException(caught);
        int32_t code = CCaseExportException::kUndetermined;
        if (e->GetType() == kSDErrorCancelled)
            code = CCaseExportException::kCancelled;
        else if (e->GetType() == kSDErrorFile)
            code = CCaseExportException::kFileIO;
        else if (e->GetType() == kSDErrorMemory)
            code = CCaseExportException::kMemory;
        // A cancelled export carries no details, so the user sees just the cancel message.
        ThrowCaseExportException(code, code == CCaseExportException::kCancelled ? std::string() : e->GetUserString(),
                                 fileName, line);
    } catch (const std::bad_alloc&) {
        ThrowCaseExportException(CCaseExportException::kMemory, {}, fileName, line);
    } catch (CException* caught) {
        const auto e = TakeException(caught);
        // The buffer has room for 255 characters and the closing zero, the same limit the
        // exception sets for its details. It starts zeroed, so it is a valid empty string if
        // nothing is written to it.
        char text[kMaxDetailsChars + 1] = {};
        e->GetErrorMessage(text, sizeof text);
        ThrowCaseExportException(CCaseExportException::kUndetermined, text, fileName, line);
    } catch (const std::exception& e) {
        ThrowCaseExportException(CCaseExportException::kUndetermined, e.what(), fileName, line);
    } catch (...) {
        ThrowCaseExportException(CCaseExportException::kUndetermined, {}, fileName, line);
    }
}

// ---------------------------------------------------------------- the base

CPubCaseExportBase::CPubCaseExportBase() = default;

CPubCaseExportBase::~CPubCaseExportBase() = default;

void CPubCaseExportBase::SetProgressCallback(ExportProgressCallback callback, void* context)
{
    m_pfnProgress = callback;
    m_pProgressContext = context;
}

// Passes the current title, status and percentage to the callback, whose nonzero answer asks to
// cancel. A hard report then throws the cancel exception; a soft one returns normally after
// changing the texts, for steps that must not be broken off midway. Without a callback nothing is
// reported and nothing can be cancelled here.
void CPubCaseExportBase::ReportProgress(bool soft)
{
    if (m_pfnProgress == nullptr)
        return;
    // The dots are added to the members themselves, and the search keeps repeated reports of one
    // text from adding them again.
    for (std::string* text : {&m_strProgressTitle, &m_strProgressStatus})
        if (text->find("...") == std::string::npos)
            *text += "...";
    if (m_pfnProgress(m_strProgressTitle.c_str(), m_strProgressStatus.c_str(), m_nPercent, m_pProgressContext) == 0)
        return;
    if (soft) {
        // The step in hand finishes; the next hard report ends the export.
        m_strProgressTitle = "Canceling export, please wait";
        m_strProgressStatus = "Preparing to cancel";
        return;
    }
    THROW_SD_CANCEL();
}

std::string CPubCaseExportBase::SanitizeFileName(const std::string& name, char replacement)
{
    return SafeFileNameOf(name, replacement);
}

void CPubCaseExportBase::CheckPathLength(const std::string& path)
{
    if (path.size() > kMaxPathChars)
        THROW_CASE_EXPORT(CCaseExportException::kPathTooLong, path);
}

COleDateTime CPubCaseExportBase::GetAuxDateTime(const CTXAuxData& auxData)
{
    COleDateTime date;
    // A date that is not set gives a null date, even when a time is present.
    if (!auxData.TxDate.IsSet()) {
        date.SetStatus(COleDateTime::null);
        return date;
    }
    int32_t hour = 0;
    int32_t minute = 0;
    // The time packs the hour in the high byte and the minute in the low one: 0x0E1E is 14:30. The
    // value 0xFFFF stands for no time and leaves midnight.
    if (auxData.TxTime != 0xFFFF) {
        hour = auxData.TxTime >> 8;
        minute = auxData.TxTime & 0xFF;
    }
    // SetDateTime returns nonzero for values that make no date, such as month 13; the result is
    // then marked null, like a missing date.
    if (date.SetDateTime(auxData.TxDate.Year, auxData.TxDate.Month, auxData.TxDate.Day, hour, minute, 0) != 0)
        date.SetStatus(COleDateTime::null);
    return date;
}

std::string CPubCaseExportBase::GetBundleFolder() const
{
    if (m_pBundle == nullptr)
        return {};
    return FolderOfPath(m_pBundle->GetDocumentPath());
}

std::string CPubCaseExportBase::GetTranscriptPath(const CPubBundleTranscript& record) const
{
    // The bundle's own resolution: a relative path stays inside its folder
    // (one that climbs out resolves to nothing and so opens nothing).
    return ResolveBundlePath(record.strPath, record.strPathType, m_pBundle);
}

// Makes the folder, or accepts one that is there already. The path is filled in before anything is
// tried, so callers get it on failure too. A name that is too long throws, because the user can
// cure it with a shorter destination; other failures return false.
bool CPubCaseExportBase::CreateSubfolder(const std::string& parent, const std::string& name, std::string& path)
{
    path = parent + "/" + SanitizeFileName(name, '_');
    const pathfs::FilePath native{StoredPath(path)};
    const int e = pathfs::MakeFolder(native, 0777) == 0 ? 0 : errno;
    if (e == ENAMETOOLONG)
        THROW_CASE_EXPORT(CCaseExportException::kPathTooLong, path);
    if (e != 0 && e != EEXIST)
        return false;
    // EEXIST is also reported when a plain file has the name, so the result counts as success only
    // if a folder is really there.
    struct stat status {};
    return pathfs::Stat(native, &status) == 0 && S_ISDIR(status.st_mode);
}

std::string CPubCaseExportBase::CreateTempFolder()
{
    // The folder is made on the first call and shared by later ones until DeleteTempFolder resets
    // the pointer, so steps of one export can ask for it independently.
    if (!m_pTempFolder)
        m_pTempFolder = std::make_unique<CZipTempDir>(nullptr, nullptr);
    std::string path = m_pTempFolder->GetPath();
    if (path.empty())
        THROW_CASE_EXPORT(CCaseExportException::kFileIO, "The working folder cannot be made");
    // Callers append "/" and a name, so separators at the end are removed, except a single one
    // that is the whole path.
    while (path.size() > 1 && IsSeparator(path.back()))
        path.pop_back();
    return path;
}

void CPubCaseExportBase::DeleteTempFolder() { m_pTempFolder.reset(); }

// The extensions are separated by "|" and written without a dot, since they are compared with the
// text after a file's last dot. Case is ignored: "pdf|TIF" matches "a.PDF" and "b.c.tif". Files
// without a dot are kept.
void CPubCaseExportBase::DeleteFilesByExtension(const std::string& folder, const std::string& extensions)
{
    std::vector<std::string> wanted;
    size_t start = 0;
    while (start <= extensions.size()) {
        const size_t bar = extensions.find('|', start);
        const size_t end = bar == std::string::npos ? extensions.size() : bar;
        // Empty parts are skipped, so "pdf||tif" gives two extensions and a "|" at the end adds
        // none. Without this test a file name ending in a dot would match an empty extension.
        if (end > start)
            wanted.push_back(QVFC::ToAsciiLower(extensions.substr(start, end - start)));
        if (bar == std::string::npos)
            break;
        start = bar + 1;
    }
    CStdFolderFileList list;
    list.Collect(NativePath(StoredPath(folder)).native() + "/", "", "*.*");
    for (const std::string& file : list.GetFiles()) {
        const std::string name = LastComponent(file);
        const size_t dot = name.find_last_of('.');
        if (dot == std::string::npos)
            continue;
        const std::string extension = QVFC::ToAsciiLower(name.substr(dot + 1));
        for (const std::string& candidate : wanted)
            if (candidate == extension) {
                // Inside the export's working folder, which goes as a whole afterwards.
                (void)platform::fs::Current().Remove(file.c_str());
                break;
            }
    }
}

bool CPubCaseExportBase::ZipFolder(const std::string& folder, const std::string&, const pathfs::FilePath& archivePath,
                                   const std::string& prefix)
{
    CStdFolderFileList list;
    list.Collect(NativePath(StoredPath(folder)).native() + "/", "", "*.*");
    // The count is set before the archive is made, so it tells how many files were listed, not
    // that they were packed. An empty folder returns false and creates no archive.
    m_nFilesZipped = int32_t(list.GetFiles().size());
    if (m_nFilesZipped == 0)
        return false;
    std::vector<std::string> names;
    names.reserve(list.GetFiles().size());
    for (const std::string& file : list.GetFiles()) {
        // The names the files have on disk (UTF-8), not the listing's text.
        const std::string native = NativePath(StoredPath(file)).native();
        std::string name = LastComponent(native);
        // With a prefix the member name keeps the file's immediate folder: prefix "Case" and file
        // "/tmp/x/Images/1.tif" give "Case\Images\1.tif". Without a prefix just "1.tif" remains.
        if (!prefix.empty())
            name = prefix + "\\" + LastComponent(FolderOfPath(native)) + "\\" + name;
        names.push_back(m_bAnsiMemberNames ? CaseExportAnsiName(name) : name);
    }
    // These arrays borrow pointers from names and from the file list, so neither may change until
    // CreateArchive returns. That is why names is filled completely in a loop of its own.
    std::vector<const char*> sources;
    std::vector<const char*> members;
    for (size_t i = 0; i < names.size(); ++i) {
        sources.push_back(list.GetFiles()[i].c_str());
        members.push_back(names[i].c_str());
    }
    ZlibEngineEx engine;
    // The flag must agree with the conversion above: names turned into the ANSI code page must not
    // be marked as UTF-8.
    engine.SetUtf8Names(!m_bAnsiMemberNames);
    return engine.CreateArchive(m_nFilesZipped, sources.data(), members.data(), archivePath.c_str(), 6, nullptr) ==
           kZipOk;
}

namespace {

// The package's aux data and whether its first page entry is a PDF.
void ReadExhibitAuxData(CCaseExhibit& exhibit)
{
    // An unreadable package is logged and leaves bAuxDataRead false instead of ending the
    // collection, so the exhibit stays in the list with whatever data it has.
    try {
        std::unique_ptr<CPEXFile> pex = CPEXFileFactory::OpenPEXFile(StoredPath(exhibit.strPexPath));
        if (pex && pex->ReadAuxData(&exhibit.auxData, 0xFFFFFFFFu))
            exhibit.bAuxDataRead = true;
    } catch (CSDException* caught) {
        const auto e = TakeException(caught);
        SDLogPPWarnF("Exhibit package %s not read: %s", exhibit.strPexPath.c_str(), e->GetDevString().c_str());
    }
    // The page list can be empty and its first entry null, so both are tested before the type is
    // read.
    exhibit.bNativeIsPDF = !exhibit.auxData.Pages.empty() && exhibit.auxData.Pages.front() &&
                           QVFC::AsciiEqualNoCase(exhibit.auxData.Pages.front()->Type, "PDF");
}

}  // namespace

// Groups the transcript's links by exhibit, in the order in which exhibits are first named: links
// to E1, E2 and E1 give two exhibits, the first with two links. A link file that is absent or does
// not load gives an empty list, whereas a link without an exhibit id throws, as the data is then
// invalid.
CCaseExhibitList CPubCaseExportBase::CollectLinkedExhibits(const CPubBundleTranscript& record)
{
    CCaseExhibitList exhibits;
    const std::string folder = GetBundleFolder();
    if (!IsPlainId(record.strGuid))
        return exhibits;
    const std::string linkPath = folder + "/Links/" + record.strGuid + ".xml";
    if (!pathfs::FileExists(StoredPath(linkPath)))
        return exhibits;
    XMLDoc doc;
    if (!doc.Load(linkPath, false) || doc.GetRootElement() == nullptr)
        return exhibits;
    // The map only points at exhibits that the list owns. They live on the heap, so these pointers
    // stay valid while the list grows.
    std::map<std::string, CCaseExhibit*> byId;
    for (XMLNodePtr node : doc.SelectNodes(doc.GetRootElement(), "Transcript/TranscriptLink")) {
        if (node == nullptr)
            THROW_CASE_EXPORT(CCaseExportException::kInvalidData, linkPath);
        CTranscriptLink link(doc, node);
        const std::string id = link.GetExhibitId();
        if (id.empty())
            THROW_CASE_EXPORT(CCaseExportException::kInvalidData, "A link names no exhibit in " + linkPath);
        // This is a reference to the map's slot, null for a new id, so assigning to it below also
        // records the exhibit for later links.
        CCaseExhibit*& exhibit = byId[id];
        if (exhibit == nullptr) {
            auto made = std::make_unique<CCaseExhibit>();
            made->strId = id;
            // An id that is no plain file name still gets an exhibit, with an empty package path,
            // so its links are not lost.
            if (IsPlainId(id)) {
                made->strPexPath = folder + "/Exhibits/" + id + ".pex";
                ReadExhibitAuxData(*made);
            } else {
                SDLogPPWarnF("A link in %s names the exhibit \"%s\", which is no exhibit id", linkPath.c_str(),
                             id.c_str());
            }
            exhibit = made.get();
            exhibits.push_back(std::move(made));
        }
        CCaseLink caseLink;
        link.GetStartValues(caseLink.nStartPage, caseLink.nStartLine, caseLink.nStartCol);
        link.GetEndValues(caseLink.nEndPage, caseLink.nEndLine, caseLink.nEndCol);
        if (XMLNodePtr title = doc.FindChildElement(node, "Title"))
            caseLink.strTitle = doc.GetNodeText(title);
        exhibit->links.push_back(std::move(caseLink));
    }
    return exhibits;
}

// Lists the bundle's exhibits whether or not a transcript links to them, and leaves their links
// empty. Records whose package file is absent are skipped, so each path in the result existed when
// it was checked.
CCaseExhibitList CPubCaseExportBase::CollectBundleExhibits()
{
    CCaseExhibitList exhibits;
    if (m_pBundle == nullptr)
        return exhibits;
    const std::string folder = GetBundleFolder();
    for (const auto& [key, record] : m_pBundle->GetExhibits()) {
        if (!IsPlainId(key))
            continue;
        const std::string path = folder + "/Exhibits/" + key + ".pex";
        if (!pathfs::FileExists(StoredPath(path)))
            continue;
        auto exhibit = std::make_unique<CCaseExhibit>();
        exhibit->strId = key;
        exhibit->strPexPath = path;
        ReadExhibitAuxData(*exhibit);
        exhibits.push_back(std::move(exhibit));
    }
    return exhibits;
}

bool CPubCaseExportBase::ReadVideoData(const CPubBundleTranscript& record, CCaseVideoData& data)
{
    // Clearing first keeps the video data of an earlier transcript from showing through when a
    // return below gives false.
    data.Clear();
    if (!IsPlainId(record.strGuid))
        return false;
    const std::string folder = GetBundleFolder();
    const std::string videoPath = folder + "/Video/" + record.strGuid + ".xml";
    if (!pathfs::FileExists(StoredPath(videoPath)))
        return false;
    XMLDoc doc;
    if (!doc.Load(videoPath, false) || doc.GetRootElement() == nullptr)
        return false;
    // A session manager of the export's own: nothing of the program's
    // sessions is held past the export.
    OpenTranscriptForReading reader(OpenTranscriptForReading::Sessions::Own,
                                    StoredPath(folder + "/Transcripts/" + record.strGuid + ".ptx"));
    if (reader.File() == nullptr)
        return false;
    // Load works on the open transcript, so the reader is closed after it. A document that loads
    // but holds no videos also counts as having no video data.
    const bool loaded = data.Load(doc, reader.File());
    reader.Close();
    return loaded && !data.GetVideos().empty();
}

// ---------------------------------------------------------------- one package's PDF

CPubPEXSaveAs::CPubPEXSaveAs(const std::string& pexPath, int32_t kind) : m_strPexPath(pexPath), m_nKind(kind) {}

// Copies the package's file 0 to path, for kind 1 alone. A package that does not open, an empty
// stored path and a failed copy all give false; a CSDException is logged and ends here too, so one
// bad package need not stop the caller.
bool CPubPEXSaveAs::SaveNativePdf(const std::string& path)
{
    if (m_nKind != 1)
        return false;
    try {
        std::unique_ptr<CPEXFile> pex = CPEXFileFactory::OpenPEXFile(StoredPath(m_strPexPath));
        if (!pex)
            return false;
        std::string stored;
        if (!pex->GetFile(0, stored) || stored.empty())
            return false;
        return pathfs::ReplaceWithCopy(NativePath::FromNative(stored), StoredPath(path), {}) == 0;
    } catch (CSDException* caught) {
        const auto e = TakeException(caught);
        SDLogPPWarnF("Native PDF of %s not saved: %s", m_strPexPath.c_str(), e->GetDevString().c_str());
        return false;
    }
}

CCaseExportSession::CCaseExportSession(const std::string& path)
    : m_reader(std::make_unique<OpenTranscriptForReading>(OpenTranscriptForReading::Sessions::Own))
{
    const pathfs::FilePath file{StoredPath(path)};
    // The checksum is verified before the file is opened. The constructor throws if either step
    // fails, so a finished session has an open transcript and File can dereference the pointer
    // without a test.
    if (!VerifyTranscriptChecksum(file))
        THROW_CASE_EXPORT(CCaseExportException::kInvalidData, std::string("The transcript's checksum does not match: ") + file.c_str());
    if (m_reader->Open(file) == nullptr)
        THROW_CASE_EXPORT(CCaseExportException::kInvalidData, std::string("The transcript does not open: ") + file.c_str());
}

CCaseExportSession::~CCaseExportSession() = default;

CTXFile& CCaseExportSession::File() const
{
    return *m_reader->File();
}

// Removes the drive or the network share and keeps the rest with its leading separator: "C:\a\b"
// gives "\a\b" and "\\server\share\a" gives "\a". A share with nothing below it gives an empty
// string, and a path without such a root is returned unchanged.
std::string CaseExportWithoutRoot(const std::string& path)
{
    if (path.size() >= 2 && path[1] == ':')
        return path.substr(2);
    if (path.size() >= 2 && (path[0] == '\\' || path[0] == '/') && path[1] == path[0]) {
        // The first search finds the end of the server name, the second the end of the share name.
        size_t cut = path.find_first_of("\\/", 2);
        if (cut != std::string::npos)
            cut = path.find_first_of("\\/", cut + 1);
        return cut == std::string::npos ? std::string() : path.substr(cut);
    }
    return path;
}

bool CaseExportIsPdfName(const std::string& name)
{
    return QVFC::AsciiEndsWithNoCase(name, ".pdf");
}

std::string CaseExportUtf8Name(const std::string& name)
{
    return codepage::TextToUtf8(name);
}

std::string CaseExportAnsiName(const std::string& utf8)
{
    std::string out;
    out.reserve(utf8.size());
    for (char32_t c : codepage::DecodeUtf8(utf8)) {
        const std::optional<uint8_t> byte = codepage::FromUnicode(codepage::CodePage::Ansi1252, c);
        // Each decoded character gives exactly one byte, so "é", two bytes in UTF-8, becomes the
        // single byte 0xE9. A character that code page 1252 lacks, or the replacement character,
        // becomes "_".
        out += byte && c != codepage::kReplacement ? char(*byte) : '_';
    }
    return out;
}

// Copies the package's file 0 to the path that destination returns for it. That function is called
// once the stored file is known, so it can choose the name from it. openFailure is the result for
// a package that does not open, which lets each caller decide whether that counts as an error.
bool CaseExportNativeFile(const std::string& pexPath,
                          const std::function<std::string(const std::string& stored)>& destination,
                          const platform::fs::FileReplacement::Options& options, bool openFailure, int* copyError)
{
    // Zero is set at the start, so on a false result a nonzero value means that the copy itself
    // failed, and zero that no copy was tried.
    if (copyError)
        *copyError = 0;
    std::unique_ptr<CPEXFile> pex;
    try {
        pex = CPEXFileFactory::OpenPEXFile(StoredPath(pexPath));
    } catch (CSDException* caught) {
        // Taking the exception releases it; pex stays null, and the test below treats this like a
        // factory that returned nothing.
        const auto e = TakeException(caught);
    }
    if (!pex) {
        SDLogPPDebugF("CPEXFileFactory::OpenPEXFile(%s) failed", pexPath.c_str());
        return openFailure;
    }
    std::string stored;
    if (!pex->GetFile(0, stored)) {
        SDLogPPDebugF("No native file in %s", pexPath.c_str());
        return false;
    }
    const std::string target = destination(stored);
    SDLogPPDebugF("Exhibit destination path: %s", target.c_str());
    const int e = platform::fs::ReplaceWithCopy(stored, target, options);
    SDLogPPDebugF("Save of input PEX file 0 as %s %s", target.c_str(), e == 0 ? "succeeded" : "failed");
    if (copyError)
        *copyError = e;
    return e == 0;
}

void CaseExportTellUser(const std::string& text)
{
    // The log gets the text even when no prompts are installed to show it.
    SDLogPPWarnF("%s", text.c_str());
    if (ISaveAsPrompts* prompts = GetSaveAsPrompts())
        prompts->ShowMessage(text);
}

std::string CaseExportFormat(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list again;
    // The measuring call uses up args, so the second pass needs a copy made before it.
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text;
    if (length > 0) {
        // vsnprintf also writes a closing zero, so one more byte is reserved and then cut off:
        // "%d" with 42 measures 2, grows the text to 3 and ends at 2. A negative length, which
        // reports a formatting error, leaves the text empty.
        text.resize(size_t(length) + 1);
        std::vsnprintf(text.data(), text.size(), format, again);
        text.resize(size_t(length));
    }
    va_end(again);
    return text;
}
