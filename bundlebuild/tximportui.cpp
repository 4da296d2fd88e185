// The transcript import front end: the lock, the backup, the wizard's
// start and callbacks, and the update from the transcript manager. The
// replacement itself is in txreplace.cpp.
#include "bundlebuild/tximportui.h"

#include "base/caughtexception.h"
#include "base/instanceslot.h"
#include "base/sdexception.h"
#include "base/sdlogger.h"
#include "bundle/bundlemanager.h"
#include "bundle/pubbundle.h"
#include "bundle/ziptemp.h"
#include "bundlebuild/buildservices.h"
#include "bundlebuild/pubtxinfo.h"
#include "bundlebuild/txctlr.h"
#include "bundlebuild/txreplace_p.h"
#include "platform/fs/fs.h"
#include "platform/registry/registry.h"
#include "transcript/stream/auxdata.h"
#include "transcript/bundleservices.h"
#include "transcript/shellservices.h"
#include "transcript/txcompare.h"
#include "transcript/txfile.h"
#include "transcript/txreader.h"
#include "util/messagebox.h"
#include "util/nativepath.h"
#include "util/pathfs.h"
#include "util/xerr.h"
#include "util/xfilesys.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace cui {

namespace {

// The slot is a function-local static, made on the first call, so code that runs during program
// start can use it without depending on the order in which globals are built. GetInstance,
// DestroyInstance and StaticAuxDataReader share it.
TInstanceSlot<CTxImportUI>& Slot()
{
    static TInstanceSlot<CTxImportUI> slot;
    return slot;
}

// Held apart from the instance, so the services outlive DestroyInstance and serve the next
// instance too. A member may be empty, and calling an empty std::function throws, so callers test
// it first.
CTxImportUI::SServices& Services()
{
    static CTxImportUI::SServices services;
    return services;
}

// Stands in for a null callback in UpdateTranscript, because StartWizard takes a null m_pCallback
// as a reason to refuse.
CDummyImportCallback g_dummyCallback;

// The import flag of the transcript library for one scope.
class CImportFlagScope {
public:
    // The destructor passes false, not the value found here, so these scopes must not be nested:
    // the end of an inner one would clear the flag for the outer one.
    CImportFlagScope() { SetTranscriptImportFlag(true); }
    ~CImportFlagScope() { SetTranscriptImportFlag(false); }
    CImportFlagScope(const CImportFlagScope&) = delete;
    CImportFlagScope& operator=(const CImportFlagScope&) = delete;
};

}  // namespace

// ---------------------------------------------------------------- helpers

namespace txreplace {

// Changes the bytes A to Z and nothing else, whatever the locale; Windows-1252 letters above 127
// stay as they are. 'P' (80) becomes 80 - 65 + 97 = 112, 'p'.
std::string LowerAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return text;
}

// True for a regular file alone: a folder of that name, a failed stat and an empty path all answer
// false. Callers can therefore pass the empty path they get for a transcript the bundle does not
// have.
bool Exists(const std::string& storedPath)
{
    struct stat status {};
    return !storedPath.empty() && pathfs::Stat(StoredPath(storedPath), &status) == 0 &&
           S_ISREG(status.st_mode);
}

// An empty path and a file already gone count as success, since the caller wants the file absent.
// That lets DeleteOriginals and PutBack run over optional files such as the video XML without
// testing for them first.
bool Remove(const std::string& storedPath)
{
    if (storedPath.empty())
        return true;
    const int result = pathfs::Remove(StoredPath(storedPath));
    return result == 0 || errno == ENOENT;
}

std::string NewGuidText()
{
    return CGuid().GetText();
}

// Answers 1 when the file opened and its header was read, otherwise 0. When the file does not
// open, aux is left as the caller passed it.
int32_t ReadAuxData(const std::string& path, const std::string& password, CTXAuxData& aux, bool allowAdding)
{
    const OpenTranscriptForReading reader(GetSessionManager(), path, CTranscriptKey(password));
    if (reader.File() == nullptr)
        return 0;
    return reader.ReadHeader(aux, nullptr, allowAdding) ? 1 : 0;
}

}  // namespace txreplace

using txreplace::Exists;
using txreplace::LowerAscii;

// ---------------------------------------------------------------- callbacks

ITxImportCallback::~ITxImportCallback() = default;

