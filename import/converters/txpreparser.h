// The plain-text pre-parser: reads a court transcript's text one page at a
// time into a ring of lines, finds the line-number column, the numbering,
// the page number, the header and the footer, raises an event for each
// irregularity, and delivers the page item by item (GetLine). The layout
// analysis (AnalyzeLayout) runs the same steps over the first pages.
//
// Threads: one pre-parser per thread; it reads its source once.
#pragma once

#include "import/converters/txtokenizer.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

class CStructureFinder;
class XFile;

// Flags of a delivered item.
enum : int32_t {
    TXPRE_NUMBERED = 1,
    TXPRE_HEADER = 2,
    TXPRE_FOOTER = 4,
    TXPRE_END = 8,
    TXPRE_LASTONPAGE = 16,
    TXPRE_LASTPAGE = 32,
    TXPRE_NOLINENUMBERS = 64,
    TXPRE_NOPAGENUMBER = 256,
};

// The host's event callback: (code, flags, first, second, context, answer
// in and out); false aborts.
using TXPreParserCallback = bool (*)(int32_t code, int32_t flags, int32_t first, int32_t second, void* context,
                                     int32_t& answer);

// One line of the page ring.
struct CTXPageLine {
    int32_t bHasLeadingNumber = 0;
    int32_t bHasNumber = 0;
    int32_t bConfirmed = 0;
    int32_t nLeadingNumber = 0;
    int32_t nTrailingNumber = 0;
    int32_t nIndent = 0;
    int32_t nTokens = 0;
    int32_t nNonBlank = 0;
    CTXTokenList tokens{40, 40};
    std::string strTimeStamp;
    // What the classification found from the tokens alone, kept while the
    // line stays in the ring: the checks of every page pass change the
    // flags above, and a line is classified again for each page it waits
    // through.
    struct SClassified {
        bool valid = false;
        int32_t bHasLeadingNumber = 0;
        int32_t bHasNumber = 0;
        int32_t nLeadingNumber = 0;
        int32_t nTrailingNumber = 0;
        int32_t nIndent = 0;
    } classified;

    void Reset();
};

class CBaseTXPreParser {
public:
    static constexpr int32_t kRingSize = 255;
    static constexpr int32_t kWrapWidth = 87;

    explicit CBaseTXPreParser(bool oem);
    virtual ~CBaseTXPreParser();
    CBaseTXPreParser(const CBaseTXPreParser&) = delete;
    CBaseTXPreParser& operator=(const CBaseTXPreParser&) = delete;

    // Attaches the tokenizer to the opened source (not owned).
    bool Attach(XFile* source);
    CTXTokenizer& GetTokenizer() { return m_tokenizer; }
    bool GetOem() const { return m_bOem; }

    void SetLinesPerPage(int32_t value) { m_nLinesPerPage = value; }
    void SetFirstPageNumber(int32_t value) { m_nFirstPageNumber = value; }
    void SetFirstNumberedPage(int32_t value) { m_nFirstNumberedPage = value; }
    void SetNumberPagesWithoutNumbers(int32_t value) { m_bNumberUnnumbered = value; }
    void SetLastNumberedPage(int32_t value) { m_nLastNumberedPage = value; }
    void SetPageNumbersFromFirstNumberedPage(int32_t value) { m_bNumbersFromFirstNumbered = value; }
    void SetPageNumbersPresent(int32_t value) { m_bPageNumbersPresent = value; }
    void SetFooterLineIsText(int32_t value) { m_bFooterLineIsText = value; }
    int32_t GetLinesPerPage() const { return m_nLinesPerPage; }

    void SetCallback(TXPreParserCallback callback, void* context)
    {
        m_callback = callback;
        m_context = context;
    }
    // Fed every appended line and told each page's end; not owned.
    void SetStructureFinder(CStructureFinder* finder) { m_finder = finder; }

