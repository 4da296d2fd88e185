// CSearchClient: the search engine of one word-index base folder. Users hold
// it as a std::shared_ptr<CSearchSD> (CreateSearchClient). It opens the base
// folder through its host database delegate (which knows the active build
// folder and the documents), logs in to the active build folder, and opens
// that folder's tables read-only on the first query or look-up (InitSearch);
// CloseSearch lets go of them and the next use opens them again.
//
// Failures are answered as ESCResult codes and logged, never thrown. An
// engine whose Open failed stays constructed and not open: queries answer
// ESCR_DB_NOT_OPEN, forwarding operations false.
//
// Threads: the engine's re-entrant lock serialises the opening and closing
// of its tables and the look-ups over them; whole queries are not
// serialised, so a holder that shares one engine between threads
// serialises its queries itself. Between processes the folder locks apply
// (indexlocks.h).
#pragma once

#include "foundation/lsync.h"
#include "search/fileindexer.h"
#include "search/indexfolder.h"
#include "search/indexlocks.h"
#include "search/lookuptable.h"
#include "search/noisewords.h"
#include "search/queryparser.h"
#include "search/searchdelegate.h"
#include "search/searchsd.h"
#include "search/wordplaces.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

// The number of the word-index block file that holds a word: the native
// document indexer asks the engine through this interface.
class IVTImgCacheFileIdFinder {
public:
    virtual ~IVTImgCacheFileIdFinder() = default;
    // word id / 256 + 1.
    virtual uint32_t GetFileId(uint32_t wordId) = 0;
};

class CBuildProgress;
class CBuildProgressWrap;
class IRealtimeTranscriptSource;
class CIndexFileWriter;
class CViewerTechFileIndexer;
class CWheelStampLook;

// Where the documents of one type live: a database build finds a document's
// file as the folder of its type + its name.
struct CDocumentDir {
    uint32_t docType = 0;
    std::string folder;
};

class CSearchClient : public CSearchSD, public IVTImgCacheFileIdFinder {
public:
    // The engine's index version: an older or newer index is refused.
    static constexpr uint32_t kMajorVersion = 2;
    static constexpr uint32_t kMinorVersion = 2;
    // What the operations whose evaluation is not in this engine yet answer
    // while it is open (no result set is written).
    static constexpr ESCResult kNotAvailable = ESCR_RESULT_SET_FAILED;

    // With the main program's default delegate, made and owned here.
    CSearchClient();
    // With the host's delegate; deleted with the engine when ownsDelegate.
    CSearchClient(ISearchClientDBDelegate* delegate, bool ownsDelegate);
    ~CSearchClient() override;
    CSearchClient(const CSearchClient&) = delete;
    CSearchClient& operator=(const CSearchClient&) = delete;

