// The word-index manager of an open case: keeps the case's full-text index
// in step with the case. It writes the index's document list through the
// case database's word-index delegate, asks its build queue to update or
// rebuild the index files (in the background or while the caller waits,
// handling the parent window's messages meanwhile), decides at case open
// whether the index must be rebuilt, updated or compared with the known
// files, can be frozen so that a burst of changes causes one update, and
// announces removals and builds as word-index events (9200).
//
// IWordIndexManager is what the object registry holds; CWordIndexManager
// is the abstract manager the local and remote managers derive from.
//
// Threads: the user-interface thread (the one that made the manager), but
// for the build host operations, which the build thread calls. Events from
// the build thread reach the user-interface thread through the parent
// window (message 1142); without a window the manager keeps them and fires
// them on its own thread while that waits for a build (UpdateIndex with
// wait, WaitForBuild, the close sequence), since the bus is that thread's.
// Direct delivery fires at once only an event raised on that thread.
// Failures: UpdateIndex raises (application and search exceptions); the
// event handler and UpdateIndexFor never do: they log.
#pragma once

#include "base/objectregistry.h"
#include "binderdb/binderdbmanager.h"
#include "caselib/dossel_export.h"
#include "caselib/framework/caseinterfaces.h"
#include "caselib/framework/options.h"
#include "caselib/reports/buildqueue.h"
#include "caselib/reports/searchexception.h"
#include "caselib/reports/wordindexevent.h"
#include "util/eventbus.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CAnnotEvent;
class CBinderDataUtilityEvent;
class CBinderDB;
class CGroupEvent;
class CQVWordIndexDBDelegate;

// IWordIndexManager, the interface the registry holds, is the framework's
// (caselib/framework/caseinterfaces.h), as is the manager's owner,
// bnd::IWordIndexManagerDelegate.

