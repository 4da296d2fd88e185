// The word-index manager of a local case: owns the case's search client
// manager, its build queue and its build thread, and builds the index on
// this machine. A general job first reconciles the index's document list
// with the case (rebuild, compare or upgrade) and then lets the engine build
// the index files into a new build folder, which becomes current only when
// the build commits: a build that fails or is cancelled leaves the previous
// index as it was. A realtime job indexes the realtime transcript that a
// session is writing.
//
// Threads and failures: as CWordIndexManager. The destructor stops the
// build thread (a running build stops at its next progress report) and
// waits for it, handling the parent window's messages meanwhile.
#pragma once

#include "caselib/dossel_export.h"
#include "caselib/reports/qvsearchclientmgr.h"
#include "caselib/reports/wordindexmanager.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class CSearchResultSetFromDB;
class CTranscriptFileRT;
class CContentDataLock;

namespace bnd {

class CIndexableRTXFileFactory;
class CQVWordIndexManager;

class DOSSEL_EXPORT CQVBuildQueue : public CBuildQueue {
public:
    CQVBuildQueue(CWIBuildHost* host, CQVWordIndexManager* manager);

    // The realtime jobs stay queued.
    void CancelPending() override;
    // False while a general build runs or the thread is stopping.
    bool IsUpdateAllowed() override;
    // Joins the waiting realtime job of the same file, or queues a silent
    // one; false when a job for another realtime file waits.
    bool QueueRealtimeUpdate(const char* realtimeFile, CWIEvent* waiter, ESCResult* result);

    void SetRealtimeBuildRunning(bool running) { m_bRealtimeBuildRunning = running; }
    bool IsRealtimeBuildRunning() const { return m_bRealtimeBuildRunning.load(); }

private:
    CQVWordIndexManager* m_pManager;
    std::atomic<bool> m_bRealtimeBuildRunning{false};
};

class DOSSEL_EXPORT CQVBuildThread : public CBuildThread {
public:
    CQVBuildThread(CQVBuildQueue* queue, CQVWordIndexManager* manager);
    ~CQVBuildThread() override;

    bool Build(SBuildQueueItem& job, ESCResult& result) override;
    void BeforeBuild(SBuildQueueItem& job, CWordIndexEvent& event) override;
    void AfterBuild(SBuildQueueItem& job, CWordIndexEvent& event) override;

private:
    CQVBuildQueue* m_pQVQueue;
    CQVWordIndexManager* m_pManager;
};

class DOSSEL_EXPORT CQVWordIndexManager : public CWordIndexManager {
public:
    CQVWordIndexManager(CBinderDB* db, IWordIndexManagerDelegate* delegate, CBuildProgress* background,
                        CBuildProgress* shown);
    ~CQVWordIndexManager() override;

    std::shared_ptr<CSearchSD> GetSearchClient(NDocumentsTbl::EDocType type = NDocumentsTbl::eNoType,
                                               const char* first = nullptr, const char* second = nullptr,
                                               const char* third = nullptr) override;
    void SetRealtimeInterval(int32_t seconds) override { m_nRealtimeInterval = seconds; }
    void AddRealtime(int32_t localId, const char* fileName) override;
    void RemoveRealtime(int32_t localId) override;

    bool IsSearchClientReady() override;
    void AfterBuild() override;

    // The base's handling, then the realtime events (8800, 37) by change
    // kind and the transcript table's row changes (4000, 13), which move a
    // transcript between the realtime and the ordinary kind of the index.
    void Consume(CDrxEvent* event) override;
    // The realtime file of a transcript as the index and the case's
    // factory name it: the transcript's GUID (the event's text, else read
    // from the case by id) and ".rtx"; empty when neither is known.
    std::string RealtimeFileOf(int32_t transcriptId, const std::string& guid);
    void SetPosition(int32_t filePosition, int32_t overallPosition, int32_t* cancel) override;

