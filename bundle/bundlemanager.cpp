// The bundle manager: the open bundle, its working folder, packages, paths,
// links, the index, the change events and the auto-save record.
#include "bundle/bundlemanager.h"

#include "base/instanceslot.h"
#include "base/sdlogger.h"
#include "bundle/bundleview.h"
#include "base/lascii.h"
#include "foundation/lbyteorder.h"
#include "base/lfiletest.h"
#include "platform/fs/fs.h"
#include "util/nativepath.h"
#include "util/pathfs.h"
#include "util/oledate.h"
#include "util/textutil.h"
#include "util/threadcheck.h"
#include "util/xdirectory.h"
#include "util/xerr.h"
#include "util/xfilesys.h"
#include "util/xmlcatalog.h"
#include "util/xtemp.h"

#include <cerrno>
#include <cstdio>
#include <set>
#include <sys/stat.h>

namespace {

// Made at the first call, so it does not depend on the order in which static objects of other
// source files are built.
TInstanceSlot<CBundleManager>& Slot()
{
    static TInstanceSlot<CBundleManager> slot;
    return slot;
}

// Empty unless a test sets it; an empty hook lets Initialize go on.
CBundleManager::InitializeHook& InitHook()
{
    static CBundleManager::InitializeHook hook;
    return hook;
}

constexpr char kBundleDocumentName[] = "bundle.xml";
constexpr char kBlankLogo[] = "BlankLogo.gif";
constexpr char kBundleDtd[] = "bundle2003_07_25.dtd";
constexpr char kLinkDtd[] = "transcriptlinkdata2003_07_25.dtd";
constexpr char kVideoDtd[] = "bndr2001_02_12.dtd";

// Stored paths may use either separator, so every split below accepts both.
bool IsSep(char c) { return c == '/' || c == '\\'; }

// The folder part of a path, without a trailing separator unless it is the
// root; empty for a bare name.
std::string FolderOf(const std::string& path)
{
    // "/w/b1/bundle.xml" gives "/w/b1", and "/bundle.xml" gives "/".
    const size_t cut = path.find_last_of("/\\");
    if (cut == std::string::npos)
        return {};
    if (cut == 0)
        return path.substr(0, 1);
    return path.substr(0, cut);
}

// The part after the last separator; a path that ends in a separator gives an empty name.
std::string NameOf(const std::string& path)
{
    const size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// Mode 0700: only the user who runs the program can enter the folder.
bool MakeFolder(const std::string& path) { return pathfs::MakeFolder(StoredPath(path), 0700) == 0; }

// A plain file name: no folder part, not "." or "..".
bool IsPlainName(const std::string& name)
{
    // Asked before a logo name is joined to the working folder, so that the copy and the removal
    // of a logo stay directly inside that folder.
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string::npos;
}

// Where "<sep>Transcripts<sep><id>" starts in the path (any case), or npos.
size_t FindTranscriptStep(const std::string& path, const std::string& id)
{
    const std::string step = "Transcripts";
    // The bound leaves room for two separators, the step and the id, so no index below runs past
    // the end. With id "ab", "/w/Transcripts/ab.xml" matches at 2. Only the start of the last name
    // is compared, which is why the ".xml" after the id does not matter.
    for (size_t i = 0; i + step.size() + id.size() + 2 <= path.size(); ++i) {
        if (!IsSep(path[i]) || !IsSep(path[i + 1 + step.size()]))
            continue;
        if (AsciiEqualNoCase(std::string_view(path).substr(i + 1, step.size()), step) &&
            AsciiEqualNoCase(std::string_view(path).substr(i + 2 + step.size(), id.size()), id))
            return i;
    }
    return std::string::npos;
}

uint32_t PackedDate(const COleDateTime& date)
{
    // An invalid date answers -1 for its parts, which would set all bits of the packed value; 0
    // stands for "no date" instead.
    if (date.GetStatus() != COleDateTime::valid)
        return 0;
    // Year, month and day from the high bits down: 25 July 2003 becomes 0x07D30719. Later dates
    // give larger numbers.
    return uint32_t(date.GetYear()) << 16 | uint32_t(date.GetMonth()) << 8 | uint32_t(date.GetDay());
}

uint32_t PackedTime(const COleDateTime& date)
{
    if (date.GetStatus() != COleDateTime::valid)
        return 0;
    // 14:30 becomes 0x0E1E; the seconds are dropped.
    return uint32_t(date.GetHour()) << 8 | uint32_t(date.GetMinute());
}

}  // namespace

// ---------------------------------------------------------------- the transcript library's look-ups

// The open bundle as the transcript library sees it: read only, and never
// making a bundle where none is open.
class CBundleManager::CTXAdapter : public CTXBundleServices {
public:
    // Keeps references to the manager that owns it. DeInitialize must take it away from the
    // transcript library before the manager goes.
    explicit CTXAdapter(const CBundleManager& manager) : m_view(manager), m_manager(manager) {}