int32_t CDummyImportCallback::Call(int32_t, int32_t, void*, void*)
{
    SDLogPPErrorF("UNIMPLEMENTED CODE section.\nFile: %s\nLine: %d\nDatetime: %d %d", __FILE__, __LINE__, 0, 0);
    return 1;
}

// ---------------------------------------------------------------- lock

std::string CTxUpdateLock::LockPathFor(const std::string& transcriptPath)
{
    // The length test comes first because n - 4 would wrap round for a shorter text and substr
    // would throw. "a1.PTX" has n = 6, its last four characters match without regard to case, and
    // the result is "a1.lck"; "a1.exe" keeps its extension and gives "a1.exe.lck".
    const size_t n = transcriptPath.size();
    if (n >= 4 && LowerAscii(transcriptPath.substr(n - 4)) == ".ptx")
        return transcriptPath.substr(0, n - 4) + ".lck";
    return transcriptPath + ".lck";
}

// Each failure leaves by an exception, and a constructor that throws gets no destructor call. So a
// lock file held by someone else is not deleted by the attempt that failed to take it.
CTxUpdateLock::CTxUpdateLock(const CContentId& id) : m_id(id)
{
    CBundleManager* manager = CBundleManager::ExistingInstance();
    const std::string transcript = manager != nullptr ? manager->GetTranscriptFilePath(id) : std::string();
    // Shares its title with the lock that is already held; the code kSDErrorFile, against
    // kSDErrorGeneral below, tells the two apart.
    if (transcript.empty())
        THROW_SD_EXCEPTION(kSDErrorFile, "Transcript Locked", id.GetIdText().c_str());
    const std::string lock = LockPathFor(transcript);
    // Made exclusively: a lock that appears between a test and the
    // creation would otherwise be taken twice.
    const int fd = pathfs::Open(StoredPath(lock), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                                                platform::fs::NewFileMode());
    if (fd < 0) {
        // errno is read straight after the failed open, before another call can change it. EEXIST
        // means that the lock file was already there; other causes, such as a folder that cannot
        // be written, go out with the path and the system's text.
        if (errno == EEXIST)
            THROW_SD_EXCEPTION(kSDErrorGeneral, "Transcript Locked", id.GetIdText().c_str());
        const std::string details = lock + ": " + std::strerror(errno);
        THROW_SD_EXCEPTION(kSDErrorFile, "Unable to create the transcript lock", details.c_str());
    }
    (void)platform::fs::Current().Close(fd);  // nothing was written through it
    m_strLockPath = lock;
}

// A file that cannot be deleted gives only a warning in the log, as a destructor must not throw. A
// file left behind makes the next attempt on this transcript fail with EEXIST.
CTxUpdateLock::~CTxUpdateLock()
{
    if (!m_strLockPath.empty() && !txreplace::Remove(m_strLockPath))
        SDLogPPWarnF("The lock file %s could not be deleted", m_strLockPath.c_str());
}

// ---------------------------------------------------------------- backup

CTxUpdateBackup::CTxUpdateBackup(CBundleManager& manager, const CContentId& target)
    : m_folder(std::make_unique<CZipTempDir>(nullptr, nullptr))
{
    // The path ends with a separator, so the file names below are simply appended to it.
    const std::string folder = m_folder->GetPath();
    const std::string& id = target.GetIdText();
    m_strTranscript = manager.GetTranscriptFilePath(target);
    m_strLinks = manager.GetTranscriptLinksPath(target);
    m_strVideo = manager.GetTranscriptVideoPath(target);
    CPubBundle* bundle = manager.FindCurrentBundle();
    // The order of the four items is fixed: Restore and RestoreLinkDocument reach them by index, 0
    // for the transcript, 1 for bundle.xml, 2 for the links and 3 for the video.
    m_items[0] = {folder + id + ".ptx", m_strTranscript};
    m_items[1] = {folder + "bundle.xml", bundle != nullptr ? bundle->GetDocumentPath() : std::string()};
    m_items[2] = {folder + id + ".xml", m_strLinks};
    m_items[3] = {folder + id + ".vid", m_strVideo};
    // Without a temporary folder the saved names would be bare relative names, and the copies
    // would land in the current directory. The test stands before the first Save for that reason.
    if (folder.empty()) {
        m_bValid = false;
        return;
    }
    // One failed copy makes the whole backup invalid, but the loop still goes on to the remaining
    // files.
    for (SItem& item : m_items)
        if (!Save(item))
            m_bValid = false;
}

