// The engine's builds: how its active folder (or a new build folder) gets
// its tables from the file indexers and the index writer.
#include "search/searchclient.h"

#include "base/sdlogger.h"
#include "search/fileindexer.h"
#include "search/indexfolder.h"
#include "search/indexwriter.h"
#include "search/ocrfileindexer.h"
#include "search/rtxfileindexer.h"
#include "search/viewertechfileindexer.h"
#include "platform/fs/fs.h"
#include "util/pathfs.h"
#include "util/searchmutex.h"
#include "util/xdirectory.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <memory>

namespace {

// The writer's view of the engine: one document, listed as it was stored.
class CSingleDocumentHost : public IIndexWriterHost {
public:
    // The one document has number 1 and local id 1, the same numbers BuildDocumentIndex gives to
    // lookDocs and StoreFileIndex.
    explicit CSingleDocumentHost(uint16_t docType) : m_nDocType(docType) {}
    uint32_t GetMaxDocumentNumber() override { return 1; }
    bool GetIndexedDocumentsByType(std::vector<SIndexedDocument>& documents) override
    {
        documents = {SIndexedDocument{1, 1, m_nDocType}};
        return true;
    }

private:
    uint16_t m_nDocType;
};

// A null list gives an empty set, so callers can pass on the result's address in either case. The
// words are copied and do not depend on the list afterwards.
CIndexNoiseWords IndexNoiseWordsOf(const NoiseWordList* list)
{
    CIndexNoiseWords words;
    if (list != nullptr)
        for (const std::string& word : list->Words())
            words.insert(word);
    return words;
}

namespace fs = platform::fs;

// Which build a wheel folder was written by: "wheel.id" holds the id.
constexpr const char* kWheelStamp = "wheel.id";

// The id keeps the staging folders of different builds apart: 7 gives "wheelstage.7\". The name
// ends in a backslash so that a file name can be appended directly.
std::string StagingWheelFolder(unsigned long id)
{
    return "wheelstage." + std::to_string(id) + "\\";
}

// An existing folder counts as made, but a plain file of that name does not, which is why EEXIST
// alone is not enough.
bool MakeFolder(const std::string& stored)
{
    if (pathfs::MakeFolder(StoredPath(stored), 0777) == 0)
        return true;
    return errno == EEXIST && IsDirectory(stored);
}

bool WriteWheelStamp(const std::string& folder, uint32_t id)
{
    const std::string text = std::to_string(id);
    return pathfs::ReplaceFileContents(StoredPath(folder + kWheelStamp), text.data(), text.size()) == 0;
}

// The number a stamp file holds; false when there is none.
bool ReadStamp(const std::string& path, uint32_t& value)
{
    const int fd = pathfs::Open(StoredPath(path), O_RDONLY, 0);
    if (fd < 0)
        return false;
    // One byte is held back so that the zero-filled buffer stays terminated for strtoul. Up to 15
    // characters are read, enough for the ten digits of the largest 32-bit value.
    char buffer[16] = {};
    const ssize_t n = fs::Current().Read(fd, buffer, sizeof buffer - 1);
    (void)fs::Current().Close(fd);  // nothing was written through it
    if (n <= 0)
        return false;
    char* end = nullptr;
    const unsigned long number = std::strtoul(buffer, &end, 10);
    // end == buffer means that no digits were found. Text after the number is ignored, so "42"
    // followed by a line end reads as 42.
    if (end == buffer || number > UINT32_MAX)
        return false;
    value = uint32_t(number);
    return true;
}

// The id the wheel folder is stamped with; false when it has none.
bool ReadWheelStamp(const std::string& folder, uint32_t& id)
{
    return ReadStamp(folder + kWheelStamp, id);
}

bool WriteWordsStamp(const std::string& buildFolder)
{
    const std::string text = std::to_string(indexfiles::kWordsVersion);
    return pathfs::ReplaceFileContents(StoredPath(buildFolder + indexfiles::kWordsStamp), text.data(), text.size()) ==
           0;
}

// Whether the build folder's words are formed as this build forms them:
// stamped so, or holding no words at all.
bool WordsAreCurrent(const std::string& buildFolder)
{
    uint32_t version = 0;
    // A readable stamp decides by itself, whatever the text file holds. Without one, a missing or
    // empty text file still counts as current, because there are no older words to mix with; words
    // without a stamp do not.
    if (ReadStamp(buildFolder + indexfiles::kWordsStamp, version))
        return version == indexfiles::kWordsVersion;
    struct stat status{};
    return pathfs::Stat(StoredPath(buildFolder + indexfiles::kText), &status) != 0 || status.st_size == 0;
}

// The two folders' names exchanged in one step: a reader sees one wheel or
// the other, never none.
bool ExchangeFolders(const std::string& a, const std::string& b)
{
    return pathfs::Exchange(StoredPath(a), StoredPath(b)) == 0;
}

// The engine as the writer sees it, over the host database.
class CDelegateWriterHost : public IIndexWriterHost {
public:
    explicit CDelegateWriterHost(ISearchClientDBDelegate& delegate) : m_delegate(delegate) {}
    uint32_t GetMaxDocumentNumber() override { return m_delegate.GetMaxDocumentNumber(); }
    bool GetIndexedDocumentsByType(std::vector<SIndexedDocument>& documents) override
    {
        std::unique_ptr<IDocumentsTableSet> set(m_delegate.CreateDocumentsTableSet());
        // On this failure the caller's list is left as it was. A set that has no first row is no
        // failure: it gives true and an empty list.
        if (!set || !m_delegate.GetIndexedDocumentsByType(*set))
            return false;
        documents.clear();
        if (set->MoveFirst()) {
            do
                documents.push_back({set->GetDocNumber(), set->GetLocalId(), set->GetType()});
            while (set->MoveNext());
        }
        (void)set->Close();  // the rows were only read
        return true;
    }

private:
    ISearchClientDBDelegate& m_delegate;
};

// Clears the engine's reference to a build's progress wrapper on every return.
class CProgressScope {
public:
    // The wrapper must outlive this scope. RunBuild declares the wrapper first, so the slot is
    // null again before the wrapper is destroyed.
    CProgressScope(CBuildProgressWrap*& slot, CBuildProgressWrap* wrap) : m_slot(slot) { m_slot = wrap; }
    ~CProgressScope() { m_slot = nullptr; }
    CProgressScope(const CProgressScope&) = delete;
    CProgressScope& operator=(const CProgressScope&) = delete;

private:
    CBuildProgressWrap*& m_slot;
};

// A set with no first row counts as done. The first refused status stops the walk, and the marks
// made before it are not taken back.
bool MarkDocuments(ISearchClientDBDelegate& delegate, IDocumentsTableSet& set, const std::set<uint32_t>* skipped,
                   uint32_t status)
{
    if (!set.MoveFirst())
        return true;
    do {
        const uint32_t number = set.GetDocNumber();
        // In a do-while, continue goes to the condition, so MoveNext still runs and the walk moves
        // past a skipped document.
        if (skipped != nullptr && skipped->count(number) != 0)
            continue;
        if (!delegate.SetDocumentStatus(number, status))
            return false;
    } while (set.MoveNext());
    return true;
}

}  // namespace

