// Writing a document's words into an index folder and merging them into
// the word blocks: what the engine does with a file indexer's collections
// (fileindexer.h) during a build, and the two word look-ups that builds and
// queries share. Also the sizing of the look-up tables before a build
// writes them, and the marks that make an emptied word unfindable.
//
// Folders (stored paths ending with "\"): the base folder (its "wheel\"
// takes each document's word wheel), the active build folder (read for the
// previous build's word rows) and the work folder being written (a new
// build folder, or the active one itself when a single document is
// indexed). The build may send the wheel files to another folder
// (SetWheelFolder: a rebuild's new wheel), or stage them while the current
// wheel is in use (SetWheelStaging) and move them in once its new build is
// committed (CommitStagedWheel), so that a failed build leaves the wheel
// the current build reads as it was.
//
// Every failure is logged and answered as false (or a result code);
// nothing is rolled back: a build that fails is not made current, so what
// it left in its work folder is never read. A store fails when any row
// cannot be written (a raw block that cannot be opened, a look-up row, a
// file that would reach 4 GiB). The wheel files of a document are put in
// place whole through the file layer's replacement, so a failed store
// leaves the ones before it as they were.
//
// Threads: one build at a time per writer, under the build's locks; the
// sorts keep their context on the calling thread.
#pragma once

#include "search/buildprogress.h"
#include "search/fileindexer.h"
#include "search/lookuptable.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

// A document as the host database lists it for the word order of a build.
struct SIndexedDocument {
    uint32_t docNumber = 0;
    uint32_t localId = 0;
    uint16_t docType = 0;
};

// What the writer needs of the engine and its host database; the engine
// implements it. Without one the highest document number is 1 and no
// documents are listed.
class IIndexWriterHost {
public:
    virtual ~IIndexWriterHost() = default;
    virtual uint32_t GetMaxDocumentNumber() = 0;
    // The indexed documents, ordered by type, then local id; false when
    // they cannot be listed.
    virtual bool GetIndexedDocumentsByType(std::vector<SIndexedDocument>& documents) = 0;
};

// A prefix or wildcard term: its text, how many characters of it are
// compared, and whether "_" stands for any one character.
struct SWordPattern {
    std::string text;
    size_t length = 0;
    bool wildcard = false;
};

// The result codes the merge answers (the engine's of the same numbers).
enum EIndexWriterResult : int32_t {
    kWriterOk = 0,
    kWriterOutOfMemory = 2,
    kWriterFileError = 3,
    kWriterCancelled = 4,
    kWriterMergeFailed = 12,
};

class CIndexFileWriter {
public:
    explicit CIndexFileWriter(IIndexWriterHost* host = nullptr) : m_pHost(host) {}

    // The base, active and work folders, each ending with "\". The wheel
    // folder becomes base + "wheel\".
    void SetFolders(const std::string& baseFolder, const std::string& activeFolder, const std::string& workFolder);
    void SetWheelFolder(const std::string& folder) { m_strWheelFolder = folder; }
    // The folder ("\" at the end) the wheel files are written to until
    // CommitStagedWheel moves them into the wheel folder; empty: none.
    void SetWheelStaging(const std::string& folder) { m_strWheelStaging = folder; }
    // Each staged wheel file moved over its namesake in the wheel folder
    // (one rename each), then the staging folder's files gone. False at the
    // first file that cannot be moved; the ones after it stay staged.
    [[nodiscard]] bool CommitStagedWheel();
    // The staged wheel files removed; the wheel folder is left alone.
    void DropStagedWheel();
    const std::string& WorkFolder() const { return m_strWorkFolder; }
    // The running build's progress wrapper (not owned), or null.
    void SetProgress(CBuildProgressWrap* progress) { m_pProgress = progress; }
    // Keeps the raw occurrences ("n.wir") in memory from the stores to the
    // merge instead of writing them out, reading them back and removing
    // them: each block holds where its words' occurrences lie, so the word
    // maps given to StoreFileIndex must stay alive and unchanged until
    // MergeIndexFiles. Only for a build that stores and merges with this
    // one writer and never resumes from its work folder (an item's index,
    // rebuilt whole whenever it is opened).
    void SetRawBlocksInMemory(bool inMemory) { m_bRawInMemory = inMemory; }
    // Whether the merge writes each block's places file (search/wordplaces.h;
    // by default it does). An item's index, built at each open, makes none:
    // one document's wheel is soon read, while its open would wait for them.
    void SetWritePlaces(bool write) { m_bWritePlaces = write; }

