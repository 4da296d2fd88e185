// The word-index print handler: a transcript's word list set in newspaper
// columns, a letter heading before each new initial, each word in bold
// (with its count when the setup asks) and its references in the normal
// font. The word-index renderer decides what a word's references say and
// where its lines break; this handler is the printing host that measures
// and places them. The whole index is paginated once per layout and any
// sheet is then drawn from the recorded page starts, by the same walk, so
// drawing and counting cannot disagree.
//
// Layout is measured on the attribute context (a measuring painter over
// the attribute fonts) and drawn on the output context, converted with the
// zoom. The print setup is the theme's word-index setup unless one is
// given; its margins, borders, columns and options are read at each layout.
//
// Ownership: the word list is shared; the setup and the transcript file are
// not owned. Threads: the user-interface thread.
#pragma once

#include "print/ui/baseprinthandler.h"
#include "search/ui/wirenderer.h"
#include "util/eventbus.h"

#include <QImage>
#include <QPainter>

#include <memory>
#include <string>
#include <vector>

class CRTFPrintHandler;
class CWordIndexPS;

class CWIPrintHandler : public CBasePrintHandler, public CWIRenderer {
public:
    static constexpr char kDocumentTitle[] = "Word Index";
    static constexpr char kProgressText[] = "Preparing word index page layout...";
    // Renderer modes of the host: a sheet drawn, a pagination pass.
    static constexpr uint32_t kModeDraw = kWIModePaint;
    static constexpr uint32_t kModePaginate = 4;

    // rows: the word list; header: the renderer's heading lines (may be
    // null; not owned); setup: null for the theme's word-index setup.
    CWIPrintHandler(std::shared_ptr<IWIWordList> rows, CWIHeaderRenderer* header, bool showProgress,
                    CBasePS* setup = nullptr);
    ~CWIPrintHandler() override;

    using CBasePrintHandler::GetSheetCount;
    int GetSheetCount(QWidget* owner, CDC* attribute) override;
    // The page count of a fresh pagination over the attribute context; 0
    // when cancelled or when a word cannot be laid out.
    int GetSheetCount(QWidget* owner, CDC* output, CDC* attribute, bool padForDuplex) override;
    std::string GetDocumentTitle() override;
    bool DrawSheet(CDC* output, CDC* attribute, int sheet, float zoom, bool backSide, void* job) override;
    int GetPrintType() override { return kPrintTypeWordIndex; }
    int PageNumberToSheet(int number, uint32_t flags) override;

    // --- operations added here, in slot order ---
    virtual void SetRendererMode(uint32_t mode) { m_nRendererMode = mode; }
    // The header and footer of a word-index sheet on text (which loses
    // their bands); number: the printed page number.
    virtual void DrawWordIndexHeaderFooter(int sheet, SRect& text, int number, const std::string& suffix);
    virtual void Reserved() {}

    // --- the base handler's questions ---
    int GetPageCount() override { return m_nPageCount > 0 ? m_nPageCount : 1; }
    bool GetPageHeaderTexts(int page, std::string& header, std::string& footer) override;
    // The stationery of the attached transcript's auxiliary data.
    bool HasStationery() override;
    bool IsFullPageStationery() override;
    const CStationery* GetStationery() override;
    bool IsDraftCopy() override { return false; }

    // --- the renderer's host side ---
    bool IsDrawingMode(uint32_t mode) override { return mode == kModeDraw || mode == kModePaginate; }
    // Measures the word's own text: the first reference follows it on its
    // line (unless words stand on their own lines); continuation lines
    // are indented by an eighth of an inch.
    void BeginWordReferences(QPainter& dc, int& firstX, int& y, SWIRect& rect, int& continuationIndent,
                             CConcordedWord* word, int firstReference, int lineHeight, uint32_t mode) override;
    // Places one reference: a line past the column's foot goes to the top
    // of the next column; past the last column a new page starts
    // (paginating) or the page is full (drawing).
    void DrawReference(QPainter& dc, int x, int& y, const SWIReference* offset, int index, const std::string& text,
                       int width, int height, uint32_t mode) override;