    // --- the engine interface ---
    // A query's tree is evaluated into hits: AND and BUT NOT per document,
    // /n, +n and phrases by pairing the two sides' hits in each document;
    // PHRASE and PRECEDES check the order in transcripts and native
    // documents, not in images. Every offset, range, document number and
    // word id read from an index file is bounded first: a bad one gives no
    // hit, never a read outside the file.
    int32_t Search(const std::string& query, CSearchResultSet& results, int32_t scopeGroup,
                   int32_t scopeFlags) override;
    int32_t SearchCount(const std::string& query, uint32_t& count, int32_t scopeGroup, int32_t scopeFlags) override;
    uint32_t SetSearchParameters(uint32_t first, uint32_t second) override;
    void SetContextOptions(uint32_t lineContext, uint32_t passageContext, bool pageContext, uint32_t imageContextWidth,
                           uint32_t imageContextHeight, uint32_t nativeLineContext, bool nativePageContext,
                           bool alignToSpeeches) override;
    void SetConflateByPage(bool flag) override { m_bConflateByPage = flag; }
    bool HasQueryOperators(const std::string& text) override;
    uint32_t CountQueryTerms(const std::string& text) override;
    int32_t SearchFromWheel(CSearchWordWheel* wheel, uint32_t first, uint32_t count, uint16_t docType,
                            CSearchResultSet* results) override;
    int32_t GetWordWheel(uint16_t docType, uint32_t localId, CSearchWordWheel* wheel,
                         CSearchWordTexts* words) override;
    bool HasDocument(uint32_t localId, uint16_t docType) override;
    bool AddDocument(uint32_t localId, uint16_t docType, const std::string& name) override;
    bool RemoveDocument(uint32_t localId, uint16_t docType) override;
    bool PrepareReplicationTarget(bool first, bool second) override;
    bool UpdateDocument(uint32_t localId, uint16_t docType, const std::string& name) override;
    bool GetDocumentsOfType(uint16_t docType, std::vector<uint32_t>& localIds) override;
    bool HostOperation14(uint32_t value) override;
    bool HostOperation15(uint32_t first, uint32_t second) override;
    bool ClearGroup(uint32_t groupId) override;
    bool GetGroupIds(std::vector<uint32_t>& groupIds) override;
    bool AddGroupMember(uint32_t groupId, uint32_t localId, uint16_t docType) override;
    bool RemoveGroupMember(uint32_t groupId, uint32_t localId, uint16_t docType) override;
    bool GetGroupMembersOfType(uint32_t groupId, uint16_t docType, std::vector<uint32_t>& localIds) override;
    bool GetGroupMembers(uint32_t groupId, std::vector<SGroupMember>& members) override;
    int32_t UpdateResultContexts(CSearchResultSet* results) override;
    int32_t GetHitContext(const SResultSetRow& row, uint32_t& contextStart, uint32_t& contextEnd) override;
    int32_t GetWheelHitContext(const SWordWheelRow& row, uint32_t& contextStart, uint32_t& contextEnd) override;
    uint32_t SetMaxResults(uint32_t count) override { return m_nMaxResults = count; }
    std::string GetIndexFolder() const override { return m_strBaseFolder; }
    void SetDocumentType(uint16_t docType) override { m_pDelegate->SetDocumentType(docType); }
    // Holds the build lock through the copy. The wheel and the active build
    // are copied beside the target's folders ("replica.wheel\",
    // "replica.<id>\") and exchanged whole, the build first and put back
    // when the wheel's exchange fails: a failure removes only the staging,
    // and the target keeps its own build and wheel together.
    int32_t Replicate(CSearchSD* target, bool lockRequired, bool first, bool second,
                      ISDCloneProgress* progress) override;
    bool ForceActiveBuildID(uint32_t buildId, bool flag, uint32_t buildStatus) override;
    bool UpdateDocumentsStatus(IDocumentsTableSet& documents) override;

    // --- the engine's own operations ---

    // Opens the base folder (a stored path ending with "\"): the delegate's
    // open, the version check (2.2 only; the delegate's CloseDatabase after
    // a refusal), the active build id, then the login of the active folder
    // (34 when it can't be had). noiseWordFile, when given, is the file the
    // noise words are read from on first use.
    virtual int32_t Open(const std::string& baseFolder, bool createBuild, const char* noiseWordFile);
    virtual int32_t LoadActiveBuildID();
    // 37 for an index older than 2.2, 38 for a newer one.
    virtual int32_t CheckIndexVersion();
    // The delegate's answer (forwarded always).
    virtual uint32_t GetMaxDocumentNumber();

    uint32_t GetFileId(uint32_t wordId) override { return WordIndexBlockOf(wordId); }

    // Lets the tables open: each opens when first read (a missing or empty
    // file is logged and read as an empty table). Fetches the highest
    // document number when not known yet. Always 0.
    int32_t InitSearch();
    // Lets go of the tables and the document filter; the next InitSearch
    // opens them again.
    void CloseSearch();

    // Makes build buildId the active one: logs in to its folder first, and
    // only then closes the tables and lets go of the old login, so that a
    // failed login leaves the engine in the old folder. False (34 to the
    // caller) when the new login can't be had.
    bool SwitchActiveBuild(uint32_t buildId);

    // The query's terms (noise words of the engine's list dropped): 0, 23
    // or 24 (queryparser.h).
    int32_t ParseTerms(const std::string& text, CSearchTermList& terms);