    // One indexed document: its words, passages, lines and native line
    // offsets into the work folder and its word wheel, its rows in the
    // three per-document look-up tables (sized by ResizeDocLookups).
    // Document types 3, 4 and 5 get their native tag in position2.
    bool StoreFileIndex(const CIndexWordMap& words, const std::vector<SIndexPassage>& passages,
                        TLookupTable<SLookSpeechRow>& lookPassages, const std::vector<uint32_t>& lines,
                        const std::vector<SIndexLineOffset>& lineOffsets, TLookupTable<SLookPageRow>& lookPages,
                        TLookupTable<SLookPageRow>& lookNativePages, uint32_t docNumber, uint32_t localId,
                        uint16_t docType, const CIndexNoiseWords* noiseWords);
    // Word ids for the document's new words (staged in "text.raw" and
    // "looktext.raw"), its raw occurrences and its wheel files.
    [[nodiscard]] bool WriteIndexFiles(const CIndexWordMap& words, uint32_t docNumber, uint32_t localId, uint16_t docType,
                         const CIndexNoiseWords* noiseWords);
    // The staged words appended to "text.idx" and "looktext.idx", which is
    // then ordered by word text again.
    bool MergeTextWordFiles();
    [[nodiscard]] bool WriteSpeechIndexFiles(const std::vector<SIndexPassage>& passages, TLookupTable<SLookSpeechRow>& look,
                               uint32_t docNumber);
    [[nodiscard]] bool WritePageIndexFiles(const std::vector<uint32_t>& lines, TLookupTable<SLookPageRow>& look,
                             uint32_t docNumber);
    [[nodiscard]] bool WriteVTPageIndexFiles(const std::vector<SIndexLineOffset>& lineOffsets, TLookupTable<SLookPageRow>& look,
                               uint32_t docNumber);

    // Every word's occurrences into the work folder's word blocks: the
    // active build's rows (unless rebuildAll; less those of the removed
    // documents) then this build's, ordered by document, page, position;
    // lookWord gets each word's run. With sortKeys the runs are then
    // ordered by the documents' sort positions. A result code.
    int32_t MergeIndexFiles(TLookupTable<SLookWordRow>& lookWord, const std::set<uint32_t>* removed,
                            bool rebuildAll, TLookupTable<SSortWordIndexRow>* sortKeys);
    bool SortWordRowsByDocumentOrder(TLookupTable<SLookWordRow>& lookWord, TLookupTable<SSortWordIndexRow>* sortKeys);

    // Every file of the work folder flushed to the disk, then the folder,
    // so a build can be committed durable; false at the first step that
    // fails.
    [[nodiscard]] bool FlushWorkFolder();
    // The wheel files stored since the last call flushed to the disk, then
    // their folders; false at the first step that fails.
    [[nodiscard]] bool FlushWrittenWheel();

    // Exact look-up of a word in a look-text table over its text table.
    static bool FindWordId(const std::string& word, TLookupTable<SLookTextRow>& lookText, CMemoryMapFile& text,
                           uint32_t& wordId);
    // The ids of every word the pattern matches, in text order; false when
    // none does.
    static bool FindMatchingWordIds(const SWordPattern& pattern, TLookupTable<SLookTextRow>& lookText,
                                    CMemoryMapFile& text, std::vector<uint32_t>& wordIds);

    // "lookword.idx" sized to one row per word id (row 0 included) and left
    // open in lookWord.
    bool ResizeWordLookup(TLookupTable<SLookWordRow>& lookWord);
    // The four per-document tables sized to the highest document number + 1
    // rows and left open.
    bool ResizeDocLookups(TLookupTable<SLookSpeechRow>& lookPassages, TLookupTable<SLookPageRow>& lookPages,
                          TLookupTable<SLookPageRow>& lookNativePages, TLookupTable<SLookDocIdRow>& lookDocs);
    uint32_t GetMaxDocumentNumber();
    // Each word's text overwritten by "#" (its id, offset and terminator
    // kept), and "looktext.idx" ordered again.
    bool MarkWordsAsDeleted(const std::vector<uint32_t>& wordIds);

private:
    IIndexWriterHost* m_pHost;
    std::string m_strBaseFolder;
    std::string m_strActiveFolder;
    std::string m_strWorkFolder;
    std::string m_strWheelFolder;
    std::string m_strWheelStaging;
    // Native paths of the wheel files stored and not flushed yet.
    std::vector<std::string> m_wheelWritten;
    // Rows of a store, kept from one document to the next (no zero fill).
    template <class Row>
    class CRowBuffer {
    public:
        Row* Reserve(size_t count)
        {
            if (count > m_nCapacity) {
                m_rows.reset(new Row[count]);
                m_nCapacity = count;
            }
            return m_rows.get();
        }

    private:
        std::unique_ptr<Row[]> m_rows;
        size_t m_nCapacity = 0;
    };
    CRowBuffer<SWordIndexRawRow> m_rawRows;
    // The raw occurrences of each block when kept in memory: its words' runs
    // in the order the block's file would hold them, and its row count;
    // emptied by the merge, which makes a block's rows when it reaches it.
    struct SMemoryRawRun {
        const std::vector<SIndexOccurrence>* occurrences;
        uint32_t wordId;
        uint32_t docNumber;
        uint32_t tag;
    };
    struct SMemoryRawBlock {
        std::vector<SMemoryRawRun> runs;
        uint64_t rows = 0;
    };
    bool m_bRawInMemory = false;
    bool m_bWritePlaces = true;
    std::vector<SMemoryRawBlock> m_memoryRawBlocks;
    CRowBuffer<SWordWheelRow> m_wheelRows;
    CBuildProgressWrap* m_pProgress = nullptr;
};

// The high half of position2 that marks a native document's rows (types 3,
// 4 and 5), or 0 for any other type.
uint32_t NativeDocumentTag(uint16_t docType);
