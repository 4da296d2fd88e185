/*
 * Has the server build the index of an online case and keeps small local indexes for single files.
 * A build job reaches CQVRASBuildThread::Build, which starts a server task and polls its progress
 * into the manager. GetSearchClient makes or reuses a per-file index in a map guarded by
 * m_filesMutex. The finished event of a build empties that map and deletes the index folders, as
 * does the manager's destructor.
 */
#include "caselib/reports/qvraswordindexmanager.h"

#include "base/sdlogger.h"
#include "binderdb/rasbinderdb.h"
#include "search/indexfolder.h"
#include "search/searchclient.h"
#include "util/pathfs.h"

namespace bnd {

// ---- CQVRASBuildThread ------------------------------------------------------

CQVRASBuildThread::CQVRASBuildThread(CBuildQueue* queue, CQVRASWordIndexManager* manager)
    : CBuildThread(queue), m_pManager(manager)
{
}

// Called here rather than left to the base destructor, because by then the Build override and
// m_pManager would be gone.
CQVRASBuildThread::~CQVRASBuildThread() { Shutdown(); }

bool CQVRASBuildThread::Build(SBuildQueueItem& job, ESCResult& result)
{
    result = ESCR_OK;
    CBinderDB* db = m_pManager->GetBinderDB();
    if (job.bRebuild || job.bCompareKnownFiles || job.bUpgrade) {
        if (!m_pManager->UpdateSearchFiles())
            ThrowSDExceptionFn(kWordIndexUserError, "The index manager could not update search files.", nullptr,
                               "QVRASWordIndexManager", 223, true);
    }
    auto* remote = dynamic_cast<CRASBinderDB*>(db);
    // This exit leaves result at ESCR_OK, while a task the server refuses to start sets
    // ESCR_FILE_ERROR; both return false.
    if (!remote)
        return false;
    // Only bRebuild asks for a full build. A job with just bUpgrade set refreshes the search files
    // above and then sends UpdateSearchIndex.
    const std::string request = job.bRebuild ? "BuildSearchIndex" : "UpdateSearchIndex";
    std::string task, error;
    if (!remote->UpdateRemoteSearchIndex(request, task, error)) {
        SDLogPPErrorF("The server could not start the word index task: %s", error.c_str());
        result = ESCR_FILE_ERROR;
        return false;
    }
    m_pManager->SetRange(0, 100);
    int32_t cancel = 0;
    for (;;) {
        int32_t percent = 0;
        std::string text;
        // SetPosition may set cancel through its pointer, but the value is tested only here, after
        // the wait and one more progress read.
        if (!remote->ReadRemoteTaskProgress(task, percent, text) || cancel != 0 || percent >= 100)
            break;
        m_pManager->SetPosition(percent, percent, &cancel);
        m_pManager->SetStatusText(text);
        if (WaitForStop(500))
            break;
    }
    if (cancel == 0)
        m_pManager->Complete();
    m_pManager->Finish(cancel);
    return true;
}

// ---- CQVRASWordIndexManager -------------------------------------------------

CQVRASWordIndexManager::CQVRASWordIndexManager(CBinderDB* db, IWordIndexManagerDelegate* delegate,
                                               IWordIndexWindow* parentWindow, CBuildProgress* background,
                                               CBuildProgress* shown)
    : CWordIndexManager(db, delegate, background, shown), m_pParentWindow(parentWindow)
{
    // Queue and thread refer to each other: the thread needs the queue when constructed, so the
    // queue learns of its thread afterwards. The inherited m_pQueue and m_pThread only borrow what
    // the two unique_ptrs own.
    m_pRASQueue = std::make_unique<CBuildQueue>(this);
    m_pRASThread = std::make_unique<CQVRASBuildThread>(m_pRASQueue.get(), this);
    m_pRASQueue->SetThread(m_pRASThread.get());
    m_pQueue = m_pRASQueue.get();
    m_pThread = m_pRASThread.get();
}

CQVRASWordIndexManager::~CQVRASWordIndexManager()
{
    // The order matters: jobs are aborted, then the thread goes while its queue still exists, then
    // the queue. The file indexes come last because a running build can reach them through
    // PostOrFireEvent.
    m_pRASQueue->AbortAll();
    m_pRASThread.reset();
    m_pRASQueue->SetThread(nullptr);
    m_pQueue = nullptr;
    m_pThread = nullptr;
    m_pRASQueue.reset();
    CloseFileIndexes();
}

std::shared_ptr<CSearchSD> CQVRASWordIndexManager::GetSearchClient(NDocumentsTbl::EDocType type, const char* guid,
                                                                   const char* folder, const char* file)
{
    if (type == NDocumentsTbl::eNoType || !guid || !folder)
        return {};
    // The key is type and GUID, so type 3 with GUID G gives "3-G". Folder and file are not part of
    // it: a later call with other paths still gets the first index.
    std::string key;
    FormatSDError(key, "%d-%s", static_cast<int32_t>(type), guid);
    {
        // The lock covers just the lookup, so the slow open and build below do not block
        // CloseFileIndexes on the build thread.
        std::lock_guard<std::mutex> lock(m_filesMutex);
        auto found = m_fileIndexes.find(key);
        if (found != m_fileIndexes.end())
            return found->second;
    }
    std::string path = file ? file : "";
    // For OCR types the path from the case's content files replaces the caller's file, which is
    // kept when the database offers no such interface.
    if (type == NDocumentsTbl::eDocumentOCR || type == NDocumentsTbl::ePleadingOCR ||
        type == NDocumentsTbl::eResearchOCR) {
        if (auto* files = dynamic_cast<CBinderContentFiles*>(GetBinderDB()))
            path = files->GetOCRPath(guid);
    }
    // The engine takes a stored folder path ending with a backslash.
    std::string base = folder;
    // "C:/idx/" loses its slash and becomes "C:/idx\", while "C:\idx\" stays as it is.
    if (!base.empty() && base.back() == '/')
        base.pop_back();
    if (base.empty() || base.back() != '\\')
        base += '\\';
    SDLogPPDebug("Opening Word Index at " + base);
    auto engine = std::make_shared<CSearchClient>();
    const int32_t opened =
        CCreateSearchFiles::PrepareIndexFolder(base) ? engine->Open(base, false, nullptr) : ESCR_FOLDER_CREATE_FAILED;
    if (opened != ESCR_OK) {
        SDLogPPErrorF("Word Index Open Failed Error:%d", opened);
        ThrowSDExceptionFn(kWordIndexUserError, "Failed to open the word index.", nullptr, "QVRASWordIndexManager",
                           120, true);
    }
    // A failed build is not entered in the map, so the next call for the same file tries again.
    const int32_t built = engine->BuildDocumentIndex(path, type, nullptr);
    if (built != ESCR_OK) {
        SDLogPPDebugF("Word Index Build Failed Error: %d", built);
        return {};
    }
    engine->SetDocumentType(type);
    std::lock_guard<std::mutex> lock(m_filesMutex);
    m_fileIndexes[key] = engine;
    return engine;
}

void CQVRASWordIndexManager::CloseFileIndexes()
{
    std::map<std::string, std::shared_ptr<CSearchSD>> indexes;
    {
        std::lock_guard<std::mutex> lock(m_filesMutex);
        // Swapping empties the shared map in one step, so the folder deletion below runs without
        // the lock.
        indexes.swap(m_fileIndexes);
    }
    for (auto& [key, engine] : indexes) {
        // The folder name must be read before the engine is released, and the release comes before
        // the deletion so that this reference does not keep the index open.
        std::string folder = engine->GetIndexFolder();
        engine.reset();
        if (!folder.empty() && (folder.back() == '\\' || folder.back() == '/'))
            folder.pop_back();
        // An empty name is skipped, including one that was a lone separator before the trim above.
        if (!folder.empty())
            pathfs::RemoveTree(pathfs::FilePath(StoredPath(folder)));
    }
}

size_t CQVRASWordIndexManager::GetFileIndexCount()
{
    std::lock_guard<std::mutex> lock(m_filesMutex);
    return m_fileIndexes.size();
}

void CQVRASWordIndexManager::PostOrFireEvent(std::unique_ptr<CWordIndexEvent> event, const std::string& text)
{
    // The code must be read before the event is moved away. Closing first also means the base
    // class passes on the finished event with the old file indexes already dropped from the map.
    if (event->GetCode() == CWordIndexEvent::eBuildFinished)
        CloseFileIndexes();
    CWordIndexManager::PostOrFireEvent(std::move(event), text);
}

}  // namespace bnd
