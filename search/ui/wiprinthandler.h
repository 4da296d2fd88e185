// The bundle's word-index print handler, as far as the word index needs it
// until printing's own windows come: it keeps the word list it was given and
// lays it out on pages through the word-index renderer's call protocol (the
// same layout of references as on screen), one column a page: a letter
// heading on its own line, each word in bold with its references below, and
// a word whose references run past the page's foot continued at the top of
// the next page from the first reference left over (its first line indented
// as a continuation line). Its print job is called "Word Index".
//
// Ownership: the handler belongs to whoever asked for it (the word-index
// control's CreatePrintHandler); the print setup is not owned and not read
// here. Threads: the user-interface thread.
#pragma once

#include "search/ui/wirenderer.h"

#include <QFont>
#include <QRect>

#include <memory>
#include <string>
#include <vector>

class CBasePS;

namespace cui {

class CPubWIPrintHandler : public CWIRenderer {
public:
    static constexpr char kDocumentTitle[] = "Word Index";
    // The handler's own mode: lay out a page without drawing.
    static constexpr uint32_t kModePaginate = 4;

    // setup: not owned (may be null). The two values are the caller's
    // flags, kept as they are.
    CPubWIPrintHandler(const CBasePS* setup, std::shared_ptr<IWIWordList> list, int flag1, int flag2);
    ~CPubWIPrintHandler() override;

    std::string GetDocumentTitle() const { return kDocumentTitle; }
    const CBasePS* GetPrintSetup() const { return m_pSetup; }
    int GetFlag1() const { return m_nFlag1; }
    int GetFlag2() const { return m_nFlag2; }

    // Lays the whole list out on pages of pageRect on dc; the page count
    // (at least 1).
    int Paginate(QPainter& dc, const QRect& pageRect);
    // Draws page (0-based) of the last Paginate; false for a page it does
    // not have.
    bool DrawPage(QPainter& dc, int page);

    int GetPageCount() const { return static_cast<int>(m_pages.size()); }
    // Where a page starts: the list entry and the word's first reference.
    struct SPageStart {
        uint32_t entry = 0;
        int firstReference = 0;
        bool operator==(const SPageStart&) const = default;
    };
    const std::vector<SPageStart>& GetPageStarts() const { return m_pages; }

    bool IsDrawingMode(uint32_t mode) override { return mode == kWIModePaint || mode == kModePaginate; }
    // Draws (mode 2) what lies above the page's foot; notes the first
    // reference that does not.
    void DrawReference(QPainter& dc, int x, int& y, const SWIReference* offset, int index, const std::string& text,
                       int width, int height, uint32_t mode) override;
    // Continuation lines are indented by two blanks.
    void BeginWordReferences(QPainter& dc, int& firstX, int& y, SWIRect& rect, int& continuationIndent,
                             CConcordedWord* word, int firstReference, int lineHeight, uint32_t mode) override;

private:
    // Lays out one page from start; true with next set when the list goes
    // on past it.
    bool LayOutPage(QPainter& dc, const SPageStart& start, bool draw, SPageStart& next);

    const CBasePS* m_pSetup;
    int m_nFlag1;
    int m_nFlag2;
    QFont m_font;
    QFont m_boldFont;
    QRect m_rcPage;
    int m_nBreakIndex = -1;
    std::vector<SPageStart> m_pages;
};

}  // namespace cui