    // Where a page starts: the row, and for a word the reference the page
    // takes it up from (-1: the word from its start; 0 for a heading).
    struct SPageStart {
        uint32_t row = 0;
        int value = 0;
        bool operator==(const SPageStart&) const = default;
    };
    const std::vector<SPageStart>& GetPageStarts() const { return m_pages; }
    struct SColumnGeometry {
        int left, top, textWidth, height, pitch, gap, separator;
    };
    SColumnGeometry GetColumnGeometry() const
    {
        return {m_nColumnLeft, m_nColumnTop, m_nColumnTextWidth, m_nColumnHeight, m_nColumnPitch, m_nGap,
                m_nSeparatorWidth};
    }
    void SetUsesTranscriptPadding(bool uses) { m_bUsesTranscriptPadding = uses; }
    void SetDocumentTitle(std::string title) { m_strTitle = std::move(title); }
    // The word's printed text: "%s (%d)" with its count when hits are shown.
    std::string WordText(CConcordedWord* word) const;

protected:
    // The theme's texts, or the attached transcript's own when its
    // auxiliary data has them in use.
    const CHdrFtr& GetHeaderFooterTexts() override;
    // Fonts, page layout, header and footer bands, column geometry.
    void Relayout(CDC* output, CDC* attribute, float zoom);
    CWordIndexPS* WordIndexSetup() const;
    int Columns() const;

private:
    // Walks the rows from a page start; paginating records every page,
    // drawing stops when the page is full. False when the renderer fails.
    bool Walk(const SPageStart& start, bool draw);
    // The next column; false when drawing and the page is full.
    bool NextColumn(bool draw);
    void Record(uint32_t row, int value);
    void DrawHeading(uint8_t letter, int y, int height, int before);
    void DrawText(const qvprint::CFont* outputFont, const std::vector<int>& widths, int x, int y,
                  const std::string& text, int clip);

    std::string m_strTitle;
    bool m_bShowProgress;
    bool m_bUsesTranscriptPadding = false;
    bool m_bCancelled = false;
    CBasePS* m_pGivenSetup;
    std::vector<SPageStart> m_pages;
    int32_t m_nPageCount = 0;
    int m_dpiAttrX = 0, m_dpiAttrY = 0, m_dpiOutX = 0, m_dpiOutY = 0;
    int32_t m_nColumnLeft = 0;
    int32_t m_nColumnTop = 0;
    int32_t m_nSeparatorWidth = 0;
    int32_t m_nGap = 0;
    int32_t m_nColumnTextWidth = 0;
    int32_t m_nColumnHeight = 0;
    int32_t m_nBaselineOffset = 0;
    int32_t m_nColumnPitch = 0;
    int32_t m_nColumn = 0;
    int32_t m_nColumnY = 0;
    uint32_t m_nRow = 0;
    int32_t m_nReentrancy = 0;
    uint32_t m_nRendererMode = 3;
    bool m_bPendingPage = false;
    bool m_bPageFull = false;
    bool m_bContinuation = false;
    std::vector<int> m_boldWidths;
    std::vector<int> m_normalWidths;
    std::unique_ptr<CHdrFtr> m_pTranscriptTexts;
    std::unique_ptr<CStationery> m_pStationery;
    // Measuring surface: the renderer measures through a painter.
    QImage m_measureImage{1, 1, QImage::Format_RGB32};
    std::unique_ptr<CDC> m_infoDC;
    // The layout's rectangles: the page's text area the header, footer and
    // page number are drawn in, and the body they leave, which the frame
    // goes round. A sheet draws both from these, not from the columns'
    // rectangle inside the frame.
    SRect m_rcBands;
    SRect m_rcBody;
};

// The word-index print handler with the transcript's rich-text cover page
// in front (one sheet, framed by the rich-text setup's BorderCover; none
// with NoCoverPagePrint); the title is the transcript's file name and the
// auxiliary data is read from its header. A word-index setup applied on
// its page-setup sheet lays the sheets out again.
class CPVXWIPrintHandler : public CWIPrintHandler, public CEventConsumer {
public:
    CPVXWIPrintHandler(CTXFile* file, std::shared_ptr<IWIWordList> rows, bool showProgress,
                       CBasePS* setup = nullptr);
    ~CPVXWIPrintHandler() override;

    uint16_t GetCoverPageCount() override { return m_nCoverSheets; }
    using CWIPrintHandler::GetSheetCount;
    int GetSheetCount(QWidget* owner, CDC* output, CDC* attribute, bool padForDuplex) override;
    bool DrawSheet(CDC* output, CDC* attribute, int sheet, float zoom, bool backSide, void* job) override;
    int PageNumberToSheet(int number, uint32_t flags) override;
    int GetFirstPageNumber() override { return 1; }
    void RefreshLayout() override;
    CTXFile* GetTranscriptFile() override { return m_pFile; }
    CTXAuxData* GetAuxData() override { return m_pAux.get(); }
    // The cover's RTF (not owned; null: no cover), in place of the file's.
    void SetCoverPage(const char* rtf, uint32_t length);

    void Consume(CDrxEvent* event) override;
    std::string ConsumerName() const override { return "CPVXWIPrintHandler"; }

protected:
    // The cover sheets printed in front (none when the setup says so).
    int PrintedCoverSheets();

    uint16_t m_nCoverSheets = 0;
    CTXFile* m_pFile;
    std::unique_ptr<CTXAuxData> m_pAux;
    std::unique_ptr<CRTFPrintHandler> m_pCover;
};
