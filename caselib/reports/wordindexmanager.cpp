/*
 * Keeps the word index in step with the open case. Consume turns bus events into additions,
 * changes and removals through m_pDBDelegate, and then, as the options allow, asks UpdateIndex to
 * queue a build. What the build reports comes back through PostOrFireEvent and the Report methods,
 * posted to the parent window or, for events without one, kept under m_keptMutex until the owner's
 * thread waits. UpdateSearchFiles compares the whole case with the index instead of following
 * single events. DoNewProjectCheck starts the work when a case opens; CloseSequence ends the build
 * thread before it releases the case.
 */
#include "caselib/reports/wordindexmanager.h"

#include "base/caughtexception.h"
#include "base/sdlogger.h"
#include "binderdb/binderdb.h"
#include "binderdb/binderschema.h"
#include "binderdb/datagroup.h"
#include "caselib/framework/annotevent.h"
#include "caselib/framework/bndctrlevent.h"
#include "caselib/framework/keyfactctlr.h"
#include "caselib/framework/optionscontroller.h"
#include "caselib/framework/replicationevents.h"
#include "binderdb/wordindexdelegate.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <set>

namespace bnd {

namespace {

// Binder data types of the content the index holds.
enum : int32_t { kDataTranscript = 0, kDataDocument = 12, kDataPleading = 19, kDataResearch = 20 };


// One content table as the index sees it.
struct SContentTable {
    const char* table;
    const char* idColumn;
    NDocumentsTbl::EDocType imageType;  // eNoType: the table has no images
    // The type of an item that is not an image; for transcripts it is the one type they have.
    NDocumentsTbl::EDocType contentType;
    const char* logName;
};

// Maps a binder data type to its table and its two index types: 12 gives Document, with
// eDocumentOCR for images and eDocumentVT for the rest. Other numbers give null, which callers
// must check unless they pass one of the four constants. The entries are static, so the pointer
// stays valid.
const SContentTable* ContentTableOf(int32_t dataType)
{
    static const SContentTable transcript{"Transcript", "TranscriptId", NDocumentsTbl::eNoType,
                                          NDocumentsTbl::eFilePTX, "transcriptType"};
    static const SContentTable document{"Document", "DocumentId", NDocumentsTbl::eDocumentOCR,
                                        NDocumentsTbl::eDocumentVT, "documentType"};
    static const SContentTable research{"Research", "ResearchId", NDocumentsTbl::eResearchOCR,
                                        NDocumentsTbl::eResearchVT, "researchType"};
    static const SContentTable pleading{"Pleading", "PleadingId", NDocumentsTbl::ePleadingOCR,
                                        NDocumentsTbl::ePleadingVT, "pleadingType"};
    switch (dataType) {
    case kDataTranscript: return &transcript;
    case kDataDocument: return &document;
    case kDataResearch: return &research;
    case kDataPleading: return &pleading;
    default: return nullptr;
    }
}

// A content item's row: its GUID and how it is indexed.
struct SContentRow {
    uint32_t id = 0;
    std::string guid;
    // Filled for transcripts alone, while image and ocr are filled for the other tables; the flags
    // that do not apply stay false.
    bool realtime = false;
    bool image = false;
    bool ocr = false;
};

// Any nonzero number counts as true, so the column need not hold exactly 1.
bool TruthOf(qvdbwi::CWITableSet& set, const char* column) { return set.ULong(column) != 0; }

// Every row of the table (or the one with id when given), sorted by id.
bool ReadContentRows(CBinderDB* db, const SContentTable& t, const uint32_t* id, std::vector<SContentRow>& rows)
{
    const ado::Dialect& d = db->GetDialect();
    // A table without an image type is the transcript table, and it is asked for IsRealtime in
    // place of IsImage and HasOCR.
    const bool transcript = t.imageType == NDocumentsTbl::eNoType;
    std::string sql = "SELECT " + d.QuoteIdentifier(t.idColumn) + ", " + d.QuoteIdentifier("GUID") + ", " +
                      (transcript ? d.QuoteIdentifier("IsRealtime")
                                  : d.QuoteIdentifier("IsImage") + ", " + d.QuoteIdentifier("HasOCR")) +
                      " FROM " + d.QuoteIdentifier(t.table);
    std::vector<ado::Variant> params;
    if (id) {
        sql += " WHERE " + d.QuoteIdentifier(t.idColumn) + " = " + d.Placeholder(1);
        params.emplace_back(static_cast<int32_t>(*id));
    }
    // ReconcileKind walks these rows against the index's sorted ids and depends on this ascending
    // order.
    sql += " ORDER BY " + d.QuoteIdentifier(t.idColumn);
    qvdbwi::CWITableSet set(db);
    if (!set.OpenBound(sql, params, false))
        return false;
    for (bool ok = set.MoveFirst(); ok && !set.IsEOF(); ok = set.MoveNext()) {
        SContentRow row;
        row.id = set.ULong(t.idColumn);
        row.guid = set.Text("GUID");
        if (transcript) {
            row.realtime = TruthOf(set, "IsRealtime");
        } else {
            row.image = TruthOf(set, "IsImage");
            row.ocr = TruthOf(set, "HasOCR");
        }
        rows.push_back(std::move(row));
    }
    return true;
}

// The ids a one-column statement lists.
bool ReadIds(CBinderDB* db, const std::string& sql, const std::vector<ado::Variant>& params, const char* column,
             std::vector<uint32_t>& ids)
{
    qvdbwi::CWITableSet set(db);
    if (!set.OpenBound(sql, params, false))
        return false;
    // Ids are appended in the statement's own order, so a caller that needs them ascending must
    // say so in its SQL.
    for (bool ok = set.MoveFirst(); ok && !set.IsEOF(); ok = set.MoveNext())
        ids.push_back(set.ULong(column));
    return true;
}

// Gives " for closing the case" for that reason and nothing for a null or empty one, so the log
// line reads well either way.
std::string ReasonText(const char* reason)
{
    return reason && *reason ? std::string(" for ") + reason : std::string();
}

}  // namespace

// The constructing thread is recorded as the owner's. PostOrFireEvent compares against it to
// decide whether an event may be fired on the spot, so construct the manager on the thread that is
// to hear the events.
CWordIndexManager::CWordIndexManager(CBinderDB* db, IWordIndexManagerDelegate* delegate, CBuildProgress* background,
                                     CBuildProgress* shown)
    : CWIBuildHost(background, shown), m_shell(db), m_pOwner(delegate), m_ownerThread(std::this_thread::get_id())
{
    // Loaded before the subscriptions, so that the first event already finds the options in place.
    ReloadOptions();
    namespace type = DrxEventType;
    namespace code = DrxEventCode;
    for (int32_t each : {code::kBeforeAdd, code::kAdded, code::kBeforeDelete, code::kDeleted, code::kBeforeChange,
                         code::kChanged})
        RegisterEvent(CWordIndexEvent::kType, each);
    // The before-delete events are needed as well as the deleted ones below: the notes of an
    // item's annotations are found through the case's Annotation rows, which have to be read while
    // they still exist.
    for (auto [t, c] :
         {std::pair{type::kOptionsController, code::kNotify}, {type::kFullTextSearch, code::kBegins},
          {type::kProjectManager, code::kAboutToClose}, {type::kTranscriptController, code::kBeforeDelete},
          {type::kDocumentController, code::kBeforeDelete}, {type::kResearchController, code::kBeforeDelete},
          {type::kPleadingController, code::kBeforeDelete}})
        SubscribeWithPriority(t, c, 5);
    for (auto [t, c] :
         {std::pair{type::kDataUtility, code::kSeveralAdded}, {type::kTranscriptController, code::kAdded},
          {type::kTranscriptController, code::kDeleted}, {type::kDocumentController, code::kAdded},
          {type::kDocumentController, code::kChanged}, {type::kDocumentController, code::kDeleted},
          {type::kResearchController, code::kAdded}, {type::kResearchController, code::kChanged},
          {type::kResearchController, code::kDeleted}, {type::kPleadingController, code::kAdded},
          {type::kPleadingController, code::kChanged}, {type::kPleadingController, code::kDeleted},
          {type::kDataGroup, code::kAdded}, {type::kDataGroup, code::kChanged}, {type::kDataGroup, code::kDeleted},
          {type::kOCRUI, code::kUpdated}, {type::kOCRUI, code::kAdded}, {type::kOCRUI, code::kDeleted},
          {type::kAnnotationController, code::kUpdated}, {type::kAnnotationController, code::kDeleted},
          {type::kAnnotation, code::kAdded}, {type::kAnnotation, code::kUpdated}, {type::kAnnotation, code::kDeleted},
          {type::kKeyFactController, code::kAdded}, {type::kKeyFactController, code::kChanged},
          {type::kKeyFactController, code::kDeleted}, {type::kTranscriptImport, code::kBeforeChange},
          {type::kTranscriptImport, code::kUpdated}, {type::kProjectManager, code::kOpen}})
        SubscribeWithPriority(t, c, 7);
    SubscribeWithPriority(CWordIndexEvent::kType, CWordIndexEvent::eReopenRequest, 3);
    // Set up only when a case database is open at construction. Without the delegate the methods
    // that change the index return early.
    if (CBinderDB* open = m_shell.GetBinderDB(0))
        m_pDBDelegate = std::make_unique<CQVWordIndexDBDelegate>(open);
}

CWordIndexManager::~CWordIndexManager()
{
    // Events of a build nobody waited for: their listeners may be gone with
    // the case, and this manager is half destroyed.
    {
        std::lock_guard<std::mutex> lock(m_keptMutex);
        if (!m_kept.empty())
            SDLogPPDebugF("The word index manager drops %zu undelivered events.", m_kept.size());
        m_kept.clear();
    }
    // Off the bus before the members go, so that no event reaches Consume in a manager that is
    // being destroyed.
    UnsubscribeAll();
    UnregisterAll();
    m_pSearchSD.reset();
}

void CWordIndexManager::ReloadOptions() { m_options.Load(); }

std::shared_ptr<CSearchSD> CWordIndexManager::GetSearchClient(NDocumentsTbl::EDocType, const char*, const char*,
                                                              const char*)
{
    // This class has no engine to hand out. DoNewProjectCheck can still call it, because it looks
    // at the exceptions thrown and not at the pointer.
    return {};
}

// ---- freezing ---------------------------------------------------------------

void CWordIndexManager::Freeze()
{
    // Freezes nest: after two calls, the first Unfreeze brings the level to 1 and starts nothing,
    // and the second brings it to 0 and lets the held work go.
    const int32_t level = ++m_nFreezeLevel;
    SDLogPPDebugF("Word Index Frozen at level %d.", level);
}

void CWordIndexManager::Unfreeze()
{
    const int32_t level = --m_nFreezeLevel;
    SDLogPPDebugF("Word Index Unfrozen at level %d.", level);
    if (level > 0)
        return;
    const bool rebuild = m_bRebuildHeld, update = m_bUpdateHeld;
    // Cleared before the update is asked for, so that a request held back again during that call
    // is not wiped out afterwards.
    m_bRebuildHeld = m_bUpdateHeld = false;
    // One job stands for however many requests were held, and a rebuild takes the place of an
    // update.
    if (rebuild)
        UpdateIndexFor(nullptr, true, false, false, false);
    else if (update)
        UpdateIndexFor(nullptr, false, false, false, false);
    else if (m_pThread)
        m_pThread->Wake();  // jobs held back by the freeze may start now
}

// Without a queue nothing counts as building, so a WaitForBuild then ends at once.
bool CWordIndexManager::IsBuilding() { return m_pQueue && m_pQueue->IsBusy(); }

bool CWordIndexManager::IsUpdateAllowed() { return m_pQueue && m_pQueue->IsUpdateAllowed(); }

// ---- updates ----------------------------------------------------------------

void CWordIndexManager::WaitPumping(CWIEvent& event)
{
    // With a window, the wait runs its event loop, which also delivers the build's messages.
    // Without one, this thread has to fire the kept events itself while it waits, and WaitFiring
    // does that.
    IWordIndexWindow* window = GetParentWindow();
    if (!window) {
        WaitFiring([&event] { return event.IsSet(); });
        return;
    }
    window->PumpUntil([&event] { return event.IsSet(); });
}

// Takes the events one at a time, oldest first, until none is left. Each is fired after the lock
// has been let go: a listener may run for long or cause another event to be kept, and the build
// thread must be able to take m_keptMutex meanwhile.
void CWordIndexManager::FireKeptEvents()
{
    for (;;) {
        std::unique_ptr<CWordIndexEvent> event;
        {
            std::lock_guard<std::mutex> lock(m_keptMutex);
            if (m_kept.empty())
                return;
            event = std::move(m_kept.front());
            m_kept.pop_front();
        }
        Fire(event.get());
    }
}

// Serves as the notification of a waited job when there is no window. The flag is set under the
// lock, so a wake that comes just before the waiter goes to sleep is not lost.
void CWordIndexManager::WakeKeptEvents()
{
    {
        std::lock_guard<std::mutex> lock(m_keptMutex);
        m_bKeptWoken = true;
    }
    m_keptChanged.notify_all();
}

// Runs on the thread that waits. Each round asks done, fires what has been kept and then ends or
// sleeps, so the events of a finished job are out before this returns.
void CWordIndexManager::WaitFiring(const std::function<bool()>& done)
{
    for (;;) {
        // Asked before the events are fired: the build thread keeps a job's
        // last event before it says the job is done.
        const bool finished = done();
        FireKeptEvents();
        if (finished)
            return;
        // Woken by a kept event or a waited job's end; what else done looks
        // at (the queue going idle) is looked at again every few ms.
        std::unique_lock<std::mutex> lock(m_keptMutex);
        // A wake that came while events were being fired has left the flag set, and the wait then
        // returns at once instead of sleeping the 10 ms.
        m_keptChanged.wait_for(lock, std::chrono::milliseconds(10), [this] { return m_bKeptWoken; });
        m_bKeptWoken = false;
    }
}

// Turns the result of a waited build into nothing, a log line or an exception, on the thread that
// waited. The cases that throw have no break and rely on ThrowSCExceptionFn not returning.
void CWordIndexManager::ActOnResult(ESCResult result)
{
    switch (result) {
    case ESCR_OK:
        return;
    case ESCR_CANCELLED:
        SDLogPPInfo("User stopped the word index update build.");
        return;
    case ESCR_WHEEL_FOLDER_FAILED:
        CSCException::ThrowSCExceptionFn(
            "The word index is currently in use by another user and can not be rebuilt at this time.", result,
            "WordIndexManager", __LINE__, false);
    case ESCR_BUILD_LOCKED:
        CSCException::ThrowSCExceptionFn("The word index is currently being built (or replicated offline) by "
                                         "another user and can not be updated at this time.",
                                         result, "WordIndexManager", __LINE__, false);
    case ESCR_DOCUMENTS_SKIPPED:
        // Runs before the throw, since nothing after it would be reached: a build that skipped
        // files has still produced an index.
        AfterBuild();
        CSCException::ThrowSCExceptionFn("Some of the files to be indexed are missing or could not be opened.  "
                                         "The word index will not include these files.",
                                         result, "WordIndexManager", __LINE__, false);
    default: {
        // Any other code is shown by number, cast to unsigned long because the format asks for
        // %lu.
        std::string text;
        FormatSDError(text, "The word index could not be built. (%lu)", static_cast<unsigned long>(result));
        CSCException::ThrowSCExceptionFn(text.c_str(), result, "WordIndexManager", __LINE__, true);
    }
    }
}

// Returns false only when there is no queue. True means that the job was queued, or held back by a
// freeze; a waited build that went wrong is told by the exception from ActOnResult, so callers
// that must not throw use UpdateIndexFor.
bool CWordIndexManager::UpdateIndex(bool rebuild, bool compareKnownFiles, bool wait, bool modalProgress)
{
    if (!m_pQueue)
        return false;
    if (IsFrozen()) {
        SDLOG_DEBUG("Word Index Update Event ignored due to Freeze.");
        // The kind of request is all that is remembered. The call returns true without waiting,
        // even when wait is set, and the job Unfreeze starts later has its other arguments false.
        if (rebuild)
            m_bRebuildHeld = true;
        else
            m_bUpdateHeld = true;
        return true;
    }
    // DoNewProjectCheck reads this flag to decide on a comparison of the known files and passes
    // the wish on as an argument, so the flag is reset once an update is asked for.
    if (CBinderDB* db = GetBinderDB())
        db->SetFlag(false, kCompareKnownFilesFlag);
    // The queue gets plain pointers to the event and the result, which live in this call. The wait
    // below must therefore not end before the job has set the event.
    std::unique_ptr<CWIEvent> event;
    ESCResult result = ESCR_OK;
    if (wait) {
        // The notification is in place before the job is queued, because the build may end before
        // this thread starts to wait. The window's loop sleeps until something is posted to it,
        // and the notification is what makes it look at the event again.
        event = std::make_unique<CWIEvent>();
        if (IWordIndexWindow* window = GetParentWindow())
            event->SetNotify([window] { window->Wake(); });
        else
            event->SetNotify([this] { WakeKeptEvents(); });
    }
    if (!m_pQueue->Queue(rebuild, compareKnownFiles, event.get(), wait ? &result : nullptr, modalProgress))
        ThrowSDExceptionFn(kWordIndexUserError, "Failed adding the job to the queue", nullptr, "WordIndexManager", __LINE__);
    if (wait) {
        WaitPumping(*event);
        // The result is read only after the wait has seen the event set.
        ActOnResult(result);
    }
    return true;
}

// The form for callers that cannot deal with an exception, such as Unfreeze and the case's opening
// and closing. A failure to queue, or of a waited build, becomes a log line and false; the reason
// appears in that line and changes nothing else.
bool CWordIndexManager::UpdateIndexFor(const char* reason, bool rebuild, bool compareKnownFiles, bool wait,
                                       bool modalProgress)
{
    try {
        return UpdateIndex(rebuild, compareKnownFiles, wait, modalProgress);
    } catch (CSDException* caught) {
        // Exceptions are thrown as pointers, so each handler takes the caught one over and it is
        // freed when the handler ends.
        const auto exception = TakeException(caught);
        SDLogPPErrorF("Failed to update the word index%s: %s", ReasonText(reason).c_str(),
                      exception->GetUserString().c_str());
    } catch (CException* caught) {
        TakeException(caught);
        SDLogPPErrorF("Failed to update the word index%s: Unknown MFC Exception", ReasonText(reason).c_str());
    } catch (...) {
        SDLogPPErrorF("Failed to update the word index%s: Unknown exception", ReasonText(reason).c_str());
    }
    return false;
}

// Returns true once nothing is building and false when the time ran out first; with kNoTimeLimit
// it cannot return false. Progress is switched on only if a build is under way at the call.
bool CWordIndexManager::WaitForBuild(uint32_t timeoutMs, bool showProgress)
{
    const auto start = std::chrono::steady_clock::now();
    if (showProgress && IsBuilding())
        SetShown(true, false);
    IWordIndexWindow* window = GetParentWindow();
    auto idle = [this] { return !IsBuilding(); };
    if (timeoutMs == kNoTimeLimit) {
        if (window)
            window->PumpUntil(idle);
        else
            WaitFiring(idle);
        return true;
    }
    if (window)
        return window->PumpUntilFor(idle, timeoutMs);
    // The wait ends for either of two reasons, and this variable tells them apart. With a limit of
    // 50 ms, a round at 30 ms leaves it true and goes on; one at 60 ms sets it false and stops.
    // Idleness is asked first, so a build found ended at 60 ms still counts as ended.
    bool ended = true;
    WaitFiring([&] {
        if (idle())
            return true;
        ended = std::chrono::steady_clock::now() - start <= std::chrono::milliseconds(timeoutMs);
        return !ended;
    });
    return ended;
}

// ---- the build host ---------------------------------------------------------

IWordIndexWindow* CWordIndexManager::GetParentWindow()
{
    // Null comes back both when there is no delegate and when the delegate has no window, and
    // callers treat the two alike.
    if (!m_pOwner) {
        SDLOG_WARN("CQVWordIndexManager does not have a functioning delegate.");
        return nullptr;
    }
    return m_pOwner->GetParentWindow();
}

// Picks one of three ways: fire at once on the owner's thread when there is no window or direct
// events are asked for, post to the window from whatever thread, or keep the event. The last is
// reached only from another thread with no window.
void CWordIndexManager::PostOrFireEvent(std::unique_ptr<CWordIndexEvent> event, const std::string&)
{
    IWordIndexWindow* window = GetWindow();
    const bool ownThread = std::this_thread::get_id() == m_ownerThread;
    if (ownThread && (!window || m_bDirectEvents)) {
        Fire(event.get());
        return;
    }
    if (window) {
        SWordIndexMessage message;
        message.message = SWordIndexMessage::kFireEvent;
        // The message takes the event over, so the caller's pointer is empty from here on.
        message.event = std::move(event);
        window->PostWordIndexMessage(std::move(message));
        return;
    }
    // The bus belongs to the manager's thread, which fires the event when it
    // next waits for a build.
    {
        std::lock_guard<std::mutex> lock(m_keptMutex);
        m_kept.push_back(std::move(event));
        // Set together with the new event, so that a waiting WaitFiring fires it without sitting
        // out its 10 ms.
        m_bKeptWoken = true;
    }
    m_keptChanged.notify_all();
}

// Takes the exception over and frees it on every path, with or without a window. Type and text are
// copied into the message because the window handles it later, when the exception is gone.
void CWordIndexManager::ReportError(CSDException* exception, bool flag)
{
    std::unique_ptr<CSDException> owned(exception);
    IWordIndexWindow* window = GetWindow();
    // With no window nothing is posted from here; a caller that waits for the build learns of its
    // result through ActOnResult.
    if (!window)
        return;
    SWordIndexMessage message;
    message.message = SWordIndexMessage::kReportError;
    message.wParam = flag ? 1 : 0;
    message.errorType = owned->GetType();
    message.text = owned->GetUserString();
    window->PostWordIndexMessage(std::move(message));
}

void CWordIndexManager::ReportFrameworkError(CException* exception)
{
    const auto owned = TakeException(exception);
    std::string text;
    // The text stays empty when there is no exception to ask or it gives no message; the report is
    // posted all the same.
    if (owned) {
        char buffer[512] = {};
        if (owned->GetErrorMessage(buffer, sizeof buffer))
            text = buffer;
    }
    IWordIndexWindow* window = GetWindow();
    if (!window)
        return;
    SWordIndexMessage message;
    message.message = SWordIndexMessage::kReportFrameworkError;
    message.text = text;
    window->PostWordIndexMessage(std::move(message));
}

void CWordIndexManager::ReportUnknownError()
{
    // No exception object is at hand here, so the message carries its kind alone.
    IWordIndexWindow* window = GetWindow();
    if (!window)
        return;
    SWordIndexMessage message;
    message.message = SWordIndexMessage::kReportUnknownError;
    window->PostWordIndexMessage(std::move(message));
}

// ---- the document list ------------------------------------------------------

void CWordIndexManager::FireRemoved(bool silent)
{
    CWordIndexEvent event(CWordIndexEvent::eDocumentRemoved);
    event.m_bSilent = silent;
    Fire(&event);
}

// Lists one item of the case in the index, unless it is there already or has no text to index. The
// file name comes from the row's GUID: a document that is an image with OCR text goes in as
// eDocumentOCR with ".xml", one that is not an image as eDocumentVT with ".pex". No build is
// started; the callers decide on that.
void CWordIndexManager::AddContent(int32_t localId, int32_t dataType)
{
    CBinderDB* db = GetBinderDB();
    const SContentTable* t = ContentTableOf(dataType);
    if (!m_pDBDelegate || !db || !t || localId < 0)
        return;
    const auto id = static_cast<uint32_t>(localId);
    // Both types are checked, so an item indexed as content is not added a second time as an
    // image. It also means that a replaced file is not taken up again unless RemoveContent came
    // first.
    if (m_pDBDelegate->HasDocument(id, t->contentType) ||
        (t->imageType != NDocumentsTbl::eNoType && m_pDBDelegate->HasDocument(id, t->imageType)))
        return;
    std::vector<SContentRow> rows;
    // No row means that the item is no longer in the case, and there is nothing to add.
    if (!ReadContentRows(db, *t, &id, rows) || rows.empty())
        return;
    const SContentRow& row = rows.front();
    if (dataType == kDataTranscript) {
        if (row.realtime)
            return;
        const std::string name = row.guid + ".ptx";
        SDLogPPDebugF("Adding content to word index. WIType: eFilePTX DBId: %d FileName: %s", localId, name.c_str());
        m_pDBDelegate->AddDocument(id, NDocumentsTbl::eFilePTX, name);
        return;
    }
    if (row.image && !row.ocr)
        return;  // nothing to read in an image without OCR text
    const std::string name = row.guid + (row.image ? ".xml" : ".pex");
    // The log name becomes part of the format string, so the names in ContentTableOf must stay
    // free of percent signs.
    SDLogPPDebugF(("Adding content to word index. Type: " + std::string(t->logName) + " DBId: %d FileName: %s").c_str(),
                  localId, name.c_str());
    m_pDBDelegate->AddDocument(id, row.image ? t->imageType : t->contentType, name);
}

// The two outputs are written only on success; on false they keep what the caller had in them.
bool CWordIndexManager::ReadTranscriptRow(int32_t transcriptId, std::string& guid, bool& realtime)
{
    CBinderDB* db = GetBinderDB();
    if (!db || transcriptId < 0)
        return false;
    const auto id = static_cast<uint32_t>(transcriptId);
    std::vector<SContentRow> rows;
    if (!ReadContentRows(db, *ContentTableOf(kDataTranscript), &id, rows) || rows.empty())
        return false;
    guid = rows.front().guid;
    realtime = rows.front().realtime;
    return true;
}

// Takes an item out under whichever of its two types it was listed, then its annotations' notes.
// The removed event is fired at the end whether or not the index held the item.
void CWordIndexManager::RemoveContent(int32_t localId, int32_t dataType)
{
    const SContentTable* t = ContentTableOf(dataType);
    if (!m_pDBDelegate || !t || localId < 0)
        return;
    const auto id = static_cast<uint32_t>(localId);
    SDLogPPDebugF(("Removing content from word index. Type: " + std::string(t->logName) + " DBId: %d").c_str(),
                  localId);
    if (dataType == kDataTranscript) {
        m_pDBDelegate->RemoveDocument(id, NDocumentsTbl::eFilePTX);
    } else if (dataType == kDataDocument) {
        // A document is tried as an image first, and as content only if that removed nothing.
        if (!m_pDBDelegate->RemoveDocument(id, NDocumentsTbl::eDocumentOCR))
            m_pDBDelegate->RemoveDocument(id, NDocumentsTbl::eDocumentVT);
    } else {
        // Research and pleadings: their content first, then their images.
        if (!m_pDBDelegate->RemoveDocument(id, t->contentType))
            m_pDBDelegate->RemoveDocument(id, t->imageType);
    }
    RemoveAnnotationNotes(localId, dataType);
    FireRemoved(false);
}

void CWordIndexManager::RemoveAnnotationNotes(int32_t contentId, int32_t dataType)
{
    SDLogPPDebugF("Removing annotation notes for content id: %d type %d from word index", contentId, dataType);
    const SContentTable* t = ContentTableOf(dataType);
    CBinderDB* db = GetBinderDB();
    if (!t || !db)
        return;
    // The annotations are found by the item's own id column, such as DocumentId, so their rows
    // must still be in the case. If they cannot be read, the list stays empty and no note is
    // removed.
    const ado::Dialect& d = db->GetDialect();
    std::vector<uint32_t> annotations;
    ReadIds(db,
            "SELECT " + d.QuoteIdentifier("AnnotationId") + " FROM " + d.QuoteIdentifier("Annotation") + " WHERE " +
                d.QuoteIdentifier(t->idColumn) + " = " + d.Placeholder(1),
            {ado::Variant(contentId)}, "AnnotationId", annotations);
    for (uint32_t annotation : annotations) {
        SDLogPPDebugF("Removing annotation notes for annot id: %d from word index", static_cast<int32_t>(annotation));
        // Called for annotations without a comment too, so each annotation of the item causes a
        // removed event of its own.
        RemoveIndexDocument(static_cast<int32_t>(annotation), NDocumentsTbl::eAnnotationComment);
    }
}

// For annotation comments and key facts, which have no file. A document already listed is left
// alone, so hearing of the same addition twice does no harm.
void CWordIndexManager::AddIndexDocument(int32_t id, NDocumentsTbl::EDocType type)
{
    if (!m_pDBDelegate || m_pDBDelegate->HasDocument(static_cast<uint32_t>(id), type))
        return;
    SDLogPPDebugF("Adding content to word index. WIType: %d DBId: %d", static_cast<int32_t>(type), id);
    m_pDBDelegate->AddDocument(static_cast<uint32_t>(id), type, std::string());
}

// Does nothing for a document the index does not list. A caller that wants it added instead has to
// choose AddIndexDocument, as ConsumeAnnotation does.
void CWordIndexManager::MarkIndexDocumentChanged(int32_t id, NDocumentsTbl::EDocType type)
{
    if (!m_pDBDelegate || !m_pDBDelegate->HasDocument(static_cast<uint32_t>(id), type))
        return;
    SDLogPPDebugF("Updating content in word index. WIType: %d DBId: %d", static_cast<int32_t>(type), id);
    m_pDBDelegate->UpdateDocument(static_cast<uint32_t>(id), type, std::string());
}

// Fires the removed event without looking at whether the document was there. ConsumeAnnotation
// asks first, to spare listeners an event about nothing.
void CWordIndexManager::RemoveIndexDocument(int32_t id, NDocumentsTbl::EDocType type)
{
    if (!m_pDBDelegate)
        return;
    SDLogPPDebugF("Removing content from word index. WIType: %d DBId: %d", static_cast<int32_t>(type), id);
    m_pDBDelegate->RemoveDocument(static_cast<uint32_t>(id), type);
    FireRemoved(false);
}

// ---- reconciling ------------------------------------------------------------

bool CWordIndexManager::ReconcileKind(const char* kindName, NDocumentsTbl::EDocType type,
                                      const std::vector<std::pair<uint32_t, std::string>>& items)
{
    // Walks two ascending id lists side by side, so items must come sorted and without repeats;
    // the index's list is sorted here. With items 1, 3, 4 and indexed 3, 5, the walk adds 1,
    // passes 3, adds 4 and removes 5.
    std::vector<uint32_t> indexed;
    if (!m_pDBDelegate || !m_pDBDelegate->GetDocumentsOfType(type, indexed)) {
        SDLogPPErrorF("CQVWordIndexManager::UpdateSearchFiles could not get %s from search client.", kindName);
        return false;
    }
    std::sort(indexed.begin(), indexed.end());
    const bool noFile = type == NDocumentsTbl::eAnnotationComment || type == NDocumentsTbl::eKeyFact;
    size_t i = 0, j = 0;
    while (i < items.size() || j < indexed.size()) {
        // The end of the index's list is tested before its element is read. In the next branch,
        // items having run out means that an indexed id is left, because the loop goes on only
        // while one list has more.
        if (j == indexed.size() || (i < items.size() && items[i].first < indexed[j])) {
            if (noFile)
                AddIndexDocument(static_cast<int32_t>(items[i].first), type);
            else
                m_pDBDelegate->AddDocument(items[i].first, type, items[i].second);
            ++i;
        } else if (i == items.size() || indexed[j] < items[i].first) {
            // Kinds without a file go through RemoveIndexDocument, which logs and fires the
            // removed event; the others are removed through the delegate alone, and no event is
            // fired.
            if (noFile)
                RemoveIndexDocument(static_cast<int32_t>(indexed[j]), type);
            else
                m_pDBDelegate->RemoveDocument(indexed[j], type);
            ++j;
        } else {
            // Only ids are compared, so a document on both sides stays as it is, even if its
            // content has changed.
            ++i;
            ++j;
        }
    }
    return true;
}

// Brings every kind the index holds in line with the case and then the groups, whose members are
// by then listed. It stops with false as soon as the index cannot list a kind; a case table that
// cannot be read is passed over instead.
bool CWordIndexManager::UpdateSearchFiles()
{
    CBinderDB* db = GetBinderDB();
    if (!db)
        return false;
    using Items = std::vector<std::pair<uint32_t, std::string>>;
    struct SKind {
        const char* name;
        int32_t dataType;
        NDocumentsTbl::EDocType type;
        bool image;
    };
    static const SKind kinds[] = {
        {"transcripts", kDataTranscript, NDocumentsTbl::eFilePTX, false},
        {"document images", kDataDocument, NDocumentsTbl::eDocumentOCR, true},
        {"document content", kDataDocument, NDocumentsTbl::eDocumentVT, false},
        {"research content", kDataResearch, NDocumentsTbl::eResearchVT, false},
        {"research images", kDataResearch, NDocumentsTbl::eResearchOCR, true},
        {"pleading images", kDataPleading, NDocumentsTbl::ePleadingOCR, true},
        {"pleading content", kDataPleading, NDocumentsTbl::ePleadingVT, false},
    };
    for (const SKind& kind : kinds) {
        std::vector<SContentRow> rows;
        // Going on with an empty list would make ReconcileKind remove every indexed document of
        // this kind.
        if (!ReadContentRows(db, *ContentTableOf(kind.dataType), nullptr, rows))
            continue;  // the case's items cannot be read: the kind counts as done
        Items items;
        for (const SContentRow& row : rows) {
            // Rows are sorted out by the same rules as in AddContent. An image without OCR text
            // fits neither the image kind nor the content kind, so if the index still lists it,
            // the walk removes it.
            if (kind.dataType == kDataTranscript) {
                if (!row.realtime)
                    items.emplace_back(row.id, row.guid + ".ptx");
            } else if (kind.image ? (row.image && row.ocr) : !row.image) {
                items.emplace_back(row.id, row.guid + (kind.image ? ".xml" : ".pex"));
            }
        }
        if (!ReconcileKind(kind.name, kind.type, items))
            return false;
    }
    const ado::Dialect& d = db->GetDialect();
    {
        std::vector<uint32_t> ids;
        // Annotations with a null or empty comment are left out, so an entry whose comment has
        // since gone is removed. A failed read skips the step, again so as not to empty the index.
        if (ReadIds(db,
                    "SELECT " + d.QuoteIdentifier("AnnotationId") + " FROM " + d.QuoteIdentifier("Annotation") +
                        " WHERE " + d.QuoteIdentifier("Comments") + " IS NOT NULL AND " +
                        d.QuoteIdentifier("Comments") + " <> '' ORDER BY " + d.QuoteIdentifier("AnnotationId"),
                    {}, "AnnotationId", ids)) {
            Items items;
            for (uint32_t id : ids)
                items.emplace_back(id, std::string());
            if (!ReconcileKind("annotation comment", NDocumentsTbl::eAnnotationComment, items))
                return false;
        }
    }
    {
        std::vector<uint32_t> ids;
        // Unlike annotations, key facts are listed without any condition on their text.
        if (ReadIds(db,
                    "SELECT " + d.QuoteIdentifier("KeyFactId") + " FROM " + d.QuoteIdentifier("KeyFact") +
                        " ORDER BY " + d.QuoteIdentifier("KeyFactId"),
                    {}, "KeyFactId", ids)) {
            Items items;
            for (uint32_t id : ids)
                items.emplace_back(id, std::string());
            if (!ReconcileKind("key fact", NDocumentsTbl::eKeyFact, items))
                return false;
        }
    }
    return UpdateSearchGroups();
}

bool CWordIndexManager::UpdateSearchGroups()
{
    CBinderDB* db = GetBinderDB();
    std::vector<uint32_t> indexGroups;
    if (!db || !m_pDBDelegate || !m_pDBDelegate->GetGroupIds(indexGroups)) {
        SDLOG_ERROR("CQVWordIndexManager::UpdateSearchGroups could not get groups from search client.");
        return false;
    }
    const ado::Dialect& d = db->GetDialect();
    std::vector<uint32_t> groups;
    ReadIds(db,
            "SELECT " + d.QuoteIdentifier("GroupId") + " FROM " + d.QuoteIdentifier("QvGroup") + " ORDER BY " +
                d.QuoteIdentifier("GroupId"),
            {}, "GroupId", groups);
    // A group the index does not list yet gets its members as a listed one
    // does (the index's groups are made by their first member).
    for (uint32_t group : groups)
        UpdateGroupMembers(group);
    // A group whose members the index could not list has been logged by UpdateSearchGroup; it
    // neither stops the other groups nor makes this call fail.
    return true;
}

// Needs an open case database and the delegate. UpdateSearchGroups has checked both, and they are
// not checked again here.
bool CWordIndexManager::UpdateGroupMembers(uint32_t groupId)
{
    CBinderDB* db = GetBinderDB();
    const ado::Dialect& d = db->GetDialect();
    struct SMemberKind {
        const char* name;
        int32_t dataType;
        NDocumentsTbl::EDocType type;
        bool image;
    };
    static const SMemberKind kinds[] = {
        {"transcripts", kDataTranscript, NDocumentsTbl::eFilePTX, false},
        {"document images", kDataDocument, NDocumentsTbl::eDocumentOCR, true},
        {"document content", kDataDocument, NDocumentsTbl::eDocumentVT, false},
        {"research images", kDataResearch, NDocumentsTbl::eResearchOCR, true},
        {"research content", kDataResearch, NDocumentsTbl::eResearchVT, false},
        {"pleading images", kDataPleading, NDocumentsTbl::ePleadingOCR, true},
        {"pleading content", kDataPleading, NDocumentsTbl::ePleadingVT, false},
    };
    // Every kind is gone through, even one with no members in the case: the empty list is what
    // lets UpdateSearchGroup remove those the index still has.
    for (const SMemberKind& kind : kinds) {
        const SContentTable* t = ContentTableOf(kind.dataType);
        const std::string m = d.QuoteIdentifier("GroupMembers") + ".";
        const std::string c = d.QuoteIdentifier(t->table) + ".";
        // The join keeps memberships whose item exists in this table. GroupMembers has one id
        // column for each table, and rows that belong to another kind match nothing here.
        std::string sql = "SELECT " + m + d.QuoteIdentifier(t->idColumn) + " FROM " +
                          d.QuoteIdentifier("GroupMembers") + " INNER JOIN " + d.QuoteIdentifier(t->table) + " ON " +
                          c + d.QuoteIdentifier(t->idColumn) + " = " + m + d.QuoteIdentifier(t->idColumn) +
                          " WHERE " + m + d.QuoteIdentifier("GroupId") + " = " + d.Placeholder(1);
        // These conditions repeat in SQL what UpdateSearchFiles tests row by row. The two must
        // change together, or groups would name documents that are not in the index.
        if (kind.dataType == kDataTranscript)
            sql += " AND " + c + d.QuoteIdentifier("IsRealtime") + " = 0";
        else if (kind.image)
            sql += " AND " + c + d.QuoteIdentifier("IsImage") + " <> 0 AND " + c + d.QuoteIdentifier("HasOCR") +
                   " <> 0";
        else
            sql += " AND " + c + d.QuoteIdentifier("IsImage") + " = 0";
        std::vector<uint32_t> members;
        // A kind that cannot be read is passed over, since an empty list would take its members
        // out of the group.
        if (!ReadIds(db, sql, {ado::Variant(static_cast<int32_t>(groupId))}, t->idColumn, members))
            continue;
        if (!UpdateSearchGroup(groupId, members, kind.type, kind.name))
            return false;
    }
    return true;
}

bool CWordIndexManager::UpdateSearchGroup(uint32_t groupId, const std::vector<uint32_t>& members,
                                          NDocumentsTbl::EDocType type, const char* kindName)
{
    std::vector<uint32_t> indexed;
    if (!m_pDBDelegate->GetGroupMembersOfType(groupId, type, indexed)) {
        SDLogPPErrorF("CQVWordIndexManager::UpdateSearchGroup could not get %s group members from search client.",
                      kindName);
        return false;
    }
    // Collects the members found on both sides. With members 1, 2 and indexed 2, 5, member 1 is
    // added, 2 is kept and 5 is removed.
    std::set<uint32_t> kept;
    const std::set<uint32_t> inIndex(indexed.begin(), indexed.end());
    for (uint32_t member : members) {
        if (inIndex.count(member))
            kept.insert(member);
        else
            m_pDBDelegate->AddGroupMember(groupId, member, type);
    }
    for (uint32_t member : indexed)
        if (!kept.count(member))
            m_pDBDelegate->RemoveGroupMember(groupId, member, type);
    return true;
}

// ---- case open and close ----------------------------------------------------

void CWordIndexManager::DoNewProjectCheck()
{
    // Decides when a case opens whether its index needs work. The build's id and status are read
    // first, then the engine is opened to see if it accepts the index, and at most one job comes
    // of it.
    CBinderDB* db = GetBinderDB();
    if (!db || !db->IsOpen() || !m_pDBDelegate)
        return;
    uint32_t buildId = 0xFFFFFFFFu, status = 0;
    const int32_t query = m_pDBDelegate->GetActiveBuildID(buildId, status, false);
    try {
        // Called for the exceptions it may throw; the client itself is not used here.
        GetSearchClient();
    } catch (CSCException* caught) {
        const auto exception = TakeException(caught);
        const ESCResult code = exception->GetResult();
        // Any other engine failure ends the check without a build.
        if (code != ESCR_INDEX_TOO_OLD)
            return;
        // An index that is too old is upgraded through the queue unless its status is 5 or 6.
        // Those two get the minor version added and go on to the choice below: 5 stays and leads
        // to the waited rebuild, while 6 becomes 4, so that a full rebuild is queued in place of
        // an update.
        if (status == 5 || status == 6) {
            m_pDBDelegate->AddWIVersionMinor();
            if (status == 6)
                status = 4;
        } else {
            if (m_pQueue)
                m_pQueue->QueueUpgrade();
            return;
        }
    } catch (CSDException* caught) {
        LOG_SD_EXCEPTION(TakeException(caught).release());
        return;
    }
    static const char* const kReason = "CQVWordIndexManager::DoNewProjectCheck";
    // An active build that cannot be read, or an id of 0 or 1, leads to a rebuild whatever the
    // status says.
    if (query != ESCR_OK || buildId < 2) {
        UpdateIndexFor(kReason, true, false, false, false);
        return;
    }
    switch (status) {
    case 4: UpdateIndexFor(kReason, true, false, false, false); break;
    // The one case that holds up the opening of the case: it waits for the rebuild and asks for
    // modal progress.
    case 5: UpdateIndexFor(kReason, true, false, true, true); break;
    case 6: UpdateIndexFor(kReason, false, false, false, false); break;
    default:
        // UpdateIndex resets this flag, so the comparison is asked for once and not at every
        // opening.
        if (db->HasFlag(kCompareKnownFilesFlag))
            UpdateIndexFor("CWordIndexManager::DoNewProjectCheck compareKnownFiles", false, true, false, false);
        break;
    }
}

// The order matters: leave the bus, finish or drop the builds, end the thread, fire what it left
// behind, and only then let the case go. With skipClose the builds are neither waited for nor
// started, but the thread is still ended.
void CWordIndexManager::CloseSequence(bool skipClose)
{
    // Done first, because the waits below run other code, and its events must not queue new work
    // through Consume.
    UnregisterAll();
    UnsubscribeAll();
    if (!skipClose) {
        if (IsBuilding() && m_pThread && m_pThread->IsBusy()) {
            if (m_pQueue)
                m_pQueue->CancelPending();
            // Waiting jobs have been dropped, so this lasts as long as the build that is running.
            if (!WaitForBuild(kNoTimeLimit, true))
                SDLOG_WARN("Failed waiting for word index build to complete");
        } else if (m_options.UpdateIndexBeforeClosingCase && m_pQueue) {
            // Older jobs are dropped so that the closing update need not wait its turn behind
            // them; it covers the same documents.
            m_pQueue->AbortAll();
            if (IsBuilding())
                MarkClosing();
            // Waited for, since the thread is stopped right after. A failure is logged and does
            // not keep the case from closing.
            UpdateIndexFor("closing the case", false, false, true, false);
        }
    }
    if (m_pThread && m_pThread->IsRunning()) {
        if (m_pQueue)
            m_pQueue->AbortAll();
        if (IsBuilding())
            MarkClosing();
        m_pThread->Stop();
        // ReleaseCase takes the database away, so the thread must really have ended by then and
        // not merely been told to stop.
        m_pThread->WaitForEnd();
    }
    // With the thread ended it can add no more events, so this hands out the last of them while
    // the case is still there.
    FireKeptEvents();
    ReleaseCase();
}

void CWordIndexManager::ReleaseCase()
{
    // The client and the delegate go before the shell gives up the database the delegate was made
    // from. Events that still come in then find no delegate, and the index is left alone.
    m_pSearchSD.reset();
    m_pDBDelegate.reset();
    m_shell.SetBinderDB(nullptr);
}

// ---- events -----------------------------------------------------------------

void CWordIndexManager::ConsumeAnnotation(CAnnotEvent& event)
{
    const auto id = static_cast<int32_t>(event.m_nAnnotationId);
    const auto comment = NDocumentsTbl::eAnnotationComment;
    // Asked once up front, because whether the comment is already indexed decides between adding,
    // changing and removing it.
    const bool indexed = m_pDBDelegate && m_pDBDelegate->HasDocument(event.m_nAnnotationId, comment);
    switch (event.GetCode()) {
    case CAnnotEvent::kAdded:
        // The annotation controller's events arrive here too, but additions are taken from the
        // annotation source alone.
        if (event.GetType() != CAnnotEvent::kType || !event.m_bHasComment)
            return;
        AddIndexDocument(id, comment);
        break;
    case CAnnotEvent::kModified:
        if (!event.m_bCommentChanged)
            return;
        // A comment given to an annotation that had none is added, one that was edited is marked
        // as changed, and one that was emptied is removed.
        if (event.m_bHasComment) {
            if (indexed)
                MarkIndexDocumentChanged(id, comment);
            else
                AddIndexDocument(id, comment);
        } else if (indexed) {
            RemoveIndexDocument(id, comment);
        }
        break;
    case CAnnotEvent::kDeleted:
        if (indexed)
            RemoveIndexDocument(id, comment);
        break;
    default:
        return;
    }
    // Reached for the handled codes only; the others have returned above. An exception from here
    // is logged by Consume.
    if (m_options.UpdateIndexAfterImportingFiles)
        UpdateIndex(false, false, false, false);
}

void CWordIndexManager::ConsumeGroup(CGroupEvent& event)
{
    if (!m_pDBDelegate || event.GetGroupId() < 0)
        return;
    const auto group = static_cast<uint32_t>(event.GetGroupId());
    const int32_t code = event.GetCode();
    if (code != CGroupEvent::kDeleted && code != CGroupEvent::kAdded && code != CGroupEvent::kUpdated)
        return;
    // The group is emptied and filled again from the event's own lists, so members that were
    // dropped do not linger. For a deleted group the emptying is all there is to do.
    m_pDBDelegate->ClearGroup(group);
    if (code == CGroupEvent::kDeleted)
        return;
    // The group's sets by content category: transcripts, documents,
    // pleadings, research; the delegate picks each member's document type.
    static const std::pair<int, int32_t> kSets[] = {
        {0, kDataTranscript}, {1, kDataDocument}, {2, kDataPleading}, {3, kDataResearch}};
    for (const auto& [category, dataType] : kSets)
        for (int32_t id : event.GetIds(category))
            m_pDBDelegate->AddContentToSearchGroup(group, static_cast<uint32_t>(id), dataType);
}

namespace {

// The binder data type of a content controller's items, by its source
// (-1: not a content controller).
int32_t ControllerDataType(int32_t source)
{
    switch (source) {
    case DrxEventType::kTranscriptController:  // transcript controller
    // Transcripts have two sources, the controller and the import, and ConsumeContent treats their
    // codes differently.
    case DrxEventType::kTranscriptImport:  // transcript user interface
        return kDataTranscript;
    case CBinderDocumentCtrlEvent::kType:
        return kDataDocument;
    case DrxEventType::kResearchController:  // research controller
        return kDataResearch;
    case DrxEventType::kPleadingController:  // pleading controller
        return kDataPleading;
    default:
        return -1;
    }
}

}  // namespace

// A failure is logged with the reason, and the handler that called carries on.
void CWordIndexManager::UpdatePer(bool option, const char* reason)
{
    if (option)
        UpdateIndexFor(reason, false, false, false, false);
}

// Lets an exception through to Consume, which logs it without a reason.
void CWordIndexManager::UpdateDirectlyPer(bool option)
{
    if (option)
        UpdateIndex(false, false, false, false);
}

// Returns true for any event from a content controller, even one that is ignored, so that Consume
// looks no further; false passes the event on to the remaining handlers.
bool CWordIndexManager::ConsumeContent(CDrxEvent& event)
{
    const int32_t source = event.GetType(), code = event.GetCode();
    const int32_t dataType = ControllerDataType(source);
    if (dataType < 0)
        return false;
    int32_t id = 0;
    bool first = false, second = false;
    // Documents have an event class of their own. Both classes are brought down to an id and two
    // flags, so the rest need not know which one came.
    if (source == CBinderDocumentCtrlEvent::kType) {
        auto* document = dynamic_cast<CBinderDocumentCtrlEvent*>(&event);
        if (!document)
            return true;
        id = document->m_nDocumentId;
        first = document->m_bFirstState;
        second = document->m_bSecondState;
    } else {
        auto* item = dynamic_cast<CBndCtrlEvent*>(&event);
        if (!item)
            return true;
        id = item->m_nId;
        first = item->m_bFlag;
        second = item->m_bSecondFlag;
    }
    // Only the notes go now, while their annotations can still be looked up; the item itself is
    // removed by the deleted event.
    if (code == DrxEventCode::kBeforeDelete) {
        RemoveAnnotationNotes(id, dataType);
        return true;
    }
    if (dataType == kDataTranscript) {
        // A realtime transcript is the realtime session's to index.
        if (first)
            return true;
        // An import that replaces a transcript removes it before the change and adds it again on
        // the update. Without the removal, AddContent would find it listed and leave the old
        // entry.
        if ((source == DrxEventType::kTranscriptController && code == DrxEventCode::kDeleted) ||
            (source == DrxEventType::kTranscriptImport && code == DrxEventCode::kBeforeChange)) {
            RemoveContent(id, dataType);
        } else if (source == DrxEventType::kTranscriptController && code == DrxEventCode::kAdded) {
            AddContent(id, dataType);
            // A new transcript follows the option for imported files, a replaced one the option
            // for updated files.
            UpdatePer(m_options.UpdateIndexAfterImportingFiles, "eBinderTxCtlr:eItemPostAdd");
        } else if (source == DrxEventType::kTranscriptImport && code == DrxEventCode::kUpdated) {
            AddContent(id, dataType);
            UpdatePer(m_options.UpdateIndexAfterUpdatingFiles, "eBinderTxUI:eUpdate");
        }
        return true;
    }
    // Documents, research and pleadings: an image without OCR text (first
    // set, second clear) is not in the index.
    switch (code) {
    case DrxEventCode::kDeleted:
        if (!first || second)
            RemoveContent(id, dataType);
        break;
    case DrxEventCode::kAdded:
        // An image is not added by this event, even with OCR text; a later change event with both
        // flags set adds it.
        if (!first) {
            AddContent(id, dataType);
            UpdateDirectlyPer(m_options.UpdateIndexAfterImportingFiles);
        }
        break;
    case DrxEventCode::kChanged:
        // First set and second clear removes the item, both set adds it, and a change to an item
        // that is not an image does nothing here.
        if (first && !second)
            RemoveContent(id, dataType);
        else if (first)
            AddContent(id, dataType);  // unless indexed under either type
        break;
    default:
        break;
    }
    return true;
}

void CWordIndexManager::ConsumeKeyFact(CKeyFactCtlrEvent& event)
{
    const int32_t id = event.m_nKeyFactId;
    // An id of -1 names no key fact.
    if (id == -1)
        return;
    switch (event.GetCode()) {
    case DrxEventCode::kDeleted:
        // Removing a key fact queues no build, whereas adding or changing one does when the option
        // is set.
        RemoveIndexDocument(id, NDocumentsTbl::eKeyFact);
        break;
    case CKeyFactCtlrEvent::kInserted:
        AddIndexDocument(id, NDocumentsTbl::eKeyFact);
        UpdatePer(m_options.UpdateIndexAfterImportingFiles, "eBinderKeyFactCtlr:eItemPostAdd");
        break;
    case CKeyFactCtlrEvent::kUpdated:
        MarkIndexDocumentChanged(id, NDocumentsTbl::eKeyFact);
        UpdatePer(m_options.UpdateIndexAfterImportingFiles, "eBinderKeyFactCtlr:eItemPostChange");
        break;
    default:
        break;
    }
}

void CWordIndexManager::ConsumeDataUtility(CBinderDataUtilityEvent& event)
{
    if (event.GetCode() != CBinderDataUtilityEvent::kSeveralAdded)
        return;
    bool added = false;
    for (const auto& item : event.m_items) {
        // AddContent would ignore other types anyway; leaving them out here keeps added false, so
        // a batch without indexed content starts no build.
        if (item.dataType != kDataTranscript && item.dataType != kDataDocument && item.dataType != kDataPleading &&
            item.dataType != kDataResearch)
            continue;
        AddContent(item.id, item.dataType);
        added = true;
    }
    // One update is queued for the whole batch, not one per item.
    if (added)
        UpdatePer(m_options.UpdateIndexAfterImportingFiles, "eBinderDataUtil:eMultipleItemPostAdd");
}

// The single entry for bus events. The branches are tried in order and the first that fits takes
// the event; no exception leaves this method, so a failure here cannot upset whoever fired the
// event.
void CWordIndexManager::Consume(CDrxEvent* event)
{
    if (!event)
        return;
    try {
        // With the event's flag clear, a reopen request is the only thing acted on.
        if (!event->GetFlag()) {
            if (event->GetType() == CWordIndexEvent::kType && event->GetCode() == CWordIndexEvent::eReopenRequest &&
                m_pQueue)
                m_pQueue->QueueReopen();
            return;
        }
        const int32_t type = event->GetType(), code = event->GetCode();
        if (type == DrxEventType::kProjectManager && code == DrxEventCode::kOpen) {
            DoNewProjectCheck();
        } else if (type == DrxEventType::kProjectManager && code == DrxEventCode::kAboutToClose) {
            auto* closing = dynamic_cast<CBndCtrlEvent*>(event);
            // An event of another class counts as a normal close, with skipClose false.
            CloseSequence(closing && closing->m_bFlag);
        } else if (auto* annotation = dynamic_cast<CAnnotEvent*>(event);
                   annotation && (type == CAnnotEvent::kType || type == DrxEventType::kAnnotationController)) {
            ConsumeAnnotation(*annotation);
        } else if (auto* group = dynamic_cast<CGroupEvent*>(event); group && type == CGroupEvent::kType) {
            ConsumeGroup(*group);
        } else if (ConsumeContent(*event)) {
            // a content controller's event, handled
        } else if (auto* keyFact = dynamic_cast<CKeyFactCtlrEvent*>(event);
                   keyFact && type == CKeyFactCtlrEvent::kType) {
            ConsumeKeyFact(*keyFact);
        } else if (auto* items = dynamic_cast<CBinderDataUtilityEvent*>(event);
                   items && type == CBinderDataUtilityEvent::kType) {
            ConsumeDataUtility(*items);
        } else if (type == DrxEventType::kOCRUI && code == DrxEventCode::kUpdated) {
            // An OCR run ended (the OCR front end's event, read by its
            // source and code alone).
            UpdatePer(m_options.UpdateIndexAfterImportingFiles, "eOCRUIManager:eUpdate");
        } else if (auto* options = dynamic_cast<COptionsControllerEvent*>(event);
                   options && type == COptionsControllerEvent::kType) {
            if (options->m_nKind == EOptionKind::kSearch)
                ReloadOptions();
        } else if (type == DrxEventType::kFullTextSearch && code == DrxEventCode::kBegins) {
            // Waits for the update, so that the search about to begin finds the index up to date.
            if (m_options.UpdateIndexBeforeFullTextSearch)
                UpdateIndexFor("eFullTextSearchEvent:eBegin", false, false, true, false);
        }
    } catch (...) {
        LogConsumeFailure();
    }
}

// Throws the current exception again to sort it by type in one place. It must be called from
// inside a catch block: with no exception being handled, the bare throw would end the program.
void CWordIndexManager::LogConsumeFailure()
{
    try {
        throw;
    } catch (CSDException* caught) {
        const auto exception = TakeException(caught);
        SDLogPPErrorF("Exception @ CQVWordIndexManager::Consume: %s", exception->GetUserString().c_str());
    } catch (CException* caught) {
        TakeException(caught);
        SDLogPPError("Failed to update the word index: Unknown MFC Exception");
    } catch (...) {
        SDLogPPError("Failed to update the word index: Unknown exception");
    }
}

}  // namespace bnd
