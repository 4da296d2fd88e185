// The one layout of a word's references for every place that shows a word
// index: the word list window on screen, the word-index controls and the
// word-index print handler. CWIRenderer lays the references out
// (FormatWordReferences) and calls hooks that screen or printer fill in;
// CWIScreenRenderer fills them for the screen (hit testing, painting, fonts,
// the selection); CWIHeaderRenderer optionally puts a heading line (a
// document title) before groups of references.
//
// For transcripts a word's references read page:line, further lines of the
// same page after a comma, a blank between pages (12:5,7,19 13:2 15:4); for
// documents page numbers (3,3 5). A wrapped line never starts with a bare
// comma reference: it is written in full (13:7).
//
// The device context is a QPainter: its current font is the one measured
// and drawn with, as a selected font is on a device context. Rectangles are
// SWIRect (right and bottom exclusive). y values are the tops of text lines.
//
// Ownership: the renderer holds the word list by shared ownership and owns
// its fonts; the header renderer and the selected reference are not owned.
// Threads: the user-interface thread.
#pragma once

#include "search/ui/wiwordlist.h"

#include <QFont>
#include <QPoint>
#include <QRect>

#include <cstdint>
#include <memory>
#include <string>

class QPainter;

// Render modes: the mode passed to every operation. Print handlers may use
// further values.
inline constexpr uint32_t kWIModeHitTest = 1;
inline constexpr uint32_t kWIModePaint = 2;
inline constexpr uint32_t kWIModeMeasure = 3;

struct SWIRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool IsEmpty() const { return right <= left || bottom <= top; }
    bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    QRect ToQRect() const { return QRect(left, top, right - left, bottom - top); }
    bool operator==(const SWIRect&) const = default;
};

// The stock variable-pitch font the word-index windows measure and draw
// their texts with ("MS Sans Serif", in its metric-compatible stand-in).
QFont WIStockVariableFont();

// Draws text with its cell's top at (x, y).
void WITextOut(QPainter& dc, int x, int y, const QString& text);

class CWIHeaderRenderer;

class CWIRenderer {
public:
    // header: consulted before each reference (may be null; not owned).
    explicit CWIRenderer(CWIHeaderRenderer* header = nullptr);
    virtual ~CWIRenderer();
    CWIRenderer(const CWIRenderer&) = delete;
    CWIRenderer& operator=(const CWIRenderer&) = delete;

    // Lays out the word's references from firstReference on inside rect,
    // starting at line y; y ends past the last line used. A reference that
    // is not valid is skipped (logged). Returns 1.
    virtual int FormatWordReferences(QPainter& dc, uint32_t mode, int& y, SWIRect& rect, CConcordedWord* word,
                                     int firstReference);
    // After a paint or hit-test pass.
    virtual void OnRenderDone() {}
    // Whether the word has references.
    virtual bool IsWordShown(CConcordedWord* word);
    // The word's reference at index, from the word list; null without one.
    virtual const SWIReference* GetReference(CConcordedWord* word, uint32_t index);
    // When true, the screen classes render and hit-test nothing.
    virtual bool IsSuspended() { return false; }
    // Before the references of a word: may set the x of the first
    // reference and the indent of continuation lines, and adjust the
    // rectangle. Nothing here.
    virtual void BeginWordReferences(QPainter& dc, int& firstX, int& y, SWIRect& rect, int& continuationIndent,
                                     CConcordedWord* word, int firstReference, int lineHeight, uint32_t mode);
    // Whether DrawReference is called in a mode.
    virtual bool IsDrawingMode(uint32_t mode) = 0;
    // One laid-out reference text at (x, y), width by height.
    virtual void DrawReference(QPainter& dc, int x, int& y, const SWIReference* offset, int index,
                               const std::string& text, int width, int height, uint32_t mode) = 0;

    // The reference's page and, when it has one, its line (-1: none); false
    // for a reference that is not valid. A row with page 0 is a transcript
    // line (page and line from its fourth value), any other a document page.
    virtual bool ReadPageAndLine(const SWIReference* offset, uint32_t& page, int& line);

    // Whether text fits at x in a line of available width: its width is the
    // sum of the measured character widths; at x 0 any text fits.
    bool FitsOnLine(int x, int available, const std::string& text, int& width) const;

    void SetWordList(std::shared_ptr<IWIWordList> list) { m_pWordList = std::move(list); }
    const std::shared_ptr<IWIWordList>& GetWordList() const { return m_pWordList; }
    CWIHeaderRenderer* GetHeaderRenderer() const { return m_pHeaderRenderer; }
    int32_t GetCharWidth(unsigned char c) const { return m_CharWidths[c]; }

protected:
    CWIHeaderRenderer* m_pHeaderRenderer;
    // Filled for the characters 32 to 58 (blank, punctuation, digits, ":")
    // at the start of each layout.
    int32_t m_CharWidths[256] = {};
    std::shared_ptr<IWIWordList> m_pWordList;
};

