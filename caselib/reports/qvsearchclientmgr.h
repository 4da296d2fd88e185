// The search client manager of a local case: opens the case's word-index
// folder once and shares the open engine (one for the user-interface and the
// build thread), closes it, finds its path, and upgrades an index of an
// older format. On the first open it marks for removal the realtime
// documents that no realtime session holds any more.
//
// Threads: any; GetSearchClient, CloseSearchClient and UpgradeIndex take the
// manager's lock. Failures: a failed open raises CSCException* with the
// engine's code (37: the index has an older format).
#pragma once

#include "binderdb/binderdbmanager.h"
#include "caselib/dossel_export.h"
#include "foundation/lsync.h"
#include "search/searchsd.h"

#include <memory>
#include <string>
#include <vector>

class CBinderDB;
class CQVWordIndexDBDelegate;

namespace bnd {

class DOSSEL_EXPORT CQVSearchClientMgr : public CBinderDBShell {
public:
    explicit CQVSearchClientMgr(CBinderDB* db);
    ~CQVSearchClientMgr() override;

    std::shared_ptr<CSearchSD> GetSearchClient();
    void CloseSearchClient();
    bool IsSearchClientOpen();
    // The case's word-index folder as the engine takes it (ends with "\");
    // empty without a case database.
    std::string GetPathToWordIndex();
    void UpgradeIndex();
    // Sets this process's realtime documents back to be indexed.
    void MarkOwnRealtimeDocuments();

    void SetOlderFormatFails(bool fails) { m_bOlderFormatFails = fails; }

    // The noise-word list the index is opened and built with: unless set
    // (an empty text restores the default), the list shipped beside the
    // library (kNoiseWordFileName in the folder of the file that holds this
    // code), else kNoNoiseWords, so that a missing list never fails a build.
    static void SetNoiseWordFile(const std::string& path);
    static std::string GetNoiseWordFile();
    static constexpr char kNoiseWordFileName[] = "noise-words.txt";
    static constexpr char kNoNoiseWords[] = "/dev/null";

private:
    // The realtime transcripts whose content lock this process holds or can take.
    std::vector<uint32_t> FreeRealtimeTranscripts(bool includeOwn);

    std::shared_ptr<CSearchSD> m_pSearchSD;
    bool m_bOlderFormatFails = false;
    bool m_bFirstOpen = true;
    QVFC::LMutex m_lock;
};

}  // namespace bnd