// Defined here and not in the header, where CZipTempDir is only declared: unique_ptr needs the
// complete type to delete it.
CTxUpdateBackup::~CTxUpdateBackup() = default;

std::string CTxUpdateBackup::GetFolder() const
{
    return m_folder->GetPath();
}

// A file that does not exist is a success with present left false. PutBack later reads that as
// "was not there before".
bool CTxUpdateBackup::Save(SItem& item)
{
    if (!Exists(item.original))
        return true;
    if (const int error = XFileSys::ReplaceWithCopy(item.original, item.saved)) {
        SDLogPPErrorF("The backup copy of %s failed: %s", item.original.c_str(), std::strerror(error));
        return false;
    }
    item.present = true;
    return true;
}

// bundle.xml is left alone. A file that cannot be deleted is reported and the loop goes on, so one
// busy file does not keep the others in place.
void CTxUpdateBackup::DeleteOriginals()
{
    for (const std::string* path : {&m_strTranscript, &m_strLinks, &m_strVideo})
        if (!txreplace::Remove(*path))
            XErrReport("XERR_FILEDELETE", path->c_str());
}

// Call this only on a backup that IsValid accepts. A file whose copy failed has present false as
// well, just like one that never existed, and would be removed here instead of being put back.
bool CTxUpdateBackup::PutBack(const SItem& item)
{
    if (item.original.empty())
        return true;
    if (!item.present) {
        // It was not there before: whatever stands there now is new.
        txreplace::Remove(item.original);
        return true;
    }
    if (const int error = XFileSys::ReplaceWithCopy(item.saved, item.original)) {
        SDLogPPErrorF("%s could not be put back: %s", item.original.c_str(), std::strerror(error));
        return false;
    }
    return true;
}

bool CTxUpdateBackup::Restore()
{
    bool restored = true;
    // PutBack stands on the left of && so that it runs for each file even after a failure. With
    // the operands swapped, a transcript that could not be put back would stop the links and the
    // video from being tried.
    for (size_t i : {size_t(0), size_t(2), size_t(3)})
        restored = PutBack(m_items[i]) && restored;
    return restored;
}

bool CTxUpdateBackup::RestoreLinkDocument()
{
    return PutBack(m_items[2]);
}

// ---------------------------------------------------------------- front end

void CTxImportUI::SetServices(SServices services)
{
    Services() = std::move(services);
}

CTxImportUI* CTxImportUI::GetInstance()
{
    return Slot().GetOrMake([] {
        // The constructor is protected, so std::make_unique cannot reach it; the lambda can,
        // because it is written inside a member function. A failed Initialize empties the pointer,
        // which the caller sees as null.
        std::unique_ptr<CTxImportUI> made(new CTxImportUI());
        if (!made->Initialize())
            made.reset();
        return made;
    });
}

void CTxImportUI::DestroyInstance()
{
    Slot().Destroy();
}

CTxImportUI::~CTxImportUI()
{
    // A wizard still open goes with its host.
    if (m_hWizard != 0)
        TXQVIMPImportWizardCleanup(std::exchange(m_hWizard, 0));
}

// Puts the fields of a run back to their idle values. The type 0xFFFFFFFF with an empty id means
// that no transcript has been noted yet; 0 cannot serve for that, as it is the type given to the
// transcripts added here.
bool CTxImportUI::Initialize()
{
    SDLOG_DEBUG("CTxImportUI Initialized (bool cui::CTxImportUI::Initialize())");
    m_pUpdateLock.reset();
    m_target = CContentId(-1, "");
    m_pCallback = nullptr;
    m_lastType = 0xFFFFFFFFu;
    m_lastId.clear();
    m_pComparer.reset();
    m_hWizard = 0;
    RegisterEvent(CBndCtrlEvent::kType, CBndCtrlEvent::kCode28);
    return true;
}

void CTxImportUI::EnableMainWindow(bool enable)
{
    if (Services().enableMainWindow)
        Services().enableMainWindow(enable);
}

