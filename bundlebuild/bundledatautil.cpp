/*
 * Runs a bundle import or update in the order transcripts, exhibits, video, links, taking the
 * source's contents through overridable hooks that the base class answers with false. A transcript
 * or exhibit is fetched, its GUID checked, any replacement confirmed and its file put in place
 * with a backup; then a controller takes the record, except for a replaced exhibit, and a refusal
 * undoes the file. m_currentId, m_cancelled, m_failedIds and the error list carry outcomes from
 * one phase to the next. Prompts, transcript re-saving and video carrying go through process-wide
 * services that callers can swap. One scratch folder serves the run and is removed at its end.
 */
#include "bundlebuild/bundledatautil.h"

#include "base/caughtexception.h"
#include "base/sdexception.h"
#include "base/sdlogger.h"
#include "bundle/bundlemanager.h"
#include "bundle/bundlerecords.h"
#include "bundle/pubbundle.h"
#include "bundle/ziptemp.h"
#include "bundlebuild/docctlr.h"
#include "bundlebuild/ocr/ocrfixer.h"
#include "bundlebuild/txctlr.h"
#include "platform/fs/fs.h"
#include "transcript/stream/auxdata.h"
#include "transcript/sessionmgr.h"
#include "transcript/shellservices.h"
#include "transcript/txfile.h"
#include "transcript/txwriter.h"
#include "transcript/txreader.h"
#include "util/nativepath.h"
#include "util/pathfs.h"
#include "util/xerr.h"
#include "util/xfilesys.h"
#include "util/xtemp.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>

namespace {

// Not owned: nothing here deletes it, so the object must stay alive until another pointer or null
// is set. With null no new progress display is made, and a replacement question counts as cancel
// unless yes-to-all was given earlier.
IBundleImportPrompts* g_prompts = nullptr;
// Empty selects DefaultResave; an empty g_videoCarrier selects DefaultCarryVideo in the same way.
TranscriptResaver g_resaver;
VideoSyncCarrier g_videoCarrier;

constexpr char kDefaultImportCaption[] = "Importing Bundle";
constexpr char kDefaultUpdateCaption[] = "Updating Bundle";

// The format must hold exactly one %s. The result is cut to 1023 bytes plus the terminator, so an
// overlong name shortens the message.
std::string Formatted(const char* format, const std::string& value)
{
    char buffer[1024];
    std::snprintf(buffer, sizeof buffer, format, value.c_str());
    return buffer;
}

std::string DevTextOf(CSDException& e)
{
    const std::string dev = e.GetDevString();
    return dev.empty() ? e.GetError() : dev;
}

// The transcript library's re-save: the file's own header and auxiliary
// data written anew, the whole file replaced only when complete.
bool DefaultResave(const std::string& path, bool clearDraft)
{
    CTXAuxData aux;
    uint16_t hdrFtrOption = 0;
    {
        // The inner block destroys the reader before the rewrite, because path is both the source
        // and the file to be replaced. The header data is declared outside the block to survive
        // it.
        const OpenTranscriptForReading reader(OpenTranscriptForReading::Sessions::ProgramOrOwn, path);
        if (reader.File() == nullptr)
            return false;
        if (!reader.ReadHeader(aux, &hdrFtrOption))
            return false;
    }
    // Clears the lowest bit and keeps the others: flags of 0x5 become 0x4.
    if (clearDraft)
        aux.dwFlags &= ~uint32_t(0x1);
    return RewriteTranscriptFile(path, CTranscriptKey(), path, CTranscriptKey(), false, false, hdrFtrOption, aux, 0,
                                 std::string());
}

bool DefaultCarryVideo(const std::string&, const CContentId& oldId, const CContentId& newId, const std::string&)
{
    CBundleManager* manager = CBundleManager::ExistingInstance();
    if (manager == nullptr)
        return false;
    const std::string oldPath = manager->GetTranscriptVideoPath(oldId);
    const std::string newPath = manager->GetTranscriptVideoPath(newId);
    // The old video's existence is tested before the paths are compared, so true for equal paths
    // still means that a video is there.
    if (oldPath.empty() || newPath.empty() || !pathfs::FileExistsThroughSeam(StoredPath(oldPath)))
        return false;
    if (oldPath == newPath)
        return true;
    return XFileSys::ReplaceWithCopy(oldPath, newPath) == 0;
}

// Null without a manager as well as without an open bundle. A non-null result therefore implies a
// manager too, which MatchUpdatedMedia relies on when it tests the bundle alone.
CPubBundle* OpenBundle()
{
    CBundleManager* manager = CBundleManager::GetInstance();
    return manager != nullptr ? manager->GetCurrentBundle() : nullptr;
}

}  // namespace

