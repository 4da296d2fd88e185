// The report writer: turns a slice of a report's result rows into the
// report result XML (reportresultxml.h) in an output store. The engine
// makes one writer per XML file, tells it where slice images go, sets its
// output flags, calls WriteXML once and saves the store.
//
// Each row becomes one ResultItem (or nothing): transcript hits and
// annotations with the transcript XML of their context, document, pleading
// and research hits and annotations with their image slice or native
// text, key facts, characters, annotation-note hits, case report entries
// and transcript summaries. Case data is read through the report data
// handlers (transcripts through the session manager given at construction,
// annotations, key facts) and the case database's query sets (documents,
// pleadings, research, characters, summaries, exhibit links).
//
// The contexts a report shows around a hit (transcript lines, a page image
// cut-out, native-document text pieces) come from the report context
// handler the writer is built on, by the report's context options.
//
// Threads: the caller's, with its case database. Failures: an item whose
// content cannot be loaded is left out (case report entries and
// annotation-note items stay as empty items); a store failure is not
// checked here (the store keeps it, CXmlStore::Ok).
#pragma once

#include "binderdb/reportoptions.h"
#include "caselib/reports/reportcontexthandler.h"
#include "caselib/reports/reportresultxml.h"
#include "search/lookuptable.h"
#include "transcript/txpoint.h"
#include "transcript/txxml.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class CBinderDB;
class CBuildProgress;
class CSearchSD;
class CTXFile;
class CTXSessionMgr;
class CViewerTechWordInfo;

// The result rows as the writer reads them. SResultSetRow's fields carry,
// in order: sub-item id (score), item id (localId), row type (docType),
// page, and the four locations (position, position2, contextStart,
// contextEnd).
class IReportRowSet {
public:
    virtual ~IReportRowSet() = default;
    // Rows, or conflate sets when conflated.
    virtual uint32_t Count() = 0;
    // Goes to a row (conflated: the first row of set index); null for none.
    virtual const SResultSetRow* Goto(uint32_t index) = 0;
    virtual bool IsConflated() = 0;
    // The rows of the current conflate set; null after its last row.
    virtual const SResultSetRow* FirstInSet() = 0;
    virtual const SResultSetRow* NextInSet() = 0;
    // The group index of the row the set stands on and whether it is
    // empty; false when the set has no current row of the case's result
    // table (then nothing is grouped).
    virtual bool CurrentGroup(int32_t& groupIndex, bool& groupEmpty) = 0;
};

// Any result set with the database result set's navigation (Count, Goto,
// IsConflated, FirstInSet, NextInSet, and Current giving a row with
// nGroupIndex and bGroupIndexNull) as the writer's rows; not owned.
template <class Set>
class TReportRowSet : public IReportRowSet {
public:
    explicit TReportRowSet(Set& set) : m_set(set) {}
    uint32_t Count() override { return m_set.Count(); }
    const SResultSetRow* Goto(uint32_t index) override { return m_set.Goto(index); }
    bool IsConflated() override { return m_set.IsConflated(); }
    const SResultSetRow* FirstInSet() override { return m_set.FirstInSet(); }
    const SResultSetRow* NextInSet() override { return m_set.NextInSet(); }
    bool CurrentGroup(int32_t& groupIndex, bool& groupEmpty) override
    {
        const auto* row = m_set.Current();
        if (!row)
            return false;
        groupIndex = row->nGroupIndex;
        groupEmpty = row->bGroupIndexNull != 0;
        return true;
    }

private:
    Set& m_set;
};

namespace rptrow {
inline uint32_t SubItemId(const SResultSetRow& row) { return row.score; }
inline uint32_t ItemId(const SResultSetRow& row) { return row.localId; }
inline uint16_t Type(const SResultSetRow& row) { return row.docType; }
inline uint16_t Page(const SResultSetRow& row) { return row.page; }
// Location 1 to 4.
uint32_t Location(const SResultSetRow& row, int n);
void SetLocation(SResultSetRow& row, int n, uint32_t value);
}  // namespace rptrow

// The TotalHits attribute: the number of rows of a row type in the current
// group, on the first item of each run of one group and row type; counts
// read once per group from the case's result table.
class CTotalHitsWriter {
public:
    CTotalHitsWriter(CBinderDB* db, std::string reportGuid);
    virtual ~CTotalHitsWriter();
    // Writes " TotalHits=\"n\"" and answers true, or nothing and false.
    [[nodiscard]] bool Write(CXmlStore& store, int32_t group, uint16_t rowType);

private:
    CBinderDB* m_pDB;
    std::string m_strGuid;
    int32_t m_nLastGroup = -1;
    uint16_t m_nLastType = 0;
    std::unordered_map<uint16_t, uint32_t> m_counts;
};

