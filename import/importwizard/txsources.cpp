/*
 * Turns a chosen source (a Parvex transcript, bundle package, exchange file, PTF, XML, plain text
 * or Summation file) into the wizard's working transcript. The functions share the wizard and an
 * STXImportSource record, and leave header data, layout numbers, annotations and line maps there
 * for later steps. An exchange file is unpacked first and yields the records the converting
 * functions take; what PreParseText finds must be on the wizard before ConvertText builds its
 * layout. In an update, a Parvex file's header and a text's structure entries are collected
 * locally and merged after the host's check accepts the file. CImpWizConverter wraps the text
 * converter and writes its results back to the wizard.
 */
#include "import/importwizard/txsources.h"

#include "base/caughtexception.h"
#include "base/sdexception.h"
#include "base/sdlogger.h"
#include "bundle/bundlepackage.h"
#include "bundle/ziptemp.h"
#include "import/converters/ptfstructure.h"
#include "import/importwizard/core/sourcekind.h"
#include "import/importwizard/txwizard.h"
#include "transcript/sessionmgr.h"
#include "transcript/shellservices.h"
#include "transcript/txfile.h"
#include "transcript/txpage.h"
#include "transcript/txreader.h"
#include "transcript/ui/passwordprompt.h"
#include "util/messagebox.h"
#include "util/pathfs.h"
#include "util/xerr.h"
#include "util/xfilesys.h"

#include <QApplication>
#include <QGuiApplication>

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <ctime>
#include <memory>
#include <new>

