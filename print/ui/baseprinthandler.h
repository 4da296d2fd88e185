// The base print handler: a paginated document turned into printed sheets.
// It owns the page geometry of a print setup (margins, borders, header and
// footer, page numbers), puts one page on a sheet in full size or a grid of
// pages when condensed, maps sheets to document pages and printed numbers,
// and draws every sheet: frame, header and footer, page numbers and one
// cell per page, whose content a subclass draws in DoDrawPage.
//
// Every value a sheet changes in the print setup (page-number word and
// position, borders, mirrored positions and margins) is put back before
// DrawSheet returns; only margins widened by the margin question are kept
// (and saved).
//
// Threads: the user-interface thread.
#pragma once

#include "print/ui/previewhandler.h"
#include "transcript/themes/printsetup.h"

#include <functional>
#include <string>

class CStationery;

inline constexpr char kNoDefaultPrinterMessage[] =
    "There is no default printer.\r\nPlease select a default printer and try again.";
inline constexpr char kMarginQuestion[] =
    "The margins need to be adjusted for this document to print properly.\r\n"
    "Would you like them to be automatically adjusted?";

// What a cell's page is drawn with.
struct SPageStyle {
    int32_t doubleSpacing = 0;
    int32_t fullPageHeight = 0;
    int32_t expandBy = 0;
    std::string pageNumberFont;
    int32_t pageNumberPitch = 0;
    int32_t pageNumberBold = 0;
    bool drawsOwnNumber = false;
    int32_t textBold = 0;
    bool fullSize = true;
};

class CBasePrintHandler : public CPreviewHandler {
public:
    // Range queries.
    enum class RangeKind { kFullSize, kAlternateFont, kLineNumbers };
    struct SRange {
        int first = 0;      // lead pages
        int last = 0;       // trail pages
        int middleEnd = 0;  // index of the last page of the middle part
    };

    // Raises the application exception kNoDefaultPrinterMessage ("Unknown
    // error." when the printers fail otherwise) when the system has no
    // default printer. setup: not owned; null: the theme's full-size
    // transcript setup. It becomes the program's current print setup.
    explicit CBasePrintHandler(int16_t context = 0, CBasePS* setup = nullptr);
    ~CBasePrintHandler() override;

    // The check the constructor makes, for callers that only want to know.
    static void CheckDefaultPrinter();
    // Test seam: whether a default printer exists (none: ask the printers).
    using PrinterProbe = std::function<bool()>;
    static void SetPrinterProbeForTest(PrinterProbe probe);

    // --- overrides of the handler interface ---
    int GetPageFontKind(int page, int question) override;
    bool HasSignatures() override;
    int GetPrintType() override { return kPrintTypeFull; }
    CBasePS* GetPrintSetup() override { return m_pSetup; }
    using CPreviewHandler::GetSheetCount;
    // The sheets the pages take (the long form of a subclass ends here).
    int GetSheetCount(QWidget* owner, CDC* attribute) override;
    int GetSheetCount(QWidget* owner, CDC* output, CDC* attribute, bool padForDuplex) override;
    int PageNumberToSheet(int number, uint32_t flags) override;
    bool DrawSheet(CDC* output, CDC* attribute, int sheet, float zoom, bool backSide, void* job) override;

    // --- operations added here, in slot order ---
    virtual void BeforeSheetHook(CDC* output, CDC* attribute, float zoom, bool backSide, bool pageNumberShown,
                                 const SRect& sheet);
    virtual void BeforeCellHook(int page, int row, int column, const SRect& cell);
    virtual bool AfterSheetHook(CDC* output, CDC* attribute, float zoom, int sheet, int firstPage, bool fullSize,
                                bool backSide, const SRect& frame, void* job);
    virtual bool AfterCellHook(CDC* output, CDC* attribute, int page, int row, int column, const SRect& cell);
    virtual void LineNumberHook(CDC* output, CDC* attribute, int page, int line, int x, int y);
    virtual void DrawTextSegment(CDC* output, CDC* attribute, const int* widths, int x, int y, const std::string& text,
                                 int length, double extraSpacing, int clipWidth);
    virtual void BeforeLineTextHook(CDC* output, CDC* attribute, int page, int line, int x, int y, const SRect& cell);
    virtual bool IsFullSizeSheet() { return true; }
    virtual void SetFullSizeSheet(bool) {}
    virtual void BeginPage(CDC* output, CDC* attribute, int page);
    virtual void EndPage(CDC* output, CDC* attribute, int page);
    virtual bool SuppressBorders() { return false; }
    virtual int SheetToFirstPage(int sheet, bool& fullSize);
    virtual void RebuildMetricsEtc(CDC* attribute, float zoom);
    virtual bool DoDrawPage(const SRect& cell, int page, const SPageStyle& style);
    virtual void DrawIdentityFooter(CDC* output, CDC* attribute, float zoom, const SRect& paper, SRect& text,
                                    bool draw);
    virtual void DrawHeaderFooter(int page, SRect& text, bool fullSize, bool sheetNumberShown, int number,
                                  const std::string& suffix, bool headerTexts, bool stationery);
    virtual void FinishSheetHook(const SRect& rect);
    virtual bool GetLeadTrailPages(int& first, int& last);
    virtual int GetPageCount() = 0;
    virtual bool GetPageHeaderTexts(int page, std::string& header, std::string& footer) = 0;
    virtual bool HasStationery() = 0;
    virtual bool IsFullPageStationery() = 0;
    virtual const CStationery* GetStationery() = 0;
    virtual bool IsDraftCopy() = 0;
    virtual void LoadPageMetrics(int page);