// Builds the index of one item directly in the active folder: one indexer pass, StoreFileIndex,
// then the merge. Unlike RunBuild it uses no build id, staged wheel or commit.
int32_t CSearchClient::BuildDocumentIndex(const std::string& path, uint32_t docType, const NoiseWordList* noiseWords,
                                          CBuildProgress* sink)
{
    if (!IsOpen())
        return ESCR_DB_NOT_OPEN;
    const uint16_t type = uint16_t(docType);
    // Stands in when the caller passes no sink, so that the wrapper has an object to work with; it
    // is declared first to outlive the wrapper.
    CBuildProgress silent;
    CBuildProgressWrap progress(sink != nullptr ? *sink : silent);
    CSingleDocumentHost host(type);
    CIndexFileWriter writer(&host);
    // Indexed in place: the folder is this item's own and nobody else builds it.
    CloseSearch();
    // The active folder is given twice, as the folder to read and the one to write, where RunBuild
    // passes a separate folder for the new build.
    writer.SetFolders(m_strBaseFolder, m_strActiveFolder, m_strActiveFolder);
    writer.SetProgress(&progress);
    writer.SetRawBlocksInMemory(true);
    writer.SetWritePlaces(false);

    TLookupTable<SLookSpeechRow> lookPassages;
    TLookupTable<SLookPageRow> lookPages;
    TLookupTable<SLookPageRow> lookNativePages;
    TLookupTable<SLookDocIdRow> lookDocs;
    if (!writer.ResizeDocLookups(lookPassages, lookPages, lookNativePages, lookDocs))
        return ESCR_RESIZE_FAILED;
    if (!lookDocs.SetRow(1, SLookDocIdRow{1, type}))
        return ESCR_RESIZE_FAILED;

    // The indexer keeps a pointer to this set without owning it, so the set is declared first and
    // outlives the indexer.
    const CIndexNoiseWords noise = IndexNoiseWordsOf(noiseWords);
    std::unique_ptr<CFileIndexer> indexer;
    // The pass has to match the indexer, so the switch sets both together; the call through the
    // pointer is still virtual. A type outside 1 to 7 leaves indexer null, and the merge then runs
    // with nothing stored for the document.
    int32_t (CFileIndexer::*pass)(CBuildProgressWrap*, const std::string&) = nullptr;
    switch (type) {
    case 1:
        SDLOG_DEBUG("_SearchClient_: Building transcript name: " + path + ".");
        indexer = std::make_unique<CPtxFileIndexer>();
        pass = &CFileIndexer::IndexLines;
        break;
    case 2:
    case 6:
    case 7:
        SDLOG_DEBUG("_SearchClient_: Building image name: " + path + ".");
        indexer = std::make_unique<COcrFileIndexer>();
        pass = &CFileIndexer::IndexOcrWords;
        break;
    case 3:
    case 4:
    case 5:
        SDLOG_DEBUG("_SearchClient_: Building text name: " + path + ".");
        indexer = std::make_unique<CViewerTechFileIndexer>(nullptr, false);
        pass = &CFileIndexer::IndexContentWords;
        break;
    default:
        break;
    }
    if (indexer) {
        indexer->SetNoiseWords(&noise);
        // A non-zero result is returned as it is, kIndexerOpenFailed included. IndexDocuments
        // skips such a document instead, but here there is no other document to go on with.
        if (int32_t r = ((*indexer).*pass)(&progress, path))
            return r;
        if (!writer.StoreFileIndex(indexer->Words(), indexer->Passages(), lookPassages, indexer->Lines(),
                                   indexer->LineOffsets(), lookPages, lookNativePages, 1, 1, type, &noise))
            return ESCR_STORE_FAILED;
    }
    lookPassages.Close();
    lookPages.Close();
    lookNativePages.Close();
    lookDocs.Close();

    TLookupTable<SLookWordRow> lookWord;
    if (!writer.ResizeWordLookup(lookWord))
        return ESCR_RESIZE_FAILED;
    if (int32_t r = writer.MergeIndexFiles(lookWord, nullptr, true, nullptr))
        return r;
    lookWord.Close();
    if (!WriteWordsStamp(m_strActiveFolder))
        return ESCR_FILE_ERROR;

    // A null list empties the engine's noise words instead of keeping those it had before.
    const NoiseWordList none;
    m_lock.Lock();
    m_noiseWords.CopyFrom(noiseWords != nullptr ? *noiseWords : none);
    m_nMaxDocNumber = 0;
    m_lock.Unlock();
    return ESCR_OK;
}