// ---------------------------------------------------------------- errors

CErrorStringArrayHelper::~CErrorStringArrayHelper() = default;

void CErrorStringArrayHelper::ClearErrors()
{
    m_hasErrors = false;
    m_errors.clear();
}

void CErrorStringArrayHelper::AddError(const std::string& text)
{
    m_hasErrors = true;
    m_errors.push_back(text);
}

// ---------------------------------------------------------------- services

IBundleImportPrompts* SetBundleImportPrompts(IBundleImportPrompts* prompts)
{
    // Handed back so that the caller can reinstate the earlier prompts; ownership does not change
    // either way.
    IBundleImportPrompts* before = g_prompts;
    g_prompts = prompts;
    return before;
}

IBundleImportPrompts* GetBundleImportPrompts()
{
    return g_prompts;
}

TranscriptResaver SetTranscriptResaver(TranscriptResaver resaver)
{
    // A moved-from value is not reliably empty, so g_resaver must be assigned right after the
    // move.
    TranscriptResaver before = std::move(g_resaver);
    g_resaver = std::move(resaver);
    return before;
}

bool ResaveImportedTranscript(const std::string& path, bool clearDraft)
{
    return g_resaver ? g_resaver(path, clearDraft) : DefaultResave(path, clearDraft);
}

VideoSyncCarrier SetVideoSyncCarrier(VideoSyncCarrier carrier)
{
    VideoSyncCarrier before = std::move(g_videoCarrier);
    g_videoCarrier = std::move(carrier);
    return before;
}

// Accepts the bare form of 32 hex digits in either case with dashes at offsets 8, 13, 18 and 23,
// which makes 36 characters. Braces, separators and dots are refused, so a text that passes can be
// used as a file name without leading out of its folder.
bool IsImportGuidText(const std::string& text)
{
    if (text.size() != 36)
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        // The cast matters: std::isxdigit is undefined for negative values, which a plain char
        // above 0x7F can give.
        if (dash ? text[i] != '-' : !std::isxdigit(static_cast<unsigned char>(text[i])))
            return false;
    }
    return true;
}

// ---------------------------------------------------------------- placing files

CBundleDataUtil::CPlacedFile::~CPlacedFile()
{
    // Removes only the backup. An object destroyed without Restore leaves the new file in place,
    // and Restore must come earlier because it needs the backup.
    if (!backup.empty())
        pathfs::Remove(StoredPath(backup));
}

void CBundleDataUtil::CPlacedFile::Restore()
{
    // An empty target means that nothing was placed, or that Keep or an earlier Restore has
    // settled it. Callers can therefore call Restore from a catch block without knowing how far
    // PlaceFile got.
    if (target.empty())
        return;
    if (!backup.empty()) {
        if (XFileSys::ReplaceWithCopy(backup, target) != 0)
            SDLOG_ERROR("Unable to put back " + target + " from " + backup);
    } else {
        // Without a backup there was no file at the target before, so undoing means removing the
        // new one.
        pathfs::Remove(StoredPath(target));
    }
    target.clear();
}

void CBundleDataUtil::CPlacedFile::Keep()
{
    // Clearing the target turns a later Restore into a no-op; the backup stays until the
    // destructor removes it.
    target.clear();
}