    // Position look-ups of one document's rows (a row index of the whole
    // table): 0, or 25 / 26 (passages), 28 / 25 / 27 (lines).
    int32_t GetPassageIndex(uint32_t docNumber, uint32_t page, uint32_t position, uint32_t& index);
    int32_t GetLineIndex(uint32_t docNumber, uint32_t point, uint32_t& index);
    int32_t GetNativeLineIndex(uint32_t docNumber, uint32_t pageLine, uint32_t& index);
    // The hit's line index and its document's run of native line rows
    // (first, last); ESCR_LINE_NOT_FOUND when the document has none.
    int32_t GetNativeLineRun(const SResultSetRow& row, uint32_t& index, uint32_t& first, uint32_t& last);
    // The single-document index of the main program: the file indexed
    // straight into the active folder as document 1 (local id 1), its
    // words merged alone. Types 1 (transcript), 2, 6, 7 (image with OCR
    // text) and 3 to 5 (native); another type indexes nothing. noiseWords
    // (may be null) is kept as the engine's list on success. progress (may
    // be null: nothing shown) hears the build's stages and may cancel it
    // (ESCR_CANCELLED); it is called on the building thread. A result code.
    int32_t BuildDocumentIndex(const std::string& path, uint32_t docType, const NoiseWordList* noiseWords,
                               CBuildProgress* progress = nullptr);

    // A database build: the documents the delegate lists as waiting (and
    // to remove) written into a new build folder beside the active one,
    // which the commit makes current; until then queries read the old
    // build, and a build that fails, is cancelled or dies leaves the old
    // build, its word wheel and the statuses as they were. A rebuild writes
    // its wheel into "wheel.<new id>\" and exchanges it with "wheel\"
    // after the commit; otherwise the wheel files are staged in
    // "wheelstage.<new id>\" and moved in after the commit (a failed build
    // drops the staging). The new folder reaches the disk before the commit.
    int32_t BuildIndex(CBuildProgress* progress, uint32_t folderCount, const CDocumentDir* folders,
                       const std::string& noiseWordFile, int32_t rebuildAll,
                       TLookupTable<SSortWordIndexRow>* sortKeys);
    // The same for the realtime files the delegate lists, without the
    // program's task lock, never a rebuild.
    int32_t BuildIndexSilently(CBuildProgress* progress, uint32_t realtimeOnly, uint32_t folderCount,
                               const CDocumentDir* folders, const std::string& noiseWordFile,
                               TLookupTable<SSortWordIndexRow>* sortKeys);
    // A rebuild's wheel exchange that a dead process left undone is
    // finished (Open does it): "wheel.<active id>\" stamped with the
    // active id is exchanged with "wheel\"; one stamped otherwise is the
    // old wheel and goes.
    void FinishWheelSwap();

    // Where a realtime build reads its realtime transcripts (not owned; may
    // be null, and then none opens: each is skipped and stays waiting).
    void SetRealtimeSource(IRealtimeTranscriptSource* source) { m_pRealtimeSource = source; }

    bool IsOpen() const { return m_nOpen != 0; }
    uint32_t GetActiveBuildID() const { return m_nActiveBuildId; }
    const std::string& GetActiveFolder() const { return m_strActiveFolder; }
    ISearchClientDBDelegate& GetDelegate() { return *m_pDelegate; }
    NoiseWordList& GetNoiseWords() { return m_noiseWords; }
    QVFC::LMutex& GetLock() { return m_lock; }
    uint32_t GetMaxResults() const { return m_nMaxResults; }

    // The open tables (InitSearch first; null while closed).
    TLookupTable<SSpeechIndexRow>* SpeechTable() { return m_pSpeechTable.get(); }
    TLookupTable<SPageIndexRow>* PageTable() { return m_pPageTable.get(); }
    TLookupTable<SVTPageIndexRow>* NativePageTable() { return m_pNativePageTable.get(); }
    TLookupTable<SLookWordRow>* LookWordTable() { return m_pLookWordTable.get(); }
    TLookupTable<SLookSpeechRow>* LookSpeechTable() { return m_pLookSpeechTable.get(); }
    TLookupTable<SLookPageRow>* LookPageTable() { return m_pLookPageTable.get(); }
    TLookupTable<SLookPageRow>* LookNativePageTable() { return m_pLookNativePageTable.get(); }
    TLookupTable<SLookDocIdRow>* LookDocTable() { return m_pLookDocTable.get(); }
    TLookupTable<SLookTextRow>* LookTextTable() { return m_pLookTextTable.get(); }
    TLookupTable<char>* TextTable() { return m_pTextTable.get(); }