// dataType becomes part of the event's content id while number goes to nNumber; both are int32_t,
// so the compiler will not notice if they are swapped. The third text is sent as the display text.
void CTxImportUI::SendEvent(int32_t code, int32_t dataType, int32_t number, const std::string& id,
                            const std::string& path, const std::string& third)
{
    CBndCtrlEvent event(code, CContentId(dataType, id));
    event.nNumber = number;
    event.strPath = path;
    event.strDisplayText = third;
    Fire(&event);
}

// The lock's own destructor deletes the file, so emptying the pointer is the whole release. With
// no lock held this does nothing.
void CTxImportUI::DeleteUpdateLock()
{
    m_pUpdateLock.reset();
}

void CTxImportUI::DeleteComparer()
{
    m_pComparer.reset();
}

// On success the lock stays in m_pUpdateLock after the return, and the wizard's destroyed
// notification releases it. Every refusal after the lock is taken must release it itself, or later
// updates would be turned away as already in progress.
bool CTxImportUI::UpdateTranscript(ITxImportCallback* callback, const CContentId& target)
{
    if (m_pUpdateLock) {
        MessageBoxF("%s", kUpdateInProgress);
        return false;
    }
    CBundleManager* manager = CBundleManager::ExistingInstance();
    CPubBundle* bundle = manager != nullptr ? manager->FindCurrentBundle() : nullptr;
    CPubBundleTranscript record;
    // The record is looked up before the lock is taken, so a selection that is no transcript of
    // the bundle leaves no lock file. It also supplies the title for the event below.
    if (bundle == nullptr || !bundle->GetTranscript(target, record)) {
        MessageBoxF("%s", kSelectTranscript);
        return false;
    }
    try {
        // The user gets the same message whether the lock is held or could not be created; the log
        // entry carries the actual cause.
        m_pUpdateLock = std::make_unique<CTxUpdateLock>(target);
    } catch (CSDException* caught) {
        LogSDException(TakeException(caught).release(), __FILE__, __LINE__, true);
        MessageBoxF("%s", kLockedByOther);
        return false;
    }

    CPubTranscriptInfo info;
    info.SetFromBundleRecord(record);
    const std::string path = manager->GetTranscriptFilePath(target);
    // Sent with the lock held but before the file is tested, so the refusals below can still
    // follow the announcement.
    SendEvent(CBndCtrlEvent::kCode28, target.GetNumber(), 0, target.GetIdText(), path, info.GetTitle());

    if (!Exists(path)) {
        MessageBoxF("%s", kDeletedByOther);
        DeleteUpdateLock();
        return false;
    }
    // The file must be ours to replace: writable, and openable for writing.
    const pathfs::FilePath native{StoredPath(path)};
    platform::fs::FileSystem& fs = platform::fs::Current();
    struct stat status {};
    // Adds the owner's write bit when it is missing. The mask drops the file type bits, which are
    // no part of a mode to set: 0100444 gives 0444, and with 0200 added 0644. The result is not
    // tested, because the open below decides.
    if (pathfs::Stat(native, &status) == 0 && (status.st_mode & S_IWUSR) == 0)
        pathfs::SetPathMode(native, (status.st_mode & 07777) | S_IWUSR);
    // The open is a trial that changes nothing: mode bits alone do not show whether this user may
    // write, for instance on a read-only volume.
    const int fd = pathfs::Open(native, O_RDWR | O_CLOEXEC, 0);
    if (fd < 0) {
        MessageBoxF("%s", kCannotOpen);
        DeleteUpdateLock();
        return false;
    }
    (void)fs.Close(fd);  // nothing was written through it

    // Both members must be set before StartWizard, which refuses a null callback and reads the
    // transcript's id and name through m_target. The callback is kept as a plain pointer and stays
    // the caller's.
    m_pCallback = callback != nullptr ? callback : &g_dummyCallback;
    m_target = target;
    if (!StartWizard(true, false, nullptr, nullptr)) {
        MessageBoxF("%s", kWizardMissing);
        DeleteUpdateLock();
        return false;
    }
    return true;
}