// The transcript XML of a result item: every Page, Line and Span ID begins
// with the item's prefix ("RI<n>-").
class CReportTextWriter : public CTXToXML {
public:
    explicit CReportTextWriter(std::string prefix) : m_strPrefix(std::move(prefix)) {}
    ~CReportTextWriter() override;
    const char* GetIdPrefix() const override { return m_strPrefix.c_str(); }

private:
    std::string m_strPrefix;
};

// A point of AdjustLinePositions: the row-counting line index of its page
// and its column within that row.
struct SReportLinePos {
    uint32_t page = 0;
    uint32_t lineIndex = 0;
    uint32_t column = 0;
};

// The writer's own copy of the options, made before the context handler
// that reads them.
struct SReportWriterOptions {
    CReportOptionsEx options;
};

class CReportWriter : private SReportWriterOptions, public CReportContextHandler {
public:
    // The group name of items without an issue (the host may replace it).
    static constexpr const char* kNoIssueGroupName = "(No Issue)";
    static constexpr uint32_t kNoIssueGroup = 0x7FFFFFFF;

    // rows and sessions are not owned and must outlive the writer; the
    // options are copied. Without options (null) no context is applied.
    CReportWriter(CBinderDB* db, IReportRowSet* rows, std::shared_ptr<CSearchSD> search, std::string reportGuid,
                  const CReportOptionsEx* options, CTXSessionMgr* sessions);
    virtual ~CReportWriter();
    CReportWriter(const CReportWriter&) = delete;
    CReportWriter& operator=(const CReportWriter&) = delete;

    // The absolute folder slice images are written to (with a trailing
    // separator) and the relative path the XML names them by.
    void SetImageFolder(const std::string& folder) { GetImageDataHandler().SetAbsoluteFolder(folder); }
    void SetImageURLPrefix(const std::string& prefix) { GetImageDataHandler().SetRelativeFolder(prefix); }

    // Output flags the engine sets: slice images embedded as hexadecimal;
    // image slices left out altogether.
    bool bEmbedImagesAsHex = false;
    bool bNoImageSlices = false;

    // The whole document; true. With anyRange the slice is not checked
    // against the row count (only that there are rows).
    [[nodiscard]] virtual bool WriteXML(CXmlStore& store, uint32_t first, uint32_t count, bool withKeyFactIds, bool anyRange,
                          CBuildProgress* progress);

    // --- contexts ---

    // Widens a transcript hit or annotation range to the context to print,
    // through the context handler with the writer's search client.
    virtual void AdjustRowContexts(const SResultSetRow& row, CTranscriptPoint& start, CTranscriptPoint& end);
    // One text piece of a native document.
    struct STextPiece {
        std::string text;
        uint32_t startOffset = 0;
        uint32_t endOffset = 0;
        uint32_t page = 0;
    };
    // The text pieces of a native document's range (offsets start, end):
    // the context handler's text lines.
    virtual std::vector<STextPiece> GetTextPieces(const SResultSetRow& row, uint32_t start, uint32_t end);
    // A native-document offset converted to the position the report page
    // marks; false when the row's document has no file (no hit is written
    // then). The text pieces carry document offsets, so the offset stays.
    virtual bool MapNativeOffset(const SResultSetRow& row, uint32_t offset, uint32_t& mapped);
    // The length of the word at a native-document offset, from the word
    // information of the row's portable exhibit file; false when that
    // cannot be read. Throws CSDException* where there is no word.
    virtual bool GetNativeWordLength(const SResultSetRow& row, uint32_t offset, uint32_t& length);
    // The text between two word offsets of the file of a document (12),
    // pleading (19) or research item (20); false when it cannot be read.
    virtual bool GetNativeText(uint32_t contentId, int32_t kind, uint32_t start, uint32_t end, std::string& text);

    // The options' colours as "#RRGGBB".
    const std::string& GetIssueColorText() const { return m_strIssueColor; }
    const std::string& GetAutoTagColorText() const { return m_strAutoTagColor; }
    const std::string& GetQuickMarkColorText() const { return m_strQuickMarkColor; }
    // Called after each document, pleading or research item; nothing here.
    virtual void OnDocumentItemWritten() {}

    // --- pieces, public for their callers' tests ---

    // AdjustLinePositions over the transcript's pages; end may be the same
    // object as start. False when a page cannot be read.
    static bool AdjustLinePositions(CTXFile& transcript, CTranscriptPoint start, CTranscriptPoint end,
                                    SReportLinePos& startOut, SReportLinePos& endOut);
    // The line index and columns of a search hit at start whose word ends
    // at endColumn (the column after the word); false without the page.
    static bool HitLinePosition(CTXFile& transcript, CTranscriptPoint start, uint32_t endColumn,
                                SReportLinePos& startOut, SReportLinePos& endOut);

protected:
    struct SItem;
    struct STranscript;
    struct SAnnotation;
    struct SContent;
    struct SKeyFact;
    struct SNativeWords;