int32_t CSearchClient::BuildIndex(CBuildProgress* progress, uint32_t folderCount, const CDocumentDir* folders,
                                  const std::string& noiseWordFile, int32_t rebuildAll,
                                  TLookupTable<SSortWordIndexRow>* sortKeys)
{
    SDLogPPInfoF("_SearchClient_: Building Word Index. Rebuild All: %d", int(rebuildAll));
    return RunBuild(progress, false, 0, folderCount, folders, noiseWordFile, rebuildAll != 0, sortKeys);
}

// A silent run is not a rebuild: RunBuild asks the host for realtime files only, does not take the
// task mutex and does not turn older words into a reason to index everything again.
int32_t CSearchClient::BuildIndexSilently(CBuildProgress* progress, uint32_t realtimeOnly, uint32_t folderCount,
                                          const CDocumentDir* folders, const std::string& noiseWordFile,
                                          TLookupTable<SSortWordIndexRow>* sortKeys)
{
    SDLogPPInfo("_SearchClient_: Building Word Index Silently");
    return RunBuild(progress, true, realtimeOnly, folderCount, folders, noiseWordFile, false, sortKeys);
}

// Works in three stages: it writes a new work folder and wheel files beside the current ones,
// commits the build id, then puts the wheel in place and switches the engine over. The commit is
// the dividing line: before it a failure drops the new wheel files, after it they are kept because
// the committed build needs them.
int32_t CSearchClient::RunBuild(CBuildProgress* progress, bool silent, uint32_t realtimeOnly, uint32_t folderCount,
                                const CDocumentDir* folders, const std::string& noiseWordFile, bool rebuildAll,
                                TLookupTable<SSortWordIndexRow>* sortKeys)
{
    if (progress == nullptr || folders == nullptr || folderCount == 0)
        return ESCR_INVALID_ARGUMENT;
    CBuildProgressWrap wrap(*progress);
    CProgressScope progressScope(m_pProgress, &wrap);
    if (!IsOpen())
        return ESCR_DB_NOT_OPEN;

    LockGlobalSearchMutex taskLock;
    if (!silent)
        taskLock.Lock();

    // Words of an older rule would be merged into the new build as they
    // are, and queries formed by this rule would miss them. A realtime
    // build indexes only its own documents: it keeps the older stamp.
    bool wordsCurrent = rebuildAll || WordsAreCurrent(m_strActiveFolder);
    // Raising rebuildAll here changes the document list, the wheel folder and the merge below.
    // wordsCurrent is raised with it because the words are now formed anew, and that is what lets
    // the stamp be written after the merge.
    if (!wordsCurrent && !silent) {
        SDLogPPInfo("_SearchClient_: the word index's words are of an older form: every document is indexed again.");
        rebuildAll = wordsCurrent = true;
    }

    std::unique_ptr<IDocumentsTableSet> toIndex(m_pDelegate->CreateDocumentsTableSet());
    if (!toIndex)
        return ESCR_DOCUMENTS_FAILED;
    const bool listed = silent ? m_pDelegate->GetRealtimeFilesToIndex(*toIndex)
                               : m_pDelegate->GetDocumentsToIndex(*toIndex, rebuildAll);
    if (!listed)
        return ESCR_DOCUMENTS_FAILED;
    std::set<uint32_t> removed;
    std::unique_ptr<IDocumentsTableSet> toRemove(m_pDelegate->CreateDocumentsTableSet());
    if (!toRemove || !m_pDelegate->GetDocumentsToRemove(*toRemove, removed))
        return ESCR_DOCUMENTS_FAILED;
    // A list that was not opened counts as empty. With both empty the build succeeds at once,
    // without a new id or folder.
    if (!toIndex->IsOpen() && !toRemove->IsOpen())
        return ESCR_OK;

    // The lock file lies in the active folder and is taken before an id is created or a folder is
    // made, so a build that cannot get it leaves nothing behind.
    CBuildIndexLock buildLock;
    if (!buildLock.Lock(m_strActiveFolder + indexfiles::kBuildLock))
        return ESCR_BUILD_LOCKED;
    CloseSearch();

    if (!m_pDelegate->CreateBuildID(m_nNewBuildId, 0))
        return ESCR_NO_BUILD_ID;
    const uint32_t newId = m_nNewBuildId;
    m_strWorkFolder = m_strBaseFolder + indexfiles::BuildFolder(newId);
    if (!m_pDelegate->CreateBuildIndexFiles(m_strActiveFolder, m_strWorkFolder, rebuildAll))
        return ESCR_BUILD_FOLDER_FAILED;

    CDelegateWriterHost host(*m_pDelegate);
    CIndexFileWriter writer(&host);
    writer.SetFolders(m_strBaseFolder, m_strActiveFolder, m_strWorkFolder);
    writer.SetProgress(&wrap);
    const std::string wheel = m_strBaseFolder + indexfiles::kWheelFolder;
    // The wheel the current build reads is never written before the commit:
    // a rebuild writes a new one, other builds stage their files.
    const std::string newWheel = m_strBaseFolder + indexfiles::PreviousWheelFolder(newId);
    const std::string staging = m_strBaseFolder + StagingWheelFolder(newId);
    if (rebuildAll) {
        // A folder left under this name is removed first, so that its files do not mix with the
        // new ones. The stamp is written now so that FinishWheelSwap can recognise this wheel if
        // the exchange after the commit does not take place.
        if (!RemoveFolderTree(newWheel) || !MakeFolder(newWheel) || !WriteWheelStamp(newWheel, newId))
            return ESCR_WHEEL_FOLDER_FAILED;
        writer.SetWheelFolder(newWheel);
    } else {
        if (!RemoveFolderTree(staging) || !MakeFolder(staging))
            return ESCR_WHEEL_FOLDER_FAILED;
        writer.SetWheelStaging(staging);
    }
    // Cleans up on each return made before done is set. It is declared after the writer, so the
    // writer still exists when the destructor runs, and before the look-up tables, which are
    // therefore destroyed first.
    struct SDropOnFailure {
        CIndexFileWriter& writer;
        ISearchClientDBDelegate& delegate;
        std::string folder;
        bool done = false;
        ~SDropOnFailure()
        {
            if (done)
                return;
            writer.DropStagedWheel();
            delegate.RemoveFolder(folder);
        }
    } dropOnFailure{writer, *m_pDelegate, rebuildAll ? newWheel : staging};

    NoiseWordList noiseList;
    noiseList.SetFileName(noiseWordFile);
    NoiseWordList::WordSet noiseSet;
    if (!noiseList.LoadFromFile(noiseSet))
        return ESCR_NOISE_WORDS_FAILED;
    const CIndexNoiseWords noise(noiseSet.begin(), noiseSet.end());

    TLookupTable<SLookSpeechRow> lookPassages;
    TLookupTable<SLookPageRow> lookPages;
    TLookupTable<SLookPageRow> lookNativePages;
    TLookupTable<SLookDocIdRow> lookDocs;
    if (!writer.ResizeDocLookups(lookPassages, lookPages, lookNativePages, lookDocs))
        return ESCR_RESIZE_FAILED;
    // Collects the documents whose source did not open. They are left out of the status marks, and
    // they change the final answer to ESCR_DOCUMENTS_SKIPPED.
    std::set<uint32_t> skipped;
    if (toIndex->IsOpen()) {
        if (int32_t r = IndexDocuments(writer, folderCount, folders, *toIndex, rebuildAll, noise, lookPassages,
                                       lookPages, lookNativePages, lookDocs, skipped, realtimeOnly))
            return r;
    }
    lookPassages.Close();
    lookPages.Close();
    lookNativePages.Close();
    lookDocs.Close();

    TLookupTable<SLookWordRow> lookWord;
    if (!writer.ResizeWordLookup(lookWord))
        return ESCR_RESIZE_FAILED;
    // An incremental build hands the merge the set of removed documents; a rebuild passes null.
    // The merge also runs when there was nothing to index, since removals alone need a new build
    // too.
    if (int32_t r = writer.MergeIndexFiles(lookWord, rebuildAll ? nullptr : &removed, rebuildAll, sortKeys))
        return r;
    lookWord.Close();
    // The last check for a cancel: it comes before a document is marked or the id is committed, so
    // the current build stays the index.
    if (wrap.IsCancelled())
        return ESCR_CANCELLED;
    if (wordsCurrent && !WriteWordsStamp(m_strWorkFolder))
        return ESCR_FILE_ERROR;
    // Durable before anything says it is the index.
    if (!writer.FlushWorkFolder() || !writer.FlushWrittenWheel())
        return ESCR_FILE_ERROR;

    // Skipped documents keep the status they had. The marks come before the commit, so a refused
    // mark keeps the build from being committed.
    if (!MarkDocuments(*m_pDelegate, *toIndex, &skipped, 2) || !MarkDocuments(*m_pDelegate, *toRemove, nullptr, 4))
        return ESCR_STATUS_FAILED;
    (void)toIndex->Close();  // the marks are made; the commit below answers
    (void)toRemove->Close();  // the rows were only read
    if (!m_pDelegate->CommitBuildID(newId))
        return ESCR_COMMIT_FAILED;
    // From here on the wheel folder has to survive a failed return, because the committed build
    // depends on it.
    dropOnFailure.done = true;

    // The wheel follows the commit: a failure from here on leaves a
    // committed build whose wheel Open finishes.
    if (rebuildAll) {
        // After the exchange newWheel names the former wheel, so removing it drops the old files.
        // If the exchange fails the folder stays, stamped with the committed id, for
        // FinishWheelSwap to find.
        if (ExchangeFolders(newWheel, wheel))
            m_pDelegate->RemoveFolder(newWheel);
        else
            SDLogPPErrorF("CSearchClient::BuildIndex - the new word wheel could not be put in place - Error = %d",
                          errno);
    } else {
        // The staging folder is removed only when its files were committed; otherwise it may still
        // hold files that the new build needs.
        if (!writer.CommitStagedWheel())
            SDLogPPError("CSearchClient::BuildIndex - staged word wheel files left in place");
        else
            m_pDelegate->RemoveFolder(staging);
    }

    if (!SwitchActiveBuild(newId))
        return ESCR_LOGIN_FAILED;
    buildLock.Unlock();
    // Old builds are purged after the switch, because until then the engine's active folder is the
    // previous build's.
    m_pDelegate->PurgeOldBuilds(m_strBaseFolder);
    m_nMaxDocNumber = 0;
    // The build is already committed and active here. This non-zero answer tells the caller that
    // some sources did not open, not that the build failed.
    if (!skipped.empty())
        return ESCR_DOCUMENTS_SKIPPED;
    if (!silent) {
        SDLogPPInfo("_SearchClient_: Building Word Index Complete.");
        taskLock.Unlock();
        SDLOG_DEBUG("ESCResult CSearchClient::BuildIndex() oEmbeddedTaskLock unlocked");
    }
    return ESCR_OK;
}