// After a successful start the import flag stays set and the main window stays disabled;
// NotifyCallback undoes both when the wizard is hidden and destroyed. A failed start undoes them
// here, but leaves the update lock to the caller.
bool CTxImportUI::StartWizard(bool update, bool flag, void* drop, const char* sourcePath)
{
    if (m_pCallback == nullptr)
        return false;
    SetTranscriptImportFlag(true);
    m_lastType = 0xFFFFFFFFu;
    m_lastId.clear();
    EnableMainWindow(false);
    TXIMPSetAppName(GetPublisherAppName().c_str());
    // The temporary text lives until the end of this statement, so the pointer is good for the
    // call and no longer.
    TXIMPHelpPath(Services().helpPath ? Services().helpPath().c_str() : "");
    void* parent = Services().mainWindow ? Services().mainWindow() : nullptr;
    // An update names its transcript, so that a package of several
    // transcripts can give the wizard the one it replaces.
    std::string guid;
    std::string name;
    if (update) {
        guid = m_target.GetIdText();
        CBundleManager* manager = CBundleManager::ExistingInstance();
        CPubBundle* bundle = manager != nullptr ? manager->FindCurrentBundle() : nullptr;
        CPubBundleTranscript record;
        if (bundle != nullptr && bundle->GetTranscript(m_target, record))
            name = record.strName;
    }
    // The instance travels as the user number and the static callbacks cast it back, so it has to
    // outlive the wizard; the destructor cleans up an open one. Update mode passes the validation
    // callback, the id and the name; add mode passes flag, drop and sourcePath in their place.
    m_hWizard = TXPubIMPImportWizardEx(parent, update ? &StaticUpdateTranscripts : &StaticAddTranscripts,
                                       &StaticNotify, reinterpret_cast<uintptr_t>(this), update ? 1 : 0,
                                       update ? &StaticValidate : nullptr, 0, update ? false : flag,
                                       update ? nullptr : drop, update ? nullptr : sourcePath, &StaticAuxDataReader,
                                       update ? guid.c_str() : nullptr, update ? name.c_str() : nullptr);
    XErrClear();
    if (m_hWizard == 0) {
        EnableMainWindow(true);
        SetTranscriptImportFlag(false);
        return false;
    }
    return true;
}

int32_t CTxImportUI::AuxDataReader(void*, const std::string& path, const std::string& password, CTXAuxData& aux,
                                   int32_t flag)
{
    return txreplace::ReadAuxData(path, password, aux, flag != 0);
}

int32_t CTxImportUI::NotifyCallback(int32_t code)
{
    switch (code) {
    // The comparer goes as soon as the wizard is hidden; the lock and the wizard handle stay until
    // the destroyed notification.
    case kTxImportNotifyHidden:
        m_pComparer.reset();
        EnableMainWindow(true);
        break;
    case kTxImportNotifyDestroyed: {
        // Sent before anything is released. If no transcript was noted, 0xFFFFFFFF reaches the
        // event as -1; a last type of 0 sends no event at all.
        if (m_lastType != 0)
            SendEvent(CBndCtrlEvent::kCode11, int32_t(m_lastType), 0, m_lastId, std::string(), std::string());
        // The member is zeroed before the cleanup, so the destructor will not clean up the same
        // handle a second time.
        const TXImportWizardHandle wizard = std::exchange(m_hWizard, 0);
        TXQVIMPImportWizardCleanup(wizard);
        DeleteUpdateLock();
        SetTranscriptImportFlag(false);
        break;
    }
    default: break;
    }
    return 1;
}