    [[nodiscard]] bool WriteResultItems(CXmlStore& store, uint32_t first, uint32_t count, bool withKeyFactIds, bool anyRange,
                          CBuildProgress* progress);
    void WriteGroupData(CXmlStore& store, const SResultSetRow& groupRow);

    // Items (24 takes the loop index, which it may advance).
    [[nodiscard]] bool WriteTranscriptSearchItem(SItem& item);
    [[nodiscard]] bool WriteCharacterHitItem(SItem& item);
    [[nodiscard]] bool WriteTranscriptAnnotationItem(SItem& item);
    [[nodiscard]] bool WriteDocumentSearchItem(SItem& item);
    [[nodiscard]] bool WriteDocumentAnnotationItem(SItem& item);
    [[nodiscard]] bool WriteKeyFactItem(SItem& item, bool search);
    [[nodiscard]] bool WriteAnnotationNoteItem(SItem& item);
    [[nodiscard]] bool WriteCaseReportItem(SItem& item, bool withKeyFactIds);
    [[nodiscard]] bool WriteTxSummaryItem(SItem& item, uint32_t& index);

    // Elements.
    void WriteTranscriptElement(SItem& item, const SResultSetRow& row, bool quickMark);
    void WriteSearchHit(SItem& item, const SResultSetRow& row);
    void WriteTranscriptText(SItem& item, CTranscriptPoint start, CTranscriptPoint end);
    void WriteAnnotationIssues(SItem& item, bool transcript, bool quickMark);
    void WriteAnnotationDate(SItem& item);
    [[nodiscard]] bool WriteContentElement(SItem& item, int kind);
    void WriteImageSlice(SItem& item, const SResultSetRow& row, uint32_t upperLeft, uint32_t lowerRight,
                         uint32_t sliceUL, uint32_t sliceLR);
    void WriteSearchImageSlice(SItem& item, const SResultSetRow& row, uint32_t lastUL, uint32_t lastLR,
                               uint32_t sliceUL, uint32_t sliceLR);
    void WriteImageAnnotation(SItem& item, uint32_t upperLeft, uint32_t lowerRight, uint32_t sliceUL);
    void WriteSliceLocation(SItem& item, const SResultSetRow& row, uint32_t sliceUL, uint32_t sliceLR);
    [[nodiscard]] bool WriteVTTextXML(SItem& item, const SResultSetRow& row, bool hitAsContext);
    uint32_t GetVTHitEnd(const SResultSetRow& row);
    [[nodiscard]] bool WriteKeyFactXML(SItem& item, const SResultSetRow& row, bool withIds);
    void WriteKeyFactSearchHits(SItem& item, const SResultSetRow& row);
    void WriteKeyFactSources(SItem& item, const SResultSetRow& row);
    bool GetKeyFactTranscriptText(uint32_t transcriptId, const CTranscriptRange& range, std::string& leading,
                                  std::string& display, std::string& trailing);
    [[nodiscard]] bool WriteCharacterXML(CXmlStore& store, uint32_t characterId);
    void WriteTxSummaryExhibits(SItem& item, uint32_t transcriptId);
    static void AdjustImageLocations(uint32_t& upperLeft, uint32_t& lowerRight, const SResultSetRow& row);

    // Grouping.
    bool IsGrouped();
    std::string GetGroupNameByIndex();
    std::string GetGroupNameForRow(const SResultSetRow& row);
    bool IsAnnotationTextOnly() const;
    bool CurrentGroupIndex(int32_t& group);

    // The slice for a row with its corners packed (x low, y high); false
    // when it cannot be prepared.
    bool PrepareImageSlice(const SResultSetRow& row, uint32_t& upperLeft, uint32_t& lowerRight);

    // Loads (false when missing).
    bool OpenTranscript(uint32_t transcriptId);
    void CloseTranscript();
    bool LoadAnnotation(uint32_t annotationId);
    bool LoadContent(int kind, uint32_t id);
    bool LoadKeyFact(uint32_t keyFactId);
    // The word information of a portable exhibit file (kept for the next
    // call on the same path); null when it cannot be read.
    CViewerTechWordInfo* NativeWords(const std::string& path);

    CBinderDB* m_pDB;
    IReportRowSet* m_pRows;
    std::shared_ptr<CSearchSD> m_pSearch;
    std::string m_strReportGuid;
    CReportOptionsEx& m_options;
    CTXSessionMgr* m_pSessions;
    std::string m_strIssueColor, m_strAutoTagColor, m_strQuickMarkColor;
    uint32_t m_nDocumentHits = 0;
    int32_t m_nCurrentGroup = -1;
    CTotalHitsWriter* m_pTotals = nullptr;

    std::unique_ptr<STranscript> m_pTranscript;
    std::unique_ptr<SAnnotation> m_pAnnotation;
    std::unique_ptr<SContent> m_pContent;
    std::unique_ptr<SKeyFact> m_pKeyFact;
    std::unique_ptr<SNativeWords> m_pNative;
};