void CBundleDataUtil::PlaceFile(const std::string& source, const std::string& target, CPlacedFile& placed)
{
    // The target is recorded only after the copy has succeeded. If the backup or the copy throws,
    // it stays empty and Restore leaves the existing file alone.
    placed.target.clear();
    if (pathfs::FileExistsThroughSeam(StoredPath(target))) {
        // The address of placed makes the name distinct among the CPlacedFile objects alive at one
        // time.
        const std::string backup = TempFolder() + "backup-" + std::to_string(reinterpret_cast<uintptr_t>(&placed));
        if (XFileSys::ReplaceWithCopy(target, backup) != 0)
            ThrowSDExceptionFn(kSDErrorFile, "File Copy Error", ("Unable to keep a copy of " + target).c_str(),
                               __FILE__, __LINE__, false);
        placed.backup = backup;
    }
    XFileSys files;
    files.CopyFile(source, target);  // throws; target as it was
    placed.target = target;
}

std::string CBundleDataUtil::TempFolder()
{
    // Made on first use and shared by backups and staged files until the run resets m_tempDir,
    // whose destructor deletes the folder with its contents. No engine or archive is needed for
    // plain scratch space.
    if (!m_tempDir)
        m_tempDir = std::make_unique<CZipTempDir>(nullptr, nullptr);
    const std::string path = m_tempDir->GetPath();
    // Callers append file names directly to the result, so an empty path must not get through: the
    // names would then be relative to the working directory.
    if (path.empty())
        ThrowSDExceptionFn(kSDErrorFile, "Unable to create a temporary folder", nullptr, __FILE__, __LINE__, false);
    return path;
}

// ---------------------------------------------------------------- engine

CBundleDataUtil::CBundleDataUtil(bool fixExhibitOcr, QWidget* parent) : m_parent(parent), m_fixExhibitOcr(fixExhibitOcr)
{
}

CBundleDataUtil::~CBundleDataUtil()
{
    m_progress.reset();
}

bool CBundleDataUtil::OpenSource(const std::string&)
{
    return false;
}

// False makes AddTranscripts record an error for this index and go on with the next. The name
// already put into the record is used in that message.
bool CBundleDataUtil::GetTranscript(int32_t, CPubBundleTranscript&, std::string&)
{
    return false;
}

bool CBundleDataUtil::GetExhibit(int32_t, CPubBundleExhibit&, std::string&)
{
    return false;
}

// AddTranscripts ignores the result, so an override has to report its own failures through
// AddError. The same holds for CopyExhibitFolders and OnExhibitAdded.
bool CBundleDataUtil::CopyTranscriptFolderFiles()
{
    return false;
}

bool CBundleDataUtil::CopyExhibitFolders()
{
    return false;
}

bool CBundleDataUtil::OnExhibitAdded(int32_t)
{
    return false;
}

// The result counts towards the run: ImportBundle goes on to AddLinks only after true. An override
// with no video to add must therefore answer true.
bool CBundleDataUtil::AddVideo()
{
    return false;
}

bool CBundleDataUtil::AddLinks()
{
    return false;
}

// Called once the progress display reports a cancel; the answer becomes the result of the phase
// that was stopped.
bool CBundleDataUtil::OnCancel()
{
    return false;
}

void CBundleDataUtil::Start(int32_t totalUnits, const std::string& caption, const std::string& message,
                            const std::string& detail)
{
    // An existing display is reused. Without prompts, or when they create none, the run goes on
    // silently.
    if (!m_progress && g_prompts != nullptr)
        m_progress = g_prompts->CreateProgress(m_parent);
    if (!m_progress)
        return;
    m_progress->Start(caption, totalUnits);
    m_progress->SetMessage(message);
    m_progress->SetDetail(detail);
}

