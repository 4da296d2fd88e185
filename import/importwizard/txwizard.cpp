/*
 * Carries one source from its path to a finished transcript. ImportSource settles the kind and
 * calls the conversion for it, then FinishImport has OutputTranscript write the result and adds a
 * summary record. The steps share state through members as well as the record: m_strSourcePath
 * names the current source, and m_strRepaginatedPath or else m_strConvertedPath is the input of
 * the writer. Files the wizard makes go into m_writtenFiles, and DeleteWrittenFile acts only on
 * paths found there, so a new file must be recorded before any clean-up can reach it. Drops and a
 * given path both enter through StartFromPath, which drives the pages with Next and Back.
 */
#include "import/importwizard/txwizard.h"

#include "base/sdlogger.h"
#include "bundle/bundlepackage.h"
#include "bundle/ziptemp.h"
#include "import/importwizard/core/sourcekind.h"
#include "import/importwizard/wizpage.h"
#include "transcript/sessionmgr.h"
#include "transcript/shellservices.h"
#include "transcript/txfile.h"
#include "transcript/txreader.h"
#include "transcript/txwriter.h"
#include "util/guid.h"
#include "util/messagebox.h"
#include "util/pathfs.h"
#include "util/process.h"
#include "util/xerr.h"
#include "util/xfilesys.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QUrl>

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