    // The next item. False only when the callback aborted or an error was
    // recorded (a read error, a token too long, a page that ends before its
    // numbered lines); the end of input is an item with flag 8.
    bool GetLine(std::string& text, std::string& timeStamp, int32_t& pageNumber, int32_t& lineNumber,
                 int32_t& flags);
    // Reads up to eight pages to propose the layout. False after showing the
    // pending error.
    bool AnalyzeLayout(int32_t& firstPage, int32_t& secondPage, int32_t& linesPerPage, int32_t& firstNumberedPage,
                       int32_t& numbersOnlyFromNumberedPage, int32_t& pageNumbersFound);
    int64_t GetPosition() const { return m_tokenizer.GetPosition(); }
    bool HasVideoSegments() const { return m_bVideo != 0; }

protected:
    virtual bool ProcessPage();
    virtual bool NextLine(bool joinFooter, std::string& text, int32_t& lineNumber, int32_t& flags);
    virtual void AppendLineText(int32_t index, std::string& text, bool firstPiece, bool indentNumbered);
    virtual bool ReadPage(bool& pageBreak);
    virtual void ClassifyLines();
    virtual bool FindPageNumber(int32_t lastNumbered, int32_t& pageNumber, int32_t& pageNumberLine,
                                int32_t& nextPageLine, int32_t& headerLines, int32_t& linesAfterBody);
    virtual void ReadLine(CTXPageLine& line, bool& pageBreak, bool& end);

private:
    CTXPageLine& Line(int32_t index) { return *m_ring[static_cast<size_t>((m_nStart + index) % kRingSize)]; }
    bool Raise(int32_t code, int32_t flags, int32_t first, int32_t second, int32_t& answer);
    bool Raise(int32_t code, int32_t flags, int32_t first, int32_t second);
    // The line's indentation as the line-number column counts it: one less
    // for a one-digit number.
    static int32_t OneDigitAdjusted(const CTXPageLine& line);
    void FindMargin(int32_t& margin, int32_t& lastNumbered);
    // Layout analysis: whether the page, whose first numbered line is at
    // firstNumbered (-1: none), is an exhibit rather than a transcript page.
    bool IsExhibitStop(int32_t firstNumbered);
    bool CheckLineNumbers(int32_t margin, int32_t pageNumberLine, bool pageBreak, int32_t& count,
                          int32_t& lastNumbered, int32_t& minGap);
    bool CheckPageLength(int32_t count, bool& discard);
    // How many rows after the last numbered line carry on its text: rows
    // that follow it directly, unnumbered, starting at the page's text
    // column (where a numbered line's text begins), neither the page number
    // nor a lone number. A writer that breaks a long line puts the rest
    // there, on the last line of a page as on any other.
    int32_t ContinuationRows(int32_t lastNumbered, int32_t pageNumberLine);
    // Counting lines: the page's rows without its page number, above or
    // below the text, and the blank rows between it and the text.
    int32_t CountedRows();
    // Counting lines on a page headed by its number (only blank rows
    // before it): the row of the next page's number line, set as this one
    // is, within a page's rows; the row count when the input ends within
    // them; else -1.
    int32_t NextPageHeading(int32_t pageNumberLine);
    void FindPageEnd(int32_t lastNumbered, int32_t pageNumberLine, int32_t nextPageLine, int32_t headerLines,
                     int32_t& footerLines, int32_t& lastLine);
    void AddVideoMark(const CTXToken& token);
    void DropPage();
    bool Checking() const;
    bool IsBlank(int32_t index) { return Line(index).nNonBlank == 0; }
    bool ProcessOnePage(bool& discard);

    // Options.
    int32_t m_nLinesPerPage = 25;
    int32_t m_nFirstPageNumber = 0;
    int32_t m_nFirstNumberedPage = 0;
    int32_t m_bNumberUnnumbered = 0;
    int32_t m_nLastNumberedPage = 2147483647;
    int32_t m_bNumbersFromFirstNumbered = 0;
    int32_t m_bPageNumbersPresent = 1;
    int32_t m_bFooterLineIsText = 1;

    // State.
    bool m_bAnalysis = false;
    CTXTokenizer m_tokenizer;
    bool m_bEnd = false;
    bool m_bCounting = false;  // the page is numbered by counting
    bool m_bFileHasLineNumbers = false;
    bool m_bCarriedPage = false;
    bool m_bBlankPage = false;
    TXPreParserCallback m_callback = nullptr;
    void* m_context = nullptr;
    CStructureFinder* m_finder = nullptr;
    bool m_bOem;
    int32_t m_bVideo = 0;
    std::string m_strVideoFile;
    int32_t m_nHeaderLines = 0;
    int32_t m_nFooterLines = 0;
    int32_t m_nMargin = 0;
    int32_t m_nMinMargin = 32767;
    int32_t m_nGap = 32767;
    int32_t m_nMinGap = 32767;
    int32_t m_nNumbered = 0;
    int32_t m_nPagesProcessed = 0;
    int32_t m_nPageNumber = 0;
    int32_t m_nLines = 0;
    int32_t m_nNext = 0;
    int32_t m_nLineNumber = 0;
    std::string m_strTimeStamp;
    int32_t m_nPageNumberLine = -1;
    int32_t m_nCarried = 0;
    bool m_bPending = false;
    CTXToken m_pending;
    bool m_bPastLastNumbered = false;
    int32_t m_nFormFeeds = 0;
    // The page index of the last page the layout analysis took for an
    // exhibit (-2: none yet).
    int32_t m_nExhibitStop = -2;
    bool m_bAllBlank = false;
    bool m_bStarted = false;
    bool m_bPageEndedAtBreak = false;
    int32_t m_nLastNumbered = -1;
    // Rows right after the last numbered line that continue it (see
    // ContinuationRows); they are its text, not the footer's.
    int32_t m_nContinued = 0;
    // Counting lines: the rows of the page that are lines (the foot's page
    // number and the blank rows before it left out).
    int32_t m_nCountEnd = 0;
    struct SItem {
        bool bValid = false;
        std::string strText;
        std::string strStamp;
        int32_t nLine = 0;
        int32_t nFlags = 0;
    } m_ahead;

    std::array<std::unique_ptr<CTXPageLine>, kRingSize> m_ring;
    int32_t m_nStart = 0;
};

// The pre-parser of ordinary transcript text, with the wizard's reading
// and analysis calls over its own source file.
class CTXPreParser : public CBaseTXPreParser {
public:
    explicit CTXPreParser(bool assumeDos);
    ~CTXPreParser() override;

    // Opens path and attaches the tokenizer; false with the error pending.
    virtual bool ReadFile(const std::string& path);
    struct Result {
        int32_t nFirstPage = 0;
        int32_t nSecondPage = 0;
        int32_t nLinesPerPage = 0;
        int32_t nInitialPagesNoLineNums = 0;
        int32_t nApplyFromFirstNumbered = 0;
        int32_t nPageNumsPresent = 0;
    };
    // AnalyzeLayout over the file ReadFile opened; false with the error
    // pending.
    virtual bool Analyze(Result& result);

protected:
    bool m_assumeDos;
    std::string m_path;

private:
    std::unique_ptr<XFile> m_file;
};