// A heading line (a document title) before the first reference of a word
// and before every change of heading text within it.
class CWIHeaderRenderer {
public:
    CWIHeaderRenderer() = default;
    virtual ~CWIHeaderRenderer() = default;

    // Same arguments as BeginWordReferences; forgets the last header text.
    virtual void Reset(QPainter& dc, int& firstX, int& y, SWIRect& rect, int& continuationIndent, CConcordedWord* word,
                       int firstReference, int lineHeight, uint32_t mode);
    // Whether a header line was produced before this reference; y moves
    // past a blank line between groups and past what DrawHeader draws.
    virtual bool RenderHeader(QPainter& dc, int left, int& y, int width, int lineHeight, const SWIReference* offset,
                              uint32_t mode);
    virtual std::string GetTitle() { return std::string(); }
    virtual int32_t GetHeaderValue() { return m_nHeaderValue; }
    // Returns the previous value.
    virtual int32_t SetHeaderValue(int32_t value);
    // The heading of a reference; null for none.
    virtual const char* GetHeaderText(const SWIReference* offset);
    // 1 or 2 when headers apply in the mode.
    virtual int IsHeaderMode(uint32_t mode);
    virtual bool IsHeaderDrawn(uint32_t mode);
    virtual void DrawHeader(QPainter& dc, int x, int& y, const std::string& text, int lineHeight, int width,
                            uint32_t mode);

    // The next header that would be produced is passed over once.
    void SuppressOnce() { m_bSuppressOnce = true; }

protected:
    int32_t m_nHeaderValue = 0;
    std::string m_strLastHeader;
    bool m_bHasLastHeader = false;
    bool m_bSuppressOnce = false;
};

class CWIScreenRenderer : public CWIRenderer {
public:
    explicit CWIScreenRenderer(CWIHeaderRenderer* header = nullptr);
    ~CWIScreenRenderer() override;

    // Modes 1 and 2: mode 3 only measures.
    bool IsDrawingMode(uint32_t mode) override { return mode == kWIModeHitTest || mode == kWIModePaint; }
    // Mode 2 draws the text; mode 1 tests the point set by SetTestPoint and,
    // when recording, remembers the hit (rectangle, word, reference).
    void DrawReference(QPainter& dc, int x, int& y, const SWIReference* offset, int index, const std::string& text,
                       int width, int height, uint32_t mode) override;
    // Lays out one list item in mode 1 from rect.top; rect.bottom becomes
    // its bottom and moreRows true. Returns whether the test point hit a
    // reference. A word's own line hits but selects no reference, or, where
    // IsWordLineTarget says no, is no target: a point on it answers false
    // with moreRows false.
    virtual bool HitTestRow(QPainter& dc, uint32_t row, SWIRect& rect, bool record, bool& moreRows);
    // The normal font (the stock variable-pitch font) and its bold form.
    virtual void CreateFonts();
    // The reference selected by the last recorded hit (not owned).
    virtual void SetSelectedOffset(const SWIReference* offset) { m_pSelectedOffset = offset; }

    // Paints one list item from rect.top (a letter heading between two
    // lines, or a word in bold with its references below); rect.bottom
    // becomes its bottom. False stops the caller's painting.
    bool PaintRow(QPainter& dc, uint32_t row, SWIRect& rect);
    // The references of a word in the stock variable-pitch font, inside
    // rect less 4 pixels on the left and on the right.
    int FormatRowReferences(QPainter& dc, CConcordedWord* word, const SWIRect& rect, int& y, uint32_t mode);
    void SetTestPoint(int x, int y) { m_ptTest = QPoint(x, y); }

    const SWIRect& GetHitRect() const { return m_rcHit; }
    bool IsRefSelected() const { return m_bRefSelected; }
    bool GetHit() const { return m_bHit; }
    CConcordedWord* GetHitWord() const { return m_pHitWord; }
    CConcordedWord* GetCurrentWord() const { return m_pCurrentWord; }
    const SWIReference* GetSelectedOffset() const { return m_pSelectedOffset; }
    const QFont& GetBoldFont() const { return m_boldFont; }
    const QFont& GetNormalFont() const { return m_normalFont; }

protected:
    // Whether a word's own line answers a hit test (true here).
    virtual bool IsWordLineTarget() const { return true; }

    SWIRect m_rcHit;
    QFont m_boldFont;
    QFont m_normalFont;
    bool m_bRefSelected = false;
    bool m_bRecordHit = false;
    bool m_bHit = false;
    QPoint m_ptTest;
    CConcordedWord* m_pHitWord = nullptr;
    CConcordedWord* m_pCurrentWord = nullptr;
    const SWIReference* m_pSelectedOffset = nullptr;
};