// Walks the list once, choosing an indexer, a pass and a source by each document's type, and
// stores the results through the writer. It relies on m_pProgress, which RunBuild sets for the
// length of the build.
int32_t CSearchClient::IndexDocuments(CIndexFileWriter& writer, uint32_t folderCount, const CDocumentDir* folders,
                                      IDocumentsTableSet& documents, bool rebuildAll, const CIndexNoiseWords& noise,
                                      TLookupTable<SLookSpeechRow>& lookPassages,
                                      TLookupTable<SLookPageRow>& lookPages,
                                      TLookupTable<SLookPageRow>& lookNativePages,
                                      TLookupTable<SLookDocIdRow>& lookDocs, std::set<uint32_t>& skipped,
                                      uint32_t realtimeOnly)
{
    CBuildProgressWrap& wrap = *m_pProgress;
    const uint32_t n = documents.GetCount();
    if (!wrap.BeginIndexing(n))
        return ESCR_CANCELLED;
    // Indexed by document type, so slot 0 stays empty. All five folders are required even when the
    // list holds a single type, and a later entry for a type replaces an earlier one. A realtime
    // run takes names as they are and needs no folders.
    std::string typeFolder[6];
    if (realtimeOnly == 0) {
        for (uint32_t i = 0; i < folderCount; ++i)
            if (folders[i].docType >= 1 && folders[i].docType <= 5)
                typeFolder[folders[i].docType] = folders[i].folder;
        for (int type = 1; type <= 5; ++type)
            if (typeFolder[type].empty())
                return ESCR_INVALID_ARGUMENT;
    }
    SDLogPPDebugF("_SearchClient_: Building %d documents.", int(n));

    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t number = documents.GetDocNumber();
        const uint32_t localId = documents.GetLocalId();
        const uint16_t type = documents.GetType();
        const std::string name = documents.GetName();
        // Written before the source is opened, so a document that is skipped later has its row
        // too.
        if (!lookDocs.SetRow(number, SLookDocIdRow{localId, type}))
            return ESCR_STORE_FAILED;

        std::unique_ptr<CFileIndexer> indexer;
        // Points into the object that indexer owns, kept because the remapping needs the derived
        // type. It is valid until the end of this round of the loop.
        CViewerTechFileIndexer* native = nullptr;
        // IndexLines is the default, so the branches for transcripts, realtime transcripts and
        // texts in memory do not set a pass.
        int32_t (CFileIndexer::*pass)(CBuildProgressWrap*, const std::string&) = &CFileIndexer::IndexLines;
        std::string source;
        uint16_t storedType = type;
        if (realtimeOnly != 0) {
            if (type == 11) {
                SDLogPPDebugF("_SearchClient_: Building realtime transcript %d name: %s.", int(i), name.c_str());
                // Without a source the transcript does not open: skipped, and
                // it stays waiting.
                indexer = std::make_unique<CRtxFileIndexer>(m_pRealtimeSource);
                source = name;
            }
        } else if (type == 1) {
            SDLogPPDebugF("_SearchClient_: Building transcript %d name: %s.", int(i), (typeFolder[1] + name).c_str());
            indexer = std::make_unique<CPtxFileIndexer>();
            source = typeFolder[1] + name;
        } else if (type == 2 || type == 6 || type == 7) {
            SDLogPPDebugF("_SearchClient_: Building image %d name: %s.", int(i), (typeFolder[2] + name).c_str());
            indexer = std::make_unique<COcrFileIndexer>();
            pass = &CFileIndexer::IndexOcrWords;
            source = typeFolder[2] + name;
        } else if (type >= 3 && type <= 5) {
            SDLogPPDebugF("_SearchClient_: Building text %d name: %s.", int(i), (typeFolder[type] + name).c_str());
            auto made = std::make_unique<CViewerTechFileIndexer>(this, rebuildAll);
            native = made.get();
            indexer = std::move(made);
            pass = &CFileIndexer::IndexContentWords;
            source = typeFolder[type] + name;
        } else if (type == 8 || type == 10) {
            // Here source receives the text itself and not a path; CSimpleTextIndexer makes each
            // of its non-empty lines a page. When the host gives no text, indexer stays null and
            // nothing is stored.
            if (m_pDelegate->GetNonContentText(localId, type, source)) {
                SDLogPPDebugF("_SearchClient_: Building non-content %d name: %s.", int(i), source.c_str());
                indexer = std::make_unique<CSimpleTextIndexer>();
            }
        }
        if (indexer) {
            indexer->SetNoiseWords(&noise);
            const int32_t r = ((*indexer).*pass)(&wrap, source);
            // A source that does not open costs that document alone. Other failures, such as
            // kIndexerReadFailed or kIndexerCancelled, end the whole build, and they can be
            // returned unchanged because the engine's codes have the same numbers.
            if (r == kIndexerOpenFailed) {
                skipped.insert(number);
            } else if (r != 0) {
                return r;
            } else {
                // Runs after the pass has succeeded, so the annotations of a document that failed
                // to index are not moved.
                if (native != nullptr)
                    RemapRepairedAnnotations(*native, number, type);
                wrap.SetDetail("Storing Index...");
                if (!writer.StoreFileIndex(indexer->Words(), indexer->Passages(), lookPassages, indexer->Lines(),
                                           indexer->LineOffsets(), lookPages, lookNativePages, number, localId,
                                           storedType, &noise))
                    return ESCR_STORE_FAILED;
            }
        }
        // The cursor moves between documents but not after the last: three documents take two
        // moves. A refused move in between means the table holds fewer rows than GetCount
        // announced.
        if (i + 1 < n && !documents.MoveNext())
            return ESCR_DOCUMENT_TABLE_ENDED;
    }
    if (!wrap.EndIndexing())
        return ESCR_CANCELLED;
    return ESCR_OK;
}