int32_t CTxImportUI::AddTranscripts(void* window, CTxImportDataList& records)
{
    if (records.empty())
        return 0;
    // The first record's kind decides for the whole list; the importers get the list entire, and
    // the loop below is for plain transcript sources and the case database.
    const int32_t kind = records[0].nKind;
    if (kind == kTxSourceBundleXml || kind == kTxSourceOtherBundle)
        return ImportBundle(records, window, false) ? 1 : 0;
    if (kind == kTxSourceExchangePackage)
        return ImportExchangePackage(records, window, false) ? 1 : 0;

    CBundleManager* manager = CBundleManager::ExistingInstance();
    CTxCtlr* controller = CTxCtlr::GetInstance();
    if (manager == nullptr || controller == nullptr)
        return 0;
    // A case database brings its transcript as the second record; with
    // fewer records there is nothing to add.
    size_t first = 0;
    size_t last = records.size();
    if (kind == kTxSourceCaseDatabase) {
        if (records.size() < 2)
            return 0;
        // With five records from a case database the range is 1 up to 2, so just records[1] is
        // added.
        first = 1;
        last = 2;
    }
    int32_t result = 0;
    // Declared outside the loop because the closing event carries the id of the last record that
    // got as far as the copy.
    CContentId candidate(-1, "");
    for (size_t i = first; i < last; ++i) {
        CTxImportData& item = records[i];
        // The wizard marks a source whose transcript it could not write:
        // its status names the cause, and there is no file to copy.
        if (!item.strStatus.empty())
            continue;
        if (item.strOutputPath.empty()) {
            item.strStatus = "XERR_FILEGENERIC";
            continue;
        }
        const txreplace::SSideFile side = txreplace::SideFileOf(item);
        CTXAuxData aux;
        txreplace::ReadAuxData(item.strOutputPath, std::string(), aux, true);
        m_lastType = 0xFFFFFFFFu;
        m_lastId.clear();
        CPubTranscriptInfo info;
        info.SetFromAuxData(aux);
        info.m_bMediaPresent = side.present || side.isVid;
        candidate = CContentId(0, info.GetGuid());
        // The file is named after the GUID in its own aux data, so importing the same transcript
        // twice leads to the same target. The exclusive copy then fails instead of overwriting the
        // bundle's file.
        const std::string target = StoredPathJoin(manager->GetTranscriptsFolder(), info.GetGuid() + ".ptx");
        if (XFileSys::CopyFileExclusive(item.strOutputPath, target) != 0) {
            // The copy's failure alone does not tell why. If the bundle has a file for this id,
            // the transcript is a duplicate; otherwise the failure is reported as busy. The result
            // is 1, so that for a duplicate the event after the loop still selects the transcript
            // already there.
            item.strStatus = Exists(manager->GetTranscriptFilePath(candidate)) ? "ADDITEMEXISTS" : "XERR_DBBUSY";
            result = 1;
        } else {
            CPubBundleTranscript record;
            info.CopyToBundleRecord(record, true, true);
            // The record keeps a path relative to the bundle, with backslashes, while the copy
            // above used the full path in target. The two must name the same file.
            record.strPath = ".\\Transcripts\\" + info.GetGuid() + ".ptx";
            record.strPathType = "RELATIVE";
            result = controller->Add(record) ? 1 : 0;
            // A video XML is copied as it stands to the place where the bundle looks for it. A
            // ".vid" file needs converting instead, and the result of that conversion replaces the
            // one from Add.
            if (side.present && !side.isVid)
                XFileSys::CopyFileExclusive(side.path,
                                            manager->GetTranscriptVideoPath(candidate));
            if (item.HasVideoData() && side.isVid)
                result = ConvertVidSideFile(side.path, candidate) ? 1 : 0;
        }
        m_lastType = uint32_t(candidate.GetNumber());
        m_lastId = candidate.GetIdText();
    }
    if (result != 0) {
        // Three records in the range give type -1, a single one gives the transcript's own type.
        const int32_t type = last - first > 1 ? -1 : candidate.GetNumber();
        SendEvent(CBndCtrlEvent::kSelectAndOpen, type, -1, candidate.GetIdText(), std::string(), std::string());
    }
    return result;
}

// The two importers' runs differ in their title and in whether a failed
// run still shows what the importer collected.
namespace {

using ImporterRun = bool (*)(CTxImportDataList&, void*, bool, const CContentId&, std::vector<std::string>&);

// Errors are shown after a successful run too, since an importer can finish and still have
// complaints. After a failed run errorsOnFailure decides: the bundle importer passes true, the
// exchange package importer false, and its texts are then neither logged nor shown.
bool RunImporter(ImporterRun run, const char* title, bool errorsOnFailure, CTxImportDataList& records, void* parent,
                 bool update, const CContentId& target)
{
    std::vector<std::string> errors;
    const bool result = run(records, parent, update, target, errors);
    // A source that did not even open leaves no error of its own: the
    // wizard is told all the same.
    if (!result && errors.empty() && !records.empty() && records[0].strStatus.empty())
        records[0].strStatus = "BADBUNDLE";
    if (!errors.empty() && (result || errorsOnFailure)) {
        for (const std::string& error : errors)
            SDLogPPErrorF("%s: %s", title, error.c_str());
        if (Services().showErrors)
            Services().showErrors(title, "Import failed", errors);
    }
    return result;
}

}  // namespace