    // The context settings of hits.
    struct SContextOptions {
        uint32_t passageContext = 0;
        uint32_t lineContext = 5;
        bool pageContext = false;
        uint32_t imageContextWidth = 0;
        uint32_t imageContextHeight = 0;
        uint32_t nativeLineContext = 5;
        bool nativePageContext = false;
        bool alignToSpeeches = false;
    };
    const SContextOptions& GetContextOptions() const { return m_context; }
    bool GetConflateByPage() const { return m_bConflateByPage; }
    uint32_t GetSearchParameter1() const { return m_nSearchParam1; }
    uint32_t GetSearchParameter2() const { return m_nSearchParam2; }

protected:
    friend class CQueryEvaluator;

    // A document's wheel as proximity queries read it: its word positions in
    // order, and its rows on a page (image and native rows; the boxes of
    // image hits are counted over them). Stamped with the file it came from.
    struct SDocumentWheel {
        SDocumentWheel() = default;
        SDocumentWheel(const SDocumentWheel&) = delete;
        SDocumentWheel& operator=(const SDocumentWheel&) = delete;
        // The word positions in order where there is no line table; with
        // one, none (the table and columns give them).
        std::vector<uint32_t> positions;
        size_t count = 0;  // the positions, whether held or not
        std::vector<SWordWheelRow> pageRows;
        uint64_t device = 0, inode = 0, size = 0;
        int64_t modifiedNs = 0;
        // Where each line's positions start (a packed point's page and
        // line: slot (page - firstPage) * linesPerPage + line), one past
        // the last, and each position's low byte: a query reads these few
        // bytes of a line, not the positions. Empty when the points spread
        // too wide for a table. Made here from the wheel's rows.
        std::span<const uint32_t> lineStarts;
        std::span<const uint8_t> columns;
        uint32_t firstPage = 0, linesPerPage = 0;
        void IndexLines();
        // Makes the line table in place of the positions; false when the
        // table is not made (the positions left as they were).
        bool SortIntoLines();
        uint32_t docNumber = 0;
        // std::upper_bound and std::lower_bound over positions.
        size_t UpperBound(uint32_t value) const;
        size_t LowerBound(uint32_t value) const;
        // Both at once.
        void Bounds(uint32_t value, size_t& lower, size_t& upper) const;
        // With a line table: the first and the last point of the line of
        // position i (below the count), its slot looked for from hint
        // (SlotNear of a point near it), which is left at it.
        uint32_t LineFirstPoint(size_t i, size_t& hint) const;
        uint32_t LineLastPoint(size_t i, size_t& hint) const;
        size_t SlotNear(uint32_t value) const;
        // Brings value's line start near, and with deep its positions too.
        void Prefetch(uint32_t value, bool deep) const;