namespace {

// The pages of a repaired document as the host's location mapper.
class CRepairedPageMapper : public ILocationMapper {
public:
    // Keeps a reference to the indexer's page table, so the mapper must not be used after the
    // indexer is gone; it is made for a single call to the host.
    explicit CRepairedPageMapper(CViewerTechPageInfo& pages) : m_pages(pages) {}
    uint16_t GetPage(uint32_t location) override { return m_pages.GetPage(location); }

private:
    CViewerTechPageInfo& m_pages;
};

}  // namespace

void CSearchClient::RemapRepairedAnnotations(CViewerTechFileIndexer& indexer, uint32_t docNumber, uint16_t docType)
{
    // The package now carries new pages: annotations placed by the old ones
    // would show on the wrong page. The host's answer does not stop the build.
    CViewerTechContentIndexer* content = indexer.ContentIndexer();
    // The order matters: the content indexer is tested for null before it is asked about a repair.
    // Without a repair or an open page table there are no new pages to map to, and the annotations
    // stay as they are.
    if (content == nullptr || !content->IsRepaired() || !content->GetRepairedPageInfo().IsOpen())
        return;
    CRepairedPageMapper mapper(content->RepairedPageInfo());
    m_pDelegate->RemapAnnotationLocations(docNumber, docType, mapper);
}