bool CBundleDataUtil::Update(int32_t units, const std::string& detail, const std::string& message)
{
    // With no display there is nothing to poll, but a cancel noticed earlier still counts.
    if (!m_progress)
        return !m_cancelled;
    // The cancel is latched: later calls keep answering false even if the display no longer
    // reports it. Empty texts below leave the shown detail or message unchanged.
    if (m_progress->IsCancelled())
        m_cancelled = true;
    m_progress->Step(units);
    if (!detail.empty())
        m_progress->SetDetail(detail);
    if (!message.empty())
        m_progress->SetMessage(message);
    return !m_cancelled;
}

void CBundleDataUtil::End()
{
    m_progress.reset();
}

void CBundleDataUtil::CancelRun()
{
    // Marks the first item of the caller's list as cancelled and closes the display. It does not
    // set m_cancelled; the caller stops its phase through its own return value.
    if (m_items != nullptr && !m_items->empty())
        FirstItem().strStatus = kImportCanceledText;
    End();
}

int CBundleDataUtil::ConfirmReplace(const std::string& name, const std::string& sourcePath,
                                    const std::string& targetPath)
{
    // Callers compare the answer only with kReplaceNo and kReplaceCancel, and any other value goes
    // ahead with the replacement. The prompt takes the target path before the source path, the
    // reverse of this method's order.
    if (m_replaceAll)
        return 1;
    // Nothing is overwritten without an answer.
    const int answer = g_prompts != nullptr ? g_prompts->ConfirmReplace(name, targetPath, sourcePath, m_parent)
                                            : kReplaceCancel;
    if (answer == kReplaceYesToAll)
        m_replaceAll = true;
    return answer;
}

bool CBundleDataUtil::ImportBundle(CTxImportDataList& items, const std::string& caption)
{
    SDLOG_DEBUG("bool CBundleDataUtil::ImportBundle(CTxImportDataList&, const std::string&)");
    if (items.empty())
        return false;
    // Only the address is kept, so the caller's list must live through the run; CancelRun writes
    // its status there.
    m_items = &items;
    Start(GetTotalUnits(), caption.empty() ? kDefaultImportCaption : caption, "Importing transcripts...",
          "Reading file...");
    // The chain stops at the first phase that answers false. Single items that fail do not make
    // AddTranscripts or AddExhibits false, so true does not mean an empty error list.
    const bool result = AddTranscripts() && AddExhibits() && AddVideo() && AddLinks();
    End();
    m_tempDir.reset();
    return result;
}

bool CBundleDataUtil::UpdateBundle(CTxImportDataList& items, const CContentId& updateId, const std::string& caption)
{
    SDLOG_DEBUG("bool CBundleDataUtil::UpdateBundle(CTxImportDataList&, const CContentId&, const std::string&)");
    if (items.empty())
        return false;
    m_items = &items;
    m_updateId = updateId;
    // While set, transcripts are re-saved with the draft bit cleared and their records are marked
    // as not draft, so that file and record agree.
    m_updating = true;
    Start(GetTotalUnits(), caption.empty() ? kDefaultUpdateCaption : caption, "Importing transcripts...",
          "Reading file...");

    const bool transcripts = (Flags() & kImportRunTranscripts) != 0;
    bool result = true;
    if (transcripts)
        result = AddTranscripts();
    // The call stands left of && here and below, so each phase runs even when an earlier one
    // failed. With the operands swapped, a false result would skip it.
    if ((Flags() & kImportRunExhibits) != 0)
        result = AddExhibits() && result;
    result = AddVideo() && result;
    MatchUpdatedMedia(transcripts);
    result = AddLinks() && result;
    End();
    m_tempDir.reset();
    m_updating = false;
    return result;
}