namespace {

// Message-box types of the question in OutputTranscript.
constexpr unsigned kMbYesNoCancelQuestion = 0x03 | 0x20;
constexpr int kMbAnswerYes = 6;

// Works byte by byte. The lambda takes unsigned char because std::tolower is undefined for the
// negative values a signed char gives for bytes from 0x80 up.
std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string NameOf(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Cuts at the last dot of the name only: "/in/a.b.txt" gives "a.b", and a name without a dot comes
// back whole.
std::string TitleOf(const std::string& path)
{
    std::string name = NameOf(path);
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// The result has no trailing separator, and it is empty both for a bare file name and for a file
// directly under "/".
std::string FolderOf(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string ReplaceExtension(const std::string& path, const std::string& extension)
{
    const size_t slash = path.find_last_of("/\\");
    const size_t dot = path.rfind('.');
    // A dot before the last separator belongs to a folder, not to the file: "/a.b/file" with
    // ".vid" becomes "/a.b/file.vid", while "/a/x.ptf" becomes "/a/x.vid".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return path + extension;
    return path.substr(0, dot) + extension;
}

// False also when the path cannot be examined, so a failing Stat counts as a missing folder.
bool FolderExists(const std::string& path)
{
    struct stat st {};
    return pathfs::Stat(pathfs::FilePath(StoredPath(path)), &st) == 0 && S_ISDIR(st.st_mode);
}

// "%1" of a resource text replaced by the argument.
std::string Fill(const char* text, const std::string& argument)
{
    std::string out = text;
    // Only the first "%1" is replaced, and the inserted argument is not searched again, so a path
    // that itself contains "%1" stays intact.
    const size_t at = out.find("%1");
    if (at != std::string::npos)
        out.replace(at, 2, argument);
    return out;
}

CTXSessionMgr& Sessions()
{
    return ImportSessions();
}

void ShowNoTempFile()
{
    // The filled text is passed as an argument of "%s", not as the format, because a folder name
    // may contain percent signs.
    MessageBoxF("%s", Fill(kTxiNoTempFile, GetTempFolderPath()).c_str());
}

// The copy comes from malloc to match the std::free calls in FreeIssueInfoTexts and
// FreeSummaryInfoTexts. Null is returned for a null text and when memory runs out.
char* Duplicate(const char* text)
{
    if (text == nullptr)
        return nullptr;
    const size_t n = std::strlen(text) + 1;
    char* copy = static_cast<char*>(std::malloc(n));
    if (copy != nullptr)
        std::memcpy(copy, text, n);
    return copy;
}

}  // namespace

// The shared manager is looked up on each call, so the answer can change once the library sets
// one. The local manager is constructed on the first call that finds none and then lives until the
// process ends.
CTXSessionMgr& ImportSessions()
{
    if (CTXSessionMgr* shared = GetSessionManager())
        return *shared;
    static CTXSessionMgr own;
    return own;
}

STXPageIndices& TxImportPageIndices()
{
    static STXPageIndices indices;
    return indices;
}

// --- Construction and the window

CTXImportWizard::CTXImportWizard(QWidget* owner, WizardNotifyCallback notify, uintptr_t user, int32_t mode,
                                 int32_t spare1, int32_t spare2)
    : CWizard("ConvWizard", kTxiCaption, kIddWizard, owner, notify, user, spare1, spare2),
      m_nMode(mode == kModeUpdate ? kModeUpdate : kModeImport),
      m_hostUser(user)
{
    // The initializer list has already turned every mode other than kModeUpdate into kModeImport,
    // so m_nMode starts with one of these two values.
    SetKeyName("ImportWiz");
    m_aux.szTitle = kTxiTranscriptTitle;
    m_repaginate.nTargetLinesPerPage = 25;
    m_repaginate.nCharsPerLine = 60;
    m_repaginate.nFirstPage = 1;
}

CTXImportWizard::~CTXImportWizard()
{
    DestroyWindow();
    CTXSessionMgr& sessions = Sessions();
    bool denied = false;
    for (const STXImportSummary& summary : m_summary)
        if (IsWrittenFile(summary.strConvertedPath))
            // a destructor has no one to tell; a file a user still holds stays where it is
            (void)sessions.DeleteTranscript(summary.strConvertedPath, denied);
    // Every other working file the wizard made goes too; the user's files
    // were never recorded.
    const std::set<std::string> files = m_writtenFiles;
    // The loop runs over a copy because DeleteWrittenFile erases from m_writtenFiles, which would
    // invalidate the iterator of a loop over the set itself.
    for (const std::string& path : files)
        DeleteWrittenFile(path);
}

bool CTXImportWizard::Create(const char* finishText)
{
    RegisterEvent(kImpWizEventType, kImpWizEventCancel);
    RegisterEvent(kImpWizEventType, kImpWizEventDrop);
    if (!BuildPages())
        return false;
    // The caller's finish text wins; without one, update mode passes null on to the base and
    // import mode uses the "Again" label.
    if (finishText != nullptr)
        return CWizard::Create(finishText);
    if (IsUpdateMode())
        return CWizard::Create(nullptr);
    // Static, so the pointer handed to the base stays valid after this method returns.
    static const std::string again = std::string("<< ") + kTxiAgain;
    return CWizard::Create(again.c_str());
}

void CTXImportWizard::OnInitDialog()
{
    CWizard::OnInitDialog();
    setAcceptDrops(true);
    if (IsUpdateMode())
        setWindowTitle(QString::fromUtf8(kTxiUpdateCaption));
}

void CTXImportWizard::OnCancel()
{
    CImpWizEvent event(kImpWizEventCancel);
    event.bHandled = true;
    event.SetFlag(true);
    // The event goes out before the base cancels, while the wizard is still in place. A refusal
    // thrown as CPvxEventException is dropped here; an exception of another type would leave
    // before CWizard::OnCancel runs.
    try {
        Fire(&event);
    } catch (const CPvxEventException&) {
        // A receiver may not stop a cancel.
    }
    CWizard::OnCancel();
}

bool CTXImportWizard::OnCommand(int id)
{
    if (id == kIdWizViewAscii) {
        ViewSourceText();
        return true;
    }
    // Goes straight to ViewAscii, whereas kIdWizViewAscii goes through the virtual ViewSourceText,
    // which a derived wizard can replace. F2 and Alt+V send this command.
    if (id == 40052) {
        ViewAscii();
        return true;
    }
    return CWizard::OnCommand(id);
}

bool CTXImportWizard::PreTranslateMessage(QObject* receiver, QEvent* event)
{
    if (event != nullptr && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Other modifier bits, such as the keypad one, are masked out so that they cannot spoil
        // the exact comparisons below.
        const Qt::KeyboardModifiers mods = key->modifiers() & (Qt::AltModifier | Qt::ControlModifier | Qt::ShiftModifier);
        if (key->key() == Qt::Key_F1 && mods == Qt::NoModifier) {
            // The current page gets the first chance to show help; the wizard's own help comes up
            // only without a page or when the page answers false. The key is consumed either way.
            if (CWizPage* page = GetCurrentPage(); page == nullptr || !page->OnHelp())
                OnHelp();
            return true;
        }
        if ((key->key() == Qt::Key_F2 && mods == Qt::NoModifier) ||
            (key->key() == Qt::Key_V && mods == Qt::AltModifier)) {
            SendCommand(40052);
            return true;
        }
        if (mods == Qt::AltModifier) {
            switch (key->key()) {
            case Qt::Key_B: SendCommand(kIdWizBack); return true;
            case Qt::Key_F:
            case Qt::Key_N:
            case Qt::Key_P: SendCommand(kIdWizNext); return true;
            default: break;
            }
        }
    }
    return CWizard::PreTranslateMessage(receiver, event);
}

void CTXImportWizard::dragEnterEvent(QDragEnterEvent* event)
{
    // Qt delivers no drop unless the drag is accepted here. Any URL passes at this point;
    // dropEvent later keeps just the local files.
    if (event->mimeData() != nullptr && event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void CTXImportWizard::dropEvent(QDropEvent* event)
{
    std::vector<std::string> paths;
    if (event->mimeData() != nullptr)
        for (const QUrl& url : event->mimeData()->urls())
            if (url.isLocalFile())
                paths.push_back(url.toLocalFile().toStdString());
    if (paths.empty())
        return;
    event->acceptProposedAction();
    OnDropFiles(paths);
}

// --- Working files

void CTXImportWizard::RecordWrittenFile(const std::string& path)
{
    if (!path.empty())
        m_writtenFiles.insert(path);
}

// Compares the exact text of the path, so the same file spelled another way does not count as
// written by the wizard.
bool CTXImportWizard::IsWrittenFile(const std::string& path) const
{
    return !path.empty() && m_writtenFiles.count(path) != 0;
}

void CTXImportWizard::DeleteWrittenFile(const std::string& path)
{
    if (!IsWrittenFile(path))
        return;
    bool denied = false;
    // The path is forgotten only once the deletion succeeded. A file that is still held stays
    // recorded, and the destructor tries it again.
    if (Sessions().DeleteTranscript(path, denied))
        m_writtenFiles.erase(path);
}

bool CTXImportWizard::MakeWorkingFile(std::string& path)
{
    XFileSys fs;
    std::string made;
    // The name goes to a local first, so the caller's path is unchanged on failure.
    if (!fs.MakeTempFileName("~txi", made)) {
        ShowNoTempFile();
        return false;
    }
    path = made;
    RecordWrittenFile(path);
    return true;
}

// Deletes files but leaves the records and their path texts in place. Going through
// DeleteWrittenFile makes it harmless to call for paths that are empty or belong to the user.
void CTXImportWizard::CleanUpSources()
{
    for (STXImportSource& record : m_sources) {
        DeleteWrittenFile(record.strOutputPath);
        // Only a video file the wizard wrote: a user's ".vid" beside the
        // source stays whatever folder it lies in.
        DeleteWrittenFile(record.strVideoPath);
    }
}

// --- Kinds and the dispatcher

int32_t CTXImportWizard::DetectSourceKind(const std::string& path)
{
    // The leading :: selects the free function; without it the method would call itself without
    // end.
    return ::DetectSourceKind(path);
}

// Returns false when the kind is out of range or the conversion fails, and then no summary record
// is added. True means the source was converted, not that its transcript was written: a failed
// write shows only in the record's status and empty output path.
bool CTXImportWizard::ImportSource(STXImportSource& record, bool& notify, bool write)
{
    // The path as given: on this system a lower-cased path names another
    // file, or none.
    m_strSourcePath = record.strSourcePath;
    m_strSourceTitle = TitleOf(record.strSourcePath);
    // Kinds the package steps gave stay: detection never answers them, and
    // an unpacked bundle has no source path of its own.
    if (record.nKind != kSrcSummation && record.nKind != kSrcUnpackedBundle)
        record.nKind = DetectSourceKind(m_strSourcePath);
    // Held in a local because the record may have moved by the time the kind is needed again,
    // after the Sanction step.
    const int32_t kind = record.nKind;
    if (kind < 0 || kind > 16)
        return false;

    bool converted = false;
    // The bundle kinds count as converted without any work here, and FinishImport writes no
    // transcript for them either. A kind in range but without a case ends in the default and
    // fails.
    switch (kind) {
    case kSrcParvex: converted = ImportTranscriptFile(record, notify); break;
    case kSrcBundleXml:
    case kSrcPackage:
    case kSrcUnpackedBundle: converted = true; break;
    case kSrcPtf:
        record.pAnnotations.Renew();
        converted = ConvertPtf(record);
        if (converted) {
            // For "/in/case.ptf" this looks for "/in/case.vid". The file is the user's, so it is
            // put in the record but not in m_writtenFiles.
            const std::string candidate = ReplaceExtension(record.strSourcePath, ".vid");
            if (pathfs::FileExistsThroughSeam(StoredPath(candidate)))
                record.strVideoPath = candidate;
        }
        break;
    case kSrcText: converted = ConvertText(record, notify); break;
    case kSrcDevido:
        record.pAnnotations.Renew();
        converted = ConvertBinderXml(record);
        if (converted) {
            record.strVideoPath = m_strDevidoVideoXml.empty() ? std::string() : CopyVideoXml();
        }
        break;
    case kSrcSummation:
        converted = ConvertTrn(record);
        // From here on strFileName is the current source: OutputTranscript detects the kind from
        // it, and ViewAscii opens it.
        m_strSourcePath = record.strFileName;
        break;
    case kSrcTimaro:
        converted = ConvertText(record, notify);
        // WriteVideoXml exports the sources of the record, not those of the wizard, so they must
        // be copied over before FinishImport runs.
        if (converted)
            record.videoSources = m_videoSources;
        break;
    case kSrcTranscriptXml:
        record.pAnnotations.Renew();
        converted = ConvertTranscriptXml(record);
        break;
    case kSrcSanction: {
        // The step appends the text file's record to the list, which may
        // move the record this call was given.
        const bool inList = !m_sources.empty() && &record >= m_sources.data() &&
                            &record < m_sources.data() + m_sources.size();
        // An index survives a reallocation of the list, a reference does not. If the record is
        // element 0 of a list that grows to two, m_sources[0] still finds it while `record` may
        // dangle. A record outside the list is not moved and takes the common way out below.
        const size_t at = inList ? static_cast<size_t>(&record - m_sources.data()) : 0;
        converted = ImportSanction(m_sources);
        if (inList && converted)
            return FinishImport(m_sources[at], kind, write);
        break;
    }
    default: converted = false; break;
    }
    if (!converted)
        return false;
    return FinishImport(record, kind, write);
}

bool CTXImportWizard::FinishImport(STXImportSource& record, int32_t kind, bool write)
{
    // The order of the conditions matters: OutputTranscript is called only when writing is wanted
    // and the kind is not a bundle one. In the other cases the summary record is added without a
    // write.
    if (write && kind != kSrcBundleXml && kind != kSrcPackage && kind != kSrcUnpackedBundle &&
        !OutputTranscript(record)) {
        // No transcript was written: the host must not find a file to copy,
        // and the summary says why.
        record.strOutputPath.clear();
        record.strStatus = "XERR_FILEGENERIC";
        return true;
    }
    AddSummaryRecord();
    return true;
}

// --- Output

bool CTXImportWizard::OutputTranscript(STXImportSource& record)
{
    // Common exit for failures: it removes the file made so far, if any, and puts the record into
    // its failed state. It returns false so that callers can return its result directly. An empty
    // argument means no file was made yet, and m_strOutputPath is then left alone.
    auto fail = [&record, this](const std::string& made) {
        if (!made.empty()) {
            DeleteWrittenFile(made);
            if (m_strOutputPath == made)
                m_strOutputPath.clear();
        }
        record.strOutputPath.clear();
        record.strStatus = "XERR_FILEGENERIC";
        return false;
    };

    const uint16_t option = GetWriterOption(record);
    XFileSys fs;
    std::string output;
    if (!fs.MakeTempFileName("~txi", output)) {
        ShowNoTempFile();
        return fail(std::string());
    }
    // Recorded before anything is written, since fail can delete the file only if it is in
    // m_writtenFiles.
    RecordWrittenFile(output);
    m_strOutputPath = output;
    record.strOutputPath = output;

    const std::string folder = FolderOf(output);
    if (!folder.empty() && !FolderExists(folder)) {
        // No and Cancel are treated alike: both give up this transcript, as a failed write would.
        if (MessageBoxTypeF(kMbYesNoCancelQuestion, "%s", Fill(kTxiNoFolder, folder).c_str()) != kMbAnswerYes)
            return fail(output);
        if (pathfs::MakeFolders(pathfs::FilePath(StoredPath(folder))) != 0) {
            XErrSetError("XERR_FILEGENERIC", "The directory %s could not be created.", folder.c_str());
            XErrShowMessage();
            return fail(output);
        }
    }

    const std::string input = !m_strRepaginatedPath.empty() ? m_strRepaginatedPath : m_strConvertedPath;
    // Acts on the whole manager, which may be the library's shared one, so no caller may count on
    // a transcript staying open across this method.
    Sessions().CloseAll();

    // Clears older errors, so that the IsErrorSet test after a failed write speaks of this write.
    XErrClear();
    bool written = false;
    // The kind is detected again from m_strSourcePath instead of taken from the record. A Parvex
    // source is already a transcript file and is rewritten, read with the record's password and
    // written with a default key; other input gets a new envelope.
    if (DetectSourceKind(m_strSourcePath) == kSrcParvex) {
        const CTranscriptKey oldPassword(record.strPassword);
        written = RewriteTranscriptFile(input, oldPassword, output, CTranscriptKey(), false, false, option, m_aux, 0,
                                        std::string());
    } else {
        // A new identifier is asked for only while the auxiliary data has none.
        const bool newGuid = m_aux.TxGuid == kNullGuid;
        written = GetConverterFactory().WriteEnvelope(input, output, m_aux, option, false, newGuid);
    }
    if (!written) {
        // The network text comes first, even if an error is set; the general message is used only
        // when neither of the others applies.
        if (IsOnNetworkMount(output))
            MessageBoxF("%s", kTxiNetworkWrite);
        else if (XErrGetHandler()->IsErrorSet())
            XErrShowMessage();
        else
            MessageBoxF("Unable to write the transcript %s.", output.c_str());
        SDLogPPWarnF("OutputTranscript: the transcript %s was not written", output.c_str());
        return fail(output);
    }

    // Must follow the write, because WriteVideoXml opens the finished transcript. An empty result
    // does not fail the import: the transcript stands without video.
    if (record.nKind == kSrcTimaro) {
        const std::string video = WriteVideoXml(record);
        if (!video.empty())
            record.strVideoPath = video;
    }
    // The first source of the list decides, not this record, so the records that follow an
    // exchange file are asked for video information too.
    if (!m_sources.empty() && m_sources.front().nKind == kSrcExchange) {
        const std::string video = WriteQefVideoInfo(record);
        if (!video.empty())
            record.strVideoPath = video;
    }
    // The input was the wizard's working file (a kind-1 source's copy, a
    // converter's output); the user's source is never deleted.
    if (input != output && IsWrittenFile(input)) {
        DeleteWrittenFile(input);
        // The members are cleared so that no later step takes the deleted file as its input.
        if (input == m_strConvertedPath)
            m_strConvertedPath.clear();
        if (input == m_strRepaginatedPath)
            m_strRepaginatedPath.clear();
    }
    return true;
}

std::string CTXImportWizard::WriteVideoXml(STXImportSource& record)
{
    const std::string xml = ReplaceExtension(record.strOutputPath, ".xml");
    record.strVideoPath = xml;
    OpenTranscriptForReading reader(&Sessions(), record.strOutputPath);
    if (reader.File() == nullptr) {
        record.strVideoPath.clear();
        return std::string();
    }
    CTXAuxData aux;
    // an unreadable header leaves only the index entries out: the sources are still listed
    (void)reader.ReadHeader(aux);
    // Closed before the exporter is given the same transcript path.
    reader.Close();
    // Taken before the export, since afterwards a file that was already there could not be told
    // from a new one. A file that existed and was not the wizard's is never recorded, and so never
    // deleted.
    const bool existed = pathfs::FileExistsThroughSeam(StoredPath(xml));
    const bool ours = IsWrittenFile(xml);
    auto exporter = GetConverterFactory().MakeVideoXmlExporter();
    const bool exported = exporter != nullptr && exporter->Export(aux, record.videoSources, record.strOutputPath, xml);
    // Checks the disk, not the export result, so a partial file left by a failed export is
    // recorded and then removed just below.
    if ((!existed || ours) && pathfs::FileExistsThroughSeam(StoredPath(xml)))
        RecordWrittenFile(xml);
    if (!exported) {
        if (IsWrittenFile(xml))
            DeleteWrittenFile(xml);
        record.strVideoPath.clear();
        return std::string();
    }
    return xml;
}

std::string CTXImportWizard::CopyVideoXml()
{
    if (m_strDevidoVideoXml.empty() || !pathfs::FileExistsThroughSeam(StoredPath(m_strDevidoVideoXml)))
        return std::string();
    // A new GUID for each copy keeps the copies apart. The parts are joined without a separator,
    // so the temporary folder path must end in one.
    const std::string target = GetTempFolderPath() + FormatGuid(CreateGuid()) + ".xml";
    // A copy that failed names no file: the source then has no video.
    if (XFileSys::ReplaceWithCopy(m_strDevidoVideoXml, target) != 0)
        return std::string();
    RecordWrittenFile(target);
    m_strDevidoVideoXmlCopy = target;
    return target;
}

bool CTXImportWizard::ReadAuxData(const std::string& path, const std::string& password, CTXAuxData& aux, int32_t)
{
    OpenTranscriptForReading reader(&Sessions(), path, CTranscriptKey(password));
    // The caller's aux data is untouched when the file does not open.
    if (reader.File() == nullptr)
        return false;
    const bool read = reader.ReadHeader(aux);
    // Set even if the header could not be read. An empty password leaves whatever szPassword
    // holds.
    if (!password.empty())
        aux.szPassword = password.c_str();
    return read;
}

// --- Summary

void CTXImportWizard::AddSummaryRecord()
{
    // m_nPageCount starts at 0, so nothing is added until a conversion has reported at least one
    // page.
    if (m_nStartPage < 0 || m_nLinesPerPage < 0 || m_nPageCount < 1)
        return;
    const STXImportSummary record{Lower(m_strSourceTitle), m_strConvertedPath, m_nStartPage, m_nPageCount,
                                  m_nLinesPerPage};
    // A record counts as a duplicate only if all five fields agree; the same title with another
    // page count is added as a second entry.
    if (std::find(m_summary.begin(), m_summary.end(), record) == m_summary.end())
        m_summary.push_back(record);
}

void CTXImportWizard::RemoveLastSummaryRecord()
{
    if (!m_summary.empty())
        m_summary.pop_back();
}

// --- Drops and the given path

void CTXImportWizard::StartFromPath(const std::string& path)
{
    const int open = TxImportPageIndices().open;
    // With -1 no open page has been set, so the wizard stays on its current page.
    if (open >= 0) {
        // The guard limits the walk to twice the page count, for example 18 moves with 9 pages, so
        // pages that are skipped back and forth cannot keep it running forever.
        for (int guard = 0; guard < GetPageCount() * 2 && GetCurrentIndex() != open; ++guard) {
            const bool moved = GetCurrentIndex() < open ? Next() : Back();
            if (!moved)
                break;
        }
    }
    // Set before Next, so the pages reached from there already see the kind of the new path.
    m_nRunKind = DetectSourceKind(path);
    if (m_setOpenPath)
        m_setOpenPath(path);
    Next();
}

void CTXImportWizard::UseDroppedFile()
{
    if (m_dropFiles.empty())
        return;
    // Taken whole: a path cut to a length would name another file.
    const std::string first = m_dropFiles.front();
    // Emptied before the pages move, so that a page asking HasDroppedFiles on the way does not
    // find the same drop again. Only the first file is used; the others are discarded.
    m_dropFiles.clear();
    StartFromPath(first);
}

void CTXImportWizard::UseGivenPath()
{
    if (m_strGivenPath.empty())
        return;
    // Copied and cleared first, so that a second call, even one made while the pages move, does
    // nothing.
    const std::string path = m_strGivenPath;
    m_strGivenPath.clear();
    StartFromPath(path);
}

// The answer depends solely on whether a receiver throws CPvxEventException; bHandled and the flag
// are not read back.
bool CTXImportWizard::FireFileDropEvent()
{
    CImpWizEvent event(kImpWizEventDrop);
    event.bHandled = true;
    event.SetFlag(true);
    try {
        Fire(&event);
    } catch (const CPvxEventException&) {
        return false;
    }
    return true;
}

void CTXImportWizard::OnDropFiles(const std::vector<std::string>& paths)
{
    // Stored before the event is fired, so that receivers can already see that files are waiting.
    // The list is emptied at the end whether the drop was accepted or refused.
    m_dropFiles = paths;
    if (FireFileDropEvent())
        UseDroppedFile();
    else
        QApplication::beep();
    m_dropFiles.clear();
}

// --- View ASCII

void CTXImportWizard::ViewAscii()
{
    QWidget* button = GetViewAsciiButton();
    // The keys follow the button: where it is missing or hidden, F2 and Alt+V do nothing either.
    if (button == nullptr || !button->isVisible())
        return;
    const int open = TxImportPageIndices().open;
    if (GetCurrentIndex() > open) {
        (void)ViewTextFile(m_strSourcePath);  // a viewer that does not open has shown why
        return;
    }
    if (GetCurrentIndex() == open && m_getOpenPath) {
        const std::string text = m_getOpenPath();
        // Accepts only a text that ends in a dot and three characters with something before it:
        // "a.txt" is opened, "a.html" and ".txt" are not.
        if (text.size() > 4 && text[text.size() - 4] == '.')
            (void)ViewTextFile(text);  // a viewer that does not open has shown why
    }
}

bool CTXImportWizard::ViewTextFile(const std::string& path)
{
    // An installed viewer replaces the desktop opener completely; there is no fallback from one to
    // the other.
    const bool opened = m_textViewer ? m_textViewer(path) : OpenWithDesktop(NativePath(StoredPath(path)).native());
    if (!opened) {
        if (XErrGetHandler()->IsErrorSet() && !XErrGetHandler()->IsShown())
            XErrShowMessage();
        else
            MessageBoxF("Unable to open %s.", path.c_str());
    }
    return opened;
}

// --- The converters' records

void CopyIssueInfo(IssueInfo& target, const IssueInfo& source)
{
    // Copying a record onto itself would replace its text pointers with new copies and lose the
    // old ones.
    if (&target == &source)
        return;
    target.nNumber = source.nNumber;
    // The target owns the new copies, to be released with FreeIssueInfoTexts. Its former pointers
    // are overwritten without being freed, so texts it still owns must be released beforehand.
    target.pszText1 = Duplicate(source.pszText1);
    target.pszText2 = Duplicate(source.pszText2);
    target.pszText3 = Duplicate(source.pszText3);
}

// Resets the fields without freeing the texts. Use it where the texts belong to someone else or
// are already released.
void ClearIssueInfo(IssueInfo& info)
{
    info = IssueInfo();
}

// Accepts null texts, since std::free ignores them, and nulls the pointers so that a second call
// is harmless. nNumber is kept.
void FreeIssueInfoTexts(IssueInfo& info)
{
    std::free(info.pszText1);
    std::free(info.pszText2);
    std::free(info.pszText3);
    info.pszText1 = info.pszText2 = info.pszText3 = nullptr;
}

// Follows the ownership rules of CopyIssueInfo: deep copies of both texts, with the target's
// earlier ones not freed.
void CopySummaryInfo(SummaryInfo& target, const SummaryInfo& source)
{
    if (&target == &source)
        return;
    target.n1 = source.n1;
    target.n2 = source.n2;
    target.n3 = source.n3;
    target.n4 = source.n4;
    target.pszSubject = Duplicate(source.pszSubject);
    target.pszText = Duplicate(source.pszText);
}

// Like ClearIssueInfo, this drops the pointers without releasing them; call FreeSummaryInfoTexts
// first if the record owns its texts.
void ClearSummaryInfo(SummaryInfo& info)
{
    info = SummaryInfo();
}

// Releases only the two texts; the numbers n1 to n4 keep their values.
void FreeSummaryInfoTexts(SummaryInfo& info)
{
    std::free(info.pszSubject);
    std::free(info.pszText);
    info.pszSubject = info.pszText = nullptr;
}