    const CTXBundleView& GetCurrentBundle() const override { return m_view; }
    void GetBundlePath(std::string& path, const std::string& contentId) const override
    {
        path = m_manager.GetTranscriptVideoPath(CContentId(BundleEvent::kDataTypeTranscript, contentId));
    }
    void GetTranscriptFilePath(std::string& path, const std::string& contentId) const override
    {
        path = m_manager.GetTranscriptFilePath(CContentId(BundleEvent::kDataTypeTranscript, contentId));
    }

private:
    class View : public CTXBundleView {
    public:
        explicit View(const CBundleManager& manager) : m_manager(manager) {}
        // Answers false and leaves the record untouched when no bundle is open or the bundle has
        // no such transcript.
        bool GetTranscript(const std::string& contentId, CTXBundleTranscript& record) const override
        {
            const CContentId id(BundleEvent::kDataTypeTranscript, contentId);
            CPubBundleTranscript transcript;
            if (!m_manager.ReadTranscript(id, transcript))
                return false;
            // The id that was asked for, kept beside the GUID that the stored record carries.
            record.strContentId = contentId;
            record.strTitle = transcript.strName;
            record.strGuid = transcript.strGuid;
            record.dwDate = PackedDate(transcript.date);
            record.dwTime = PackedTime(transcript.date);
            record.bDraft = transcript.bIsDraft;
            record.strFilePath = m_manager.GetTranscriptFilePath(id);
            return true;
        }

    private:
        const CBundleManager& m_manager;
    };

