// An open transcript file: pages handed out from a cache, page counts and
// printed page numbers, conversions between page indexes and printed page
// numbers, text between positions, and the auxiliary-data block.
//
// Callers never create a CTXFile themselves: the session manager
// (transcript/sessionmgr.h) shares one object per path and deletes it when
// its last user gives it back. Derived classes (a realtime feed, a file
// opened under a content lock) override the virtual operations below, so
// their order is kept.
//
// Pages are reference counted: GetPage adds a reference, ReleasePage drops
// one; a page stays cached (also at zero references) until the file object
// is destroyed or the cache is dropped (FreePageCache, Open, Reopen). A
// dropped page that holders still reference is only detached from the
// cache: it stays readable and is deleted when its last reference is
// released through ReleasePage. Destroying the file deletes every page.
//
// The file stays open, through one descriptor, from Open to destruction.
// AcquireHandle / ReleaseHandle keep the hold count the session manager
// relies on, and CloseIfUnheld is kept for callers, but none of them closes
// the descriptor the object reads from: reopening by path would read a file
// renamed over the old one at the old object's offsets. Reopen switches
// the object to the file now at its path on purpose (after a rewrite
// renamed a new file over it).
//
// Pages without stored line classes get them derived. The state carried
// from earlier pages is derived iteratively and cached per page, so a page
// opens in constant time on average wherever it lies.
//
// One thread (the user-interface thread); nothing is locked. Nothing throws
// except std::bad_alloc.
#pragma once

#include "transcript/indexlumpfile.h"
#include "util/transcripttext.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

class CTranscriptPage;
class CNumberedLine;
class CTranscriptPoint;
class CTranscriptRange;
class CTXAuxData;
class ITXTextSink;
class ITXThemeHook;

// The file type of a transcript read from disk (a realtime feed uses 1).
inline constexpr uint32_t kTXFileTypeDisk = 0;
inline constexpr uint32_t kTXFileTypeRealtime = 1;
// The bucket count the session manager gives its files; kept for callers
// (the cache is a table by page index, see CTXFile).
inline constexpr uint32_t kTXFileDefaultBuckets = 256;
// FindPageIndex: no page.
inline constexpr uint16_t kNoPageIndex = 65535;

// What the checksums of a file say, checked once when it is opened.
enum class TXFileIntegrity {
    // FileCrc holds: the file is as it was written.
    Intact,
    // FileCrc fails but PageDataCrc holds: the page region is as written;
    // the damage lies in the envelope, the auxiliary data or the trailer.
    DamagedOutsidePages,
    // FileCrc and PageDataCrc both fail: a page may read wrong text.
    PagesDamaged,
    // FileCrc fails (or cannot be read) and there is no PageDataCrc to ask
    // (no block, one older than version 4, or one that cannot be read that
    // far); also the answer of a file not opened.
    Unknown,
};

// What a damaged file's integrity means to its reader, as a phrase about
// "its" pages or data ("its text may be damaged", ...); empty for Intact.
// The window header and the warning of a damaged transcript use it.
std::string DescribeTranscriptDamage(TXFileIntegrity integrity);

class CTXFile : public CIndexLumpFile {
public:
    // bucketCount: kept for callers and unused; the page cache is a table
    // by page index that grows with the file, so a page is found in
    // constant time however many pages are cached.
    explicit CTXFile(uint32_t bucketCount = kTXFileDefaultBuckets);