namespace {

std::string SrcLower(std::string text)
{
    // The lambda takes unsigned char because tolower is undefined for negative values, which a
    // byte above 127 becomes where char is signed.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Cuts at the last slash of either kind, so "a/b\c.txt" gives "c.txt". A path without a separator
// comes back whole, and one that ends in a separator gives an empty name.
std::string SrcNameOf(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Removes the last extension alone: "x/smith.v2.ptx" gives "smith.v2". A name without a dot stays
// as it is.
std::string SrcTitleOf(const std::string& path)
{
    std::string name = SrcNameOf(path);
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// True for regular files alone, so a folder of that name does not count. An empty path is answered
// before any conversion to a stored path.
bool SrcFileExists(const std::string& path)
{
    struct stat st {};
    return !path.empty() && pathfs::Stat(pathfs::FilePath(StoredPath(path)), &st) == 0 && S_ISREG(st.st_mode);
}

// Returns 0 on success, as the system call does; the callers compare with 0.
int SrcRename(const std::string& from, const std::string& to)
{
    return pathfs::Rename(pathfs::FilePath(StoredPath(from)), pathfs::FilePath(StoredPath(to)));
}

CTXSessionMgr& SrcSessions()
{
    return ImportSessions();
}

void ShowNoPages()
{
    // The text goes through "%s" so that a percent sign in it could not be read as a format.
    MessageBoxF("%s", kTxiNoPageNumber);
}

// The wait cursor for a scope (nothing without a GUI application).
class WaitCursor {
public:
    // qobject_cast of a null instance is null, so this also holds before any application object
    // exists. The answer is kept in m_on because the restore must match the set: Qt stacks
    // override cursors.
    WaitCursor()
        : m_on(qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr)
    {
        if (m_on)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~WaitCursor() { Restore(); }
    // May be called early and again by the destructor; clearing m_on makes the second call do
    // nothing, so no override cursor set elsewhere is popped. Callers restore before they show a
    // message or start a converter that has its own progress dialog.
    void Restore()
    {
        if (m_on)
            QGuiApplication::restoreOverrideCursor();
        m_on = false;
    }

private:
    bool m_on;
};

// The packed date of the file's modification time (local time).
bool PackedFileDate(const std::string& path, CTXDate& date)
{
    // Both the file status and the stat must succeed, otherwise the date is left untouched and the
    // result is false.
    XFileSys fs;
    XFileStatus status;
    if (!fs.GetFileStatus(path, status))
        return false;
    struct stat st {};
    if (pathfs::Stat(pathfs::FilePath(StoredPath(path)), &st) != 0)
        return false;
    std::tm local {};
    const time_t t = st.st_mtime;
    // A time that cannot be broken down leaves the caller's date unchanged and still counts as
    // success.
    if (localtime_r(&t, &local) == nullptr)
        return true;
    // tm_year counts from 1900 and tm_mon from 0, so 124 and 0 become year 2024 and month 1.
    date.Year = static_cast<uint16_t>(local.tm_year + 1900);
    date.Month = static_cast<uint8_t>(local.tm_mon + 1);
    date.Day = static_cast<uint8_t>(local.tm_mday);
    return true;
}

// Deletes the wizard's working files of the last conversion.
void FreshWorkingFiles(CTXImportWizard& wizard)
{
    // The stored names are cleared along with the files, so a second call finds nothing to delete
    // and a later MakeWorkingFile starts from an empty name.
    if (!wizard.m_strConvertedPath.empty()) {
        wizard.DeleteWrittenFile(wizard.m_strConvertedPath);
        wizard.m_strConvertedPath.clear();
    }
    if (!wizard.m_strSecondWorkPath.empty()) {
        wizard.DeleteWrittenFile(wizard.m_strSecondWorkPath);
        wizard.m_strSecondWorkPath.clear();
    }
}

// The host is asked in update mode alone, and then just when it supplied a callback; otherwise the
// file counts as accepted. The callback also gets the wizard's header data, so that must be filled
// before this call.
bool ValidateUpdate(CTXImportWizard& wizard, const std::string& path)
{
    if (!wizard.IsUpdateMode() || wizard.m_pfnValidate == nullptr)
        return true;
    return wizard.m_pfnValidate(&wizard, path.c_str(), &wizard.m_aux, wizard.m_hostUser);
}

// The end of a structured conversion: the host's check of an update, and a
// transcript that has pages.
bool AcceptConverted(CTXImportWizard& wizard)
{
    // The host is asked first, so a transcript it refuses does not also bring up the message about
    // missing pages.
    if (!ValidateUpdate(wizard, wizard.m_strConvertedPath))
        return false;
    if (wizard.m_nPageCount == 0) {
        ShowNoPages();
        return false;
    }
    return true;
}

// The caller's flag decides first: with notify false the signatures are not looked at.
void NotifyIfUnsigned(CTXImportWizard& wizard, const CTXAuxData& aux, bool& notify)
{
    if (notify && !aux.HasSignatures() && wizard.m_notifyNotSigned)
        wizard.m_notifyNotSigned(notify);
}

// The file's e-mail text replaces the host's, with the objects its marks
// stand for.
void MergeEmailText(CTXAuxData& target, const CTXAuxData& file)
{
    // Freed before the check, so a file without e-mail text leaves the host without one too,
    // rather than with the old text.
    target.EmailTextBlock.Free();
    if (file.EmailTextBlock.Present())
        // without memory the host keeps no e-mail text; the rest of the header merges
        (void)target.EmailTextBlock.Assign(file.EmailTextBlock.c_str(), file.EmailTextBlock.Length);
    target.EmailTextBlock.FileName.Set(file.EmailTextBlock.FileName);
    auto& objects = target.ObjectTable;
    // The host's e-mail objects go before the file's are added; otherwise marks of the replaced
    // text would stay in the table next to the new ones. Objects of other kinds are kept.
    objects.erase(std::remove_if(objects.begin(), objects.end(),
                                 [](const CTXObjectEntry& e) { return e.Kind == kTXObjectEmailText; }),
                  objects.end());
    for (const CTXObjectEntry& entry : file.ObjectTable)
        if (entry.Kind == kTXObjectEmailText)
            objects.push_back(entry);
}

// Copies the fields a transcript of the update brings over the host's.
void MergeUpdate(CTXAuxData& target, const CTXAuxData& file)
{
    // Three rules apply in this function. A volume in the new file wins over the host's; free
    // text, witness, examiner and deposed-by fill in only where the host's field is empty; most of
    // the rest is overwritten, even by empty values. A host witness "A" thus survives a file
    // witness "B", while a host volume "1" gives way to "2".
    if (file.szVolume.c_str()[0] != '\0')
        target.szVolume.Set(file.szVolume);
    if (target.szFreeText.c_str()[0] == '\0')
        target.szFreeText.Set(file.szFreeText);
    if (target.szWitness.c_str()[0] == '\0')
        target.szWitness.Set(file.szWitness);
    if (target.szExaminer.c_str()[0] == '\0')
        target.szExaminer.Set(file.szExaminer);
    if (target.szDeposedBy.c_str()[0] == '\0')
        target.szDeposedBy.Set(file.szDeposedBy);
    target.dwExtra1 = file.dwExtra1;  // the witness type
    target.dwFlags = file.dwFlags;
    target.TxGuid = file.TxGuid;
    target.TxDate = file.TxDate;
    target.TxTime = file.TxTime;
    // The host's numbers describe the file being replaced, not the new one.
    for (uint32_t* value : {&target.dwExtra2, &target.dwPageCount, &target.dwFirstPage, &target.dwLastPage,
                            &target.dwPageDataCrc, &target.dwExtra4, &target.bHasPassword})
        *value = 0;
    target.szReporter.Set(file.szReporter);
    target.szCompany.Set(file.szCompany);
    target.bShowSplashText = file.bShowSplashText;
    target.szSplashText.Set(file.szSplashText);
    // Measured on the target after the copy, so the length describes the text as it is stored
    // there.
    target.dwSplashTextLen = static_cast<uint32_t>(target.szSplashText.Length());
    MergeEmailText(target, file);
    target.SignatureCount = file.SignatureCount;
    // The whole array is copied, not just the first SignatureCount entries, so no signature of the
    // replaced file stays behind in a slot the new file does not use.
    for (int i = 0; i < CTXAuxData::kMaxSignatures; ++i)
        target.Signatures[i] = file.Signatures[i];
    // The title follows the file when it is signed; an unsigned file leaves the host's title
    // alone. It is cut to 254 bytes before it is stored.
    if (file.HasSignatures()) {
        std::string title = file.szTitle.c_str();
        if (title.size() > 254)
            title.resize(254);
        target.szTitle = title;
    }
}

// An annotation reader's exception: the warning line, its text left in
// the error state.
void AnnotationReaderFailed(const CSDException* caught, const char* format)
{
    // The text is copied out of the exception and cut to 255 bytes once, so the log line and the
    // error state carry the same words. A null exception is reported as "unknown".
    std::string text = caught != nullptr ? caught->GetError() : std::string("unknown");
    if (text.size() > 255)
        text.resize(255);
    SDLogPPWarnF(format, text.c_str());
    XErrSetError("XERR_FILEGENERIC", "%s", text.c_str());
}

// The three numbers of "h:m:s" (missing parts 0).
void ParseTime(const std::string& text, int32_t& h, int32_t& m, int32_t& s)
{
    // "1:02:03" gives 1, 2 and 3, while "12:30" gives 12 hours, 30 minutes and 0 seconds: parts
    // fill from the left. Text that is not a number counts as 0.
    h = m = s = 0;
    int32_t* parts[3] = {&h, &m, &s};
    size_t start = 0;
    // The bound is <= because a trailing colon, as in "5:", leaves start equal to the size; substr
    // allows that and gives an empty part, which reads as 0.
    for (int i = 0; i < 3 && start <= text.size(); ++i) {
        const size_t colon = text.find(':', start);
        const std::string part = text.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        *parts[i] = static_cast<int32_t>(std::strtol(part.c_str(), nullptr, 10));
        if (colon == std::string::npos)
            break;
        start = colon + 1;
    }
}

}  // namespace

// Accepts the extension with or without its dot and in either case, so "XML" and ".xml" both
// match. A file without an extension is not skipped.
bool CQefFolderList::SkipFile(const char* extension)
{
    if (extension == nullptr || *extension == '\0')
        return false;
    const std::string ext = SrcLower(extension[0] == '.' ? extension : std::string(".") + extension);
    return ext == ".eex" || ext == ".xml" || ext == ".ptf" || ext == ".zip";
}

namespace txsources {

// --- Kind 1

bool ImportTranscriptFile(CTXImportWizard& wizard, STXImportSource& record, bool& notify)
{
    // Entries from an earlier source and its working files go first. The order after that matters:
    // the plain copy must exist before it can be opened, and its layout is read before the host is
    // asked about an update.
    wizard.m_aux.IndexEntries.clear();
    FreshWorkingFiles(wizard);
    if (!wizard.MakeWorkingFile(wizard.m_strConvertedPath))
        return false;
    const std::string working = wizard.m_strConvertedPath;
    const std::string& source = record.strSourcePath;

    // Tested before extraction, so that an ordinary program gets this specific error instead of a
    // general extraction failure or a password prompt.
    if (SrcLower(source).ends_with(".exe") && !IsTranscriptEnvelope(source)) {
        XErrSetError("WZM_INVALIDENVELOPE", "The file %s is not a valid Parvex file.", source.c_str());
        return false;
    }

    CTranscriptKey password;
    bool usedPassword = false;
    // The first pass tries an empty key, so a source without a password never prompts. The loop
    // ends on success, on a failure that is not about the password, or when the user gives up the
    // prompt; a wrong password asks again.
    for (;;) {
        bool badPassword = false;
        uint32_t auxOffset = 0;
        std::string used;
        if (ExtractTranscriptFromEnvelope(working, source, badPassword, auxOffset, password, &used, false))
            break;
        if (!badPassword)
            return false;
        // A prompt set on the wizard takes the place of the dialog. An empty optional means the
        // user cancelled, which ends the import without a message from here.
        const std::optional<CTranscriptKey> entered =
            wizard.m_passwordPrompt ? wizard.m_passwordPrompt(source) : PromptTranscriptPassword(&wizard, source);
        if (!entered)
            return false;
        password = *entered;
        // The record keeps the password in upper case; the fallback that reads the header from the
        // source below needs it.
        record.strPassword = password.Upper();
        usedPassword = true;
    }
    record.strOutputPath = working;
    // Reached after a successful extraction, so the notice is not given for passwords that were
    // tried and refused or for a cancelled prompt.
    if (usedPassword)
        wizard.NotifyPasswordsRemoved();

    CTXSessionMgr& sessions = SrcSessions();
    // Stays open until the page scan below is finished; file belongs to it and must not be used
    // after reader.Close().
    OpenTranscriptForReading reader(&sessions, working);
    CTXFile* file = reader.File();
    if (file == nullptr) {
        XErrShowMessage();
        return false;
    }
    // The setting can switch the notice off but not on: a caller that passes false skips it
    // altogether.
    if (notify) {
        int32_t value = notify ? 1 : 0;
        wizard.GetInt("NotifyNotSigned", value, value);
        notify = value != 0;
    }

    CTXAuxData local;
    // An update reads into a local header, so the host's own data stays as it was until the file
    // has been accepted and MergeUpdate picks what to take over.
    CTXAuxData& aux = wizard.IsUpdateMode() ? local : wizard.m_aux;
    aux.Reset();
    // The copy is plain: its aux data reads without the password.
    if (!wizard.ReadAuxData(working, std::string(), aux, 1))
        // a header that reads neither way leaves the aux data reset; the title falls back below
        (void)wizard.ReadAuxData(source, record.strPassword, aux, 1);
    record.strTitle = aux.szTitle.c_str();
    NotifyIfUnsigned(wizard, aux, notify);
    aux.IndexEntries.clear();
    // Without a title in the header the file name serves: "C:\x\smith.ptx" becomes "smith". The
    // record gets the same text, so the two agree.
    if (aux.szTitle.c_str()[0] == '\0') {
        aux.szTitle = SrcTitleOf(source);
        record.strTitle = aux.szTitle.c_str();
    }

    const uint16_t pages = file->GetPageCount();
    // 25 applies when no page has a plausible number of lines. The first page with 21 to 60 lines
    // decides: pages of 12, 28 and 25 lines give 28, since the short first page is passed over.
    int32_t linesPerPage = 25;
    for (uint32_t i = 0; i < pages; ++i) {
        CTranscriptPage* page = file->GetPage(i);
        if (page == nullptr)
            continue;
        // Read before the page is released, as the page must not be touched afterwards.
        const uint32_t lines = page->GetLineCount();
        file->ReleasePage(page);
        if (lines >= 21 && lines <= 60) {
            linesPerPage = static_cast<int32_t>(lines);
            break;
        }
    }
    reader.Close();
    wizard.m_nPageCount = pages;
    wizard.m_nLinesPerPage = linesPerPage;
    // The key is empty because the working copy carries no password, whatever the source had.
    wizard.m_nStartPage = static_cast<int32_t>(sessions.GetPageNumber(working, 0, CTranscriptKey()));
    record.nPageCount = wizard.m_nPageCount;
    record.nLinesPerPage = wizard.m_nLinesPerPage;
    record.nFirstPage = wizard.m_nStartPage;

    if (wizard.IsUpdateMode()) {
        // Must come before the merge: a refusal returns with the wizard's header not yet merged
        // with the file's.
        if (!ValidateUpdate(wizard, working))
            return false;
        MergeUpdate(wizard.m_aux, local);
    }
    return true;
}

// A source of another kind always gets 1; a Parvex source passes on the value its own header
// carries, so ImportTranscriptFile has to have read that header first.
uint16_t GetWriterOption(CTXImportWizard& wizard, const STXImportSource& record)
{
    if (record.nKind != kSrcParvex)
        return 1;
    return wizard.m_aux.bHasHdrFtr;
}

// --- Packages

bool OpenBundlePackage(CTXImportWizard& wizard, std::string& path, CTxImportDataList& sources)
{
    // Replaces any earlier temporary folder object. The wizard owns the new one, since the
    // unpacked files are needed after this function returns.
    wizard.m_pTempFolder = std::make_unique<CZipTempDir>(nullptr, nullptr);
    const std::string folder = wizard.m_pTempFolder->GetPath();
    // No separator is added, so the folder path has to end with one.
    const std::string copy = folder + SrcNameOf(path);
    // The package is opened from the temporary copy when copying works; otherwise path stays as it
    // was and the original is opened. The caller sees the change, as path is a reference.
    if (XFileSys::ReplaceWithCopy(path, copy) == 0)
        path = copy;
    wizard.m_pPackageReader = std::make_unique<CReaderPTZ>();
    std::string unpacked;
    PtzOpenResult opened;
    {
        // The block ends the wait cursor as soon as the package is open, before the result is
        // judged.
        WaitCursor wait;
        opened = wizard.m_pPackageReader->Open(path, unpacked, false);
    }
    // A package that does not open has no bundle to hand on.
    if (opened != kPtzOpened || unpacked.empty()) {
        XErrSetError("BADBUNDLE", "The bundle package %s could not be opened.", SrcNameOf(path).c_str());
        return false;
    }
    // A new record, so nothing of the package's own entry but its flags is carried over to the
    // unpacked bundle.
    STXImportSource fresh;
    if (!sources.empty())
        fresh.dwFlags = sources.front().dwFlags;
    fresh.strOutputPath = unpacked + "bundle.xml";
    // The open page's check and the host read the bundle from the source
    // path: it names the unpacked description too.
    fresh.strSourcePath = fresh.strOutputPath;
    fresh.nKind = kSrcUnpackedBundle;
    // Only the front entry is replaced; further sources in the list stay where they are.
    if (sources.empty())
        sources.push_back(fresh);
    else
        sources.front() = fresh;
    return true;
}

bool ImportExchangeFile(CTXImportWizard& wizard, std::string& path, CTxImportDataList& sources)
{
    // An existing folder is reused here, unlike in OpenBundlePackage. It has to outlive this
    // function because the records below point into it.
    if (!wizard.m_pTempFolder)
        wizard.m_pTempFolder = std::make_unique<CZipTempDir>(nullptr, nullptr);
    const std::string folder = wizard.m_pTempFolder->GetPath();
    auto reader = GetConverterFactory().MakeExchangeReader();
    // The extraction's progress window belongs to the wizard's window.
    if (reader != nullptr)
        reader->SetOwner(static_cast<QWidget*>(&wizard));
    int32_t files = 0;
    // An extraction that succeeds but yields no files is an error as well, since no transcript
    // could be found.
    if (reader == nullptr || !reader->Extract(path, folder, files) || files == 0) {
        XErrSetError("XERR_FILEGENERIC", "Error extracting QEF file.");
        return false;
    }
    // The front record must stand for the exchange file itself: its output path and its
    // electronic-transcript flag are set below and read by later steps.
    if (sources.empty()) {
        STXImportSource first;
        first.strSourcePath = path;
        first.nKind = kSrcExchange;
        sources.push_back(first);
    }
    const std::string text = folder + "transcript.txt";
    sources.front().strOutputPath = text;
    STXImportSource next;

    // Without transcript.txt the PTF file is the candidate. If that is absent too, next keeps an
    // empty path, and the XML check further down is the last chance to fill it.
    if (!SrcFileExists(text)) {
        if (SrcFileExists(folder + "transcript.ptf")) {
            next.nKind = kSrcPtf;
            next.strSourcePath = folder + "transcript.ptf";
        }
        wizard.m_bReportBesideXml = true;
    } else if (IsPtfText(text)) {
        // The text file really holds PTF data, so it is renamed to match. If the rename fails,
        // next stays empty and an XML file can still supply the transcript.
        const std::string renamed = folder + "transcript.ptf";
        if (SrcRename(text, renamed) == 0) {
            wizard.m_bReportBesideXml = true;
            next.nKind = kSrcPtf;
            next.strSourcePath = renamed;
        }
    } else {
        next.nKind = kSrcText;
        if (IsTrnText(text)) {
            // Copied before sources.clear() destroys the front record. A Summation file ends the
            // function early with this single record: no working file is made and no exhibits are
            // collected, and it goes on to be split by PrepareTrnTranscript.
            STXImportSource trn = sources.front();
            trn.nKind = kSrcSummation;
            const std::string moved = folder + "transcript.trn";
            if (SrcRename(text, moved) != 0) {
                XErrSetError("XERR_FILEGENERIC", "Error extracting QEF file.");
                return false;
            }
            trn.strSourcePath = moved;
            sources.clear();
            sources.push_back(trn);
            return true;
        }
        if (FirstLineHasXmlMark(text))
            wizard.m_bReportBesideXml = true;
        next.strSourcePath = text;
    }
    // An XML transcript overrides whatever was picked above. With transcript.txt and
    // transcript.xml both unpacked, next ends as kSrcTranscriptXml; transcript-dom.xml is
    // considered only when transcript.xml is absent.
    if (SrcFileExists(folder + "transcript.xml")) {
        next.nKind = kSrcTranscriptXml;
        next.strSourcePath = folder + "transcript.xml";
    } else if (SrcFileExists(folder + "transcript-dom.xml")) {
        next.nKind = kSrcTranscriptXml;
        next.strSourcePath = folder + "transcript-dom.xml";
    }
    if (next.strSourcePath.empty()) {
        XErrSetError("XERR_FILEGENERIC", "The QEF file does not contain a valid transcript.");
        return false;
    }
    // The name goes to the wizard and to the record alike, so both refer to the same output file.
    std::string output;
    if (!wizard.MakeWorkingFile(output))
        return false;
    wizard.m_strOutputPath = output;
    next.strOutputPath = output;
    // Has to land at index 1, which the lines at the end of this function rely on: the list may
    // hold at most the exchange file's record when the function is entered.
    sources.push_back(next);

    CQefFolderList list;
    list.Collect(folder, "", "*.*");
    SDLogPPInfo("*********************************************************");
    SDLogPPInfo("*");
    SDLogPPInfo("*QEF Import");
    SDLogPPInfoF("*    QEF File: %s", SrcNameOf(sources.front().strSourcePath).c_str());
    for (const std::string& member : list.GetFiles()) {
        struct stat st {};
        // Members that cannot be examined or are empty are left out without an error.
        if (pathfs::Stat(pathfs::FilePath(StoredPath(member)), &st) != 0 || st.st_size == 0)
            continue;
        const std::string lower = SrcLower(member);
        // Already dealt with above as a transcript candidate, so it must not show up among the
        // exhibits.
        if (lower.find("transcript.txt") != std::string::npos)
            continue;
        STXImportSource item;
        // Plain exhibit is the default; the checks below change the kind for the video, exhibit
        // list and Parvex members.
        item.nKind = kSrcExhibit;
        if (lower.find("transcript.vid") != std::string::npos) {
            item.nKind = kSrcVideo;
            SDLogPPInfo("*    transcript.vid");
        } else if (lower.find("transcript.exh") != std::string::npos) {
            item.nKind = kSrcExhibitList;
            SDLogPPInfo("*    transcript.exh");
        } else if (lower.find("pvxdoc.ptx") != std::string::npos) {
            item.nKind = kSrcParvex;
            SDLogPPInfo("*    pvxdoc.ptx");
            // Set on the exchange file's record, not on this item. ConvertPtf and
            // PrepareExchangeOutput test it there before they search the list for the Parvex
            // member.
            sources.front().bElectronicTranscript = true;
        }
        item.strSourcePath = member;
        item.strTitle = SrcNameOf(member);
        SDLogPPInfoF("*    Exhibit File: %s", item.strTitle.c_str());
        // Exhibit lists and Parvex files stay out of the map, while a video member goes in. The
        // key is the lower-case name without extension, so "Exhibit 12.PDF" is found under
        // "exhibit 12".
        if (item.nKind != kSrcExhibitList && item.nKind != kSrcParvex) {
            const std::string key = SrcLower(SrcTitleOf(member));
            STXImportExhibit exhibit;
            exhibit.strFileName = item.strTitle;
            exhibit.strPath = member;
            wizard.m_exhibitMap.emplace(key, exhibit);
            SDLogPPInfoF("*    Map %s to %s", key.c_str(), item.strTitle.c_str());
        }
        sources.push_back(item);
    }
    SDLogPPInfoF("* QEF temp folder: %s", folder.c_str());
    SDLogPPInfo("*********************************************************");
    wizard.m_strSourcePath = sources[1].strSourcePath;
    // Copied after the loop, when the map holds what was collected from the folder.
    sources[1].exhibits = wizard.m_exhibitMap;
    return true;
}

// Replaces page and line of annotations with those the conversion gave to their absolute source
// lines. The wizard's line map must already be filled by the converter.
void FixupQefPageNumbers(CTXImportWizard& wizard, STXImportSource& record)
{
    if (!record.pAnnotations)
        return;
    for (const auto& owned : record.pAnnotations->Annotations()) {
        _annotationElement& a = *owned;
        // Start and end are looked up separately; an end whose line is not in the map keeps the
        // values it had.
        if (auto it = wizard.m_lineMap.find(a.absStartLine); it != wizard.m_lineMap.end()) {
            a.startLine = LineMapLine(it->second);
            a.startPage = LineMapPage(it->second);
            SDLogPPDebugF("FixupQefPageNumbers: absoluteStartLine: %d startLine: %d startPage: %d", a.absStartLine,
                          a.startLine, a.startPage);
        }
        if (auto it = wizard.m_lineMap.find(a.absEndLine); it != wizard.m_lineMap.end()) {
            a.endLine = LineMapLine(it->second);
            a.endPage = LineMapPage(it->second);
            SDLogPPDebugF("FixupQefPageNumbers: absoluteendLine: %d endLine: %d endPage: %d", a.absEndLine,
                          a.endLine, a.endPage);
        }
    }
}

// Returns an empty string when there is nothing to write: no video sources, or a reference that
// has no place in the line map. Video sources already on the wizard are used as they are when the
// folder brings its own transcript.vid.
std::string WriteQefVideoInfo(CTXImportWizard& wizard, STXImportSource& record)
{
    const std::string folder = wizard.m_pTempFolder ? wizard.m_pTempFolder->GetPath() : std::string();
    const bool ownVid = !folder.empty() && SrcFileExists(folder + "transcript.vid");
    if (!ownVid && !wizard.m_videoRefs.empty()) {
        // Line positions and times are read from the written output transcript, so that must exist
        // before this call.
        OpenTranscriptForReading reader(&SrcSessions(), wizard.m_strOutputPath);
        if (CTXFile* file = reader.File()) {
            bool incomplete = false;
            for (const STXVideoReference& ref : wizard.m_videoRefs) {
                const auto it = wizard.m_lineMap.find(ref.nAbsLine);
                if (it == wizard.m_lineMap.end()) {
                    // The loop goes on, so the references that can be placed still reach the
                    // wizard's list, but the incomplete set is not written.
                    incomplete = true;
                    continue;
                }
                const int32_t pageNumber = LineMapPage(it->second);
                const int32_t lineNumber = LineMapLine(it->second);
                STXVideoSourceEntry entry;
                entry.strName = ref.strName;
                entry.strLabel = ref.strName;
                entry.wPage = static_cast<uint16_t>(pageNumber);
                const uint16_t index = file->FindPageIndex(static_cast<uint32_t>(pageNumber), true);
                if (CTranscriptPage* page = index != kNoPageIndex ? file->GetPage(index) : nullptr) {
                    int position = 0;
                    for (CNumberedLine* line = page->GetFirstLine(); line != nullptr; line = line->GetNext(), ++position) {
                        if (line->bLineNumber == lineNumber) {
                            entry.bLine = static_cast<uint8_t>(position);
                            // Copied into a string while the page is still held.
                            entry.strTime = std::string(line->GetText2View());
                            ParseTime(entry.strTime, entry.nHours, entry.nMinutes, entry.nSeconds);
                            break;
                        }
                    }
                    file->ReleasePage(page);
                }
                // The entry is added even when its page or line was not found; it then has the
                // page number but neither position nor time.
                wizard.m_videoSources.emplace(ref.strName, entry);
            }
            reader.Close();
            if (incomplete)
                return std::string();
        }
    }
    if (wizard.m_videoSources.empty())
        return std::string();
    if (&record.videoSources != &wizard.m_videoSources)
        record.videoSources = wizard.m_videoSources;
    return wizard.WriteVideoXml(record);
}

void PrepareExchangeOutput(CTXImportWizard& wizard, STXImportSource&)
{
    // Applies only to an exchange file that brought a Parvex transcript along; in other cases the
    // converted path stays as the conversion left it.
    if (wizard.m_sources.empty() || !wizard.m_sources.front().bElectronicTranscript)
        return;
    for (const STXImportSource& s : wizard.m_sources)
        if (s.nKind == kSrcParvex) {
            // The first Parvex member takes the place of the converted file.
            wizard.m_strConvertedPath = s.strSourcePath;
            break;
        }
}

// --- XML and portable format

namespace {

// Steps 2 to 5 of the three structured conversions.
bool PrepareStructured(CTXImportWizard& wizard, STXImportSource& record, WaitCursor& wait)
{
    // Resets the header, so callers must set a title or read header data after this call, not
    // before. On false the wait cursor has already been restored; the date failure has shown its
    // message, while a missing working file shows none here.
    wizard.m_aux.Reset();
    CTXDate date;
    if (!PackedFileDate(record.strSourcePath, date)) {
        wait.Restore();
        XErrShowMessage();
        return false;
    }
    wizard.m_aux.TxDate = date;
    FreshWorkingFiles(wizard);
    if (!wizard.MakeWorkingFile(wizard.m_strConvertedPath)) {
        wait.Restore();
        return false;
    }
    return true;
}

void Bind(CTXImportWizard& wizard, CTXConverterBase& converter, const STXImportSource& record)
{
    // Converters know the wizard by its window, which their progress
    // dialogs belong to.
    converter.SetWizard(static_cast<QWidget*>(&wizard), 1);
    converter.SetSourceFile(record.strSourcePath);
    // Needs the path made by PrepareStructured, so Bind has to follow it.
    converter.SetOutputFile(wizard.m_strConvertedPath);
    converter.SetLog(wizard.m_bKeepLog, wizard.m_strLogFile);
}

// To be called after a successful Convert, when the converter's figures are final. Wizard and
// record get the same values, as later pages may change one of them on its own. The result is
// always true.
bool TakeLayout(CTXImportWizard& wizard, STXImportSource& record, const CTXConverterBase& converter)
{
    wizard.m_nLinesPerPage = converter.GetLinesPerPage();
    wizard.m_nStartPage = converter.GetFirstPage();
    wizard.m_nPageCount = converter.GetPageCount();
    record.nLinesPerPage = wizard.m_nLinesPerPage;
    record.nFirstPage = wizard.m_nStartPage;
    record.nPageCount = wizard.m_nPageCount;
    return true;
}

}  // namespace

// Converts with the header and annotation list handed over by pointer, so the converter fills
// wizard and record directly. The steps are tied: preparing resets the header, the Parvex member
// may then fill it, and Bind needs the working path.
bool ConvertPtf(CTXImportWizard& wizard, STXImportSource& record)
{
    // Must exist before the converter is made, which receives the bare pointer.
    if (!record.pAnnotations)
        record.pAnnotations.Renew();
    // With sections to find, each written page goes through the plain-text
    // road's structure finder.
    std::unique_ptr<CPtfStructureScan> scan;
    if (wizard.m_bFindSections) {
        // With nothrow, a failed allocation gives null and can be reported through the wizard's
        // error messages instead of as an exception.
        scan.reset(new (std::nothrow) CPtfStructureScan(&wizard.m_aux, &wizard.m_structure));
        if (scan == nullptr) {
            XErrReport("XERR_OUTOFMEMORY");
            XErrShowMessage();
            return false;
        }
    }
    auto converter = GetConverterFactory().MakePtfConverter(&wizard.m_aux, record.pAnnotations.get());
    if (converter == nullptr) {
        XErrShowMessage();
        return false;
    }
    // The converter is given the scan's scanner, so the scan must outlive it; it is declared
    // earlier and therefore destroyed later.
    if (scan != nullptr)
        converter->SetPageScanner(scan->Scanner());
    WaitCursor wait;
    if (!PrepareStructured(wizard, record, wait))
        return false;
    // An exchange file with a Parvex transcript takes its header from that member. This has to
    // come after PrepareStructured, whose reset would wipe it out again.
    if (!wizard.m_sources.empty() && wizard.m_sources.front().nKind == kSrcExchange &&
        wizard.m_sources.front().bElectronicTranscript) {
        for (const STXImportSource& s : wizard.m_sources) {
            if (s.nKind != kSrcParvex)
                continue;
            OpenTranscriptForReading reader(&SrcSessions(), s.strSourcePath);
            if (reader.File() != nullptr) {
                if (wizard.m_pfnAuxReader != nullptr)
                    wizard.m_pfnAuxReader(&wizard, wizard.m_hostUser, s.strSourcePath.c_str(), "", &wizard.m_aux, 1);
                reader.Close();
                int32_t notifySetting = 1;
                wizard.GetInt("NotifyNotSigned", notifySetting, 1);
                bool notify = notifySetting != 0;
                NotifyIfUnsigned(wizard, wizard.m_aux, notify);
            }
            // Only the first Parvex member counts, whether or not it could be opened.
            break;
        }
    }
    Bind(wizard, *converter, record);
    // The converter writes straight into the wizard's map, so lines of an earlier conversion must
    // be gone first.
    wizard.m_lineMap.clear();
    converter->SetLineMap(&wizard.m_lineMap);
    wait.Restore();
    wizard.m_aux.IndexEntries.clear();
    // Without a scan no new structure is found, so the existing entries are left alone.
    if (scan != nullptr)
        wizard.m_structure.clear();
    if (!converter->Convert())
        return false;
    if (scan != nullptr)
        scan->Flush();
    // A title already on the record wins; the converted header only fills a gap.
    if (record.strTitle.empty())
        record.strTitle = wizard.m_aux.szTitle.c_str();
    record.lineMap = wizard.m_lineMap;
    TakeLayout(wizard, record, *converter);
    return AcceptConverted(wizard);
}

// The shortest of the three structured conversions: no line map, no page scan. The text the
// converter kept is handed to the wizard after success.
bool ConvertBinderXml(CTXImportWizard& wizard, STXImportSource& record)
{
    if (!record.pAnnotations)
        record.pAnnotations.Renew();
    auto converter = GetConverterFactory().MakeXmlConverter(&wizard.m_aux, record.pAnnotations.get());
    if (converter == nullptr) {
        XErrShowMessage();
        return false;
    }
    WaitCursor wait;
    if (!PrepareStructured(wizard, record, wait))
        return false;
    Bind(wizard, *converter, record);
    wait.Restore();
    wizard.m_aux.IndexEntries.clear();
    if (!converter->Convert())
        return false;
    TakeLayout(wizard, record, *converter);
    wizard.m_strDevidoVideoXml = converter->GetKeptText();
    return AcceptConverted(wizard);
}

bool ConvertTranscriptXml(CTXImportWizard& wizard, STXImportSource& record)
{
    if (!record.pAnnotations)
        record.pAnnotations.Renew();
    auto converter = GetConverterFactory().MakeQvXmlConverter(&wizard.m_aux, record.pAnnotations.get());
    if (converter == nullptr) {
        XErrShowMessage();
        return false;
    }
    // Just the line map is emptied. The exhibit map must stay, as ImportExchangeFile has filled it
    // from the unpacked folder.
    wizard.m_lineMap.clear();
    converter->SetMaps(&wizard.m_lineMap, &wizard.m_videoRefs, &wizard.m_exhibitMap);
    if (wizard.m_bReportBesideXml) {
        // Beside the source, in the source's own spelling.
        std::string report = record.strSourcePath;
        // The ending is tested on a lower-case copy, but replaced in the original:
        // "Case/Transcript.XML" becomes "Case/Transcript.txt".
        if (SrcLower(report).ends_with(".xml"))
            report.replace(report.size() - 4, 4, ".txt");
        (void)converter->OpenLog(report);  // false only without a name, and the name here is never empty
    }
    WaitCursor wait;
    if (!PrepareStructured(wizard, record, wait))
        return false;
    if (record.strTitle.empty() && !wizard.m_sources.empty())
        record.strTitle = wizard.m_sources.front().strFileName;
    // Set after PrepareStructured, which has just reset the header.
    wizard.m_aux.szTitle = record.strTitle;
    // The output file reserved earlier, for instance by ImportExchangeFile, is no longer needed
    // once the record points to the converted file. The comparison keeps the new working file from
    // being deleted.
    if (!record.strOutputPath.empty() && record.strOutputPath != wizard.m_strConvertedPath) {
        wizard.DeleteWrittenFile(record.strOutputPath);
    }
    record.strOutputPath = wizard.m_strConvertedPath;
    Bind(wizard, *converter, record);
    wait.Restore();
    wizard.m_aux.IndexEntries.clear();
    if (!converter->Convert())
        return false;
    TakeLayout(wizard, record, *converter);
    record.lineMap = wizard.m_lineMap;
    record.exhibits = wizard.m_exhibitMap;
    auto reader = GetConverterFactory().MakeQvXmlAnnotationReader();
    // The source is parsed a second time for its annotations. A list that comes back replaces the
    // one the converter was given; then page and line numbers are corrected, which needs the line
    // map that Convert has filled.
    try {
        std::string title;
        std::unique_ptr<CTXAnnotationList> list = reader ? reader->Parse(record.strSourcePath, title) : nullptr;
        if (list)
            record.pAnnotations.Adopt(std::move(list));
        FixupQefPageNumbers(wizard, record);
        // A title found by the annotation reader overrides the one chosen before the conversion.
        if (!title.empty()) {
            wizard.m_aux.szTitle = title;
            record.strTitle = title;
        }
    } catch (CSDException* caught) {
        // The exception is thrown as a pointer, so it is taken over here and held by e until its
        // text has been logged.
        const auto e = TakeException(caught);
        AnnotationReaderFailed(e.get(), "Exception: %s\n");
        return false;
    }
    wizard.m_strDevidoVideoXml = converter->GetKeptText();
    // An update writes the finished transcript first, so the host checks that file and not the
    // bare conversion result. This is why the shared AcceptConverted is not used here.
    if (wizard.IsUpdateMode()) {
        if (!wizard.OutputTranscript(record))
            return false;
        wizard.m_strConvertedPath = record.strOutputPath;
        if (!ValidateUpdate(wizard, wizard.m_strConvertedPath))
            return false;
    }
    if (wizard.m_nPageCount == 0) {
        ShowNoPages();
        return false;
    }
    return true;
}

// --- Plain text and Summation

bool PreParseText(CTXImportWizard& wizard, const std::string& path)
{
    int32_t keep = 1, count = 1, footers = 1, dos = 0;
    wizard.GetInt("KeepHdrFtr", keep, 1);
    wizard.GetInt("CountNonLineNumPages", count, 1);
    wizard.GetInt("IncludeFooters", footers, 1);
    wizard.GetInt("AssumeDosASCII", dos, 0);
    WaitCursor wait;
    auto parser = GetConverterFactory().MakePreParser(dos != 0);
    if (parser == nullptr) {
        XErrReport("XERR_OUTOFMEMORY");
        return false;
    }
    // An unreadable file is caught before the parser tries it.
    if (FileReadError(path) != 0 || !parser->ReadFile(path)) {
        wait.Restore();
        // An error the parser already reported is kept, as it is more exact than the general
        // reading error composed here.
        if (!XErrGetHandler()->IsErrorSet())
            XErrSetError("XERR_FILENOTFOUND", "%s", FileReadErrorText(path, FileReadError(path)).c_str());
        XErrShowMessage();
        return false;
    }
    // The largest int32_t, so no page lies beyond the last one with line numbers. Both values are
    // set before the analysis and hold even if that fails.
    wizard.m_nLastPageWithLineNums = 2147483647;
    wizard.m_nApplyLineNumsToUnnumbered = 0;
    CTXPreParser::Result result;
    if (!parser->Analyze(result)) {
        wait.Restore();
        XErrShowMessage();
        return false;
    }
    wizard.m_nInitialPagesNoLineNums = result.nInitialPagesNoLineNums;
    wizard.m_nApplyFromFirstNumbered = result.nApplyFromFirstNumbered;
    wizard.m_nPageNumsPresent = result.nPageNumsPresent;
    const int32_t lines = result.nLinesPerPage;
    // Counts outside 21 to 60 are not believed: 20 and 61 both become 25, while 28 stays.
    // ImportTranscriptFile uses the same range.
    wizard.m_nLinesPerPage = (lines < 21 || lines > 60) ? 25 : lines;
    return true;
}

// Splits the file into a text and an annotation part, points wizard and record to the text, and
// reads the annotations. Their page numbers are not final until ConvertTrn has shifted them.
bool PrepareTrnTranscript(CTXImportWizard& wizard, STXImportSource& record)
{
    STrnSplit split;
    if (!GetConverterFactory().SplitSummation(record.strSourcePath, split)) {
        MessageBoxF("%s", split.strError.c_str());
        return false;
    }
    // Taken now because the next lines replace the source path with that of the split-off text.
    record.strFileName = SrcNameOf(record.strSourcePath);
    wizard.m_strSourcePath = split.strTextPath;
    record.strSourcePath = split.strTextPath;
    auto reader = GetConverterFactory().MakeTrnAnnotationReader();
    try {
        std::string title;
        // Without a reader or a list the record's annotations are dropped, so none from an earlier
        // source remain.
        std::unique_ptr<CTXAnnotationList> list = reader ? reader->Parse(split.strAnnotationPath, title) : nullptr;
        if (list)
            record.pAnnotations.Adopt(std::move(list));
        else
            record.pAnnotations.reset();
        wizard.m_aux.szTitle = title;
        // The record needs the title too: ConvertText resets the header when keepAux is false and
        // then restores the title from here.
        record.strTitle = title;
    } catch (CSDException* caught) {
        const auto e = TakeException(caught);
        AnnotationReaderFailed(e.get(), "CQVTxImportWiz::PrepareTrnTranscript() Exception: %s\n");
        return false;
    }
    return true;
}

// Converts plain text using the layout on the wizard, which PreParseText and the wizard's pages
// have set. With keepAux the header, its date included, is kept; otherwise it starts empty but for
// the record's title.
bool ConvertText(CTXImportWizard& wizard, STXImportSource& record, bool keepAux)
{
    int32_t keep = 1, count = 1, footers = 1;
    wizard.GetInt("KeepHdrFtr", keep, 1);
    wizard.GetInt("CountNonLineNumPages", count, 1);
    wizard.GetInt("IncludeFooters", footers, 1);
    wizard.m_nKeepHdrFtr = keep;
    // The setting says whether unnumbered pages count, the member whether they are excluded, so
    // the value is turned round: 0 gives 1, anything else gives 0.
    wizard.m_nExcludeUnnumberedPages = count == 0 ? 1 : 0;
    wizard.m_nIncludeFooters = footers;

    CImpWizConverter converter(wizard, GetConverterFactory().MakeTextConverter(), wizard.m_nExcludeUnnumberedPages != 0);
    WaitCursor wait;
    if (!keepAux) {
        wizard.m_aux.Reset();
        if (!record.strTitle.empty())
            wizard.m_aux.szTitle = record.strTitle;
    }
    // The file's date is a fallback; a date kept in the header through keepAux is not overwritten.
    if (!wizard.m_aux.TxDate.IsSet()) {
        CTXDate date;
        if (!PackedFileDate(record.strSourcePath, date)) {
            wait.Restore();
            XErrShowMessage();
            return false;
        }
        wizard.m_aux.TxDate = date;
    }
    FreshWorkingFiles(wizard);
    if (!wizard.MakeWorkingFile(wizard.m_strConvertedPath)) {
        wait.Restore();
        return false;
    }
    // Converters know the wizard by its window, which their progress
    // dialogs belong to.
    converter.SetWizard(static_cast<QWidget*>(&wizard), 1);
    STXTextLayout layout;
    layout.nKeepHdrFtr = wizard.m_nKeepHdrFtr;
    layout.nLinesPerPage = wizard.m_nLinesPerPage;
    layout.nFirstPage = wizard.m_nStartPage;
    layout.nInitialPagesNoLineNums = wizard.m_nInitialPagesNoLineNums;
    layout.nApplyLineNumsToUnnumbered = wizard.m_nApplyLineNumsToUnnumbered;
    layout.nApplyFromFirstNumbered = wizard.m_nApplyFromFirstNumbered;
    layout.nPageNumsPresent = wizard.m_nPageNumsPresent;
    layout.nLastPageWithLineNums = wizard.m_nLastPageWithLineNums;
    // The stored footer choice has effect in advanced mode alone. With the setting at 1 and
    // advanced off the layout gets 0, unless rows are whole lines, which forces 1 in either mode.
    layout.nIncludeFooters = wizard.m_bAdvanced ? wizard.m_nIncludeFooters : 0;
    if (wizard.m_bRowsAreWholeLines)
        layout.nIncludeFooters = 1;
    converter.SetLayout(layout);
    converter.SetSourceFile(record.strSourcePath);
    converter.SetOutputFile(wizard.m_strConvertedPath);
    converter.SetLog(wizard.m_bKeepLog, wizard.m_strLogFile);
    // An update gathers its structure here, so the host's list stays intact if the conversion
    // fails or the host refuses the file.
    std::vector<STXStructureEntry> local;
    converter.pStructureTarget = wizard.IsUpdateMode() ? &local : &wizard.m_structure;
    // Cleared because the converter appends to its target and would otherwise repeat entries of an
    // earlier run.
    converter.pStructureTarget->clear();
    wait.Restore();
    if (!converter.Convert())
        return false;
    wizard.m_aux.TxTime = converter.GetTimeValue();
    if (wizard.IsUpdateMode()) {
        if (!ValidateUpdate(wizard, wizard.m_strConvertedPath))
            return false;
        // Entries are the same when page, line and column agree; the one already in the list is
        // then kept.
        for (const STXStructureEntry& entry : local) {
            auto& list = wizard.m_structure;
            const bool present = std::any_of(list.begin(), list.end(), [&entry](const STXStructureEntry& e) {
                return e.wPage == entry.wPage && e.bLine == entry.bLine && e.wColumn == entry.wColumn;
            });
            if (present)
                continue;
            // Inserts before the first entry on a later line or page, which keeps a sorted list
            // sorted: among (3,5), (3,9) and (4,1), a new (3,7) goes before (3,9). On an equal
            // page and line it goes after those present.
            const auto at = std::find_if(list.begin(), list.end(), [&entry](const STXStructureEntry& e) {
                return e.wPage > entry.wPage || (e.wPage == entry.wPage && e.bLine > entry.bLine);
            });
            list.insert(at, entry);
        }
    }
    wizard.m_videoSources = converter.GetVideoSources();
    // These wizard values were refreshed by CImpWizConverter::ReleaseStructure during Convert, so
    // the record is filled from them only now.
    record.nPageCount = wizard.m_nPageCount;
    record.nLinesPerPage = wizard.m_nLinesPerPage;
    record.nFirstPage = wizard.m_nStartPage;
    // Can also be reached when excluding unnumbered pages has brought the count down to 0.
    if (wizard.m_nPageCount == 0) {
        ShowNoPages();
        return false;
    }
    return true;
}

bool ConvertTrn(CTXImportWizard& wizard, STXImportSource& record)
{
    if (!ConvertText(wizard, record, false))
        return false;
    // Has to follow the conversion, which sets the wizard's start page to the first page found.
    ShiftAnnotationPages(wizard, record);
    return true;
}

// Makes the pages relative to the first one: with start page 5, an annotation on page 7 moves to 2
// and one on page 5 to 0. The change is made in place, so a second call would shift them again.
void ShiftAnnotationPages(CTXImportWizard& wizard, STXImportSource& record)
{
    if (!record.pAnnotations)
        return;
    for (const auto& a : record.pAnnotations->Annotations()) {
        a->startPage -= wizard.m_nStartPage;
        a->endPage -= wizard.m_nStartPage;
    }
}

}  // namespace txsources

// --- The wizard's plain-text converter

CImpWizConverter::CImpWizConverter(CTXImportWizard& wizard, std::unique_ptr<CTextToPvxStructure> inner,
                                   bool excludeUnnumbered)
    : m_wizardRef(wizard),
      m_inner(inner ? std::move(inner) : std::make_unique<CTextToPvxStructure>()),
      m_excludeUnnumbered(excludeUnnumbered)
{
}

// Like the setters below, passes the value to the base class and to the inner converter: the inner
// one does the converting, and the base keeps this object's own state in step.
void CImpWizConverter::SetWizard(void* wizard, int32_t flag)
{
    CTextToPvxStructure::SetWizard(wizard, flag);
    m_inner->SetWizard(wizard, flag);
}

void CImpWizConverter::SetSourceFile(const std::string& path)
{
    CTextToPvxStructure::SetSourceFile(path);
    m_inner->SetSourceFile(path);
}

void CImpWizConverter::SetOutputFile(const std::string& path)
{
    CTextToPvxStructure::SetOutputFile(path);
    m_inner->SetOutputFile(path);
}

void CImpWizConverter::SetLog(bool on, const std::string& fileName)
{
    CTextToPvxStructure::SetLog(on, fileName);
    m_inner->SetLog(on, fileName);
}

void CImpWizConverter::SetLayout(const STXTextLayout& layout)
{
    CTextToPvxStructure::SetLayout(layout);
    m_inner->SetLayout(layout);
}

bool CImpWizConverter::Convert()
{
    // The inner converter does the work, and its results are copied even after a failure, so the
    // caller can still see a cancellation. The wizard is updated on success alone.
    const bool converted = m_inner->Convert();
    m_cancelled = m_inner->WasCancelled();
    m_firstPage = m_inner->GetFirstPage();
    m_linesPerPage = m_inner->GetLinesPerPage();
    m_pageCount = m_inner->GetPageCount();
    m_time = m_inner->GetTimeValue();
    m_videoSources = m_inner->GetVideoSources();
    m_structure = m_inner->GetStructure();
    nPagesWithoutLineNumbers = m_inner->GetPagesWithoutLineNumbers();
    nFurtherCount = m_inner->GetFurtherCount();
    if (converted)
        ReleaseStructure();
    return converted;
}

// Publishes the copied results to the wizard, so it must run after Convert has filled them.
void CImpWizConverter::ReleaseStructure()
{
    int32_t pages = m_pageCount;
    // A file without any line numbers keeps all its pages.
    if (m_excludeUnnumbered && nPagesWithoutLineNumbers > 0 && m_wizardRef.m_nInitialPagesNoLineNums != -1)
        pages -= nPagesWithoutLineNumbers;
    m_wizardRef.m_nPageCount = pages;
    m_wizardRef.m_nPagesNoLineNums = nPagesWithoutLineNumbers;
    m_wizardRef.m_nRepaginateCount = nFurtherCount;
    m_wizardRef.m_nStartPage = m_firstPage;
    m_wizardRef.m_nLinesPerPage = m_linesPerPage;
    // Appends rather than replaces; the owner of the target list has to clear it beforehand, as
    // ConvertText does. A null target means the structure is not wanted.
    if (pStructureTarget != nullptr)
        pStructureTarget->insert(pStructureTarget->end(), m_structure.begin(), m_structure.end());
    CTextToPvxStructure::ReleaseStructure();
}