    View m_view;
    const CBundleManager& m_manager;
};

// ---------------------------------------------------------------- small records

bool CPTZAutoSaveSettings::Save(const char* location)
{
    SettingsBatch batch;
    (void)CDrxSettings::Save(location);  // the base only keeps the location
    // Inside the batch: its Commit answers for every write.
    (void)WriteString("TempFolder", TempFolder);
    (void)WriteString("PTZFileName", PTZFileName);  // the batch's Commit answers for it
    (void)WriteInt("AutoSaveActive", AutoSaveActive ? 1 : 0);  // the batch's Commit answers for it
    (void)WriteInt("BundleDirty", BundleDirty ? 1 : 0);  // the batch's Commit answers for it
    return batch.Commit();
}

bool CPTZAutoSaveSettings::Load(const char* location)
{
    CDrxSettings::Load(location);
    GetString("TempFolder", TempFolder, "", 256);
    GetString("PTZFileName", PTZFileName, "", 256);
    GetBool("AutoSaveActive", AutoSaveActive, false);
    GetBool("BundleDirty", BundleDirty, false);
    // Success is answered whatever was found, so a caller judges the record by its values, first
    // of all AutoSaveActive.
    return true;
}

const std::string& CGuid::GetText() const
{
    // The text is made at the first request and kept. This writes to the object in a const call,
    // so one CGuid must not be used by two threads at once.
    if (m_text.empty())
        m_text = QVFC::ToAsciiLower(FormatGuid(m_guid));
    return m_text;
}

// ---------------------------------------------------------------- instance

CBundleManager::CBundleManager() = default;

CBundleManager::~CBundleManager()
{
    // The bundle's folder may lie inside the reader's.
    m_pBundle.reset();
    m_pReader.reset();
}

CBundleManager* CBundleManager::GetInstance()
{
    QV_ASSERT_ONE_THREAD();
    // A null from the maker comes back to the caller, and InstallBundleLibraryDefaults turns it
    // into false.
    return Slot().GetOrMake([] {
        std::unique_ptr<CBundleManager> manager(new CBundleManager());
        if (!manager->Initialize()) {
            SDLOG_ERROR("The bundle manager could not be initialised");
            // Initialize fails only at the hook, before it subscribes or installs anything, so
            // dropping the object needs no DeInitialize.
            manager.reset();
        }
        return manager;
    });
}

// Never makes a manager, which is what code that may run after DeleteInstance needs.
CBundleManager* CBundleManager::ExistingInstance() { return Slot().Get(); }

void CBundleManager::DeleteInstance()
{
    CBundleManager* manager = Slot().Get();
    if (!manager)
        return;
    // Must come before Destroy: it takes the look-ups back from the transcript library and ends
    // the subscriptions, while the destructor's own code only frees the bundle and the reader.
    manager->DeInitialize();
    Slot().Destroy();
}

// Uses the stored form with a backslash. Code that opens the file itself takes
// GetBundleIndexNativeFile, which converts the path.
std::string CBundleManager::GetBundleIndexPath() const { return GetWorkingFolderPath() + "\\BundleIndex.xml"; }

namespace {

// The one crossing of the resolvers below: an empty path stays empty.
NativePath ResolvedNative(const std::string& stored) { return NativePath(StoredPath(stored)); }

}  // namespace

NativePath CBundleManager::GetBundleIndexNativeFile() const { return ResolvedNative(GetBundleIndexPath()); }

void CBundleManager::SetInitializeHookForTest(InitializeHook hook) { InitHook() = std::move(hook); }

std::string CBundleManager::ProducerName() const { return "CBundleManager"; }
std::string CBundleManager::ConsumerName() const { return "CBundleManager"; }

bool CBundleManager::Initialize()
{
    // Runs first, so that a refusal leaves nothing to undo.
    if (const InitializeHook& hook = InitHook(); hook && !hook())
        return false;
    SDLOG_DEBUG("CBundleManager Initialized");
    m_pReader.reset();
    // Codes not named in these loops are never asked for. A code added here also needs its case in
    // Consume.
    for (int32_t code : {BundleEvent::kTxAdded, BundleEvent::kTxRemoved, BundleEvent::kTxChanged})
        Subscribe(BundleEvent::kSourceTranscripts, code);
    // kDocAdded is left out; an exhibit enters the bundle through kDocExhibitAdded.
    for (int32_t code : {BundleEvent::kDocExhibitAdded, BundleEvent::kDocRemoved, BundleEvent::kDocChanged})
        Subscribe(BundleEvent::kSourceDocuments, code);
    for (int32_t code :
         {BundleEvent::kLinkAdded, BundleEvent::kLinkRemoved, BundleEvent::kLinkCode41, BundleEvent::kLinksRemoved})
        Subscribe(BundleEvent::kSourceLinks, code);
    // Another producer may hold the closing event already, so it is registered only when free.
    if (!IsEventRegistered(BundleEvent::kSourceBundle, BundleEvent::kBundleClosing))
        RegisterEvent(BundleEvent::kSourceBundle, BundleEvent::kBundleClosing);
    RegisterEvent(BundleEvent::kSourceBundle, BundleEvent::kBundleSaved);
    m_pBundle.reset();
    m_bAutoSaveActive = false;
    // Stamped into each new bundle and again at each save, whatever version an opened bundle had.
    m_nBundleVersion = 5;
    m_pTXServices = std::make_unique<CTXAdapter>(*this);
    // Keeps the look-ups that were installed before, to be put back by DeInitialize.
    m_pTXServicesBefore = CTXBundleServices::SetInstance(m_pTXServices.get());
    m_bTXInstalled = true;
    return true;
}

void CBundleManager::DeInitialize()
{
    SDLOG_DEBUG("CBundleManager DeInitialized");
    // The look-ups go before the bundle does, so the transcript library cannot ask about a bundle
    // that is being taken down.
    if (m_bTXInstalled) {
        // Only our own look-ups are taken away; one installed after us stays.
        if (&CTXBundleServices::GetInstance() == m_pTXServices.get())
            CTXBundleServices::SetInstance(m_pTXServicesBefore);
        m_bTXInstalled = false;
    }
    m_pBundle.reset();
    m_pReader.reset();
    // Works without an open bundle, because it writes a record of default values.
    if (m_bAutoSaveActive)
        ClearAutoSaveSettings();
    UnsubscribeAll();
    UnregisterAll();
    // The data folder was the manager's: a new manager starts without one.
    SetBundleDataFolder(std::string());
}

void CBundleManager::Report(const std::string& text)
{
    SDLOG_ERROR(text);
    // Without a message object the text reaches the log alone.
    if (m_pMessages)
        m_pMessages->ShowError(text);
}

// ---------------------------------------------------------------- the open bundle

CPubBundle* CBundleManager::GetCurrentBundle()
{
    // Makes an empty bundle when none is open, so the result is never null. Code that must not
    // bring a bundle into being, such as the const path look-ups, tests m_pBundle itself.
    if (!m_pBundle) {
        m_pBundle = std::make_unique<CPubBundle>();
        m_pBundle->SetDateTime(COleDateTime::GetCurrentTime());
        m_pBundle->SetVersion(m_nBundleVersion);
        // m_pBundle must be set by now: copying the logo asks for the working folder, which calls
        // GetCurrentBundle again and would otherwise make a second bundle, and so on without end.
        ApplyCoverPageSettings(*m_pBundle);
    }
    return m_pBundle.get();
}

void CBundleManager::ApplyCoverPageSettings(CPubBundle& bundle)
{
    // Without a cover-page source, or when it cannot be loaded, the bundle keeps the publisher it
    // has.
    CCoverPageCompany company;
    if (!m_pCoverPage || !m_pCoverPage->Load(company))
        return;
    CPubBundlePublisher publisher = bundle.GetPublisher();
    publisher.strCompanyName = company.strCompanyName;
    publisher.strAddress = company.strAddress;
    publisher.strCity = company.strCity;
    publisher.strState = company.strState;
    publisher.strZipCode = company.strZipCode;
    publisher.strPhone = company.strPhoneNumber;
    publisher.strFax = company.strFaxNumber;
    publisher.strEmail = company.strEmailAddress;
    publisher.strSchedulingPage = company.strSchedulingPage;
    // A logo needs both a source file and a plain target name; otherwise the text fields alone are
    // taken over.
    if (!company.strLogoPath.empty() && IsPlainName(company.strLogo)) {
        // For a new bundle this creates the working folder on disk, so a configured logo means
        // that even an empty bundle has a folder.
        const std::string folder = GetWorkingFolder();
        if (!folder.empty()) {
            // An empty name would make the path the folder itself, and a name with a folder part
            // would point elsewhere; neither is removed.
            if (IsPlainName(publisher.strLogo))
                // An old logo left behind is only a file the bundle no longer names.
                (void)pathfs::Remove(StoredPath(folder + "/" + publisher.strLogo));
            // 0 means success. The publisher names the new logo only after the file is in place.
            if (XFileSys::ReplaceWithCopy(company.strLogoPath, folder + "/" + company.strLogo) == 0)
                publisher.strLogo = company.strLogo;
            else
                SDLOG_WARN("The cover-page logo could not be copied: " + company.strLogoPath);
        }
    }
    bundle.SetPublisher(publisher, false);
}

bool CBundleManager::CloseBundle()
{
    if (m_pBundle) {
        // Fired while the bundle still exists, so receivers can read it one last time. Unsaved
        // changes are not asked about here; that is left to the caller.
        FireSimple(BundleEvent::kSourceBundle, BundleEvent::kBundleClosing);
        m_pBundle.reset();
    }
    return true;
}

bool CBundleManager::HasBundlePackage() const { return m_pBundle && !m_pBundle->GetPTZFileName().empty(); }

bool CBundleManager::IsBundleEmpty() const
{
    // No open bundle counts as empty, and asking does not make one.
    if (!m_pBundle)
        return true;
    if (!m_pBundle->GetExhibits().empty())
        return false;
    return m_pBundle->GetTranscripts().empty();
}

void CBundleManager::ReplaceWithEmptyBundle()
{
    // Dropped first, because GetCurrentBundle would otherwise hand back the old bundle.
    m_pBundle.reset();
    // A working folder made later for this bundle holds nothing but its own files and is to go
    // with it.
    GetCurrentBundle()->SetDeleteFolder(true);
}

namespace {

// Why a package did not open, for the log and the user.
std::string PackageFailure(const std::string& path, int32_t result, const CReaderPTZ& reader)
{
    const std::string& member = reader.FailedMember();
    std::string why;
    switch (result) {
    case kPtzNoPackage:
        why = "the file does not exist";
        break;
    case kPtzNotArchive:
        why = "it is not a bundle package (no zip archive can be read from it)";
        break;
    case kPtzSignatureFailed:
        why = "its contents do not match its signature (the package is damaged or was changed)";
        break;
    default:
        switch (reader.MemberFailure()) {
        case ZipExtractFailure::TooLarge:
            why = "its member \"" + member + "\" holds more than " + std::to_string(BundleMaxXmlBytes()) +
                  " bytes, the most a bundle document may hold";
            break;
        case ZipExtractFailure::Damaged:
            why = "its member \"" + member + "\" is damaged";
            break;
        case ZipExtractFailure::UnsafeName:
            why = "its member \"" + member + "\" is named to lie outside the bundle's folder";
            break;
        case ZipExtractFailure::NotWritten:
        case ZipExtractFailure::NoFolder:
            why = member.empty() ? std::string("a file it holds could not be extracted (the package is damaged, or "
                                               "the disk is full)")
                                 : "its member \"" + member + "\" could not be written to a temporary folder";
            break;
        case ZipExtractFailure::None:
            why = "it holds no bundle document";
            break;
        }
        break;
    }
    return "Unable to open the bundle package " + path + ": " + why + ".";
}

}  // namespace

bool CBundleManager::OpenBundle(const std::string& path, const PtzOpenProgress& progress)
{
    m_strLastOpenError.clear();
    m_bOpenCancelled = false;
    // Checked before the closing event, so a refused call leaves the open bundle, its listeners
    // and the auto-save record as they were.
    if (GetCurrentBundle()->IsModified()) {
        m_strLastOpenError = "Unable to open " + path + ": the open bundle has changes that are not saved.";
        return false;
    }
    FireSimple(BundleEvent::kSourceBundle, BundleEvent::kBundleClosing);
    if (m_pBundle) {
        // The record names the working folder of the bundle that is about to go, so it is cleared
        // first.
        if (m_bAutoSaveActive)
            ClearAutoSaveSettings();
        m_pBundle.reset();
    }
    // After the bundle, whose document may lie in the folder the reader removes.
    m_pReader.reset();

    // The ending alone decides, case ignored: ".ptz" is a package to extract, and anything else is
    // taken as a bundle document.
    if (!QVFC::AsciiEndsWithNoCase(path, ".ptz")) {
        std::string documentPath = path;
        bool ownCopy = false;
        // A folder laid out as a bundle is worked on as a copy, so edits do not touch the original
        // until it is saved elsewhere. A document of another name is opened in place.
        if (AsciiEqualNoCase(NameOf(path), kBundleDocumentName)) {
            ownCopy = CopyBundleFolderToTemp(path, documentPath);
            // With the path emptied, a failed copy does not end in the original being opened in
            // its place.
            if (!ownCopy)
                documentPath.clear();
        }
        auto bundle = std::make_unique<CPubBundle>(documentPath);
        // Only a folder we made is ours to remove; another document is
        // edited where it lies.
        bundle->SetDeleteFolder(ownCopy);
        if (!bundle->IsLoaded()) {
            m_strLastOpenError = "Unable to open the bundle document " + path +
                                 (bundle->GetLoadRefusal().empty() ? "." : ": " + bundle->GetLoadRefusal());
            bundle.reset();  // removes the copy
            ReplaceWithEmptyBundle();
            SDLOG_ERROR(m_strLastOpenError);
            return false;
        }
        // Without a package name SaveCurrentBundle stops after writing the XML document.
        bundle->SetPTZFileName("");
        m_pBundle = std::move(bundle);
    } else {
        // Held locally until all has gone well. On failure the reader is dropped, and what it
        // extracted goes with it.
        auto reader = std::make_unique<CReaderPTZ>();
        std::string folder;
        const int32_t result = reader->Open(path, folder, false, progress);
        m_bOpenCancelled = result == kPtzCancelled;
        std::unique_ptr<CPubBundle> bundle;
        if (result == kPtzOpened) {
            // Joined without a separator, so the folder that Open answers has to end in one.
            bundle = std::make_unique<CPubBundle>(folder + kBundleDocumentName);
            if (!bundle->IsLoaded()) {
                const std::string& refusal = bundle->GetLoadRefusal();
                m_strLastOpenError = "Unable to open the bundle package " + path + ": " +
                                     (refusal.empty() ? std::string("its bundle document \"") + kBundleDocumentName +
                                                            "\" could not be read."
                                                      : refusal);
                bundle.reset();
            }
        } else if (!m_bOpenCancelled) {
            m_strLastOpenError = PackageFailure(path, result, *reader);
        }
        // Three cases meet here: a cancelled opening, a package that did not open, and one whose
        // document could not be read. The first leaves the error text empty, so a caller can tell
        // it from the other two.
        if (!bundle) {
            reader.reset();  // removes what was extracted
            ReplaceWithEmptyBundle();
            // The record was cleared above; this writes it anew for the empty bundle and, in doing
            // so, gives that bundle a working folder.
            if (m_bAutoSaveActive)
                WriteAutoSaveSettings();
            if (m_bOpenCancelled)
                SDLOG_DEBUG("The opening of the bundle package " + path + " was cancelled");
            else
                SDLOG_ERROR(m_strLastOpenError);
            return false;
        }
        // Remembered so that a later save writes back into the same package.
        bundle->SetPTZFileName(path);
        bundle->SetDeleteFolder(false);  // the reader removes its folder
        // Reader and bundle are both in place before the opened event, because receivers ask the
        // manager for the new bundle while it is delivered.
        m_pReader = std::move(reader);
        m_pBundle = std::move(bundle);
        if (m_bAutoSaveActive)
            WriteAutoSaveSettings();
    }
    FireSimple(BundleEvent::kSourceBundle, BundleEvent::kBundleOpened);
    return true;
}

bool CBundleManager::CopyBundleFolderToTemp(const std::string& bundleXmlPath, std::string& copyPath)
{
    std::string temp = GetTempFolderPath();
    if (temp.empty())
        return false;
    if (!IsSep(temp.back()))
        temp += '/';
    const GUID guid = CreateGuid();
    char name[64];
    // The GUID's 128 bits as four hexadecimal numbers: Data2 0x1234 and Data3 0xABCD print
    // together as "abcd1234". At most 32 characters result, so the 64-byte buffer is ample.
    std::snprintf(name, sizeof name, "%x%x%x%x", guid.Data1, uint32_t(guid.Data2) | uint32_t(guid.Data3) << 16,
                  QVFC::LoadLE32(guid.Data4), QVFC::LoadLE32(guid.Data4 + 4));
    const std::string folder = temp + name;
    if (!MakeFolder(folder))
        return false;
    std::string source = NativePath(StoredPath(FolderOf(bundleXmlPath))).native();
    // A bare "bundle.xml" has no folder part and means the current folder; without this the "/"
    // added below would copy from the root.
    if (source.empty())
        source = ".";
    CStdFolderCopy copy(false, false, false);
    if (!copy.CopyFolder(source + "/", "", folder + "/")) {
        // A partial copy would open as a bundle missing its files.
        CStdFolderCopy(false, false, false).DeleteFolderTree(folder + "/");
        return false;
    }
    // Set only after a complete copy; on failure the caller's path is unchanged.
    copyPath = folder + "/" + NameOf(bundleXmlPath);
    return true;
}

// ---------------------------------------------------------------- working folder

bool CBundleManager::CreateWorkingFolder(std::string& folderOut)
{
    CPubBundle* bundle = GetCurrentBundle();
    // A bundle that has a document already has its folder, and a second one would part it from its
    // files.
    if (!bundle->GetDocumentPath().empty())
        return false;
    std::string temp = GetTempFolderPath();
    if (temp.empty())
        return false;
    if (!IsSep(temp.back()))
        temp += '/';
    // A new name of our own, made with mode 0700; an existing folder of that
    // name is not ours to delete.
    const std::string folder = temp + CGuid().GetText();
    if (!MakeFolder(folder)) {
        SDLOG_ERROR("Unable to create the working folder " + folder);
        return false;
    }
    if (!GetWorkingFolderPath().empty())
        // Without the blank logo the cover page shows none; the folder works.
        (void)XFileSys::CopyFileExclusive(GetWorkingFolderPath() + "/" + kBlankLogo, folder + "/" + kBlankLogo);

    const std::string dtdFolder = XMLProgramFolder();
    // Without the program's DTDs the folder still works (the catalog finds
    // them elsewhere); then missing copies are no failure.
    const bool fallback = !pathfs::FileExists(StoredPath(dtdFolder + "/" + kBundleDtd));
    if (!fallback && XFileSys::CopyFileExclusive(dtdFolder + "/" + kBundleDtd, folder + "/" + kBundleDtd) != 0)
        return false;
    // The subfolders come before the DTD copies that go into them.
    for (const char* sub : {"Transcripts", "Exhibits", "Links"})
        if (!MakeFolder(folder + "/" + sub))
            return false;
    if (XFileSys::CopyFileExclusive(dtdFolder + "/" + kLinkDtd, folder + "/Links/" + kLinkDtd) != 0 && !fallback)
        return false;
    if (!MakeFolder(folder + "/Video"))
        return false;
    if (XFileSys::CopyFileExclusive(dtdFolder + "/" + kVideoDtd, folder + "/Video/" + kVideoDtd) != 0 && !fallback)
        return false;

    bundle->SetDeleteFolder(true);
    // Gives the bundle its document. From here on GetWorkingFolder answers this folder and no
    // longer tries to make one.
    if (!bundle->SetDocumentPath(folder + "/" + kBundleDocumentName)) {
        Report("Unable to write the bundle document in " + folder);
        return false;
    }
    // Must stay after SetDocumentPath: writing the record calls GetWorkingFolder, which would come
    // back into this function while the bundle had no document path.
    if (m_bAutoSaveActive)
        WriteAutoSaveSettings();
    CPubBundlePublisher publisher = bundle->GetPublisher();
    publisher.strLogo = kBlankLogo;
    bundle->SetPublisher(publisher, false);
    folderOut = folder;
    return true;
}

// Not a plain getter. The first call for a new bundle makes the folder with its subfolders and
// document, and an empty answer means that this failed.
std::string CBundleManager::GetWorkingFolder()
{
    CPubBundle* bundle = GetCurrentBundle();
    if (!bundle->GetDocumentPath().empty())
        return FolderOf(bundle->GetDocumentPath());
    std::string folder;
    if (!CreateWorkingFolder(folder))
        return {};
    return folder;
}

std::string CBundleManager::GetBundleSubfolder(const std::string& name)
{
    const std::string working = GetWorkingFolder();
    if (working.empty())
        return {};
    std::string folder = working + "/" + name;
    if (!IsSep(folder.back()))
        folder += '/';
    if (!pathfs::FolderExists(StoredPath(folder))) {
        XDirectory directory;
        // A failure is logged and the path is answered all the same, so the caller meets the
        // problem when it first uses the folder.
        if (!directory.Open(folder, 0x03))
            SDLOG_ERROR("Unable to create the bundle folder " + folder);
    }
    return folder;
}

// ---------------------------------------------------------------- paths

std::string CBundleManager::GetBundlePath(const std::string& path, const std::string& pathType)
{
    return GetBundlePath(*GetCurrentBundle(), path, pathType);
}

std::string CBundleManager::GetBundlePath(const CPubBundle& bundle, const std::string& path,
                                          const std::string& pathType)
{
    // Only the type "RELATIVE", in any case, is resolved against the bundle; a path of another
    // type is taken as it stands.
    std::string resolved = AsciiEqualNoCase(pathType, "RELATIVE") ? ResolveBundlePath(path, "RELATIVE", &bundle) : path;
    // Doubled backslashes go, after the first two (a share's prefix stays);
    // slashes are left alone, so a URL keeps its "//".
    std::string collapsed = resolved.substr(0, 2);
    // "\\srv\\docs" becomes "\\srv\docs". A path of two characters or fewer never enters the loop,
    // so back() is not called on an empty text.
    for (size_t i = collapsed.size(); i < resolved.size(); ++i)
        if (!(resolved[i] == '\\' && collapsed.back() == '\\'))
            collapsed += resolved[i];
    return collapsed;
}

bool CBundleManager::ReadTranscript(const CContentId& id, CPubBundleTranscript& record) const
{
    // The way in for the const look-ups. When it answers true, m_pBundle is set, and the callers
    // rely on that when they use it without a test of their own.
    return m_pBundle && m_pBundle->GetTranscript(id, record);
}

std::string CBundleManager::GetTranscriptFilePath(const CContentId& id) const
{
    CPubBundleTranscript record;
    if (!ReadTranscript(id, record))
        return {};
    return GetBundlePath(*m_pBundle, record.strPath, record.strPathType);
}

std::string CBundleManager::GetTranscriptVideoPath(const CContentId& id) const
{
    const std::string path = GetTranscriptFilePath(id);
    // No path, whether for want of a bundle or of the transcript, stays an empty answer instead of
    // becoming a companion path built on nothing.
    return path.empty() ? path : TranscriptCompanionPath(path, id.GetIdText(), "Video");
}

std::string CBundleManager::GetTranscriptLinksPath(const CContentId& id) const
{
    const std::string path = GetTranscriptFilePath(id);
    return path.empty() ? path : TranscriptCompanionPath(path, id.GetIdText(), "Links");
}

NativePath CBundleManager::GetTranscriptNativeFile(const CContentId& id) const
{
    return ResolvedNative(GetTranscriptFilePath(id));
}

NativePath CBundleManager::GetTranscriptVideoNativeFile(const CContentId& id) const
{
    return ResolvedNative(GetTranscriptVideoPath(id));
}

NativePath CBundleManager::GetTranscriptLinksNativeFile(const CContentId& id) const
{
    return ResolvedNative(GetTranscriptLinksPath(id));
}

NativePath CBundleManager::GetExhibitNativeFile(const CContentId& id) const
{
    return ResolvedNative(GetExhibitFilePath(id));
}

std::string CBundleManager::GetExhibitFilePath(const CContentId& id) const
{
    CPubBundleExhibit exhibit;
    CPubBundleLocator locator;
    // Only the exhibit's first locator counts for the path; an exhibit without one has none.
    if (!m_pBundle || !m_pBundle->GetExhibit(id, exhibit) || !exhibit.GetLocator(0, locator))
        return {};
    return GetBundlePath(*m_pBundle, locator.strPath, locator.strPathType);
}

// ---------------------------------------------------------------- links

bool CBundleManager::GetTranscriptLinkList(const CContentId& id, std::unique_ptr<CTranscriptLinkList>& list,
                                           bool create)
{
    CPubBundleTranscript record;
    if (!ReadTranscript(id, record))
        return false;
    const std::string path = GetBundlePath(*m_pBundle, record.strPath, record.strPathType);
    const size_t step = FindTranscriptStep(path, id.GetIdText());
    // A transcript stored outside a "Transcripts" folder, or under a name that does not start with
    // its id, has no place for a link file.
    if (step == std::string::npos)
        return false;
    const char sep = path[step];
    // With step 2 in "/w/Transcripts/ab.xml" and GUID "ab" this gives "/w/Links/ab.xml". The
    // separator found in the path is used again, so the new path keeps the same style.
    const std::string linkPath = path.substr(0, step + 1) + "Links" + sep + record.strGuid + ".xml";
    if (pathfs::FileExists(StoredPath(linkPath))) {
        auto loaded = std::make_unique<CTranscriptLinkList>(linkPath);
        // A link file that exists but cannot be read fails the call even with create set, so it is
        // not overwritten by an empty list.
        if (!loaded->IsValid())
            return false;
        list = std::move(loaded);
        return true;
    }
    if (!create)
        return false;
    auto made = std::make_unique<CTranscriptLinkList>();
    CTranscriptLinks links;
    links.SetGuid(record.strGuid);
    if (!made->IsValid() || !links.IsValid() || !made->AddLinks(links))
        return false;
    // The list is handed out only once its file exists, so a later call finds the same links on
    // disk.
    if (!made->SaveAs(linkPath))
        return false;
    list = std::move(made);
    return true;
}

std::shared_ptr<CTranscriptLinks> CBundleManager::GetTranscriptLinks(const CContentId& id)
{
    std::unique_ptr<CTranscriptLinkList> list;
    // Asked without create: merely reading the links leaves no new file behind.
    if (!GetTranscriptLinkList(id, list, false))
        return {};
    return std::shared_ptr<CTranscriptLinks>(list->GetTranscriptLinks(id.GetIdText()));
}

bool CBundleManager::GetLinkedExhibits(const CContentId& id, std::map<std::string, CPubBundleExhibit>& exhibits)
{
    if (!m_pBundle || m_pBundle->GetExhibits().empty())
        return true;
    exhibits.clear();
    const std::shared_ptr<CTranscriptLinks> links = GetTranscriptLinks(id);
    // False means that no links could be read; a transcript whose list has no entries ends in true
    // with an empty map.
    if (!links)
        return false;
    // The ids are compared, never put into a query: they come from files.
    std::set<std::string> linked;
    // The set takes out repeats: an exhibit linked from three ranges is listed once.
    for (int32_t i = 0; i < links->GetLinkCount(); ++i)
        if (const auto link = links->GetLink(i))
            linked.insert(link->GetExhibitId());
    // The result is keyed by display name, so the caller gets it sorted by name; of two linked
    // exhibits with the same name, the first one met is kept.
    for (const auto& [guid, exhibit] : m_pBundle->GetExhibits())
        if (linked.count(guid))
            exhibits.emplace(exhibit.GetDisplayName(), exhibit);
    return true;
}

bool CBundleManager::GetLinkRanges(const CContentId& transcript, const CContentId& exhibit,
                                   std::vector<CTranscriptRange>& ranges)
{
    // Emptied before anything can fail, so false comes with no ranges left over from an earlier
    // call.
    ranges.clear();
    const std::shared_ptr<CTranscriptLinks> links = GetTranscriptLinks(transcript);
    if (!links)
        return false;
    for (int32_t i = 0; i < links->GetLinkCount(); ++i) {
        const auto link = links->GetLink(i);
        // Ids are compared exactly, case included, like the equality of CContentId.
        if (!link || link->GetExhibitId() != exhibit.GetIdText())
            continue;
        int32_t page = 0, line = 0, pos = 0;
        link->GetStartValues(page, line, pos);
        const CTranscriptPoint start{uint32_t(page), uint32_t(line), uint32_t(pos)};
        // Fills the same three variables again, which works because the start point has already
        // taken its values.
        link->GetEndValues(page, line, pos);
        const CTranscriptPoint end{uint32_t(page), uint32_t(line), uint32_t(pos)};
        ranges.emplace_back(start, end);
    }
    return true;
}

// ---------------------------------------------------------------- saving and the index

bool CBundleManager::SaveCurrentBundle(bool addToIndex)
{
    CPubBundle* bundle = GetCurrentBundle();
    bundle->SetDateTime(COleDateTime::GetCurrentTime());
    bundle->SetVersion(m_nBundleVersion);
    // The XML goes first because the package is packed from the working folder; packing earlier
    // would store the previous state of the document.
    if (!bundle->SaveXML()) {
        Report(kSaveBundleFailedMessage);
        return false;
    }
    const std::string package = bundle->GetPTZFileName();
    // A bundle without a package is finished once its document is written. No saved event follows,
    // as that event stands for a written package.
    if (!QVFC::AsciiEndsWithNoCase(package, ".ptz"))
        return true;
    const int32_t result = CWriterPTZ::WritePackage(package, GetWorkingFolder());
    if (result != kPtzWritten) {
        // Marked as changed again, whatever the XML save did to the flag, so that OpenBundle goes
        // on refusing to replace a bundle whose package is out of date.
        bundle->SetModified(true);
        Report(kWritePackageFailedMessage);
        return false;
    }
    // The package now holds every change.
    bundle->SetModified(false);
    if (addToIndex) {
        // The package is already written, so trouble with the index is reported but does not make
        // the save fail.
        if (!AddBundleToIndex(package))
            Report("The bundle could not be entered in the bundle index: " + package);
        bundle->SetDeleteFolder(false);
    }
    // After the flag was cleared, so the record says the bundle has no unsaved changes.
    if (m_bAutoSaveActive)
        WriteAutoSaveSettings();
    FireSimple(BundleEvent::kSourceBundle, BundleEvent::kBundleSaved);
    return true;
}

bool CBundleManager::AddBundleToIndex(const std::string& packagePath)
{
    SDLOG_DEBUG("bool CBundleManager::AddBundleToIndex(const std::string&)");
    CPubBundleIndexItem item;
    if (!GetBundleIndexInfoFromBundle(packagePath, item))
        return false;
    CPubBundleIndex index;
    index.SetFileName(GetBundleIndexPath());
    // The index is read afresh for each entry, so changes made to the file since the last save are
    // kept. The file name has to be set before this.
    index.ReadIndex();
    // The item still has number -1 here: with a highest number of 12 in the file, it is entered as
    // 13.
    return index.AddIndexItem(item);
}

bool CBundleManager::GetBundleIndexInfoFromBundle(const std::string& path, CPubBundleIndexItem& item)
{
    SDLOG_DEBUG("bool CBundleManager::GetBundleIndexInfoFromBundle(const std::string&, CPubBundleIndexItem&)");
    // Declared before the bundle and so destroyed after it: the extracted document stays on disk
    // as long as the bundle that was loaded from it.
    CReaderPTZ reader;
    std::string documentPath = path;
    if (QVFC::AsciiEndsWithNoCase(path, ".ptz")) {
        std::string folder;
        if (reader.OpenBundleDocument(path, folder) != kPtzOpened) {
            SDLOG_ERROR("Unable to read Parvex Bundle in CBundleOpenDlg::AddPTZToIndex");
            return false;
        }
        documentPath = folder + kBundleDocumentName;
    }
    // A second bundle object, read from the package itself. The index entry thus describes what
    // was written, not what is open.
    CPubBundle bundle(documentPath);
    if (!bundle.IsLoaded())
        return false;
    item.strGuid = bundle.GetGuid();
    item.strTitle = bundle.GetCaseDescriptor().strCaseName;
    // Without a case name the file name stands in: "/cases/a1.ptz" gets the title "a1.ptz".
    if (item.strTitle.empty())
        item.strTitle = NameOf(path);
    item.dtDate = bundle.GetDateTime();
    item.strPath = path;
    item.strPathType = "FULL";
    item.strMatterNumber = bundle.GetCaseDescriptor().strNumber;
    item.strClientName = bundle.GetClient().strClientName;
    item.strClientReference = bundle.GetClient().strReference;
    return true;
}

// ---------------------------------------------------------------- auto-save

void CBundleManager::WriteAutoSaveSettings()
{
    // Without this test GetWorkingFolder would make a new bundle just to have something to record.
    if (!m_pBundle)
        return;
    CPTZAutoSaveSettings settings;
    // May create the working folder, and CreateWorkingFolder then calls this method once more. The
    // inner call finds the document path set and writes its record; the outer one writes it again.
    settings.TempFolder = GetWorkingFolder();
    settings.PTZFileName = m_pBundle->GetPTZFileName();
    settings.AutoSaveActive = true;
    settings.BundleDirty = m_pBundle->IsModified();
    if (!settings.Save())
        SDLOG_WARN("The auto-save record could not be written");
}

void CBundleManager::ClearAutoSaveSettings()
{
    // The record is overwritten with a freshly made one, not deleted. m_bAutoSaveActive stays as
    // it is, so auto-saving goes on with the next bundle.
    CPTZAutoSaveSettings settings;
    if (!settings.Save())
        SDLOG_WARN("The auto-save record could not be cleared");
}

// ---------------------------------------------------------------- events

void CBundleManager::Consume(CDrxEvent* event)
{
    if (!event)
        return;
    // Makes a bundle when none is open, so a change sent by bundle building can be what starts a
    // new one.
    CPubBundle* bundle = GetCurrentBundle();
    bool ok = true;
    switch (event->GetType()) {
    case BundleEvent::kSourceLinks:
        // The links live in files of their own; the bundle has nothing to take over and only notes
        // that its package is out of date.
        bundle->SetModified(true);
        if (m_bAutoSaveActive)
            WriteAutoSaveSettings();
        return;
    case BundleEvent::kSourceDocuments: {
        // The type number alone does not prove the class, so an event of another class under the
        // same number is ignored.
        auto* documentEvent = dynamic_cast<CPubBundleDocumentEvent*>(event);
        if (!documentEvent)
            return;
        const CPubBundleExhibit* exhibit = documentEvent->GetExhibit();
        // Removal needs just the id. Adding and changing need the record, and without one nothing
        // is done and no failure is reported.
        if (event->GetCode() == BundleEvent::kDocRemoved)
            ok = bundle->RemoveExhibit(documentEvent->GetContentId());
        else if (event->GetCode() == BundleEvent::kDocExhibitAdded && exhibit)
            ok = bundle->AddExhibit(*exhibit);
        else if (event->GetCode() == BundleEvent::kDocChanged && exhibit)
            ok = bundle->UpdateExhibit(*exhibit);
        break;
    }
    case BundleEvent::kSourceTranscripts: {
        auto* txEvent = dynamic_cast<CPubBundleTxEvent*>(event);
        if (!txEvent)
            return;
        const CPubBundleTranscript* record = txEvent->GetTranscript();
        if (event->GetCode() == BundleEvent::kTxRemoved) {
            ok = bundle->RemoveTranscript(txEvent->GetContentId());
        } else if (event->GetCode() == BundleEvent::kTxAdded && record) {
            // The record belongs to the sender and is const, while AddTranscript takes one it may
            // change, so it gets a copy.
            CPubBundleTranscript copy(*record);
            ok = bundle->AddTranscript(copy);
        } else if (event->GetCode() == BundleEvent::kTxChanged && record) {
            ok = bundle->UpdateTranscript(*record);
        }
        break;
    }
    default:
        return;
    }
    if (!ok)
        Report(kBundleChangeFailedMessage);
}