    // 1. kTXFileTypeDisk here.
    virtual uint32_t GetFileType() const;
    // 2. The page count (0 before Open).
    virtual uint16_t GetPageCount();
    // 3. Counts of the pages from the first and from the last that carry
    // no page number (page flags bit 0); computed once. Always true.
    virtual bool GetFlaggedPageCounts(uint16_t& leading, uint16_t& trailing);
    // 4. The page (one reference added), or null when there is none or it
    // cannot be read. A record that does not parse is logged, kept in
    // GetLastError() and set in the error state (XERR_FILEHARDIO).
    virtual CTranscriptPage* GetPage(uint32_t index);
    // 5. Drops one reference (null allowed).
    virtual void ReleasePage(CTranscriptPage* page);
    // 6. Releases the page in hand (and clears it); then, unless index
    // equals the page count, takes page index and its first line: true.
    virtual bool MovePage(CTranscriptPage*& page, uint32_t index, CNumberedLine*& firstLine);
    // 7. Printed page number of page index (its low 16 bits); 0 past the
    // last page.
    virtual uint32_t GetPageNumber(uint32_t index);
    // 8. The first page (between the leading and trailing unnumbered pages
    // unless allPages) whose printed number is at least pageNumber;
    // kNoPageIndex when none.
    virtual uint16_t FindPageIndex(uint32_t pageNumber, bool allPages);
    // 9. The printed row of line lineNumber of page index that holds
    // column: copied into buffer (at most bufferSize - 1 characters,
    // terminated); rowStart receives the row's first column. False (empty
    // buffer) when the page or line is missing.
    virtual bool GetRowText(uint32_t index, uint32_t lineNumber, char* buffer, uint32_t bufferSize,
                            uint32_t column, uint32_t& rowStart);
    // 10. True while the file is open.
    virtual bool IsFileOpen() const;
    // 11. Printed rows of the first n - 1 lines of page index (a line
    // counts 1 plus its line feeds); 0 when n is 0 or the page is missing.
    virtual uint32_t CountRowsBefore(uint32_t index, uint32_t n);
    // 12. The longest second text over all pages; computed once.
    virtual int32_t GetMaxText2Width();
    // 13. The widest row over all pages; computed once.
    virtual int32_t GetMaxTextWidth();
    // 14. The plain text of a range as a new block (free it with
    // FreeExtractedText), or null when nothing was produced.
    virtual char* ExtractRangeText(const CTranscriptPoint& start, const CTranscriptPoint& end, bool withNumbers,
                                   const char* separator);
    // 15. Frees a block of ExtractRangeText; null allowed.
    virtual void FreeExtractedText(char* block);
    // 16. Writes every page as plain text (CTranscriptPage::WriteText with
    // the same arguments); missing pages are skipped. Always true.
    [[nodiscard]] virtual bool WriteText(ITXTextSink& file, bool withPrecision, int32_t precision, int32_t numberPosition,
                           bool includeText2, bool text2Left, bool doubleSpace, bool formFeed, int32_t margin,
                           int32_t gap, bool forceNumbers, bool includeHeaderFooter);
    // 17. The row of (line lineNumber, column) on page index; false when
    // the page is missing.
    virtual bool GetRowIndex(uint32_t index, uint32_t lineNumber, uint32_t column, int32_t& row);
    // 18. Reads the auxiliary-data block into aux (theme resolution with
    // allowAdding); the page count and first/last page numbers are set
    // whenever the block exists. False when the file has no block or not
    // even the block's version can be read.
    virtual bool ReadHeader(CTXAuxData& aux, uint16_t& hdrFtrOption, bool allowAdding);
    // 19.
    ~CTXFile() override;
    // 20. Opens the file (see CIndexLumpFile::Open), checks its checksums
    // (see IsDamaged) and makes the cache; the pages of a file opened
    // before are dropped (see above). On failure the object is closed with
    // no pages.
    virtual bool Open(const std::string& path, const CTranscriptKey& password);
    // 21. Adds one hold; always true once open.
    virtual bool AcquireHandle();
    // 22. Drops one hold; at zero calls CloseIfUnheld.
    virtual void ReleaseHandle();
    // 23. Hold count > 0.
    virtual bool IsHandleHeld() const;
    // 24. Kept for callers; the descriptor stays open (see above).
    virtual void CloseIfUnheld();
    // 25. Empties the cache: pages at zero references are deleted, pages
    // still referenced are detached (deleted at their last ReleasePage).
    virtual void FreePageCache();