    // Queues a silent update of the realtime file and waits for it
    // (handling messages); false when it could not run or no realtime
    // transcript is registered with the case's factory. Updates come at
    // most once an interval: a call within it does nothing and answers true.
    bool UpdateIndexSilentlyForRealtime(const char* realtimeFile);

    // The realtime interval's course: a session starts (updates 10 s
    // apart, growing by 10 s after each up to the interval in force
    // before), its transcripts were converted (back to 30 s), or the feed
    // asks for 60 s for good.
    void BeginRealtimeSession();
    void EndRealtimeSession();
    void PinRealtimeInterval();
    // Milliseconds of a steady clock; tests put their own clock in.
    using Clock = std::function<uint64_t()>;
    void SetClock(Clock clock) { m_clock = std::move(clock); }

    // The quick search of one term through a report engine over the case:
    // false (logged) when the index is not ready or the search gives
    // nothing; otherwise its result set replaces the previous one and its
    // rows are written as the result file (the case's "Results/<name>.dat",
    // 28-byte result rows, written whole); false, and no result set, when
    // that file cannot be written.
    bool SearchTerm(const char* term);
    // Lets the result set go (to the report manager, which owns it) and
    // removes the result file.
    void CloseResultFile();
    CSearchResultSetFromDB* GetResultSet() const { return m_pResultSet; }
    const std::string& GetResultFile() const { return m_strResultFile; }
    bool IsResultFileOpen() const { return m_bResultFileOpen; }

    // Holds the transcript's content lock (so that the realtime builds take
    // it) and registers the session's transcript with the factory; nothing
    // but a warning without a factory. Raises when the lock cannot be had.
    void RegisterRealtimeFileForInstantIndexing(CTranscriptFileRT* transcript, const char* realtimeFile,
                                                int32_t localId);
    // Lets the lock go and unregisters the file.
    void UnregisterRealtimeFile(const char* realtimeFile);
    const std::string& GetRegisteredRealtimeFile() const { return m_strRealtimeFile; }

    // The case's realtime file factory from the object registry the manager
    // is registered in; null without one.
    std::shared_ptr<CIndexableRTXFileFactory> GetRealtimeFileFactory() const;

    CQVSearchClientMgr& GetSearchClientMgr() { return *m_pSearchClientMgr; }
    CQVBuildQueue& GetQVBuildQueue() { return *m_pQVQueue; }
    bool IndexUpgradeFailed() const { return m_bIndexUpgradeFailed.load(); }
    void SetIndexUpgradeFailed() { m_bIndexUpgradeFailed = true; }
    void ClearClosing() { m_bClosing = false; }
    int32_t GetRealtimeInterval() const { return m_nRealtimeInterval; }

protected:
    std::string Name() const override { return "QVWordIndexManager"; }
    // Closes the index and the result file and leaves the case: from then
    // on the manager opens no search client.
    void ReleaseCase() override;

private:
    void ConsumeRealtime(int32_t transcriptId, const std::string& guid, int32_t kind);
    void ConsumeTranscriptRow(int32_t transcriptId);
    bool CreateResultFile(const std::string& name);

    CSearchResultSetFromDB* m_pResultSet = nullptr;
    std::unique_ptr<CQVSearchClientMgr> m_pSearchClientMgr;
    uint64_t Now() const;

    Clock m_clock;
    uint64_t m_nLastSilentUpdate = 0;
    int32_t m_nLongestRealtimeInterval = 30;
    bool m_bRealtimeIntervalFixed = false;
    int32_t m_nRealtimeInterval = 30;
    std::atomic<bool> m_bIndexUpgradeFailed{false};
    std::atomic<bool> m_bCaseReleased{false};
    bool m_bRealtimeRegistered = false;
    std::shared_ptr<CContentDataLock> m_pRealtimeLock;
    std::string m_strRealtimeFile;
    std::unique_ptr<CQVBuildQueue> m_pQVQueue;
    std::unique_ptr<CQVBuildThread> m_pQVThread;
};

}  // namespace bnd