    private:
        // The positions of value's line, [lo, hi): those before are below
        // value, those from hi on above it. False without a line table.
        bool LineRange(uint32_t value, size_t& lo, size_t& hi) const;
        // The slot holding position i.
        size_t SlotOf(size_t i, size_t hint) const;
        uint32_t SlotPoint(size_t slot) const;
        // What lineStarts and columns show.
        std::vector<uint32_t> m_starts;
        std::vector<uint8_t> m_columns;
    };
    // The engine's copy of a document's wheel, read and ordered once; read
    // again when the file changed. Empty when the document has no wheel.
    // Call CheckWheelFolder first in each query.
    std::shared_ptr<const SDocumentWheel> DocumentWheel(uint32_t docNumber);
    // A hit's place among its document's wheel words: std::lower_bound and
    // std::upper_bound of its position there.
    struct SWheelPlace {
        uint32_t lower, upper;
    };
    // The places of one word's block rows of one document (firstRow on,
    // one a row), made by a proximity query that placed them all and kept
    // for the next: good while both the wheel copy and the block table
    // they were read from are the engine's (the passages while the tables
    // are open: closing them drops these).
    struct SWordPlaces {
        std::weak_ptr<const SDocumentWheel> wheel;
        std::weak_ptr<const TLookupTable<SWordIndexRow>> block;
        uint32_t firstRow = 0;
        std::vector<SWheelPlace> places;
        // Every row one wheel word's place (upper one above lower).
        bool oneWordEach = false;
        // In a transcript: each row's passage among the document's (its
        // index in the document's run of "para.idx"), kNoPassage for none.
        std::vector<uint32_t> passages;
    };
    static constexpr uint32_t kNoPassage = UINT32_MAX;
    // A word's block rows of one document, [first, last) of the word's.
    struct SWordRun {
        uint32_t doc;
        size_t first, last;
        bool image;       // an image hit among them
        bool transcript;  // every one a transcript hit
    };
    // How a word's block rows (count of them from firstRow) stand: by
    // document, then position (inOrder), as runs of one document each;
    // kept, as the places are, while the block table is the engine's.
    struct SWordRuns {
        std::weak_ptr<const TLookupTable<SWordIndexRow>> block;
        uint32_t firstRow = 0;
        size_t count = 0;
        bool inOrder = false;
        std::vector<SWordRun> runs;
    };
    // Drops the wheel copies and the places and runs kept with them.
    void DropWheelCopies();
    // The places file of a word's block (search/wordplaces.h) when it was
    // made from the block and passage tables the active folder holds; null
    // when there is none that fits, or it was refused. Kept until
    // CloseSearch.
    std::shared_ptr<const wordplaces::CMappedPlaces> PlacesFile(uint32_t wordId);
    // A places file found out of order is not taken again until CloseSearch.
    void RefusePlacesFile(uint32_t wordId);
    // A run of a places file's rows found sound (block, document, first row,
    // rows, as a transcript's or not): a query after needs no look at them.
    using SPlacesRun = std::tuple<uint32_t, uint32_t, uint32_t, uint32_t, bool>;
    bool PlacesRunChecked(const SPlacesRun& run);
    void NotePlacesRunChecked(const SPlacesRun& run);
    // Whether a document's wheel rows file is the one stamp names (looked at
    // once under a settled wheel folder, as the wheel copies are). Call
    // CheckWheelFolder first in each query.
    bool WheelFileIs(uint32_t docNumber, const wordplaces::SFileStamp& stamp);
    // For a query that pairs by words: looks at the wheel folder
    // (CheckWheelFolder) and starts helpers looking at the stamps of the
    // first documents' wheel rows files, which WheelFileIs then takes.
    // EndWheelLook, due before the query ends, stops them; what they found
    // serves the next queries while the folder stays settled as it was.
    void BeginWheelLook();
    void EndWheelLook();
    // Looks at the wheel folder once for a query. Wheel files change only
    // by a rename into the folder or an exchange of the folder, either of
    // which stamps the folder anew: a copy checked under the folder's
    // present stamp is taken without a look at its file, once the stamp is
    // older than the clock's coarsest step could hide.
    void CheckWheelFolder();
    // The word-index block of a word in the active folder, kept open for
    // the next queries until CloseSearch, 64 at most, the one used longest
    // ago closed first (an empty table for an empty or missing block); null
    // when it could not be opened.
    std::shared_ptr<TLookupTable<SWordIndexRow>> QueryBlock(uint32_t wordId);
    // Opens a file of the active folder read-only (mapped or not), by the
    // folder's native form, made once, and the name as written; by the
    // stored name when that is not there (a name in another case).
    bool OpenActiveFile(CMemoryMapFile& file, const std::string& name, bool mapped);
    template <class Table>
    void OpenTable(std::unique_ptr<Table>& table, const char* file, const char* message);
    // The block of a word as QueryBlock keeps it, when a query opened it
    // already; null otherwise (nothing is opened).
    TLookupTable<SWordIndexRow>* OpenQueryBlock(uint32_t wordId);
    // The block of a word opened without a view, its rows read from the
    // file, kept open as QueryBlock keeps its blocks; null when it could not
    // be opened (an empty or missing block has size 0).
    std::shared_ptr<CMemoryMapFile> ReadBlock(uint32_t wordId);
    // A look-text row and its word's text, as the word look-ups compare it.
    struct SWordProbe {
        uint32_t wordId = 0;
        std::string text;
    };
    // Row i (below the count) of the look-text table with its text, read
    // from the files the first time and kept until CloseSearch: a binary
    // search's probes lie pages apart, and in views just mapped each would
    // cost a page fault. row: the row, read already with its neighbours.
    const SWordProbe& WordProbe(uint32_t i, const SLookTextRow* row = nullptr);
    // The document number of a host document (docType, localId): 0 with
    // number set, or 14 when the host does not know it.
    int32_t FindDocNumber(uint16_t docType, uint32_t localId, uint32_t& number);
    [[nodiscard]] int32_t WriteWheelResultSet(CSearchWordWheel& wheel, uint32_t first, uint32_t count, uint16_t docType,
                                CSearchResultSet& results);
    // GetHitContext over tables already open.
    int32_t ComputeHitContext(const SResultSetRow& row, uint32_t& start, uint32_t& end);
    // Occurrence rows as a query's rows are made from: count rows of
    // SWordIndexRow's layout, stride bytes apart; with scope, only those
    // whose document has a non-zero byte in it.
    struct SOccurrenceSpan {
        const uint8_t* base = nullptr;
        size_t stride = 0;
        size_t count = 0;
        const std::vector<uint8_t>* scope = nullptr;
    };
    // The rows of a query's hits (at most maxResults, for documents the
    // index knows) with their contexts, ordered by document, page and
    // position, each row's localId the document's local id. With runStarts,
    // when every document has a local id of its own, each document's rows
    // are also scored (its run starts at its entry, the last entry the row
    // count) and true is answered. Hits that stand by document, each
    // document's by page and position (inOrder), make each document's rows
    // while they are at hand; when they turn out not to, broken is set and
    // the rows are left for the caller to make again.
    bool ComputeRowContexts(std::vector<SResultSetRow>& rows, std::vector<size_t>* runStarts,
                            const SOccurrenceSpan& hits, bool inOrder, bool* broken = nullptr);
    // The contexts of count rows of one document (localId holding doc),
    // written into the rows.
    void ComputeDocumentContexts(uint32_t doc, SResultSetRow* rows, size_t count);
    int32_t GetLineContext(const SResultSetRow& row, uint32_t& start, uint32_t& end);
    int32_t GetPageContext(const SResultSetRow& row, uint32_t& start, uint32_t& end);
    int32_t GetPassageContext(const SResultSetRow& row, uint32_t& start, uint32_t& end);
    int32_t GetPassageLineContext(const SResultSetRow& row, uint32_t& start, uint32_t& end);
    // The lines of a passage row ("page.idx" rows from its first line to its
    // last), 0 when either is not found.
    uint32_t CountLines(uint32_t docNumber, uint32_t passage);
    int32_t GetNativeLineContext(const SResultSetRow& row, uint32_t& start, uint32_t& end);
    int32_t GetNativePageContext(const SResultSetRow& row, uint32_t& start, uint32_t& end);
    void GetImageContext(uint32_t& start, uint32_t& end) const;
    int32_t RunBuild(CBuildProgress* progress, bool silent, uint32_t realtimeOnly, uint32_t folderCount,
                     const CDocumentDir* folders, const std::string& noiseWordFile, bool rebuildAll,
                     TLookupTable<SSortWordIndexRow>* sortKeys);
    int32_t IndexDocuments(CIndexFileWriter& writer, uint32_t folderCount, const CDocumentDir* folders,
                           IDocumentsTableSet& documents, bool rebuildAll, const CIndexNoiseWords& noise,
                           TLookupTable<SLookSpeechRow>& lookPassages, TLookupTable<SLookPageRow>& lookPages,
                           TLookupTable<SLookPageRow>& lookNativePages, TLookupTable<SLookDocIdRow>& lookDocs,
                           std::set<uint32_t>& skipped, uint32_t realtimeOnly);
    // After a native pass: when it repaired the document's page
    // information, the host moves the document's annotations by it.
    void RemapRepairedAnnotations(CViewerTechFileIndexer& indexer, uint32_t docNumber, uint16_t docType);