// The media flag of the refreshed transcript follows the new source.
void CBundleDataUtil::MatchUpdatedMedia(bool transcriptsImported)
{
    CBundleManager* manager = CBundleManager::GetInstance();
    CPubBundle* bundle = OpenBundle();
    CPubBundleTranscript old;
    if (bundle == nullptr || !bundle->GetTranscript(m_updateId, old)) {
        AddError(Formatted("Error importing transcript %s", m_updateId.GetIdText()));
        return;
    }
    const bool same = m_currentId.GetIdText() == m_updateId.GetIdText();
    // The record to mark is the one now holding the transcript. If A is refreshed by a source
    // whose GUID is B, B is marked; if the GUIDs match, it is A itself.
    const CContentId& marked = same ? m_updateId : m_currentId;
    // The record of a transcript the run replaced came from the source;
    // whether the old one had media is what the file system still shows.
    const bool oldHasMedia =
        old.bIsMediaPresent || pathfs::FileExistsThroughSeam(StoredPath(manager->GetTranscriptVideoPath(m_updateId)));
    // The old transcript had a video and the source brings none, so the old one is carried to the
    // new id. For example, with m_videoCount 0 and A replaced by B, the carrier gets A and B;
    // success marks B, failure calls RemoveTranscriptVideo for A. Combinations not named in these
    // branches leave the flag as it is.
    if (transcriptsImported && !m_currentId.GetIdText().empty() && oldHasMedia && m_videoCount == 0) {
        const std::string transcriptPath = manager->GetTranscriptFilePath(m_currentId);
        bool carried = false;
        // A carrier that throws CSDException* counts as one that answered false, so the update
        // still reaches its link phase.
        try {
            const std::string temp = TempFolder();
            carried = g_videoCarrier ? g_videoCarrier(transcriptPath, m_updateId, m_currentId, temp)
                                     : DefaultCarryVideo(transcriptPath, m_updateId, m_currentId, temp);
        } catch (CSDException* caught) {
            const auto e = TakeException(caught);
            SDLOG_WARN("Exception carrying video during bundle update: " + DevTextOf(*e));
        }
        if (carried)
            bundle->SetTranscriptMediaPresent(marked);
        else
            bundle->RemoveTranscriptVideo(m_updateId);
    } else if (transcriptsImported && !m_currentId.GetIdText().empty() && !oldHasMedia && m_videoCount != 0) {
        // The old transcript had no media but the source brought some, so the flag is switched on.
        bundle->SetTranscriptMediaPresent(marked);
    } else if (!transcriptsImported && oldHasMedia && m_videoCount != 0) {
        // No transcript was imported, so the media belongs to the transcript being updated,
        // whatever m_currentId holds.
        bundle->SetTranscriptMediaPresent(m_updateId);
    }
}