// Completes a rebuild whose wheel exchange did not follow its commit. With active id 7, a pending
// folder stamped 7 beside a wheel stamped 5 is exchanged; the pending name then holds the old
// wheel and is removed. If the wheel already carries 7, the pending folder is just removed.
void CSearchClient::FinishWheelSwap()
{
    DropWheelCopies();
    const std::string pending = m_strBaseFolder + indexfiles::PreviousWheelFolder(m_nActiveBuildId);
    if (!IsDirectory(pending))
        return;
    uint32_t stamp = 0;
    // A pending folder with no stamp or another id is not the active build's wheel, so it is
    // removed without an exchange. This also covers an exchange whose clean-up did not run,
    // because the old wheel took its own stamp along.
    if (ReadWheelStamp(pending, stamp) && stamp == m_nActiveBuildId) {
        uint32_t current = 0;
        const std::string wheel = m_strBaseFolder + indexfiles::kWheelFolder;
        // Already exchanged when "wheel\" carries the active id itself.
        if (!(ReadWheelStamp(wheel, current) && current == m_nActiveBuildId) && !ExchangeFolders(pending, wheel)) {
            SDLogPPErrorF("CSearchClient::Open - the new word wheel could not be put in place - Error = %d", errno);
            // Returns before the removal, so the new wheel is kept and a later call can try the
            // exchange again.
            return;
        }
    }
    m_pDelegate->RemoveFolder(pending);
}
