/*
 * Keeps the word index in step with the case and answers searches for a term. A realtime line
 * travels from Consume through ConsumeRealtime and UpdateIndexSilentlyForRealtime into the build
 * queue; the build thread indexes it while the caller waits, and the result then sets the pace of
 * later updates. The manager owns the queue and the thread and lends the base class raw pointers
 * to them, so the thread has to end before the queue and the search client go. A term search keeps
 * its result set and its result file as a pair that is opened and closed together.
 */
#include "caselib/reports/qvwordindexmanager.h"

#include "base/caughtexception.h"
#include "base/sdlogger.h"
#include "binderdb/binderdb.h"
#include "binderdb/contentdatalock.h"
#include "binderdb/contentfiles.h"
#include "binderdb/wordindexdelegate.h"
#include "caselib/framework/appmanager.h"
#include "caselib/framework/options.h"
#include "caselib/realtime/rtcontroller.h"
#include "caselib/reports/indexablertx.h"
#include "caselib/reports/reportengineex.h"
#include "caselib/reports/reportmanager.h"
#include "caselib/reports/searchresultsetfromdb.h"
#include "caselib/reports/wordindexcontent.h"
#include "platform/fs/fs.h"
#include "search/noisewords.h"
#include "search/searchclient.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

namespace bnd {

namespace {

// A content folder as the engine takes it (ends with "\").
std::string EngineFolder(std::string folder)
{
    if (!folder.empty() && folder.back() == '/')
        folder.back() = '\\';
    return folder;
}
}  // namespace

// ---- CQVBuildQueue ----------------------------------------------------------

CQVBuildQueue::CQVBuildQueue(CWIBuildHost* host, CQVWordIndexManager* manager) : CBuildQueue(host), m_pManager(manager)
{
}

// Ends the ordinary jobs as cancelled and keeps the realtime ones in their order. The kept jobs
// are collected aside and swapped in at the end, so the queue does not change while it is walked.
void CQVBuildQueue::CancelPending()
{
    QVFC::LSyncHold hold(m_lock);
    std::deque<BuildJob> kept;
    for (auto& job : m_jobs) {
        if (job->strRealtimeFile.empty())
            EndJob(*job, ESCR_CANCELLED);
        else
            kept.push_back(job);
    }
    m_jobs.swap(kept);
}

bool CQVBuildQueue::IsUpdateAllowed()
{
    if (m_pThread && m_pThread->IsStopping())
        return false;
    QVFC::LSyncHold hold(m_lock);
    // Idle gives true, a running realtime build gives true, and a running ordinary build gives
    // false.
    return !(m_bBusy && !m_bRealtimeBuildRunning.load());
}

// Holds at most one waiting realtime job. A second request for the same file joins it, and one for
// another file is refused. waiter and result may be null; otherwise their addresses are stored, so
// they must stay valid until the job has ended.
bool CQVBuildQueue::QueueRealtimeUpdate(const char* realtimeFile, CWIEvent* waiter, ESCResult* result)
{
    const std::string file = realtimeFile ? realtimeFile : "";
    QVFC::LSyncHold hold(m_lock);
    for (auto it = m_jobs.rbegin(); it != m_jobs.rend(); ++it) {
        if ((*it)->strRealtimeFile.empty())
            continue;
        if ((*it)->strRealtimeFile != file) {
            SDLOG_ERROR("Another realtime transcript word index update with a different GUID was detected in the "
                        "queue.");
            return false;
        }
        // Joining means that a single build answers both callers: each one's event and result
        // pointer hang on the same job.
        if (waiter)
            (*it)->waiters.push_back(waiter);
        if (result)
            (*it)->results.push_back(result);
        return true;
    }
    auto job = std::make_shared<SBuildQueueItem>();
    job->bSilent = true;
    job->strRealtimeFile = file;
    if (waiter)
        job->waiters.push_back(waiter);
    if (result)
        job->results.push_back(result);
    // This is reached when no realtime job was waiting. The lock is still held, so no other
    // request can add one between the search and this line.
    m_jobs.push_back(std::move(job));
    StartAndWake();
    return true;
}

// ---- CQVBuildThread ---------------------------------------------------------

CQVBuildThread::CQVBuildThread(CQVBuildQueue* queue, CQVWordIndexManager* manager)
    : CBuildThread(queue), m_pQVQueue(queue), m_pManager(manager)
{
}

// Stops the thread while this class is still whole. Left to the base destructor, the thread could
// still call the build methods below after their object part had been destroyed.
CQVBuildThread::~CQVBuildThread() { Shutdown(); }

// Raises the flag that IsUpdateAllowed reads, so that a running realtime build does not keep other
// updates out.
void CQVBuildThread::BeforeBuild(SBuildQueueItem& job, CWordIndexEvent& event)
{
    if (!job.strRealtimeFile.empty()) {
        m_pQVQueue->SetRealtimeBuildRunning(true);
        event.m_bSilent = true;
    }
}

void CQVBuildThread::AfterBuild(SBuildQueueItem& job, CWordIndexEvent& event)
{
    // Cleared after each build, whatever its kind, so the flag cannot outlive the build that
    // raised it.
    m_pQVQueue->SetRealtimeBuildRunning(false);
    if (!job.strRealtimeFile.empty())
        event.m_bSilent = true;
}

// Does one job in full: upgrade if asked, bring the list of search files up to date, then index.
// Returns true or raises an exception; a cancelled build also returns true and shows in result.
bool CQVBuildThread::Build(SBuildQueueItem& job, ESCResult& result)
{
    CQVSearchClientMgr& clients = m_pManager->GetSearchClientMgr();
    // Comes first because the steps below need an index that opens. UpgradeIndex leaves its engine
    // as the shared client, and GetSearchClient then picks it up.
    if (job.bUpgrade)
        clients.UpgradeIndex();
    // A plain update, which has none of these flags, goes straight to indexing.
    if (job.bRebuild || job.bCompareKnownFiles || job.bUpgrade) {
        if (!m_pManager->UpdateSearchFiles())
            ThrowSDExceptionFn(kWordIndexUserError, "The index manager could not update search files.", nullptr,
                               "QVWordIndexManager", 1077, true);
    }
    // The building calls belong to CSearchClient, so the shared client is cast to it; a null
    // client, as after ReleaseCase, fails the same test.
    auto* files = dynamic_cast<CBinderContentFiles*>(m_pManager->GetBinderDB());
    auto engine = std::dynamic_pointer_cast<CSearchClient>(m_pManager->GetSearchClient());
    if (!files || !engine)
        ThrowSDExceptionFn(kWordIndexUserError, "The index manager could not update search files.", nullptr,
                           "QVWordIndexManager", 1077, true);
    const std::string noiseWords = CQVSearchClientMgr::GetNoiseWordFile();
    // The build orders each word's hits by the case's own content order.
    TLookupTable<SSortWordIndexRow> sortKeys;
    // The table lives in a temporary file that goes when the table is closed, also when an
    // exception leaves this method. The realtime branch does not fill it.
    sortKeys.SetFileName(sortKeys.MakeTempFileName());
    sortKeys.SetDeleteOnClose(true);
    std::vector<CDocumentDir> folders;
    if (!job.strRealtimeFile.empty()) {
        // A realtime job covers the transcript folder alone, for files of type eFileRTX. Marking
        // the documents has to come before the build, which would otherwise not take them up
        // again.
        folders.push_back({NDocumentsTbl::eFileRTX, EngineFolder(files->GetTranscriptFolder())});
        clients.MarkOwnRealtimeDocuments();
        // The session's transcript is read from its pages in memory.
        std::shared_ptr<CIndexableRTXFileFactory> factory = m_pManager->GetRealtimeFileFactory();
        if (!factory)
            SDLogPPWarnF("No realtime file source for %s.", job.strRealtimeFile.c_str());
        // The engine gets a bare pointer while the local shared pointer keeps the factory alive.
        // It is taken back right after the build, because nothing ensures the factory's life
        // beyond this block. With no factory, null is passed and the build still runs.
        engine->SetRealtimeSource(factory.get());
        result = static_cast<ESCResult>(engine->BuildIndexSilently(m_pManager, 1, uint32_t(folders.size()),
                                                                   folders.data(), noiseWords, nullptr));
        engine->SetRealtimeSource(nullptr);
    } else {
        // Without the sort table the build is not given up; the content order of the hits is all
        // that is lost.
        if (!GetWordIndexSortTable(m_pManager->GetBinderDB(), sortKeys))
            SDLOG_WARN("The word index build goes on without the case's content order.");
        std::vector<std::pair<int32_t, std::string>> content;
        GetWordIndexContentFolders(m_pManager->GetBinderDB(), content);
        for (auto& [type, folder] : content)
            folders.push_back({static_cast<uint32_t>(type), std::move(folder)});
        // A closing mark left from before would make SetPosition cancel this build at its first
        // progress report.
        m_pManager->ClearClosing();
        result = static_cast<ESCResult>(engine->BuildIndex(m_pManager, uint32_t(folders.size()), folders.data(),
                                                           noiseWords, job.bRebuild ? 1 : 0, &sortKeys));
    }
    engine.reset();
    if (job.bUpgrade) {
        if (result != ESCR_OK) {
            SDLOG_ERROR("Word Index Upgrade Failed.");
            m_pManager->SetIndexUpgradeFailed();
        } else {
            SDLogPPInfo("Word Index Upgrade Succeeded. Attempting Word Index Open.");
        }
    }
    // Cancelling is an accepted outcome. Other codes are raised here, after a failed upgrade has
    // been noted with the manager above.
    if (result != ESCR_OK && result != ESCR_CANCELLED) {
        SDLogPPErrorF("Word Index failed to build with error : %d", static_cast<int32_t>(result));
        ThrowSDExceptionFn(kWordIndexUserError, "The index manager could not update search files.", nullptr,
                           "QVWordIndexManager", 1147, true);
    }
    return true;
}

// ---- CQVWordIndexManager ----------------------------------------------------

CQVWordIndexManager::CQVWordIndexManager(CBinderDB* db, IWordIndexManagerDelegate* delegate,
                                         CBuildProgress* background, CBuildProgress* shown)
    : CWordIndexManager(db, delegate, background, shown),
      m_pSearchClientMgr(std::make_unique<CQVSearchClientMgr>(db))
{
    // Queue and thread refer to each other, so the queue is made first, the thread gets its
    // pointer, and SetThread closes the circle. Subscribing comes last, so that no event arrives
    // before both are in place.
    m_pQVQueue = std::make_unique<CQVBuildQueue>(this, this);
    m_pQVThread = std::make_unique<CQVBuildThread>(m_pQVQueue.get(), this);
    m_pQVQueue->SetThread(m_pQVThread.get());
    m_pQueue = m_pQVQueue.get();
    m_pThread = m_pQVThread.get();
    SubscribeWithPriority(CRealTimeEvent::kType, CRealTimeEvent::kChange, 7);
    Subscribe(BinderDBEvent::TypeOfTable(bndSchema::kTranscript), BinderDBEvent::kAfterUpdate);
}

CQVWordIndexManager::~CQVWordIndexManager()
{
    // Stop a running build at its next progress report, then wait for it.
    MarkClosing();
    m_pQVQueue->AbortAll();
    // Destroying the thread waits for a running build. The search client and the result file may
    // be closed only after that, since a build uses the client. The base class's pointers are
    // emptied before the queue they point to is destroyed.
    m_pQVThread.reset();
    m_pQVQueue->SetThread(nullptr);
    m_pSearchClientMgr->CloseSearchClient();
    CloseResultFile();
    m_pQueue = nullptr;
    m_pThread = nullptr;
    m_pQVQueue.reset();
    m_pRealtimeLock.reset();
}

// The document type and the names are ignored, as one index serves them all. Gives null once the
// case is released; a failed open raises an exception instead.
std::shared_ptr<CSearchSD> CQVWordIndexManager::GetSearchClient(NDocumentsTbl::EDocType, const char*, const char*,
                                                                const char*)
{
    return m_pSearchClientMgr && !m_bCaseReleased ? m_pSearchClientMgr->GetSearchClient() : nullptr;
}

void CQVWordIndexManager::ReleaseCase()
{
    // Set first, so that a call to GetSearchClient during the steps below does not open the index
    // again. The client is closed while its manager still has the database, which it needs for the
    // index path; the base class lets go last.
    m_bCaseReleased = true;
    m_pSearchClientMgr->CloseSearchClient();
    CloseResultFile();
    m_pRealtimeLock.reset();
    m_pSearchClientMgr->SetBinderDB(nullptr);
    CWordIndexManager::ReleaseCase();
}

// Turns a raised CSDException into false for callers that can do without the index. Asking has an
// effect: it opens the index if it is closed.
bool CQVWordIndexManager::IsSearchClientReady()
{
    try {
        return GetSearchClient() != nullptr;
    } catch (CSDException* caught) {
        TakeException(caught);
    }
    return false;
}

// Closing makes the next GetSearchClient open the index as the build has left it.
void CQVWordIndexManager::AfterBuild() { m_pSearchClientMgr->CloseSearchClient(); }

// The base class has its say first, and closing then overrides it. cancel may be null, and is set
// but never cleared here.
void CQVWordIndexManager::SetPosition(int32_t filePosition, int32_t overallPosition, int32_t* cancel)
{
    CWordIndexManager::SetPosition(filePosition, overallPosition, cancel);
    if (cancel && IsClosing())
        *cancel = 1;
}

// The start and register events of a session both come here; the HasDocument test keeps the second
// from adding the document again. The flag is set even if the index was not ready.
void CQVWordIndexManager::AddRealtime(int32_t localId, const char* fileName)
{
    if (IsSearchClientReady()) {
        auto engine = GetSearchClient();
        if (!engine->HasDocument(static_cast<uint32_t>(localId), NDocumentsTbl::eFileRTX)) {
            SDLogPPDebugF("Adding realtime to word index. WIType: %d DBId: %d", 11, localId);
            engine->AddDocument(static_cast<uint32_t>(localId), NDocumentsTbl::eFileRTX, fileName ? fileName : "");
        }
    }
    m_bRealtimeRegistered = true;
}

// A session that disconnects and is then converted calls this twice. The first call clears the
// flag, so the second finds nothing to do. Listeners hear of a removal only if the engine had one
// to make.
void CQVWordIndexManager::RemoveRealtime(int32_t localId)
{
    if (m_bRealtimeRegistered && IsSearchClientReady()) {
        SDLogPPDebugF("Removing realtime from word index. WIType: %d DBId: %d", 11, localId);
        if (GetSearchClient()->RemoveDocument(static_cast<uint32_t>(localId), NDocumentsTbl::eFileRTX))
            FireRemoved(true);
    }
    m_bRealtimeRegistered = false;
}

// Takes the transcript's content lock and only then registers the file with the factory. The lock
// is held for the whole session and is what marks the transcript as in use for
// FreeRealtimeTranscripts.
void CQVWordIndexManager::RegisterRealtimeFileForInstantIndexing(CTranscriptFileRT* transcript,
                                                                 const char* realtimeFile, int32_t localId)
{
    const std::string file = realtimeFile ? realtimeFile : "";
    std::shared_ptr<CIndexableRTXFileFactory> factory = GetRealtimeFileFactory();
    if (!factory) {
        SDLogPPWarnF("RegisterRealtimeFileForInstantIndexing: Unable to register realtime file %s.", file.c_str());
        return;
    }
    (void)GetSearchClient();  // opened once so the index is ready; the update reports its own failures
    CBinderDB* db = GetBinderDB();
    m_pRealtimeLock =
        std::make_shared<CContentDataLock>(CContentDataLock::CaseDatabases(db, ::GetObjectRegistry()), localId, 0, 60, 5);
    if (!m_pRealtimeLock->LockData(BinderDBLockRequirements::eExclusive, false, 0)) {
        // Dropped before the exception, so that UnregisterRealtimeFile does not mistake a failed
        // lock for a registered session.
        m_pRealtimeLock.reset();
        ThrowSDExceptionFn(kWordIndexUserError, "Failed registering realtime file for indexing.", nullptr,
                           "QVWordIndexManager", 281, true);
    }
    factory->RegisterFile(transcript, file);
    m_strRealtimeFile = file;
}

void CQVWordIndexManager::UnregisterRealtimeFile(const char* realtimeFile)
{
    std::shared_ptr<CIndexableRTXFileFactory> factory = GetRealtimeFileFactory();
    // The lock doubles as the sign that a file is registered: without it there is nothing to undo,
    // and a second call ends here.
    if (!factory || !m_pRealtimeLock)
        return;
    m_pRealtimeLock->UnlockData(0);
    m_pRealtimeLock.reset();
    m_strRealtimeFile.clear();
    factory->UnregisterFile(realtimeFile ? realtimeFile : "");
}

// Realtime change kinds the manager acts on (beside those of the realtime
// controller: 5 a line, 10 disconnecting, 11 converted, 12 conversion done,
// 17 a large block).
namespace {
constexpr int32_t kRealtimeStarted = 1;
constexpr int32_t kRealtimeRegister = 9;
constexpr int32_t kRealtimeRegisterAgain = 14;
}  // namespace

// The base class sees each event first. Exceptions from the two handlers are logged and stop here,
// so that they do not reach the sender of the event; those of the base call are not caught.
void CQVWordIndexManager::Consume(CDrxEvent* event)
{
    CWordIndexManager::Consume(event);
    if (!event || !event->GetFlag())
        return;
    try {
        if (auto* realtime = dynamic_cast<CRealTimeEvent*>(event);
            realtime && event->GetType() == CRealTimeEvent::kType && event->GetCode() == CRealTimeEvent::kChange) {
            ConsumeRealtime(realtime->m_transcriptId, realtime->m_text, realtime->m_changeKind);
        } else if (auto* row = dynamic_cast<CBinderDBEvent*>(event);
                   row && event->GetType() == BinderDBEvent::TypeOfTable(bndSchema::kTranscript) &&
                   event->GetCode() == BinderDBEvent::kAfterUpdate && row->GetDataKind() == 0) {
            ConsumeTranscriptRow(static_cast<int32_t>(row->GetRowId()));
        }
    } catch (...) {
        LogConsumeFailure();
    }
}

// A GUID in the event wins, so "A1" gives "A1.rtx" without a read. An empty one is looked up by
// transcript id; if the id is not positive or the read fails, the answer is empty.
std::string CQVWordIndexManager::RealtimeFileOf(int32_t transcriptId, const std::string& guid)
{
    std::string id = guid;
    bool realtime = false;
    if (id.empty() && transcriptId > 0 && !ReadTranscriptRow(transcriptId, id, realtime))
        id.clear();
    return id.empty() ? std::string() : id + ".rtx";
}

void CQVWordIndexManager::ConsumeRealtime(int32_t transcriptId, const std::string& guid, int32_t kind)
{
    // The event names the transcript, not its file: the file is the
    // transcript's realtime file in the case.
    const std::string file = RealtimeFileOf(transcriptId, guid);
    // These kinds cannot go on without a file name. Disconnecting and the conversion kinds still
    // run with an empty one, so that the clean-up is not skipped.
    const bool needsFile = kind == kRealtimeStarted || kind == RtChange::kLine || kind == kRealtimeRegister ||
                           kind == kRealtimeRegisterAgain;
    if (needsFile && file.empty()) {
        SDLogPPWarnF("No realtime file for transcript %d.", transcriptId);
        return;
    }
    switch (kind) {
    case kRealtimeStarted:
        AddRealtime(transcriptId, file.c_str());
        BeginRealtimeSession();
        break;
    case RtChange::kLine:
        if (m_options.UpdateIndexDuringRealtime)
            (void)UpdateIndexSilentlyForRealtime(file.c_str());  // logs what fails; the next line tries again
        break;
    // Both kinds do the same. The document is put into the index first; registering then takes the
    // lock and may raise an exception, which Consume logs.
    case kRealtimeRegister:
    case kRealtimeRegisterAgain: {
        AddRealtime(transcriptId, file.c_str());
        // The session's transcript does not travel with the event: its
        // holder has registered it with the case's factory under the file.
        const auto factory = GetRealtimeFileFactory();
        if (CTranscriptFileRT* session = factory ? factory->GetFile(file) : nullptr)
            RegisterRealtimeFileForInstantIndexing(session, file.c_str(), transcriptId);
        else
            SDLogPPWarnF("RegisterRealtimeFileForInstantIndexing: Unable to register realtime file %s.",
                         file.c_str());
        break;
    }
    case RtChange::kDisconnecting:
        RemoveRealtime(transcriptId);
        UnregisterRealtimeFile(file.c_str());
        break;
    // The realtime document gives way to the converted transcript, which is added as ordinary
    // content. The removal has no effect if disconnecting has already done it.
    case RtChange::kConverted:
        RemoveRealtime(transcriptId);
        AddContent(transcriptId, CBinderDataTypes::eTranscript);
        break;
    case RtChange::kConversionDone:
        if (m_options.UpdateIndexAfterRealtimeDisconnect) {
            UpdateIndexFor("eBinderRealtime:eRTXConvertedToPTXComplete", false, false, false, false);
            EndRealtimeSession();
        }
        break;
    case RtChange::kBlock:
        PinRealtimeInterval();
        break;
    default:
        break;
    }
}

// Brings the index entry in line with the row's realtime mark. If transcript 12 becomes realtime,
// its eFilePTX entry is replaced by an eFileRTX one; if the mark goes, the opposite happens. When
// the entry already fits, nothing changes, so repeated updates of a row do no harm. This works
// through the database delegate and opens no search client.
void CQVWordIndexManager::ConsumeTranscriptRow(int32_t transcriptId)
{
    CQVWordIndexDBDelegate* index = GetDBDelegate();
    std::string guid;
    bool realtime = false;
    if (!index || transcriptId <= 0 || !ReadTranscriptRow(transcriptId, guid, realtime))
        return;
    const auto id = static_cast<uint32_t>(transcriptId);
    if (realtime && index->HasDocument(id, NDocumentsTbl::eFilePTX)) {
        index->RemoveDocument(id, NDocumentsTbl::eFilePTX);
        index->AddDocument(id, NDocumentsTbl::eFileRTX, guid + ".rtx");
    } else if (!realtime && index->HasDocument(id, NDocumentsTbl::eFileRTX)) {
        index->RemoveDocument(id, NDocumentsTbl::eFileRTX);
        AddContent(transcriptId, CBinderDataTypes::eTranscript);
    }
}

// The object is registered under the interface's type but used as the concrete class. No registry,
// no factory and a factory of another class all give null, which callers must expect.
std::shared_ptr<CIndexableRTXFileFactory> CQVWordIndexManager::GetRealtimeFileFactory() const
{
    auto registry = GetObjectRegistry();
    if (!registry)
        return nullptr;
    return std::dynamic_pointer_cast<CIndexableRTXFileFactory>(
        registry->GetRegisteredObject(ObjReg::TypeId(typeid(IIndexableRTXFileFactory))));
}

// Runs a quick search and leaves its rows both in memory and in a file. The new GUID names the
// report and the file alike.
bool CQVWordIndexManager::SearchTerm(const char* term)
{
    const std::string text = term ? term : "";
    const std::string name = CBinderDB::CreateNewGuidString();
    CReportEngineEx engine(GetBinderDB(), name, nullptr, nullptr, nullptr, false);
    // Tested before the quick search so that an index that cannot be opened ends in false; the
    // client fetched below is then the one already open.
    if (!IsSearchClientReady()) {
        SDLogPPErrorF("Search Client was not ready for search for term '%s'.", text.c_str());
        return false;
    }
    CBinderQuickSearchOpt quick;
    quick.Load();
    auto client = GetSearchClient();
    if (!engine.RunQuickSearch(quick, text, name, client.get())) {
        SDLogPPErrorF("Report engine did not generate report for search term '%s'.", text.c_str());
        return false;
    }
    CSearchResultSetFromDB* results = engine.TakeSearchResults();
    if (!results) {
        SDLogPPErrorF("Report engine did not generate report for search term '%s'.", text.c_str());
        return false;
    }
    // The earlier result goes only now, so a failed search above leaves it in place. It must go
    // before the pointer changes, or CloseResultFile would release the new set.
    CloseResultFile();
    m_pResultSet = results;
    return CreateResultFile(name);
}

bool CQVWordIndexManager::CreateResultFile(const std::string& name)
{
    // The rows as a saved result-set file: 28-byte rows, nothing else, in
    // the case's Results folder, written whole.
    std::vector<SResultSetRow> rows;
    // The push narrows each extended row to the plain one that the file format holds, so three
    // rows make 84 bytes. m_pResultSet must be set before this method is called.
    rows.reserve(m_pResultSet->Count());
    for (const SResultSetRowEx* row = m_pResultSet->First(); row; row = m_pResultSet->Next())
        rows.push_back(*row);
    CBinderContentFiles files(GetBinderDB()->GetProjectPath());
    const std::string path = files.GetReportResultsFile(name);
    const std::string folder = files.GetResultsFolder();
    // Each step runs only while error is 0, so the first failure is the one that gets logged. A
    // folder that already exists is no failure.
    int error = path.empty() ? EINVAL : 0;
    // The project manager makes the folder when the case opens; a case
    // opened otherwise gets it here.
    if (!error && platform::fs::Current().MakeFolder(folder.c_str(), 0700) != 0 && errno != EEXIST)
        error = errno;
    if (!error)
        error = platform::fs::ReplaceFileContents(path, rows.data(), rows.size() * sizeof(SResultSetRow));
    if (error) {
        SDLogPPErrorF("Unable to write the search result file %s: %s", path.c_str(), std::strerror(error));
        // Released here because the open mark is not set yet, and CloseResultFile would return
        // without doing it.
        CReportManager::GetInstance().Release(m_pResultSet);
        m_pResultSet = nullptr;
        return false;
    }
    m_strResultFile = path;
    // Set last: it tells CloseResultFile that both a result set and a file are there to clear
    // away.
    m_bResultFileOpen = true;
    return true;
}

// Does nothing unless a result is open, so ReleaseCase and the destructor can both call it. A file
// that has already gone is not worth a warning.
void CQVWordIndexManager::CloseResultFile()
{
    if (!m_bResultFileOpen)
        return;
    if (m_pResultSet)
        CReportManager::GetInstance().Release(m_pResultSet);
    m_pResultSet = nullptr;
    if (platform::fs::Current().Remove(m_strResultFile.c_str()) != 0 && errno != ENOENT)
        SDLogPPWarnF("Unable to delete the search result file %s: %s", m_strResultFile.c_str(), std::strerror(errno));
    m_strResultFile.clear();
    m_bResultFileOpen = false;
}

// Milliseconds from m_clock if one is set, else from the steady clock, which does not jump when
// the system time is changed. Only differences between two readings mean anything.
uint64_t CQVWordIndexManager::Now() const
{
    if (m_clock)
        return m_clock();
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

// Starts a session with quick updates and remembers the former interval as the ceiling. With 30
// before, the session starts at 10 seconds and may grow back to 30. The time stamp makes the first
// update due 10 seconds from now. A pinned interval is left alone.
void CQVWordIndexManager::BeginRealtimeSession()
{
    if (m_bRealtimeIntervalFixed)
        return;
    m_nLongestRealtimeInterval = m_nRealtimeInterval;
    m_nRealtimeInterval = 10;
    m_nLastSilentUpdate = Now();
}

void CQVWordIndexManager::EndRealtimeSession()
{
    m_nRealtimeInterval = 30;
    // With a ceiling of 0 the interval cannot grow until the next session sets one.
    m_nLongestRealtimeInterval = 0;
    m_bRealtimeIntervalFixed = false;
}

// After a large block, updates come at most once a minute. The mark stops both the growth and the
// reset in BeginRealtimeSession until EndRealtimeSession lifts it.
void CQVWordIndexManager::PinRealtimeInterval()
{
    m_nRealtimeInterval = 60;
    m_bRealtimeIntervalFixed = true;
}

// Queues an update if one is due and waits for its outcome. True means that nothing went wrong,
// which includes the case that it was too early; false means no source or a failed build.
bool CQVWordIndexManager::UpdateIndexSilentlyForRealtime(const char* realtimeFile)
{
    // Nothing to read the session from: no update.
    std::shared_ptr<CIndexableRTXFileFactory> factory = GetRealtimeFileFactory();
    if (!factory || !factory->HasFiles())
        return false;
    const uint64_t now = Now();
    // The interval is in seconds and the clock in milliseconds. At 10 seconds with the last update
    // at 50000, a call at 58000 returns at once and one at 60000 goes on.
    if (now - m_nLastSilentUpdate < static_cast<uint64_t>(m_nRealtimeInterval) * 1000u)
        return true;
    // Stamped before the build, so the interval runs from start to start, and a failed update also
    // waits for the next turn.
    m_nLastSilentUpdate = now;
    // The queue stores the addresses of this event and of result, both on this stack, so the
    // method must not return between queueing and the end of WaitPumping.
    CWIEvent waiter;
    // The wait below pumps the window's messages; the wake-up lets it notice that the build has
    // ended.
    if (IWordIndexWindow* window = GetParentWindow())
        waiter.SetNotify([window] { window->Wake(); });
    ESCResult result = ESCR_OK;
    SDLOG_DEBUG("*******************Queueing WI Update");
    // Refused if another realtime file is waiting; nothing has been stored in that case, so
    // raising an exception here leaves no pointer behind.
    if (!m_pQVQueue->QueueRealtimeUpdate(realtimeFile, &waiter, &result))
        ThrowSDExceptionFn(kWordIndexUserError, "Failed adding the job to the queue", nullptr, "QVWordIndexManager", __LINE__);
    WaitPumping(waiter);
    SDLOG_DEBUG("*******************WI Update complete");
    switch (result) {
    case ESCR_CANCELLED:
        SDLogPPInfo("Silent Realtime Word Index: User stopped the word index update build.");
        [[fallthrough]];
    case ESCR_OK:
        // Each update that is done or cancelled adds 10 seconds until the ceiling is reached: 10,
        // 20, 30, then no more. Failures leave the interval as it is.
        if (!m_bRealtimeIntervalFixed && m_nRealtimeInterval < m_nLongestRealtimeInterval)
            m_nRealtimeInterval += 10;
        return true;
    case ESCR_WHEEL_FOLDER_FAILED:
        SDLOG_WARN("Silent Realtime Word Index: The word index is currently in use by another user and can not be "
                   "rebuilt at this time.");
        return false;
    case ESCR_BUILD_LOCKED:
        SDLOG_WARN("Silent Realtime Word Index: The word index is currently being built (or replicated offline) by "
                   "another user and can not be updated at this time.");
        return false;
    case ESCR_DOCUMENTS_SKIPPED:
        // Closes the search client, so that the next search opens the index as this partial build
        // has left it.
        AfterBuild();
        SDLOG_WARN("Silent Realtime Word Index: Some of the files to be indexed are missing or could not be "
                   "opened.  The word index will not include these files.");
        return false;
    default:
        SDLogPPWarnF("Silent Realtime Word Index: The word index could not be built. (%lu)",
                     static_cast<unsigned long>(result));
        return false;
    }
}

}  // namespace bnd