bool CBundleDataUtil::AddTranscripts()
{
    SDLOG_DEBUG("bool CBundleDataUtil::AddTranscripts()");
    CBundleManager* manager = CBundleManager::GetInstance();
    CPubBundle* bundle = OpenBundle();
    cui::CTxCtlr* controller = cui::CTxCtlr::GetInstance();
    // After the phase the current id names the last transcript brought in.
    CContentId lastImported;
    // One bad transcript does not end the loop: its error is recorded and the next one is tried.
    // Only a cancel leaves early.
    for (int32_t index = 0; index < m_transcriptCount; ++index) {
        CPubBundleTranscript record;
        std::string sourcePath;
        if (!GetTranscript(index, record, sourcePath)) {
            AddError(Formatted("Error importing transcript %s", record.strName));
            continue;
        }
        // Set before the outcome is known because the lookup in the bundle below uses it; every
        // exit puts lastImported back. If A is taken and B then fails, the phase ends with A.
        m_currentId = CContentId(BundleEvent::kDataTypeTranscript, record.strGuid);
        Update(GetTranscriptUnits(), record.strName, "Importing transcripts...");
        if (m_cancelled) {
            MarkNotImported(index);
            m_currentId = lastImported;
            return OnCancel();
        }
        // The GUID names the file written into the bundle: anything else
        // could name a place outside it.
        if (!IsImportGuidText(record.strGuid) || sourcePath.empty() || manager == nullptr || bundle == nullptr) {
            SDLOG_WARN("Transcript not imported: GUID \"" + record.strGuid + "\", source \"" + sourcePath + "\"");
            m_failedIds.insert(record.strGuid);
            AddError(Formatted("Error importing transcript %s", record.strName));
            continue;
        }
        const std::string targetPath = manager->GetTranscriptsFolder() + record.strGuid + ".ptx";

        CPubBundleTranscript existing;
        const bool replacing = bundle->GetTranscript(m_currentId, existing);
        if (replacing) {
            const int answer = ConfirmReplace(record.strName, sourcePath, targetPath);
            if (answer == kReplaceNo) {
                // Kept apart from m_failedIds because the user's refusal is not an error; no
                // message is added either.
                m_skippedIds.insert(record.strGuid);
                continue;
            }
            if (answer == kReplaceCancel) {
                MarkNotImported(index);
                m_currentId = lastImported;
                CancelRun();
                return false;
            }
        }

        CPlacedFile placed;
        try {
            // The copy is re-saved apart and put in place whole, so a
            // failure leaves the bundle's file as it was.
            const std::string staged = TempFolder() + "stage-" + record.strGuid + ".ptx";
            XFileSys files;
            files.CopyFile(sourcePath, staged);
            const bool resaved = ResaveImportedTranscript(staged, m_updating);
            if (resaved)
                PlaceFile(staged, targetPath, placed);
            // Runs whether or not the re-save succeeded. After an exception the staged copy stays
            // until the scratch folder goes.
            pathfs::Remove(StoredPath(staged));
            if (!resaved) {
                SDLOG_WARN("Unable to re-save the imported transcript " + sourcePath);
                m_failedIds.insert(record.strGuid);
                AddError(Formatted("Error importing transcript %s", record.strName));
                continue;
            }
            if (m_updating)
                record.bIsDraft = false;
            // A replaced transcript keeps its place in the bundle's order.
            if (replacing)
                record.nPID = existing.nPID;
            // The file is already in place when the controller is asked, so a refusal has to undo
            // it: Restore brings back the replaced file or removes the new one.
            const bool taken =
                controller != nullptr && (replacing ? controller->Update(record) : controller->Add(record));
            if (!taken) {
                placed.Restore();
                m_failedIds.insert(record.strGuid);
                AddError(Formatted("Error importing transcript %s", record.strName));
                continue;
            }
            placed.Keep();
            lastImported = m_currentId;
        } catch (CSDException* caught) {
            const auto e = TakeException(caught);
            SDLogPPWarnF("Exception copying transcript during bundle import: %s", DevTextOf(*e).c_str());
            placed.Restore();
            m_failedIds.insert(record.strGuid);
            AddError(Formatted("Error importing transcript %s", record.strName));
        }
    }
    m_currentId = lastImported;
    CopyTranscriptFolderFiles();
    return true;
}

// The transcripts from index on were not brought in: the later phases of
// an update run leave their side documents alone.
void CBundleDataUtil::MarkNotImported(int32_t index)
{
    // GetTranscript can be overridden and may change m_currentId, so the id is saved here and put
    // back after the loop.
    const CContentId current = m_currentId;
    // Starts with the interrupted transcript itself: a cancel at index 2 of 5 records 2, 3 and 4,
    // and leaves 0 and 1 alone.
    for (int32_t i = index; i < m_transcriptCount; ++i) {
        CPubBundleTranscript record;
        std::string sourcePath;
        if (GetTranscript(i, record, sourcePath))
            m_failedIds.insert(record.strGuid);
    }
    m_currentId = current;
}

bool CBundleDataUtil::AddExhibits()
{
    SDLOG_DEBUG("bool CBundleDataUtil::AddExhibits()");
    CopyExhibitFolders();
    for (int32_t index = 0; index < m_exhibitCount; ++index) {
        bool stop = false;
        const bool answer = AddOneExhibit(index, stop);
        // The stop flag separates a cancelled phase from a failed exhibit, which has its error
        // recorded and lets the loop go on.
        if (stop)
            return answer;
    }
    return true;
}