    QVFC::LMutex m_lock;
    uint32_t m_nActiveBuildId = 0;
    std::string m_strBaseFolder;
    std::string m_strActiveFolder;
    std::unique_ptr<CLoginLock> m_pLoginLock;
    uint32_t m_nOpen = 0;
    bool m_bOwnsDelegate = false;
    ISearchClientDBDelegate* m_pDelegate = nullptr;
    uint32_t m_nNewBuildId = 0;
    std::string m_strWorkFolder;
    CBuildProgressWrap* m_pProgress = nullptr;
    uint32_t m_nMaxDocNumber = 0;
    uint32_t m_nSearchParam2 = 0;
    uint32_t m_nSearchParam1 = 1;
    SContextOptions m_context;
    bool m_bConflateByPage = false;
    uint32_t m_nMaxResults = 100000;
    std::unique_ptr<TLookupTable<uint8_t>> m_pDocFilter;
    // One table of the active folder, opened when a query first reads it
    // (a query reads a few of the ten): null before InitSearch and after
    // CloseSearch, as an open table would be. Reads like the pointer it
    // holds; the open is made under the engine's lock and published once.
    template <class Row>
    class CLazyTable {
    public:
        CLazyTable(CSearchClient* engine, const char* file, const char* message)
            : m_pEngine(engine), m_pFile(file), m_pMessage(message)
        {
        }
        CLazyTable(const CLazyTable&) = delete;
        CLazyTable& operator=(const CLazyTable&) = delete;
        TLookupTable<Row>* get() const
        {
            if (TLookupTable<Row>* open = m_pOpen.load(std::memory_order_acquire))
                return open;
            return Open();
        }
        TLookupTable<Row>* operator->() const { return get(); }
        TLookupTable<Row>& operator*() const { return *get(); }
        explicit operator bool() const { return get() != nullptr; }
        // Caller holds the engine's lock.
        void reset()
        {
            m_pOpen.store(nullptr, std::memory_order_release);
            m_table.reset();
        }