    // Switches the open object to the file now at its path, opened with
    // password (the one the new file needs): the new file is opened and
    // checked first; on failure the object keeps reading the file it had,
    // with its pages and cached values, and answers false (the reason in
    // GetLastError()). On success the page count, the page numbers, the
    // flagged page counts, the maxima and the carried line classes are
    // those of the new file, and the cache is emptied as by FreePageCache:
    // a page held from before stays readable with its old text, and
    // GetPage hands out the new file's pages. The hold count and the list
    // link are kept.
    bool Reopen(const CTranscriptKey& password);
    // Pages dropped from the cache that holders have not yet released.
    size_t GetDetachedPageCount() const { return m_detached.size(); }

    // Page index built from its record as GetPage builds it, for a reader
    // that takes each page once and only its text (the comparer): not
    // cached, and no speech classes derived (stored ones are kept).
    // Null where GetPage answers null, with the same error kept. The
    // caller owns the page. Reads this file's own record, whatever a
    // derived class's GetPage does.
    std::unique_ptr<CTranscriptPage> ReadPageOnce(uint32_t index);
    // The same page's line texts alone, in order, as views that stay valid
    // until this file's next read: false (texts empty, the same error kept)
    // where ReadPageOnce answers null.
    bool ReadLineTextsOnce(uint32_t index, std::vector<std::string_view>& texts);

    // The file's checksum (FileCrc) was checked by Open or Reopen and does
    // not hold. Such a file is still read (files in the wild carry stale
    // checksums), and a page whose lump fails its own checks is still
    // refused; the open logged what GetIntegrity() tells (also kept in
    // GetLastError()).
    bool IsDamaged() const { return m_damaged; }
    // Which part of the file is damaged, from FileCrc and PageDataCrc.
    TXFileIntegrity GetIntegrity() const { return m_integrity; }
    // Checksum outcomes the next Open may take in place of reading the
    // whole file: one made on a file of the same stamp (see TXFileStamp).
    // Not owned; null (the default) for none. The session manager sets it
    // around the open it makes.
    void SetKnownChecks(const std::vector<TXChecksumCheck>* known) { m_knownChecks = known; }
    // The outcome of the last Open's or Reopen's checksum check; not Made()
    // when the file could not be stamped or read to its end.
    const TXChecksumCheck& GetChecksumCheck() const { return m_check; }

    // ReadHeader with the theme hook the block reader uses (null: the
    // process's theme manager).
    bool ReadHeader(CTXAuxData& aux, uint16_t& hdrFtrOption, bool allowAdding, ITXThemeHook* hook);

    // The point with its page index replaced by that page's printed number.
    CTranscriptPoint ToPageNumberPoint(const CTranscriptPoint& point);
    CTranscriptPoint ToPageNumberPoint(uint32_t pageIndex, uint32_t line, uint32_t column);
    // "page:line" of a point whose page is an index, with the page's
    // printed number (GetPageNumber): how a place is cited to the reader,
    // in the tree's link excerpts and in the view's page labels.
    std::string CitePageLine(const CTranscriptPoint& point);

    // The text from (startPage, startLine, startColumn) to (endPage,
    // endLine, endColumn), the end column included; lines joined by one
    // blank unless a line ends in "-" or a blank; whole words widens both
    // ends to word bounds and trims. Empty when the start is missing.
    void GetLineText(std::string& text, uint32_t startPage, uint32_t startLine, uint32_t startColumn,
                     uint32_t endPage, uint32_t endLine, uint32_t endColumn, bool wholeWords);
    void GetRangeText(std::string& text, const CTranscriptPoint& start, const CTranscriptPoint& end,
                      bool wholeWords);
    // One text per numbered line of the range; a non-empty format (printf
    // with the printed page number and the line number) is put in front.
    // Logs "Unexpected NULL pointer" when a page it needs is missing and
    // keeps what it has.
    void GetText(const CTranscriptRange& range, std::vector<std::string>& texts, const std::string& format);
    void GetLinesText(uint32_t startPage, uint32_t startLine, uint32_t endPage, uint32_t endLine,
                      std::vector<std::string>& texts, const std::string& format);

