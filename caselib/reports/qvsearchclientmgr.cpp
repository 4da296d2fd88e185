/*
 * Hands out one word-index engine per manager, opened on first demand and kept in m_pSearchSD
 * until it is closed. Opening, closing and upgrading test and change that pointer under m_lock, so
 * two threads cannot open it twice. GetNoiseWordFile supplies the list for each open.
 * FreeRealtimeTranscripts finds out by content locks which realtime transcripts are in use, and
 * feeds both the removal on the first open and MarkOwnRealtimeDocuments.
 */
#include "caselib/reports/qvsearchclientmgr.h"

#include "base/sdlogger.h"
#include "binderdb/binderdb.h"
#include "binderdb/contentdatalock.h"
#include "binderdb/contentfiles.h"
#include "binderdb/wordindexdelegate.h"
#include "caselib/framework/appmanager.h"
#include "caselib/reports/searchexception.h"
#include "search/noisewords.h"
#include "search/searchclient.h"
#include "util/process.h"

#include <filesystem>
#include <mutex>

namespace bnd {

namespace {
// Guards g_noiseWordFile, which is shared by all managers of the process: a new path takes effect
// at each one's next open or build.
std::mutex g_noiseMutex;
std::string g_noiseWordFile;
}  // namespace

void CQVSearchClientMgr::SetNoiseWordFile(const std::string& path)
{
    std::lock_guard<std::mutex> lock(g_noiseMutex);
    g_noiseWordFile = path;
}

std::string CQVSearchClientMgr::GetNoiseWordFile()
{
    {
        // The path is copied while the lock is held, and the block ends before the file system is
        // asked, so the lock is not held during disk access.
        std::lock_guard<std::mutex> lock(g_noiseMutex);
        if (!g_noiseWordFile.empty())
            return g_noiseWordFile;
    }
    // The list ships beside the library, whichever program loaded it.
    const std::string folder = GetModuleFolderOf(reinterpret_cast<const void*>(&CQVSearchClientMgr::GetNoiseWordFile));
    // If the module's folder cannot be found, the program's folder takes its place.
    const std::string shipped = (folder.empty() ? GetProgramFolder() : folder) + "/" + kNoiseWordFileName;
    // With an error code, a path that cannot be examined counts as no list instead of raising an
    // exception.
    std::error_code error;
    if (std::filesystem::is_regular_file(shipped, error))
        return shipped;
    // No list beside the library: every word is indexed. The engine would
    // make a missing list in place, which fails where the folder is not
    // there or not ours; an empty file that always exists stands in.
    return kNoNoiseWords;
}

CQVSearchClientMgr::CQVSearchClientMgr(CBinderDB* db) : CBinderDBShell(db) {}

CQVSearchClientMgr::~CQVSearchClientMgr() { CloseSearchClient(); }

std::string CQVSearchClientMgr::GetPathToWordIndex()
{
    // The cast of a null pointer is null, so a missing database and one without content files both
    // end in the empty path, which GetSearchClient treats as not open.
    CBinderDB* db = GetBinderDB(0);
    auto* files = dynamic_cast<CBinderContentFiles*>(db);
    if (!files) {
        SDLOG_ERROR("CSDSearchClientUser::GetPathToWordIndex called without open database.");
        return {};
    }
    // A folder "/case/index/" leaves here as "/case/index\": the last character alone changes, and
    // a path without a final slash stays as it is.
    std::string path = files->GetWordIndexFolder();
    // The engine takes a stored folder path, ending with a backslash.
    if (!path.empty() && path.back() == '/')
        path.back() = '\\';
    return path;
}

bool CQVSearchClientMgr::IsSearchClientOpen()
{
    QVFC::LSyncHold hold(m_lock);
    return m_pSearchSD != nullptr;
}

// Tests each realtime transcript by its content lock. Say this process holds 7, another holds 8
// and nobody holds 9: with includeOwn the answer is 7 and 9. Without it, 7 has to pass the same
// exclusive lock attempt as the others.
std::vector<uint32_t> CQVSearchClientMgr::FreeRealtimeTranscripts(bool includeOwn)
{
    std::vector<uint32_t> ids;
    CBinderDB* db = GetBinderDB(0);
    if (!db)
        return ids;
    const ado::Dialect& d = db->GetDialect();
    qvdbwi::CWITableSet set(db);
    if (!set.OpenBound("SELECT " + d.QuoteIdentifier("TranscriptId") + " FROM " + d.QuoteIdentifier("Transcript") +
                           " WHERE " + d.QuoteIdentifier("IsRealtime") + " <> 0",
                       {}, false))
        return ids;
    // The ids are gathered first, so the walk over the rows is over before the locking starts.
    std::vector<uint32_t> realtime;
    for (bool ok = set.MoveFirst(); ok && !set.IsEOF(); ok = set.MoveNext())
        realtime.push_back(set.ULong("TranscriptId"));
    for (uint32_t id : realtime) {
        CContentDataLock lock(CContentDataLock::CaseDatabases(db, ::GetObjectRegistry()), static_cast<int32_t>(id), 0,
                              30, 1);
        if ((includeOwn && lock.IsLockedByMe(0)) ||
            lock.LockData(BinderDBLockRequirements::eExclusive, false, 0)) {
            ids.push_back(id);
        }
        // The lock object releases what it took.
    }
    return ids;
}

// Gives back an open client or raises an exception; callers need no null test.
std::shared_ptr<CSearchSD> CQVSearchClientMgr::GetSearchClient()
{
    QVFC::LSyncHold hold(m_lock);
    SDLOG_DEBUG("bnd::CQVSearchClientMgr::GetSearchClient");
    if (m_pSearchSD)
        return m_pSearchSD;
    const std::string path = GetPathToWordIndex();
    SDLogPPDebug("Opening Word Index at " + path);
    CBinderDB* db = GetBinderDB(0);
    if (!db || path.empty())
        CSCException::ThrowSCExceptionFn("Failed to open the word index.", ESCR_DB_NOT_OPEN, "QVSearchClientMgr",
                                         66, true);
    // The engine stays local until it has opened, so a failed open leaves m_pSearchSD empty and
    // the next call tries again.
    auto engine = std::make_shared<CSearchClient>(new CQVWordIndexDBDelegate(db), true);
    const auto result = static_cast<ESCResult>(engine->Open(path, true, GetNoiseWordFile().c_str()));
    // With SetOlderFormatFails(true), an old index goes on to the general failure below, which
    // also logs it. Either way the exception carries the engine's code.
    if (result == ESCR_INDEX_TOO_OLD && !m_bOlderFormatFails)
        CSCException::ThrowSCExceptionFn("Word index needs upgraded", result, "QVSearchClientMgr", 60, true);
    if (result != ESCR_OK) {
        SDLogPPErrorF("Word Index Open Failed Error:%d", static_cast<int32_t>(result));
        CSCException::ThrowSCExceptionFn("Failed to open the word index.", result, "QVSearchClientMgr", 66, true);
    }
    m_pSearchSD = engine;
    // Happens once per manager, not once per open. The flag falls before the work starts, so an
    // exception in here does not make a later open repeat it.
    if (m_bFirstOpen) {
        m_bFirstOpen = false;
        const std::vector<uint32_t> free = FreeRealtimeTranscripts(false);
        if (!free.empty())
            CQVWordIndexDBDelegate(db).RemoveRealtimeDocumentsFromDatabase(free);
    }
    return m_pSearchSD;
}

void CQVSearchClientMgr::CloseSearchClient()
{
    QVFC::LSyncHold hold(m_lock);
    if (!m_pSearchSD)
        return;
    SDLogPPDebug("Closing Word Index at " + GetPathToWordIndex());
    // Other holders may still share the engine, and the reset below gives up the manager's share
    // alone, so the search is closed explicitly first.
    if (auto* engine = dynamic_cast<CSearchClient*>(m_pSearchSD.get()))
        engine->CloseSearch();
    m_pSearchSD.reset();
    SDLogPPDebug("Search Client Closed");
}

// Reports nothing to its caller: after a success the upgraded engine is the shared client, and
// otherwise the next GetSearchClient opens the index itself and raises what it finds.
void CQVSearchClientMgr::UpgradeIndex()
{
    QVFC::LSyncHold hold(m_lock);
    if (m_pSearchSD)
        return;
    CBinderDB* db = GetBinderDB(0);
    if (!db)
        return;
    CQVWordIndexDBDelegate delegate(db);
    // Both start at zero, so version numbers that the reads leave untouched look like a case
    // without a version row, which is handled below.
    uint32_t major = 0, minor = 0;
    delegate.GetMajorVersion(major);
    delegate.GetMinorVersion(minor);
    if (major > 2 || minor > 2) {
        SDLogPPErrorF("Word Index Open Failed due to unrecogized older format (%lu.%lu).",
                      static_cast<unsigned long>(major), static_cast<unsigned long>(minor));
        return;
    }
    SDLogPPInfo("Word Index Open Failed due to older format. Attempting Word Index Upgrade.");
    if (major == 0 && minor == 0) {
        // A case without a version row (a new case) gets one: the upgrade
        // of the version table only changes a row that is there.
        const ado::Dialect& d = db->GetDialect();
        if (!db->RunStatement("INSERT INTO " + d.QuoteIdentifier("WIVersion") + " (" + d.QuoteIdentifier("Version") +
                              ") VALUES (2)"))
            return;
    }
    if (!delegate.AddWIVersionMinor())
        return;
    auto engine = std::make_shared<CSearchClient>(new CQVWordIndexDBDelegate(db), true);
    const int32_t result = engine->Open(GetPathToWordIndex(), true, GetNoiseWordFile().c_str());
    if (result != ESCR_OK) {
        SDLogPPErrorF("Unable to open Search Client during Word Index upgrade. User should manually rebuild Word "
                      "Index. (%lu)",
                      static_cast<unsigned long>(result));
        return;
    }
    // Kept open for the build that asked for the upgrade. As GetSearchClient then returns early,
    // the first-open removal waits until a later open.
    m_pSearchSD = engine;
}

void CQVSearchClientMgr::MarkOwnRealtimeDocuments()
{
    CBinderDB* db = GetBinderDB(0);
    if (!db)
        return;
    // Own locks count here, because a transcript that this process is taking down is locked by its
    // own session.
    const std::vector<uint32_t> ids = FreeRealtimeTranscripts(true);
    if (!ids.empty())
        CQVWordIndexDBDelegate(db).MarkRealtimeDocumentsForIndexing(ids);
}

}  // namespace bnd