bool CTxImportUI::ImportBundle(CTxImportDataList& records, void* parent, bool update)
{
    // m_target goes along in add mode as well; the run function uses it only when update is true.
    return RunImporter(&RunBundleImporter, "Bundle Import", true, records, parent, update, m_target);
}

bool CTxImportUI::ImportExchangePackage(CTxImportDataList& records, void* parent, bool update)
{
    return RunImporter(&RunExchangePackageImporter, "QEF Import", false, records, parent, update, m_target);
}

// ---------------------------------------------------------------- from the manager

bool CTxImportUI::AddTranscriptsToItem(int32_t, const CContentId& target)
{
    m_target = target;
    AddFromTranscriptManager(nullptr, true, nullptr, nullptr, nullptr);
    return false;
}

void CTxImportUI::AddFromTranscriptManager(void*, bool update, void*, void*, void*)
{
    if (!Services().addTranscriptDialog)
        RaiseNotInThisBuild("The add-transcript dialog", "cui::CTxImportUI::AddFromTranscriptManager");
    // One update at a time, as from a file.
    if (update && m_pUpdateLock) {
        MessageBoxF("%s", kUpdateInProgress);
        return;
    }
    CBundleManager* manager = CBundleManager::ExistingInstance();
    if (manager == nullptr)
        return;
    if (update && manager->GetTranscriptFilePath(m_target).empty()) {
        MessageBoxF("%s", kSelectTranscript);
        return;
    }
    // Covers the dialog and the work after it, and clears the flag on each return below and when
    // an exception passes through.
    CImportFlagScope importing;
    std::vector<CAddTranscriptPick> picks;
    bool replaceText = true;
    if (!Services().addTranscriptDialog(update, picks, replaceText))
        return;

    // A local lock, not m_pUpdateLock: this update ends inside the function, with no wizard to
    // wait for, so the lock file goes at the return. It is taken after the dialog, so a cancelled
    // dialog never creates one.
    std::unique_ptr<CTxUpdateLock> lock;
    if (update) {
        try {
            lock = std::make_unique<CTxUpdateLock>(m_target);
        } catch (CSDException* caught) {
            LogSDException(TakeException(caught).release(), __FILE__, __LINE__, true);
            MessageBoxF("%s", kLockedByOther);
            return;
        }
    }
    // In update mode the first pick replaces the target and the function returns; further picks
    // are not looked at. In add mode each pick becomes a transcript of its own.
    for (const CAddTranscriptPick& pick : picks) {
        CTXAuxData aux;
        txreplace::ReadAuxData(pick.strPath, pick.strPassword, aux, true);

        // A protected or self-viewing source is read through a plain copy
        // of our own; the archive's file is never changed.
        std::unique_ptr<CZipTempDir> scratch;
        // working names the file that is read from here on: the pick itself, or the plain copy in
        // scratch. scratch is declared in the loop body because its folder must last until that
        // copy has been used.
        std::string working = pick.strPath;
        const bool isExe = LowerAscii(pick.strPath).ends_with(".exe");
        if (!pick.strPassword.empty() || isExe) {
            scratch = std::make_unique<CZipTempDir>(nullptr, nullptr);
            const std::string copy = scratch->GetPath() + "source.ptx";
            // An empty folder path would make copy a bare relative name, so it is refused before
            // anything is written. Picks added in earlier rounds stay in the bundle.
            if (scratch->GetPath().empty() ||
                !txreplace::RewriteWithAux(pick.strPath, pick.strPassword, copy, aux)) {
                MessageBoxF("The transcript %s could not be read.", pick.strPath.c_str());
                return;
            }
            working = copy;
        }

        m_lastType = 0xFFFFFFFFu;
        m_lastId.clear();
        CPubTranscriptInfo info;
        info.SetFromAuxData(aux);
        const CContentId candidate(0, info.GetGuid());
        if (update) {
            // Clears the draft bit and keeps the other flags, so the replacement does not carry
            // the source's draft mark. Picks that are added keep theirs.
            aux.dwFlags &= ~uint32_t(kTXFlagDraft);
            UpdateTranscriptFromFile(working, aux, replaceText);
            m_pComparer.reset();
            return;
        }
        const std::string target = StoredPathJoin(manager->GetTranscriptsFolder(), info.GetGuid() + ".ptx");
        // There is no record here to carry a status text, unlike in AddTranscripts, so a failed
        // copy, a duplicate included, ends the run with an exception. Unwinding removes the
        // scratch folder and clears the import flag.
        if (XFileSys::CopyFileExclusive(working, target) != 0)
            THROW_SD_EXCEPTION(kSDErrorGeneral, "Add Transcript", "Unable to copy file");
        CPubBundleTranscript record;
        info.CopyToBundleRecord(record, true, true);
        record.strPath = ".\\Transcripts\\" + info.GetGuid() + ".ptx";
        record.strPathType = "RELATIVE";
        if (CTxCtlr* controller = CTxCtlr::GetInstance())
            controller->Add(record);
        m_lastType = uint32_t(candidate.GetNumber());
        m_lastId = candidate.GetIdText();
    }
}

