#include "views/txops.h"

#include "views/txprops.h"

#include "base/caughtexception.h"
#include "base/instanceslot.h"
#include "base/sdexception.h"
#include "base/sdlogger.h"
#include "bundle/bundlemanager.h"
#include "bundle/bundlerecords.h"
#include "bundle/pubbundle.h"
#include "bundle/translinks.h"
#include "bundlebuild/bundledatautil.h"
#include "bundlebuild/buildservices.h"
#include "bundlebuild/exports/caseexportmdb.h"
#include "bundlebuild/exports/caseexportqef.h"
#include "bundlebuild/exports/caseexportsbf.h"
#include "bundlebuild/pubtxinfo.h"
#include "bundlebuild/savetxas.h"
#include "bundlebuild/txrtfwriter.h"
#include "bundlebuild/ui/txsaveasdlg.h"
#include "platform/fs/fs.h"
#include "adapters/ui/modal.h"
#include "shell/appmanager.h"
#include "shell/contentid.h"
#include "shell/filedialog.h"
#include "transcript/stream/auxdata.h"
#include "transcript/sessionmgr.h"
#include "transcript/shellservices.h"
#include "transcript/themes/thememanager.h"
#include "transcript/txfile.h"
#include "transcript/txpage.h"
#include "transcript/txreader.h"
#include "transcript/txwriter.h"
#include "transcript/txxml.h"
#include "transcript/ui/txreaderprompt.h"
#include "util/bindata.h"
#include "util/dialogfolders.h"
#include "util/ui/messagebox.h"
#include "util/nativepath.h"
#include "util/pathfs.h"
#include "util/process.h"
#include "util/xdirectory.h"
#include "util/xerr.h"
#include "util/xfile.h"
#include "util/xfilesys.h"
#include "util/xmlcatalog.h"
#include "util/xtemp.h"
#include "util/ui/qttext.h"

#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QFile>
#include <QPointer>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <cstdio>