namespace bnd {

class CKeyFactCtlrEvent;

class DOSSEL_EXPORT CWordIndexManager : public IWordIndexManager,
                                        public CWIBuildHost,
                                        public CEventProducer,
                                        public CEventConsumer {
public:
    static constexpr uint32_t kNoTimeLimit = 0xFFFFFFFFu;
    // The case record's flag of a pending compare of known files.
    static constexpr int32_t kCompareKnownFilesFlag = 8;

    // db: the open case database (not owned). delegate: may be null.
    CWordIndexManager(CBinderDB* db, IWordIndexManagerDelegate* delegate, CBuildProgress* background,
                      CBuildProgress* shown);
    ~CWordIndexManager() override;

    // --- IWordIndexManager ---
    std::shared_ptr<CSearchSD> GetSearchClient(NDocumentsTbl::EDocType type = NDocumentsTbl::eNoType,
                                               const char* first = nullptr, const char* second = nullptr,
                                               const char* third = nullptr) override;
    void Freeze() override;
    void Unfreeze() override;
    bool IsFrozen() override { return m_nFreezeLevel.load() > 0; }
    void SetDirectEventDelivery(bool direct) override { m_bDirectEvents = direct; }
    bool IsDirectEventDelivery() override { return m_bDirectEvents; }
    bool IsBuilding() override;
    bool IsUpdateAllowed() override;
    void MarkClosing() override { m_bClosing = true; }
    bool WaitForBuild(uint32_t timeoutMs, bool showProgress) override;
    bool UpdateIndexFor(const char* reason, bool rebuild, bool compareKnownFiles, bool wait,
                        bool modalProgress) override;
    bool UpdateIndex(bool rebuild, bool compareKnownFiles, bool wait, bool modalProgress) override;
    void SetRealtimeInterval(int32_t /*seconds*/) override {}
    IWordIndexWindow* GetParentWindow() override;

    // --- build host ---
    std::shared_ptr<CSearchSD> GetBuildSearchClient() override { return GetSearchClient(); }
    void PostOrFireEvent(std::unique_ptr<CWordIndexEvent> event, const std::string& text) override;
    void AfterBuild() override {}
    void ReportError(CSDException* exception, bool flag) override;
    void ReportFrameworkError(CException* exception) override;
    void ReportUnknownError() override;
    // The parent window without a word in the log when there is none.
    IWordIndexWindow* GetWindow() override { return m_pOwner ? m_pOwner->GetParentWindow() : nullptr; }

    // --- events ---
    // Keeps the index's document list with the case: the content
    // controllers' added, changed and deleted items (an image only while it
    // has OCR text; "about to be deleted" takes the item's annotation notes
    // out), key facts but the list's stand-in -1, items added at once,
    // annotation comments, data groups, project open and close, the options,
    // the full-text search's start and reopen requests. The updates they
    // cause follow the options UpdateIndexAfterImportingFiles (and
    // UpdateIndexAfterUpdatingFiles for the transcript window's updates).
    // The OCR front end's end of a run asks for an update; its item events
    // are not followed, since its event names no item.
    void Consume(CDrxEvent* event) override;
    std::string ConsumerName() const override { return Name(); }
    std::string ProducerName() const override { return Name(); }

    // --- the index's document list ---
    // Data types are the binder data types (0 transcript, 12 document, 19
    // pleading, 20 research).
    void AddContent(int32_t localId, int32_t dataType);
    void RemoveContent(int32_t localId, int32_t dataType);
    void RemoveAnnotationNotes(int32_t contentId, int32_t dataType);
    void AddIndexDocument(int32_t id, NDocumentsTbl::EDocType type);
    void MarkIndexDocumentChanged(int32_t id, NDocumentsTbl::EDocType type);
    void RemoveIndexDocument(int32_t id, NDocumentsTbl::EDocType type);
    // Reconciles the index's document list and groups with the case.
    bool UpdateSearchFiles();
    bool UpdateSearchGroups();
    // The check at case open.
    void DoNewProjectCheck();
    // The close sequence (project closing); skipClose skips the waits. It
    // ends with ReleaseCase: a manager still held after the case has gone
    // never reaches back into the case's database.
    void CloseSequence(bool skipClose);

    // The user's search options, read from the settings at construction and
    // again when the options controller says the search options changed.
    CSearchOptionsCore& GetOptions() { return m_options; }
    void ReloadOptions();

    CBinderDB* GetBinderDB() { return m_shell.GetBinderDB(0); }
    CQVWordIndexDBDelegate* GetDBDelegate() { return m_pDBDelegate.get(); }
    CBuildQueue* GetBuildQueue() { return m_pQueue; }
    CBuildThread* GetBuildThread() { return m_pThread; }
    bool IsClosing() const { return m_bClosing.load(); }

protected:
    // The last step of the close sequence, after the build thread has
    // stopped: lets go of everything that points into the closing case's
    // database (the database is still open). Overriders call the base last.
    virtual void ReleaseCase();
    // Logs the exception being handled as an event's failed update (called
    // only from inside a catch block).
    static void LogConsumeFailure();
    virtual std::string Name() const { return "WordIndexManager"; }
    // Waits for the event, handling the parent window's messages meanwhile.
    void WaitPumping(CWIEvent& event);
    // Throws the search exception of a waited build's result (none for 0
    // and 4).
    void ActOnResult(ESCResult result);
    bool UpdateGroupMembers(uint32_t groupId);
    bool UpdateSearchGroup(uint32_t groupId, const std::vector<uint32_t>& members, NDocumentsTbl::EDocType type,
                           const char* kindName);
    // One kind of UpdateSearchFiles: the case's items (id, file name) sorted
    // by id; false when the index's list could not be read.
    bool ReconcileKind(const char* kindName, NDocumentsTbl::EDocType type,
                       const std::vector<std::pair<uint32_t, std::string>>& items);
    void FireRemoved(bool silent);
    // A transcript's GUID and realtime flag straight from its row (also for
    // a realtime transcript, which the case's transcript sets may hide);
    // false when there is no such row.
    bool ReadTranscriptRow(int32_t transcriptId, std::string& guid, bool& realtime);
    void ConsumeAnnotation(CAnnotEvent& event);
    void ConsumeGroup(CGroupEvent& event);
    // The content controllers' events (transcripts, documents, research,
    // pleadings); false when the source is none of theirs.
    bool ConsumeContent(CDrxEvent& event);
    void ConsumeKeyFact(CKeyFactCtlrEvent& event);
    void ConsumeDataUtility(CBinderDataUtilityEvent& event);
    // An update when the option is on: logged under the reason when it
    // fails, or straight (its failure reaches the event handler).
    void UpdatePer(bool option, const char* reason);
    void UpdateDirectlyPer(bool option);
    // On the manager's thread: fires the events the build thread left for
    // it, oldest first.
    void FireKeptEvents();
    // Any thread: a wait of the manager's thread looks again.
    void WakeKeptEvents();
    // On the manager's thread, without a window: waits until done answers
    // true, firing kept events meanwhile and once more after.
    void WaitFiring(const std::function<bool()>& done);

    CBinderDBShell m_shell;
    std::atomic<bool> m_bDirectEvents{false};
    IWordIndexManagerDelegate* m_pOwner;
    std::unique_ptr<CQVWordIndexDBDelegate> m_pDBDelegate;
    bool m_bResultFileOpen = false;
    std::string m_strResultFile;
    CSearchOptionsCore m_options;
    std::shared_ptr<CSearchSD> m_pSearchSD;
    CBuildQueue* m_pQueue = nullptr;
    CBuildThread* m_pThread = nullptr;
    std::atomic<int32_t> m_nFreezeLevel{0};
    bool m_bUpdateHeld = false;
    bool m_bRebuildHeld = false;
    std::atomic<bool> m_bClosing{false};
    // The thread the bus and the case's managers belong to.
    const std::thread::id m_ownerThread;
    // Events raised on the build thread with no window to post them to.
    std::mutex m_keptMutex;
    std::condition_variable m_keptChanged;
    std::deque<std::unique_ptr<CWordIndexEvent>> m_kept;
    bool m_bKeptWoken = false;
};

}  // namespace bnd