// ---------------------------------------------------------------- static callbacks

int32_t CTxImportUI::StaticAuxDataReader(void* window, uintptr_t user, const char* path, const char* password,
                                         CTXAuxData* aux, int32_t flag)
{
    (void)user;  // the wizard's own address for some callers: the instance is the one
    // A missing instance answers 0, the same as a transcript that could not be read.
    CTxImportUI* self = Slot().Get();
    if (self == nullptr || aux == nullptr || path == nullptr)
        return 0;
    // A null password means none; building a std::string from a null pointer would be undefined.
    return self->AuxDataReader(window, path, password != nullptr ? password : "", *aux, flag);
}

bool CTxImportUI::StaticValidate(void* window, const char* path, CTXAuxData* aux, uintptr_t user)
{
    auto* self = reinterpret_cast<CTxImportUI*>(user);
    // Without an instance or a path the answer is false, which does not approve the new version.
    // aux may be null and is passed on as it is.
    return self != nullptr && path != nullptr && self->ValidateUpdate(window, path, aux);
}

int32_t CTxImportUI::StaticAddTranscripts(void* window, uintptr_t user, std::vector<STXImportSource>* records)
{
    auto* self = reinterpret_cast<CTxImportUI*>(user);
    return self != nullptr && records != nullptr ? self->AddTranscripts(window, *records) : 0;
}

int32_t CTxImportUI::StaticUpdateTranscripts(void* window, uintptr_t user, std::vector<STXImportSource>* records)
{
    auto* self = reinterpret_cast<CTxImportUI*>(user);
    return self != nullptr && records != nullptr ? self->UpdateTranscripts(window, *records) : 0;
}

int32_t CTxImportUI::StaticNotify(int32_t code, uintptr_t user)
{
    auto* self = reinterpret_cast<CTxImportUI*>(user);
    // Answers 1 without an instance, as NotifyCallback does for every code.
    return self != nullptr ? self->NotifyCallback(code) : 1;
}

// ---------------------------------------------------------------- manager database

bool GetTranscriptManagerDatabasePath(std::string& path)
{
    namespace reg = platform::registry;
    reg::HKEY key = nullptr;
    if (reg::OpenKey(reg::HKEY_CURRENT_USER, kTxManagerDefaultsKey, reg::KEY_READ, &key) != reg::ERROR_SUCCESS)
        return false;
    uint32_t type = 0;
    std::vector<uint8_t> data;
    const bool read = reg::QueryValue(key, "DbPath", &type, &data) == reg::ERROR_SUCCESS;
    // Closed before the value is judged, so none of the returns below leaves the key open.
    reg::CloseKey(key);
    if (!read || type != reg::REG_SZ)
        return false;
    std::string folder(data.begin(), data.end());
    // Registry text usually includes its closing null, which would otherwise end up in the middle
    // of the joined path. Without a null, find gives npos and the whole text is kept.
    folder = folder.substr(0, folder.find('\0'));
    if (folder.empty())
        return false;
    // The separator follows the style of the stored folder: "C:\PM" becomes "C:\PM\history.mdb"
    // and "/data/pm" becomes "/data/pm/history.mdb". A folder that already ends in either
    // separator gets no second one.
    const char sep = folder.find('\\') != std::string::npos ? '\\' : '/';
    if (folder.back() != '\\' && folder.back() != '/')
        folder += sep;
    // path is set even when the file is missing and the answer is false; the earlier returns leave
    // it untouched.
    path = folder + "history.mdb";
    return Exists(path);
}

}  // namespace cui