    // The row rowOffset rows away from row of page pageIndex, read with the
    // page's row operation into buffer; usedPage receives the page index
    // read. False when the page is missing.
    bool FindFromLine(uint32_t pageIndex, int32_t row, int32_t rowOffset, char* buffer, int32_t bufferSize,
                      int32_t& rowStart, int32_t& lineNumber, uint32_t& flags, uint32_t& usedPage);
    // Reads row of the page in hand; past its rows moves to the previous
    // page (its last row) or the next page (row 0) and tries once more.
    // False at the first page going backwards or past the last page (no
    // page held then).
    bool FindAcrossPages(bool backwards, CTranscriptPage*& page, uint32_t& pageIndex, int32_t& row,
                         char* buffer, int32_t bufferSize, int32_t& rowStart, int32_t& lineNumber,
                         uint32_t& flags);

    // The session manager's list link.
    CTXFile* GetNextFile() const { return m_nextFile; }
    void SetNextFile(CTXFile* next) { m_nextFile = next; }
    int32_t GetHoldCount() const { return m_holdCount; }

protected:
    uint32_t m_fileType = kTXFileTypeDisk;

private:
    // The page built from its record, classes derived when the record has
    // none; null when missing.
    CTranscriptPage* LoadPage(uint32_t index);
    // The page of index's record (read into record) as parsed, classes as
    // stored; null when missing or damaged (the error kept and set).
    CTranscriptPage* ParseRecord(uint32_t index, std::vector<uint8_t>& record, bool& hasClasses);
    // Records why page index did not parse (the log, the last error and
    // the error state).
    void PageFailed(uint32_t index, const std::string& error);
    // The speech state carried into page index from the pages before it.
    uint32_t CarriedState(uint32_t index);
    // The low byte of the last line's classification of page index from
    // state 0 when any line classifies non-zero; 0 when none does; -1
    // when the page is missing. Cached.
    int32_t PageSummary(uint32_t index);
    CTranscriptPage* FindCached(uint32_t index) const;
    // The per-file values for a file of count pages, none computed yet.
    void ResetFileState(uint16_t count);
    // Checks FileCrc (one pass over the file) and, when it fails,
    // PageDataCrc over the page region; sets m_damaged and m_integrity and
    // logs a damaged file.
    void CheckIntegrity();

    CTXFile* m_nextFile = nullptr;
    uint16_t m_pageCount = 0;
    uint16_t m_leading = 0xFFFF;
    uint16_t m_trailing = 0xFFFF;
    int32_t m_maxText2Width = -1;
    int32_t m_maxTextWidth = -1;
    // The cached pages by page index (null: not cached); one entry a page.
    std::vector<CTranscriptPage*> m_cache;
    size_t m_cachedCount = 0;
    int32_t m_holdCount = 0;
    // Per page: summary (see PageSummary) and carried state; -2 unknown.
    std::vector<int32_t> m_summaries;
    std::vector<int32_t> m_carried;
    // Pages dropped from the cache while still referenced.
    std::unordered_set<CTranscriptPage*> m_detached;
    // The record buffer ReadPageOnce reuses.
    std::vector<uint8_t> m_onceRecord;
    bool m_damaged = false;
    TXFileIntegrity m_integrity = TXFileIntegrity::Unknown;
    const std::vector<TXChecksumCheck>* m_knownChecks = nullptr;
    TXChecksumCheck m_check;
};

// The pages and lines of an open transcript for the utility library's
// text digest and phrase search. The file is not owned; it must outlive
// this object. Pages acquired and not released are released at
// destruction.
class CTXFileTextSource : public ITranscriptTextSource {
public:
    explicit CTXFileTextSource(CTXFile& file) : m_file(file) {}
    ~CTXFileTextSource() override;
    int32_t GetPageCount() override;
    bool AcquirePage(int32_t page) override;
    int32_t GetLineCount(int32_t page) override;
    std::string GetLineText(int32_t page, int32_t line) override;
    void ReleasePage(int32_t page) override;

private:
    CTXFile& m_file;
    std::map<int32_t, CTranscriptPage*> m_pages;
};