    private:
        TLookupTable<Row>* Open() const;

        CSearchClient* m_pEngine;
        const char* m_pFile;
        const char* m_pMessage;
        mutable std::unique_ptr<TLookupTable<Row>> m_table;
        mutable std::atomic<TLookupTable<Row>*> m_pOpen{nullptr};
    };
    // Set by InitSearch, cleared by CloseSearch (under the engine's lock):
    // whether a table read opens it.
    bool m_bTablesOpenable = false;
    CLazyTable<SSpeechIndexRow> m_pSpeechTable{this, indexfiles::kPassages, "NO SPEECH FILE!"};
    CLazyTable<SPageIndexRow> m_pPageTable{this, indexfiles::kPages, nullptr};
    CLazyTable<SVTPageIndexRow> m_pNativePageTable{this, indexfiles::kNativePages, nullptr};
    CLazyTable<SLookWordRow> m_pLookWordTable{this, indexfiles::kLookWord, "NO WORD LOOKUP FILE!"};
    CLazyTable<SLookSpeechRow> m_pLookSpeechTable{this, indexfiles::kLookPassages, "NO SPEECH LOOKUP FILE!"};
    CLazyTable<SLookPageRow> m_pLookPageTable{this, indexfiles::kLookPages, "NO PAGE LOOKUP FILE!"};
    CLazyTable<SLookPageRow> m_pLookNativePageTable{this, indexfiles::kLookNativePages, "NO VT PAGE LOOKUP FILE!"};
    CLazyTable<SLookDocIdRow> m_pLookDocTable{this, indexfiles::kLookDoc, "NO DOCID LOOKUP FILE!"};
    CLazyTable<SLookTextRow> m_pLookTextTable{this, indexfiles::kLookText, "NO TEXT LOOKUP FILE!"};
    CLazyTable<char> m_pTextTable{this, indexfiles::kText, "NO TEXT WORD FILE!"};
    NoiseWordList m_noiseWords;
    IRealtimeTranscriptSource* m_pRealtimeSource = nullptr;
    // By document number; dropped with the tables and on a build switch.
    struct SFolderStamp {
        uint64_t device = 0, inode = 0;
        int64_t modifiedNs = 0, changedNs = 0;
        bool operator==(const SFolderStamp&) const = default;
    };
    struct SWheelCopy {
        std::shared_ptr<const SDocumentWheel> wheel;
        std::optional<SFolderStamp> checkedUnder;  // the settled folder its file was last checked under
    };
    std::map<uint32_t, SWheelCopy> m_wheelCopies;
    std::optional<SFolderStamp> m_settledWheelFolder;  // as the query found it, when settled
    std::optional<pathfs::FilePath> m_wheelFolderPath;  // the folder the query found, native
    // That folder open (O_PATH), its files' stamps looked at through it; -1
    // for none.
    int m_nWheelFolderFd = -1;
    void CloseWheelFolder();
    size_t m_nWheelCopyRows = 0;
    // By document number and word id; dropped with the wheel copies.
    std::map<std::pair<uint32_t, uint32_t>, std::shared_ptr<const SWordPlaces>> m_wordPlaces;
    size_t m_nWordPlaceRows = 0;
    // The same keys whose places were asked for once: only a second ask
    // places them whole, so that a query run once costs no more than
    // pairing them.
    std::set<std::pair<uint32_t, uint32_t>> m_wordPlacesAsked;
    // By word id; dropped with them.
    std::map<uint32_t, std::shared_ptr<const SWordRuns>> m_wordRuns;
    // The wheel rows files' stamps as WheelFileIs found them, by document;
    // dropped with the wheel copies.
    struct SWheelStamp {
        bool found = false;
        wordplaces::SFileStamp stamp;
        std::optional<SFolderStamp> checkedUnder;
    };
    std::map<uint32_t, SWheelStamp> m_wheelStamps;
    // Those stamps as helpers looked at them for a query (BeginWheelLook),
    // kept while the folder stays settled as it was then (m_wheelLookUnder).
    std::unique_ptr<CWheelStampLook> m_pWheelLook;
    std::optional<SFolderStamp> m_wheelLookUnder;
    // The blocks' places files by block number (null: none fits); the
    // passage tables' stamps they are checked against, once found.
    std::map<uint32_t, std::shared_ptr<const wordplaces::CMappedPlaces>> m_placesFiles;
    std::optional<std::pair<wordplaces::SFileStamp, wordplaces::SFileStamp>> m_passageStamps;
    std::set<SPlacesRun> m_placesRunsChecked;  // dropped with the files
    // The active folder of which m_strNativeFolder is the native form.
    std::string m_strNativeFolderOf, m_strNativeFolder;
    // The look-text rows word look-ups have read, by row.
    std::unordered_map<uint32_t, SWordProbe> m_wordProbes;
    // The blocks queries opened (block number, table), oldest first.
    std::vector<std::pair<uint32_t, std::shared_ptr<TLookupTable<SWordIndexRow>>>> m_queryBlocks;
    // The blocks opened without a view (block number, file), oldest first.
    std::vector<std::pair<uint32_t, std::shared_ptr<CMemoryMapFile>>> m_readBlocks;
    // The passage and line rows found last: hits looked up in position
    // order start from them.
    std::atomic<uint32_t> m_nPassageHint{0}, m_nLineHint{0};
};

// Copies every file of source into destination (made when missing; both
// stored folders ending with "\\"), subfolders too; lock files (".mtx")
// are made empty, never copied. False when a folder can't be made or
// listed; throws CSDException* when a file can't be copied or made.
bool CopyAllFilesFromDirectoryToDirectory(const std::string& source, const std::string& destination,
                                          ISDCloneProgress* progress);

// Groups rows ordered as a query leaves them: a row joins the group before
// it when it is of the group's document and its context overlaps the
// group's (transcript, text and native hits: ranges; image hits: boxes on
// the page of the row before, or any box of that page with conflateByPage),
// the group's context growing to hold it. Every row of a group then carries
// the group's context; groups gets each group's first row and row count.
void ConflateResultRows(std::vector<SResultSetRow>& rows, bool conflateByPage, std::vector<SConflateSetRow>& groups);

// Makes an engine (with the default delegate when none is given), opens the
// base folder and on success hands it over in engine; on failure the new
// engine goes and its code is answered.
int32_t CreateSearchClient(const std::string& baseFolder, std::shared_ptr<CSearchSD>& engine,
                           ISearchClientDBDelegate* delegate, bool ownsDelegate, bool createBuild,
                           const char* noiseWordFile);