namespace cui {

namespace {

constexpr char kTxOpsSource[] = "TxOpsUI";
constexpr char kProgressTitle[] = "Exporting Bundle";

TInstanceSlot<CTxOpsUI>& Instance()
{
    static TInstanceSlot<CTxOpsUI> slot;
    return slot;
}

void LogFailure(const char* signature, const std::string& text, int line)
{
    if (SDLoggingAtLevel(3))
        SDLogPPErrorF("%s (%s, %d) %s", text.c_str(), kTxOpsSource, line, signature);
}

void LogEntry(const char* signature)
{
    if (SDLoggingAtLevel(0))
        SDLogPPDebug(signature);
}

// A folder text with one trailing "/".
std::string WithSlash(std::string folder)
{
    while (!folder.empty() && (folder.back() == '/' || folder.back() == '\\'))
        folder.pop_back();
    return folder + "/";
}

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

std::string FileNameOf(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string TitleOf(const std::string& path)
{
    std::string name = FileNameOf(path);
    const size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// A wait cursor for a scope (when there is an application to show it).
class CWaitCursor {
public:
    CWaitCursor()
    {
        if (qApp != nullptr) {
            QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
            m_on = true;
        }
    }
    ~CWaitCursor()
    {
        if (m_on)
            QApplication::restoreOverrideCursor();
    }
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;

private:
    bool m_on = false;
};

// The auxiliary data and the header option of a transcript, and whether
// the file opened and its header read.
TxAuxRead ReadHeaderOf(const std::string& path, const std::string& password, CTXAuxData& aux,
                       uint16_t& hdrFtrOption)
{
    // The program's session manager, or one of our own for a caller
    // without one (tests, tools).
    OpenTranscriptForReading session(OpenTranscriptForReading::Sessions::ProgramOrOwn);
    CTXFile* file = session.Open(path, password);
    if (file == nullptr)
        return TxAuxRead::NotOpened;
    return file->ReadHeader(aux, hdrFtrOption, false) ? TxAuxRead::Read : TxAuxRead::NoData;
}

// False when the transcript cannot be opened or read.
bool ReadTranscriptHeader(const std::string& path, const std::string& password, CTXAuxData& aux,
                          uint16_t& hdrFtrOption)
{
    return ReadHeaderOf(path, password, aux, hdrFtrOption) == TxAuxRead::Read;
}

// Writes to an open descriptor; the first failure sticks.
class CFdTextSink : public ITXTextSink {
public:
    explicit CFdTextSink(int fd) : m_fd(fd) {}
    bool Write(const void* data, size_t count) override
    {
        if (m_error == 0)
            m_error = platform::fs::WriteAll(m_fd, data, count);
        return m_error == 0;
    }
    int Error() const { return m_error; }

private:
    int m_fd;
    int m_error = 0;
};

// A file the user chose to write: an existing one (read only too, as the
// save dialog confirmed its replacement) is replaced only by the complete
// new file.
platform::fs::FileReplacement::Options UserTargetOptions()
{
    platform::fs::FileReplacement::Options options;
    options.overwriteReadOnly = true;
    return options;
}

// A protected bundle transcript gets its password removed in place: the
// unprotected copy replaces the working folder's file once it is whole.
// True for an unprotected or missing file; false on Cancel; raises as
// UnlockTranscript.
bool UnlockBundleTranscript(const std::string& path, QWidget* parent)
{
    if (!pathfs::FileExistsThroughSeam(StoredPath(path)) || !IsTranscriptPasswordProtected(path))
        return true;
    OpenTranscriptForReading unlocked(GetSessionManager());
    if (!OpenTranscriptWithPrompt(unlocked, path, parent))
        return false;
    if (!unlocked.IsCopy())
        return true;
    if (const int e = pathfs::ReplaceContentsWithFile(StoredPath(unlocked.Path()), StoredPath(path), {});
        e != 0) {
        XFileErrObj::ReportSystemError(e, path.c_str());
        THROW_SD_EXCEPTION(kSDErrorFile, path.c_str(), "Failed to replace the transcript with its unprotected copy");
    }
    return true;
}

int ExportProgressThunk(const char* title, const char* text, int32_t percent, void* context)
{
    auto* progress = static_cast<ITxOpsProgress*>(context);
    if (progress == nullptr)
        return 0;
    progress->SetProgress(title ? title : "", text ? text : "", percent);
    return progress->IsCancelled() ? 1 : 0;
}

// The export progress window of long saves.
class CTxOpsProgressWindow : public ITxOpsProgress {
public:
    explicit CTxOpsProgressWindow(QWidget* parent)
    {
        if (qApp != nullptr)
            m_dialog = new CExportProgressDlg(parent);
    }
    // The window goes with the save (unless its owner took it already).
    ~CTxOpsProgressWindow() override { delete m_dialog.data(); }
    CTxOpsProgressWindow(const CTxOpsProgressWindow&) = delete;
    CTxOpsProgressWindow& operator=(const CTxOpsProgressWindow&) = delete;
    void SetProgress(const std::string& title, const std::string& text, int32_t percent) override
    {
        if (m_dialog)
            // the cancel it answers is asked again through IsCancelled
            (void)UpdateExportProgress(title.c_str(), text.c_str(), percent, m_dialog.data());
    }
    bool IsCancelled() override { return m_dialog && m_dialog->IsCancelled(); }

private:
    QPointer<CExportProgressDlg> m_dialog;
};

}  // namespace

// ---------------------------------------------------------------- helpers

std::string SafeDefaultFileName(std::string name)
{
    return SafeFileNameOf(std::move(name));
}

bool CheckTranscriptAccess(const std::string& path, QWidget* parent)
{
    platform::fs::FileSystem& fs = platform::fs::Current();
    const pathfs::FilePath native{StoredPath(path)};
    struct stat status {};
    if (pathfs::Stat(native, &status) != 0)
        return true;
    // As clearing a read-only attribute: the owner may write again.
    if ((status.st_mode & S_IWUSR) == 0)
        pathfs::SetPathMode(native, (status.st_mode & 07777) | S_IWUSR);
    const int fd = pathfs::Open(native, O_WRONLY, 0);
    if (fd < 0) {
        std::unique_ptr<QMessageBox> box = CreateReportBox(kTxAccessDeniedText, kMbOk | kMbIconExclamation, parent);
        RunModal(*box);
        return false;
    }
    (void)fs.Close(fd);  // nothing was written through it
    return true;
}

// ---------------------------------------------------------------- lifetime

CTxOpsUI::CTxOpsUI() = default;

CTxOpsUI::~CTxOpsUI()
{
    UnsubscribeAll();
    UnregisterAll();
}

CTxOpsUI* CTxOpsUI::GetInstance()
{
    return Instance().GetOrMake([] {
        std::unique_ptr<CTxOpsUI> made(new CTxOpsUI());
        if (!made->Initialize())
            return std::unique_ptr<CTxOpsUI>();
        // The program's properties and cover-page dialogs; tests replace
        // them through the hooks.
        InstallTranscriptDialogs(*made);
        return made;
    });
}

CTxOpsUI* CTxOpsUI::ExistingInstance()
{
    return Instance().Get();
}

void CTxOpsUI::DestroyInstance()
{
    if (CTxOpsUI* instance = Instance().Get()) {
        instance->DeInitialize();
        Instance().Destroy();
    }
}

bool CTxOpsUI::Initialize()
{
    if (SDLoggingAtLevel(0))
        SDLogPPDebugF("CTxOpsUI Initialized (%s, %d) cui::CTxOpsUI::Initialize", kTxOpsSource, __LINE__);
    Subscribe<CPubBundleDocumentEvent>(BundleEvent::kDocRemoved, [this](CPubBundleDocumentEvent& removed) {
        RemoveAllLinksForDoc(removed.GetContentId());
    });
    // Transcripts that the bundle and package imports bring in are re-saved
    // here, with their themes stored first.
    SetTranscriptResaver(
        [this](const std::string& path, bool clearDraft) { return RewriteTranscript(path, clearDraft); });
    return true;
}

bool CTxOpsUI::DeInitialize()
{
    if (SDLoggingAtLevel(0))
        SDLogPPDebugF("CTxOpsUI DeInitialized (%s, %d) cui::CTxOpsUI::DeInitialize", kTxOpsSource, __LINE__);
    UnsubscribeAll();
    SetTranscriptResaver({});
    return true;
}

std::string CTxOpsUI::GetProgramFolder() const
{
    return m_programFolder.empty() ? ::GetProgramFolder() : m_programFolder;
}

int CTxOpsUI::ShowMessage(const std::string& text, unsigned style, QWidget* parent)
{
    std::unique_ptr<QMessageBox> box = CreateReportBox(text, style, parent);
    RunModal(*box);
    return ReportBoxAnswer(*box, style);
}

std::unique_ptr<ITxOpsProgress> CTxOpsUI::MakeProgress(QWidget* parent)
{
    if (m_progressFactory)
        if (std::unique_ptr<ITxOpsProgress> progress = m_progressFactory(parent))
            return progress;
    return std::make_unique<CTxOpsProgressWindow>(parent);
}

bool CTxOpsUI::FindSelectedTranscript(QWidget* parent, CContentId& out)
{
    if (m_selectedTranscript)
        return m_selectedTranscript(parent, out);
    QWidget* frame = parent != nullptr ? parent->window() : QApplication::activeWindow();
    auto* source = dynamic_cast<ISelectedTranscriptSource*>(frame);
    if (source == nullptr)
        return false;
    const std::optional<CContentId> selected = source->GetSelectedTranscript();
    if (!selected || selected->GetIdText().empty())
        return false;
    out = *selected;
    return true;
}

QIcon CTxOpsUI::GetAppIcon() const
{
    CPublisherAppManager* app = CPublisherAppManager::ExistingInstance();
    const bool viewer = app == nullptr || app->IsViewerEdition();
    const QString path = viewer ? QStringLiteral(":/icons/3577.png") : QStringLiteral(":/icons/3578.png");
    return QFile::exists(path) ? QIcon(path) : QIcon();
}

// ---------------------------------------------------------------- rewriting

bool CTxOpsUI::WriteAuxData(CTXAuxData& aux, const std::string& path, const std::string& password)
{
    LogEntry("bool cui::CTxOpsUI::WriteAuxData(CTXAuxData&, const std::string&, const std::string&)");
    // The theme the record names is stored before the file that names it.
    if (aux.AppliedTheme.Theme != nullptr)
        if (CThemeManager* themes = CThemeManager::ExistingInstance();
            themes != nullptr && themes->IsRegistered(aux.AppliedTheme.Theme))
            themes->SaveAll();

    CTXAuxData stored;
    uint16_t hdrFtrOption = 0;
    if (!ReadTranscriptHeader(path, password, stored, hdrFtrOption)) {
        LogFailure("cui::CTxOpsUI::WriteAuxData", "Unable to read the transcript " + path, __LINE__);
        return false;
    }

    // As clearing a read-only attribute before the replacement; put back
    // when the rewrite fails, so that a failure changes nothing.
    const pathfs::FilePath native{StoredPath(path)};
    struct stat status {};
    const bool madeWritable = pathfs::Stat(native, &status) == 0 && (status.st_mode & S_IWUSR) == 0 &&
                              pathfs::SetPathMode(native, (status.st_mode & 07777) | S_IWUSR) == 0;

    // The writer assembles the whole new file beside the transcript and
    // renames it over it only when complete; sessions open on it move to
    // the new file.
    if (!RewriteTranscriptFile(path, password, path, CTranscriptKey(), false, false, hdrFtrOption, aux, 0,
                               std::string())) {
        if (madeWritable)
            pathfs::SetPathMode(native, status.st_mode & 07777);
        LogFailure("cui::CTxOpsUI::WriteAuxData", "Rewrite of " + path + " failed: " + XErrGetCode(), __LINE__);
        return false;
    }
    return true;
}

bool CTxOpsUI::RewriteTranscript(const std::string& path, bool clearDraft)
{
    LogEntry("bool cui::CTxOpsUI::RewriteTranscript(const std::string&, bool)");
    CTXAuxData aux;
    uint16_t hdrFtrOption = 0;
    if (!ReadTranscriptHeader(path, std::string(), aux, hdrFtrOption))
        return false;
    if (clearDraft)
        aux.dwFlags &= ~uint32_t(0x1);
    return WriteAuxData(aux, path, std::string());
}

// ---------------------------------------------------------------- properties

TxAuxRead ReadTranscriptAuxData(const std::string& path, CTXAuxData& aux)
{
    uint16_t hdrFtrOption = 0;
    return ReadHeaderOf(path, std::string(), aux, hdrFtrOption);
}

bool CTxOpsUI::TranscriptProperties(const CContentId& id, QWidget* parent, bool readOnly)
{
    LogEntry("bool cui::CTxOpsUI::TranscriptProperties(const CContentId&, QWidget*, bool)");
    CBundleManager* manager = CBundleManager::GetInstance();
    CPubBundle* bundle = manager ? manager->GetCurrentBundle() : nullptr;
    CPubBundleTranscript record;
    if (bundle == nullptr || !bundle->GetTranscript(id, record))
        return false;
    const std::string path = manager->GetTranscriptFilePath(id);
    if (!CheckTranscriptAccess(path, parent))
        return false;

    CTXAuxData aux;
    if (ReadTranscriptAuxData(path, aux) != TxAuxRead::Read)
        return false;

    CPubTranscriptInfo info;
    info.SetFromAuxData(aux);
    info.SetFromBundleRecord(record);
    // Signed is what the file carries, as the opening of its tab judges it:
    // neither the bundle's note nor the flag word, which may lag behind (a
    // record that said unsigned would also drop the signatures on a save).
    info.m_bSigned = aux.HasSignatures();
    const CPubTranscriptInfo before = info;

    if (!m_propertiesDialog)
        RaiseNotInThisBuild("The transcript properties dialog", "cui::CTxOpsUI::TranscriptProperties");
    TxPropertiesRequest request{id, path, &info, &aux, readOnly, parent};
    if (m_propertiesDialog(request) != QDialog::Accepted)
        return false;
    if (readOnly || info == before)
        return true;

    info.CopyToBundleRecord(record, false);
    info.CopyToAuxData(aux);
    if (!WriteAuxData(aux, path, std::string()))
        return false;
    if (!bundle->UpdateTranscript(record)) {
        LogFailure("cui::CTxOpsUI::TranscriptProperties", "The bundle record could not be stored", __LINE__);
        return false;
    }
    // The record is stored (the bundle announced it); the transcript
    // controller's own announcement may not be in this build.
    try {
        CTxCtlr::GetInstance()->NotifyTranscriptChanged(id);
    } catch (CSDException* caught) {
        const auto e = TakeException(caught);
        LogFailure("cui::CTxOpsUI::TranscriptProperties", e->GetUserString(), __LINE__);
    }
    return true;
}

bool CTxOpsUI::ShowCoverPage(CTXAuxData& aux)
{
    if (!m_coverPageDialog)
        RaiseNotInThisBuild("The cover-page preview", "cui::CTxOpsUI::ShowCoverPage");
    return m_coverPageDialog(aux, 0, QApplication::activeWindow()) == QDialog::Accepted;
}

bool CTxOpsUI::ShowErrataSheet(CTXAuxData& aux)
{
    if (!m_coverPageDialog)
        RaiseNotInThisBuild("The errata-sheet preview", "cui::CTxOpsUI::ShowErrataSheet");
    return m_coverPageDialog(aux, 1, QApplication::activeWindow()) == QDialog::Accepted;
}

// ---------------------------------------------------------------- links

bool CTxOpsUI::RemoveAllLinksForDoc(const CContentId& documentId)
{
    LogEntry("bool cui::CTxOpsUI::RemoveAllLinksForDoc(const CContentId&)");
    CBundleManager* manager = CBundleManager::GetInstance();
    CPubBundle* bundle = manager ? manager->FindCurrentBundle() : nullptr;
    if (bundle == nullptr)
        return true;
    // A copy: the removals' events may touch the bundle's records.
    const CPubBundleTranscriptMap transcripts = bundle->GetTranscripts();
    for (const auto& [key, record] : transcripts) {
        const CContentId transcript(record.nPID, record.strGuid);
        std::unique_ptr<CTranscriptLinkList> list;
        if (!manager->GetTranscriptLinkList(transcript, list, false) || !list)
            continue;
        if (list->RemoveLinks(transcript, documentId) > 0)
            SDLogPPDebug("Successfully removed links.");
    }
    return true;
}

// ---------------------------------------------------------------- transcript save as

namespace {

// The definition files a saved document names by relative system ids, put
// beside it; saved() writes the document. Definitions already there are
// left alone; those this call brought are taken away again when the save
// fails, so a failed save leaves nothing of its own.
bool SaveWithDefinitions(const std::string& target, std::initializer_list<const char*> names,
                         const std::function<void(const char*)>& refused, const std::function<bool()>& save)
{
    const std::string native = NativePath(StoredPath(target)).native();
    const size_t slash = native.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : native.substr(0, slash + 1);
    std::vector<std::string> made;
    const auto takeBack = [&] {
        for (const std::string& path : made)
            if (platform::fs::Current().Remove(path.c_str()) != 0)
                SDLogPPWarnF("Unable to remove %s", path.c_str());
    };
    for (const char* name : names) {
        bool madeOne = false;
        const int placed = XMLPlaceDefinitionBeside(native, name, madeOne);
        if (madeOne)
            made.push_back(folder + name);
        if (placed == ENOENT) {
            // An installation without its definitions still saves the text.
            SDLogPPWarnF("No %s to put beside %s", name, target.c_str());
        } else if (placed != 0) {
            SDLogPPErrorF("Unable to put %s beside %s: %s", name, target.c_str(), std::strerror(placed));
            takeBack();
            refused(name);
            return false;
        }
    }
    const bool saved = save();
    if (!saved)
        takeBack();
    return saved;
}

}  // namespace

namespace {

struct FormatEntry {
    const char* description;
    const char* pattern;
    const char* extension;
};

// The type list of the bundle save dialog, by format from 1.
constexpr FormatEntry kBundleFormats[] = {
    {"Parvex Bundle", "*.ptz", "ptz"},
    {"Parvex Bundle on Disk", "*.ptz", "ptz"},
    {"Rariduvuv 4 Bundle", "*.xml", "xml"},
    {"Quovella 10 QEF", "*.qef", "qef"},
    {"Summation SBF", "*.sbf", "sbf"},
    {"Sanction Case MDB", "*.mdb", "mdb"},
    {"Sanction MDB (whole bundle)", "*.mdb", "mdb"},
};

// A save dialog over a list of formats (the first listed is firstFormat);
// remembers the type chosen when the name is accepted.
class CFormatSaveDialog : public CFileDialogNoMFC {
public:
    CFormatSaveDialog(const std::string& defaultName, const std::string& filter, const std::string& extension,
                      int32_t firstFormat, int32_t initialFormat, QWidget* parent)
        : CFileDialogNoMFC(false, extension, defaultName, kOverwritePrompt, filter, parent),
          m_first(firstFormat), m_initial(initialFormat), m_chosen(initialFormat)
    {
    }
    int32_t Chosen() const { return m_chosen; }

protected:
    bool OnInitDialog() override
    {
        const QStringList filters = Dialog()->nameFilters();
        const int index = m_initial - m_first;
        if (index >= 0 && index < filters.size())
            Dialog()->selectNameFilter(filters[index]);
        return true;
    }
    int OnFileNameOK() override
    {
        const int index = Dialog()->nameFilters().indexOf(Dialog()->selectedNameFilter());
        if (index >= 0)
            m_chosen = m_first + index;
        return 0;
    }

private:
    static constexpr unsigned kOverwritePrompt = 0x2;
    int32_t m_first;
    int32_t m_initial;
    int32_t m_chosen;
};

template <size_t N>
std::string FilterOf(const FormatEntry (&formats)[N], size_t first, size_t count)
{
    std::string filter;
    for (size_t i = first; i < first + count && i < N; ++i)
        filter += std::string(formats[i].description) + "|" + formats[i].pattern + "|";
    return filter;
}

}  // namespace

std::string CTxOpsUI::TranscriptSaveFilter()
{
    return CTranscriptSaveAsDlg::FilterText();
}

std::string CTxOpsUI::BundleSaveFilter(int32_t format, bool offerList)
{
    const int32_t count = int32_t(std::size(kBundleFormats));
    if (format < 1 || format > count)
        format = 1;
    return offerList ? FilterOf(kBundleFormats, 0, size_t(count)) : FilterOf(kBundleFormats, size_t(format - 1), 1);
}

bool CTxOpsUI::ChooseTranscriptTarget(TxSaveFormat format, const std::string& defaultName, QWidget* parent,
                                      TxSaveChoice& out)
{
    // The dialog speaks positions in its type list, which are the formats.
    CTranscriptSaveAsDlg dialog(int32_t(format), defaultName, parent);
    if (dialog.DoModal() != 1)
        return false;
    out.format = static_cast<TxSaveFormat>(dialog.GetFormat());
    out.path = dialog.GetPathName();
    return !out.path.empty();
}

bool CTxOpsUI::ChooseBundleTarget(BundleSaveFormat asked, const std::string& defaultName, QWidget* parent,
                                  bool offerList, BundleSaveChoice& out)
{
    const int32_t count = int32_t(std::size(kBundleFormats));
    int32_t format = int32_t(asked);
    if (format < 1 || format > count)
        format = 1;
    // Without the list only the asked format is offered.
    const int32_t first = offerList ? 1 : format;
    CFormatSaveDialog dialog(defaultName, BundleSaveFilter(format, offerList),
                             kBundleFormats[format - 1].extension, first, format, parent);
    if (dialog.DoModal() != 1)
        return false;
    out.format = static_cast<BundleSaveFormat>(dialog.Chosen());
    out.path = dialog.GetPathName();
    out.title = TitleOf(out.path);
    return !out.path.empty();
}

bool CTxOpsUI::SaveTranscriptAs(TxSaveFormat format, const CContentId& id, QWidget* parent)
{
    LogEntry("bool cui::CTxOpsUI::SaveTranscriptAs(TxSaveFormat, const CContentId&, QWidget*)");
    CBundleManager* manager = CBundleManager::GetInstance();
    CPubBundle* bundle = manager ? manager->GetCurrentBundle() : nullptr;
    CPubBundleTranscript record;
    const std::string path = manager ? manager->GetTranscriptFilePath(id) : std::string();
    if (bundle == nullptr || !bundle->GetTranscript(id, record) || !pathfs::FileExistsThroughSeam(StoredPath(path))) {
        ShowMessage(kTxNotFoundText, kMbOk | kMbIconExclamation, parent);
        return false;
    }
    // A protected transcript is read through an unprotected copy of ours;
    // the bundle's file is left alone.
    OpenTranscriptForReading unlocked(GetSessionManager());
    if (!OpenTranscriptWithPrompt(unlocked, path, parent))
        return false;

    TxSaveChoice choice;
    const std::string defaultName = SafeDefaultFileName(record.strName);
    const bool chosen = m_txSaveDialog ? m_txSaveDialog(format, defaultName, parent, choice)
                                       : ChooseTranscriptTarget(format, defaultName, parent, choice);
    if (!chosen)
        return false;

    switch (choice.format) {
    case TxSaveFormat::Parvex:
        return SaveTranscriptCopy(unlocked.Path(), choice.path, parent);
    case TxSaveFormat::Text:
        return SaveTranscriptText(unlocked.Path(), choice.path, parent);
    case TxSaveFormat::ParvexXml:
        return SaveTranscriptXml(unlocked.Path(), choice.path, parent);
    case TxSaveFormat::Rtf:
        return SaveTranscriptRtf(unlocked.Path(), choice.path, parent);
    case TxSaveFormat::BinderXml: {
        CWaitCursor wait;
        // Its definition takes in the transcript document's.
        return SaveWithDefinitions(
            choice.path, {kBinderXmlDefinition, kTranscriptXmlDefinition}, [](const char*) {},
            [&] { return ExportTranscriptInfoXML(unlocked.Path(), id, choice.path); });
    }
    case TxSaveFormat::Ptf:
        return RunExport(Exporter::Ptf, choice.path, id, parent);
    case TxSaveFormat::Sbf:
        return RunExport(Exporter::Sbf, choice.path, id, parent);
    case TxSaveFormat::SanctionMdb: {
        CContentId target = id;
        return SaveAsSanctionMDB(target, choice.path, parent, false);
    }
    }
    LogFailure("cui::CTxOpsUI::SaveTranscriptAs", "Unknown format " + std::to_string(int32_t(choice.format)), __LINE__);
    return false;
}

bool CTxOpsUI::SaveTranscriptCopy(const std::string& source, const std::string& target, QWidget* parent)
{
    CWaitCursor wait;
    // The bytes only: a copy would take the mode of the private copy it is
    // read from (0600), where every other save gives a new file 0666 less
    // the umask and an existing one keeps its own.
    if (const int e = pathfs::ReplaceContentsWithFile(StoredPath(source), StoredPath(target), UserTargetOptions());
        e != 0) {
        XFileErrObj::ReportSystemError(e, target.c_str());
        LogFailure("cui::CTxOpsUI::SaveTranscriptCopy", "Copy to " + target + " failed: " + XErrGetCode(), __LINE__);
        ShowMessage(kTxSaveFailedText, kMbOk | kMbIconExclamation, parent);
        return false;
    }
    return true;
}

// Writes a new form of the transcript at source into target through the one
// file-replacement primitive: write(transcript, descriptor) answers whether
// it wrote the whole; any failure leaves the old target and is told.
bool CTxOpsUI::WriteTranscriptForm(const std::string& source, const std::string& target, QWidget* parent,
                         const char* operation, const std::function<bool(CTXFile&, int)>& write)
{
    CWaitCursor wait;
    platform::fs::FileReplacement file;
    if (pathfs::Begin(file, StoredPath(target), UserTargetOptions()) != 0) {
        ShowMessage(kTxCreateFailedText, kMbOk | kMbIconExclamation, parent);
        return false;
    }
    OpenTranscriptForReading session(OpenTranscriptForReading::Sessions::ProgramOrOwn);
    CTXFile* transcript = session.Open(source);
    if (transcript == nullptr) {
        file.Abandon();
        ShowMessage(kTxOpenFailedText, kMbOk | kMbIconExclamation, parent);
        return false;
    }
    const bool written = write(*transcript, file.Descriptor());
    session.Close();
    if (!written || file.Commit() != 0) {
        file.Abandon();
        LogFailure(operation, "Writing " + target + " failed", __LINE__);
        ShowMessage(kTxSaveFailedText, kMbOk | kMbIconExclamation, parent);
        return false;
    }
    return true;
}

bool CTxOpsUI::SaveTranscriptText(const std::string& source, const std::string& target, QWidget* parent)
{
    const auto write = [](CTXFile& transcript, int fd) {
        // What the save-as dialog's options panel stored.
        const SSaveTXAsValues& settings = CSaveTXAsSettings::Values();
        CFdTextSink sink(fd);
        const bool written = transcript.WriteText(
            sink, settings.ZeroPad != 0, settings.ZeroPadSize, settings.PageLocation, settings.Timestamps != 0,
            settings.TimestampLeft != 0, settings.DoubleSpace != 0, settings.PageBreak != 0, settings.LeftMargin,
            settings.TextLeader, settings.ForceNums != 0, settings.HdrFtr != 0);
        return written && sink.Error() == 0;
    };
    return WriteTranscriptForm(source, target, parent, "cui::CTxOpsUI::SaveTranscriptText", write);
}

// The old file at target is replaced only by the whole document.
bool CTxOpsUI::SaveTranscriptRtf(const std::string& source, const std::string& target, QWidget* parent)
{
    CWaitCursor wait;
    OpenTranscriptForReading session(OpenTranscriptForReading::Sessions::ProgramOrOwn);
    CTXFile* transcript = session.Open(source);
    if (transcript == nullptr)
        return false;
    CTranscriptRtfWriter writer;
    if (writer.Write(*transcript, StoredPath(target)))
        return true;
    session.Close();
    LogFailure("cui::CTxOpsUI::SaveTranscriptRtf", "Writing " + target + " failed", __LINE__);
    if (writer.GetResult() == CTranscriptRtfWriter::Result::CreateFailed) {
        char text[2048];
        std::snprintf(text, sizeof text, kRtfCreateFailedFormat, target.c_str());
        ShowMessage(text, kMbOk | kMbIconExclamation, parent);
    } else {
        ShowMessage(kTxSaveFailedText, kMbOk | kMbIconExclamation, parent);
    }
    return false;
}

// The document names its definition by a relative system id and uses its
// entities: without the definition beside it other readers cannot read it.
bool CTxOpsUI::SaveTranscriptXml(const std::string& source, const std::string& target, QWidget* parent)
{
    return SaveWithDefinitions(
        target, {kTranscriptXmlDefinition},
        [&](const char*) { ShowMessage(kTxSaveFailedText, kMbOk | kMbIconExclamation, parent); },
        [&] {
            return WriteTranscriptForm(source, target, parent, "cui::CTxOpsUI::SaveTranscriptXml",
                                       [](CTXFile& transcript, int fd) {
                                           constexpr int32_t kInitialBuffer = 16384;
                                           CBinData buffer(kInitialBuffer);
                                           return CTXToXML().ConvertToMemory(buffer, 0, transcript) &&
                                                  platform::fs::WriteAll(fd, buffer.GetData(),
                                                                         size_t(buffer.GetLength())) == 0;
                                       });
        });
}

// ---------------------------------------------------------------- exports

bool CTxOpsUI::RunExport(Exporter kind, const std::string& targetPath, const CContentId& id, QWidget* parent)
{
    CBundleManager* manager = CBundleManager::GetInstance();
    CPubBundle* bundle = manager ? manager->GetCurrentBundle() : nullptr;
    if (bundle == nullptr)
        return false;
    std::unique_ptr<ITxOpsProgress> progress = MakeProgress(parent);
    bool ok = false;
    std::string failure;
    try {
        std::unique_ptr<CPubCaseExportBase> exporter;
        switch (kind) {
        case Exporter::Ptf: exporter = std::make_unique<CPubCaseExportPTF>(); break;
        case Exporter::Sbf: exporter = std::make_unique<CPubCaseExportSBF>(); break;
        case Exporter::Mdb: exporter = std::make_unique<CPubCaseExportMDB>(); break;
        case Exporter::Qef: exporter = std::make_unique<CPubCaseExportQEF>(); break;
        }
        exporter->SetProgressCallback(&ExportProgressThunk, progress.get());
        CWaitCursor wait;
        exporter->ExportFromBundle(targetPath, bundle, id);
        ok = true;
    } catch (CCaseExportException* caught) {
        const auto e = TakeException(caught);
        // A cancel the user asked for is not reported back to them.
        if (e->GetCode() != CCaseExportException::kCancelled)
            failure = e->GetUserString();
    } catch (CSDException* caught) {
        const auto e = TakeException(caught);
        if (e->GetType() != kSDErrorCancelled)
            failure = e->GetUserString();
    } catch (CException* caught) {
        const auto e = TakeException(caught);
        char text[1024] = {};
        if (e->GetErrorMessage(text, sizeof text))
            failure = text;
        if (failure.empty())
            failure = "An unspecified error occurred.";
    } catch (...) {
        // Reported here: the user learns that nothing was written.
        char text[2048];
        std::snprintf(text, sizeof text, kTxExportFailedFormat, targetPath.c_str());
        failure = text;
    }
    progress.reset();
    if (!failure.empty()) {
        LogFailure("cui::CTxOpsUI::RunExport", failure, __LINE__);
        ShowMessage(failure, kMbOk | kMbIconAsterisk, parent);
        return false;
    }
    return ok;
}

// ---------------------------------------------------------------- bundle save as

bool CTxOpsUI::SaveBundleAs(BundleSaveFormat format, CContentId& id, QWidget* parent, bool offerList)
{
    LogEntry("bool cui::CTxOpsUI::SaveBundleAs(BundleSaveFormat, CContentId&, QWidget*, bool)");
    CBundleManager* manager = CBundleManager::GetInstance();
    CPubBundle* bundle = manager ? manager->GetCurrentBundle() : nullptr;
    if (bundle == nullptr)
        return false;

    std::string defaultName;
    if (format != BundleSaveFormat::Qef) {
        const CPubBundleTranscriptMap transcripts = bundle->GetTranscripts();
        for (const auto& [key, record] : transcripts)
            if (!UnlockBundleTranscript(manager->GetTranscriptFilePath(CContentId(record.nPID, record.strGuid)),
                                        parent))
                return false;
        defaultName = bundle->GetPTZFileName().empty() ? bundle->GetCaseDescriptor().strCaseName
                                                        : TitleOf(bundle->GetPTZFileName());
    } else {
        if (!pathfs::FileExistsThroughSeam(StoredPath(manager->GetTranscriptFilePath(id))) &&
            bundle->GetTranscripts().size() == 1) {
            const CPubBundleTranscript& only = bundle->GetTranscripts().begin()->second;
            id = CContentId(only.nPID, only.strGuid);
        }
        CPubBundleTranscript record;
        if (bundle->GetTranscript(id, record))
            defaultName = record.strName;
        if (!UnlockBundleTranscript(manager->GetTranscriptFilePath(id), parent))
            return false;
    }
    defaultName = SafeDefaultFileName(defaultName);

    BundleSaveChoice choice;
    const bool chosen = m_bundleSaveDialog ? m_bundleSaveDialog(format, defaultName, parent, offerList, choice)
                                           : ChooseBundleTarget(format, defaultName, parent, offerList, choice);
    if (!chosen)
        return false;

    switch (choice.format) {
    case BundleSaveFormat::Package:
        return SaveBundlePackage(choice.path, choice.title, false, parent);
    case BundleSaveFormat::DiskFolder:
        return SaveBundlePackage(choice.path, choice.title, true, parent);
    case BundleSaveFormat::Older: {
        CPub4BundleExporter exporter;
        return exporter.Export(choice.path);
    }
    case BundleSaveFormat::Qef:
        return SaveAsQEF(id, choice.path, choice.title, parent);
    case BundleSaveFormat::Sbf:
        return RunExport(Exporter::Sbf, choice.path, CContentId(), parent);
    case BundleSaveFormat::TranscriptMdb:
        return SaveAsSanctionMDB(id, choice.path, parent, true);
    case BundleSaveFormat::BundleMdb:
        return RunExport(Exporter::Mdb, choice.path, CContentId(), parent);
    }
    LogFailure("cui::CTxOpsUI::SaveBundleAs", "Unknown format " + std::to_string(int32_t(choice.format)), __LINE__);
    return false;
}

bool CTxOpsUI::SaveAsQEF(CContentId& id, const std::string& targetPath, const std::string&, QWidget* parent)
{
    LogEntry("bool cui::CTxOpsUI::SaveAsQEF(CContentId&, const std::string&, const std::string&, QWidget*)");
    CBundleManager* manager = CBundleManager::GetInstance();
    CPubBundle* bundle = manager ? manager->GetCurrentBundle() : nullptr;
    if (bundle == nullptr)
        return false;
    const size_t count = bundle->GetTranscripts().size();
    if (!pathfs::FileExistsThroughSeam(StoredPath(manager->GetTranscriptFilePath(id)))) {
        if (count == 1) {
            const CPubBundleTranscript& only = bundle->GetTranscripts().begin()->second;
            id = CContentId(only.nPID, only.strGuid);
            if (!pathfs::FileExistsThroughSeam(StoredPath(manager->GetTranscriptFilePath(id))))
                THROW_SD_EXCEPTION(kSDErrorGeneral, "Cannot save as Quovella 10 QEF.", "No transcript is selected.");
        } else if (!FindSelectedTranscript(parent, id)) {
            ShowMessage(kTxQefSelectText, kMbOk | kMbIconExclamation, parent);
            return false;
        }
    }
    if (!UnlockBundleTranscript(manager->GetTranscriptFilePath(id), parent))
        return false;
    CPubBundleTranscript record;
    if (!bundle->GetTranscript(id, record) && count != 1) {
        ShowMessage(kTxQefNeedsTranscriptText, kMbOk | kMbIconExclamation, parent);
        return false;
    }
    return RunExport(Exporter::Qef, targetPath, id, parent);
}

bool CTxOpsUI::SaveAsSanctionMDB(CContentId& id, const std::string& targetPath, QWidget* parent, bool skipCheck)
{
    LogEntry("bool cui::CTxOpsUI::SaveAsSanctionMDB(CContentId&, const std::string&, QWidget*, bool)");
    CBundleManager* manager = CBundleManager::GetInstance();
    CPubBundle* bundle = manager ? manager->GetCurrentBundle() : nullptr;
    if (bundle == nullptr)
        return false;
    if (!skipCheck && !pathfs::FileExistsThroughSeam(StoredPath(manager->GetTranscriptFilePath(id)))) {
        if (bundle->GetTranscripts().size() == 1) {
            const CPubBundleTranscript& only = bundle->GetTranscripts().begin()->second;
            id = CContentId(only.nPID, only.strGuid);
            if (!pathfs::FileExistsThroughSeam(StoredPath(manager->GetTranscriptFilePath(id))))
                THROW_SD_EXCEPTION(kSDErrorGeneral, "Cannot save as Sanction MDB.", "No transcript is selected.");
        } else if (!FindSelectedTranscript(parent, id)) {
            THROW_SD_EXCEPTION(kSDErrorGeneral, "Cannot save as Sanction MDB.", "No transcript is selected.");
        }
    }
    return RunExport(Exporter::Mdb, targetPath, id, parent);
}

// ---------------------------------------------------------------- packages and disk bundles

std::string CTxOpsUI::AutorunText(const std::string& name)
{
    return "[autorun]\r\nopen=.\\Viewer.exe \"..\\" + name + ".ptz\"\r\nicon=.\\Bin\\quorant.exe,0";
}

namespace {

// Makes a folder whose parent exists; a failure is reported through the
// file-error handler and the save goes on.
void MakeFolder(const std::string& folder)
{
    XDirectory directory;
    if (!directory.Open(folder, 1))
        LogFailure("cui::CTxOpsUI::SaveBundlePackage", "Unable to create the folder " + folder, __LINE__);
}

bool CopyReplacing(const std::string& source, const std::string& target)
{
    platform::fs::FileReplacement::Options options;
    options.overwriteReadOnly = true;
    return pathfs::ReplaceWithCopy(StoredPath(source), StoredPath(target), options) == 0;
}

enum class CopyOutcome { Copied, Failed, Cancelled };

}  // namespace

bool CTxOpsUI::SaveBundlePackage(const std::string& targetPath, const std::string& name, bool asDisk,
                                 QWidget* parent)
{
    LogEntry("bool cui::CTxOpsUI::SaveBundlePackage(const std::string&, const std::string&, bool, QWidget*)");
    CBundleManager* manager = CBundleManager::GetInstance();
    CPubBundle* bundle = manager ? manager->GetCurrentBundle() : nullptr;
    if (bundle == nullptr)
        return false;

    std::string packagePath = targetPath;
    std::string diskFolder;
    if (asDisk) {
        diskFolder = WithSlash(FolderOf(targetPath)) + name + "/";
        MakeFolder(diskFolder);
        packagePath = diskFolder + name + ".ptz";
    }

    std::unique_ptr<ITxOpsProgress> progress = MakeProgress(parent);
    progress->SetProgress(kProgressTitle, "Saving bundle...", 20);

    // A failed save keeps the bundle on its old package, which the manager
    // leaves as it was; the manager reports the failure.
    const std::string previous = bundle->GetPTZFileName();
    bundle->SetPTZFileName(packagePath);
    if (!manager->SaveCurrentBundle(false)) {
        bundle->SetPTZFileName(previous);
        LogFailure("cui::CTxOpsUI::SaveBundlePackage", "The bundle package " + packagePath + " was not written",
                   __LINE__);
        return false;
    }
    if (!asDisk)
        return true;

    const std::string bin = diskFolder + "Bin/";
    MakeFolder(bin);
    MakeFolder(bin + "XPDF/");
    m_bCopyCancelled = false;
    const bool copied = CopyViewerFiles(bin, progress.get());
    if (m_bCopyCancelled)
        return false;

    bool ok = copied;
    const std::string autorun = AutorunText(name);
    if (pathfs::ReplaceFileContents(StoredPath(diskFolder + "autorun.inf"), autorun.data(), autorun.size()) !=
        0) {
        LogFailure("cui::CTxOpsUI::SaveBundlePackage", "Unable to write autorun.inf", __LINE__);
        ok = false;
    }
    if (!CopyReplacing(WithSlash(GetProgramFolder()) + "Viewer.exe", diskFolder + "Viewer.exe"))
        LogFailure("cui::CTxOpsUI::SaveBundlePackage", "Failed to copy Viewer.exe", __LINE__);
    progress.reset();
    if (!ok)
        ShowMessage("The bundle was saved, but the disk folder " + diskFolder + " is not complete.",
                    kMbOk | kMbIconExclamation, parent);
    return ok;
}

bool CTxOpsUI::CopyViewerFiles(const std::string& destination, ITxOpsProgress* progress)
{
    LogEntry("bool cui::CTxOpsUI::CopyViewerFiles(const std::string&, ITxOpsProgress*)");
    m_bCopyCancelled = false;
    const std::string program = WithSlash(GetProgramFolder());
    const std::string target = WithSlash(destination);
    CBundleManager* manager = CBundleManager::GetInstance();
    const std::string working = manager ? WithSlash(manager->GetWorkingFolder()) : std::string();

    struct Single {
        std::string source;
        const char* name;
        const char* failure;
    };
    const Single singles[] = {
        {program + "quorant", "quorant", "CTxOpsUI::CopyViewerFiles - Failed to copy quorant"},
        {program + "Help_for_Bundles.chm", "Help_for_Bundles.chm", "CTxOpsUI::CopyViewerFiles - Failed to copy Help"},
        {program + "mpgtx.exe", "mpgtx.exe", "CTxOpsUI::CopyViewerFiles - Failed to copy mpgtx.exe"},
        {program + "cmmap000.bin", "cmmap000.bin", "CTxOpsUI::CopyViewerFiles - Failed to copy cmmap000.bin"},
        {working + "bundle2003_07_25.dtd", "bundle2003_07_25.dtd", "CTxOpsUI::CopyViewerFiles - Failed to copy DTD"},
        {working + "coverpage.htm", "coverpage.htm", "CTxOpsUI::CopyViewerFiles - Failed to copy coverpage.htm"},
        {working + "coverpageinfo.xml", "coverpageinfo.xml",
         "CTxOpsUI::CopyViewerFiles - Failed to copy coverpageinfo.xml"},
    };
    for (const Single& single : singles) {
        if (!CopyReplacing(single.source, target + single.name))
            LogFailure("cui::CTxOpsUI::CopyViewerFiles", single.failure, __LINE__);
    }

    // The program's libraries (shared objects in place of DLLs), its
    // redistributables and the PDF program; each file lands directly in
    // its target folder, whatever subfolder it came from.
    CStdFolderFileList libraries;
    libraries.Collect(program, "", "*.so*");
    CStdFolderFileList redist;
    redist.Collect(program, "Redist/", "*.*");
    CStdFolderFileList xpdf;
    xpdf.Collect(program, "XPDF/", "*.*");
    struct List {
        const std::vector<std::string>* files;
        std::string folder;
    };
    const List lists[] = {{&libraries.GetFiles(), target}, {&redist.GetFiles(), target}, {&xpdf.GetFiles(), target + "XPDF/"}};
    size_t total = 0;
    for (const List& list : lists)
        for (const std::string& file : *list.files)
            total += GetFileSizeByName(file) > 0 ? 1 : 0;

    bool ok = true;
    double percent = 20.0;
    const double step = total > 0 ? 80.0 / double(total) : 0.0;
    for (const List& list : lists) {
        for (const std::string& file : *list.files) {
            if (GetFileSizeByName(file) == 0)
                continue;
            const std::string copy = list.folder + FileNameOf(file);
            if (!CopyReplacing(file, copy)) {
                ok = false;
                LogFailure("cui::CTxOpsUI::CopyViewerFiles", "Failed to copy " + file, __LINE__);
            }
            percent += step;
            if (progress != nullptr) {
                progress->SetProgress(kProgressTitle, "Copying viewer files...", int32_t(percent + 0.5));
                if (progress->IsCancelled()) {
                    m_bCopyCancelled = true;
                    return false;
                }
            }
            if (SDLoggingAtLevel(0))
                SDLogPPDebugF("Copy %s\nto %s", file.c_str(), copy.c_str());
        }
    }
    return ok;
}

}  // namespace cui