bool CBundleDataUtil::AddOneExhibit(int32_t index, bool& stop)
{
    CBundleManager* manager = CBundleManager::GetInstance();
    CPubBundle* bundle = OpenBundle();
    CPubBundleExhibit record;
    // With the GUID emptied first, a record for which GetExhibit supplies none fails the GUID
    // check below and is not filed under a leftover value.
    record.strGuid.clear();
    std::string sourcePath;
    if (!GetExhibit(index, record, sourcePath)) {
        AddError(Formatted("Error importing exhibit %s", record.strExhibitName));
        return true;
    }
    const std::string displayName = record.strExhibitName.empty() ? record.strExhibitTitle : record.strExhibitName;
    Update(GetExhibitUnits(), displayName, "Importing exhibits...");
    if (m_cancelled) {
        stop = true;
        return OnCancel();
    }
    if (!IsImportGuidText(record.strGuid) || sourcePath.empty() || manager == nullptr || bundle == nullptr) {
        SDLOG_WARN("Exhibit not imported: GUID \"" + record.strGuid + "\", source \"" + sourcePath + "\"");
        AddError(Formatted("Error importing exhibit %s", displayName));
        return true;
    }
    const std::string targetPath = manager->GetExhibitsFolder() + record.strGuid + ".pex";
    const CContentId id(0, record.strGuid);
    CPubBundleExhibit existing;
    const bool replacing = bundle->GetExhibit(id, existing);
    if (replacing) {
        const int answer = ConfirmReplace(displayName, sourcePath, targetPath);
        if (answer == kReplaceNo)
            return true;
        if (answer == kReplaceCancel) {
            CancelRun();
            stop = true;
            return false;
        }
    }

    CPlacedFile placed;
    try {
        std::string staged;
        if (m_fixExhibitOcr) {
            staged = TempFolder() + "fixed-" + record.strGuid + ".pex";
            // Clears a leftover of the same name, so that what is placed later can only come from
            // this fix.
            pathfs::Remove(StoredPath(staged));
            COCRfixer fixer(sourcePath);
            // A fix that fails is no import error: with staged emptied, the source file is placed
            // unchanged.
            if (!fixer.FixPex(true, staged))
                staged.clear();
        }
        // Checked before PlaceFile, so a missing source is reported while the target is still
        // untouched.
        if (!pathfs::FileExistsThroughSeam(StoredPath(sourcePath)))
            ThrowSDExceptionFn(kSDErrorFile, "File Copy Error", ("Unable to find " + sourcePath).c_str(), __FILE__,
                               __LINE__, false);
        PlaceFile(staged.empty() ? sourcePath : staged, targetPath, placed);
        if (!staged.empty())
            pathfs::Remove(StoredPath(staged));

        if (replacing) {
            // The bundle's record names this file already; the controller
            // takes no second record of one GUID.
            placed.Keep();
        } else {
            cui::CDocumentData data;
            data.strGuid = record.strGuid;
            data.strTitle = displayName;
            data.date = record.date;
            data.bOcr = record.bOCR;
            data.bIsImage = true;
            cui::CPubDocController* controller = cui::CPubDocController::GetInstance();
            // A refused record must not leave its file behind, so the placement is undone before
            // the error is added.
            if (controller == nullptr || !controller->AddNew(id, data, false)) {
                placed.Restore();
                AddError(Formatted("Error importing exhibit %s", displayName));
                return true;
            }
            placed.Keep();
        }
        // Runs after Keep. If it throws CSDException*, the Restore in the catch block does
        // nothing, so the exhibit stays in the bundle although an error is recorded.
        OnExhibitAdded(index);
    } catch (CSDException* caught) {
        const auto e = TakeException(caught);
        SDLogPPWarnF("Exception copying exhibit during bundle import: %s", DevTextOf(*e).c_str());
        placed.Restore();
        AddError(Formatted("Error importing exhibit %s", displayName));
    }
    return true;
}
