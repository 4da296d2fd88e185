// The word-index manager of a case reached through the remote access
// server. The server keeps and builds the case's index: a build job asks it
// to update or rebuild and shows its progress, while the index's document
// list in the case database follows the case's content as for a local case.
// A file the user opens locally can get a small index of its own, kept
// until the next build has finished (its folder is deleted then).
//
// Threads: GetSearchClient on the caller's (user-interface) thread; builds,
// the server's progress and the release of the per-file indexes at a
// build's end on the build thread; the per-file map is guarded by a lock.
#pragma once

#include "caselib/dossel_export.h"
#include "caselib/reports/wordindexmanager.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace bnd {

class CQVRASWordIndexManager;

class DOSSEL_EXPORT CQVRASBuildThread : public CBuildThread {
public:
    CQVRASBuildThread(CBuildQueue* queue, CQVRASWordIndexManager* manager);
    ~CQVRASBuildThread() override;
    bool Build(SBuildQueueItem& job, ESCResult& result) override;

private:
    CQVRASWordIndexManager* m_pManager;
};

class DOSSEL_EXPORT CQVRASWordIndexManager : public CWordIndexManager {
public:
    CQVRASWordIndexManager(CBinderDB* db, IWordIndexManagerDelegate* delegate, IWordIndexWindow* parentWindow,
                           CBuildProgress* background, CBuildProgress* shown);
    ~CQVRASWordIndexManager() override;

    bool IsRemote() const override { return true; }
    // The index of one file (type, GUID, the folder for its index, the
    // file); type 0 gives none. Raises when the index cannot be opened;
    // empty when the file cannot be indexed.
    std::shared_ptr<CSearchSD> GetSearchClient(NDocumentsTbl::EDocType type = NDocumentsTbl::eNoType,
                                               const char* guid = nullptr, const char* folder = nullptr,
                                               const char* file = nullptr) override;
    IWordIndexWindow* GetParentWindow() override { return m_pParentWindow; }
    IWordIndexWindow* GetWindow() override { return m_pParentWindow; }

    bool IsSearchClientReady() override { return true; }
    std::shared_ptr<CSearchSD> GetBuildSearchClient() override { return {}; }
    void PostOrFireEvent(std::unique_ptr<CWordIndexEvent> event, const std::string& text) override;

    // Deletes the per-file indexes and their folders.
    void CloseFileIndexes();
    size_t GetFileIndexCount();

protected:
    std::string Name() const override { return "QVRASWordIndexManager"; }

private:
    IWordIndexWindow* m_pParentWindow;
    std::mutex m_filesMutex;
    std::map<std::string, std::shared_ptr<CSearchSD>> m_fileIndexes;
    std::unique_ptr<CBuildQueue> m_pRASQueue;
    std::unique_ptr<CQVRASBuildThread> m_pRASThread;
};

}  // namespace bnd