    // --- layout queries ---
    SRange GetRange(RangeKind kind);
    // Document pages on one condensed sheet (at least 1).
    int GetPagesPerSheet();
    // The layout values of the setup: the setup itself when it is a
    // transcript setup, else the handler's own defaults.
    CTxPS& Layout();
    int16_t GetContextValue() const { return m_nContext; }
    const SRect& GetPaperRect() const { return m_rcPaper; }
    const SRect& GetTextRect() const { return m_rcText; }
    const SRect& GetFrameRect() const { return m_rcFrame; }
    int GetLineNumberWidth() const { return m_nLineNumWidth; }
    int GetTimeStampWidth() const { return m_nTimeStampWidth; }
    struct SColumns {
        int timeStampX;
        int lineNumberX;
        int lineNumberIndent;
        int timeStampIndent;
    };
    SColumns GetColumns() const { return {m_nTimeStampX, m_nLineNumberX, m_nLineNumberIndent, m_nTimeStampIndent}; }
    void SetTimeStampDigits(int digits) { m_nTimeStampDigits = digits; }
    // The rectangle left for cells after a frame of the setup (draw: paint
    // it on the output context).
    void DrawPageFrame(CDC* output, CDC* attribute, SRect& rect, float zoom, bool draw, bool draftCopy,
                       bool shrink);
    // The cell of row and column inside the framed rectangle.
    void CellRect(int row, int column, int rows, int columns, bool fullSize, SRect& cell, bool& notesCell, bool draw);
    // The page-number text: "Page %d", "[Page %d]", "%d" or "[%d]", then
    // the suffix.
    std::string PageNumberText(int number, const std::string& suffix) const;
    // Places (and when draw, draws) a text at a position 0..5 of the
    // rectangle; -1 draws nothing and keeps the rectangle.
    void PlacePageNumber(int position, const std::string& text, bool hasSuffix, SRect& rect, double points, bool draw);
    // The same number laid out wholly inside rect (a cell that a page's
    // picture fills): rect loses the band the number takes, so that the
    // picture drawn into what is left cannot cover it.
    void PlacePageNumberInside(int position, const std::string& text, SRect& rect, double points, bool draw);
    // The thickness of a border style in 1/144 inch.
    static int BorderWidth(int style);
    // Whether a margin question shows anywhere in the program.
    static bool IsMarginQuestionOpen();

protected:
    // The header and footer texts a sheet expands with the page's own: the
    // theme's full-size transcript setup's (without a theme, the handler's
    // setup's).
    virtual const CHdrFtr& GetHeaderFooterTexts();
    // Paper and text rectangles from the margins (the margin check first).
    void LayOutPage(CDC* output, CDC* attribute, int leftExtra, int rightExtra);
    void Mirror(bool fullSize);
    void DrawHeaderFooterLine(int line, const CHdrFtr& texts, SRect& rect, bool draw);
    // A text in the header font at x (alignment: left, centre or right
    // edge) and top y, attribute units.
    void DrawAlignedText(const qvprint::CFont* attributeFont, const qvprint::CFont* outputFont, const std::string& text, int x, int y,
                         int align, bool draw);
    void DrawStationery(const CStationery& stationery, const SRect& paper, SRect& text, bool draw);

    CBasePS* m_pSetup;
    int16_t m_nContext;
    int32_t m_bBusy = 0;
    CDC* m_pOutputDC = nullptr;
    CDC* m_pAttributeDC = nullptr;
    float m_fZoom = 2.0f;
    int32_t m_nPagesPerSheet = 1;
    SRect m_rcPaper;
    SRect m_rcText;
    SRect m_rcCell;
    SRect m_rcFrame;
    int32_t m_nTimeStampWidth = 0;
    int32_t m_nLineNumWidth = 0;
    int32_t m_nTimeStampX = 0;
    int32_t m_nLineNumberX = 0;
    int32_t m_nLineNumberIndent = 0;
    int32_t m_nTimeStampIndent = 0;
    int32_t m_nTimeStampDigits = 0;
    int32_t m_nCellRow = 0;
    int32_t m_nCellColumn = 0;
    // Bounds for signature pictures and seals in the cell being drawn.
    SRect m_rcSignatureBounds;

private:
    std::unique_ptr<CTxPS> m_ownLayout;
};
