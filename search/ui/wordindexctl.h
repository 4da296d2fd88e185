// The word-index control: the list beside a transcript or a document in its
// tab page. Every word of the item's word index under letter headings, each
// word followed by its references (page:line for transcripts, pages for
// documents); the reference under the mouse drawn highlighted; a click on a
// reference shows the place in the item's view, tells the search box the
// word and announces the click on the event bus (300/2). The search box
// above it drives it through IWordDriverMessageInterface::FindWord.
//
// The control fills itself from the item's word wheel: the word index
// manager builds the item's index (in the view's folder of word indexes,
// from the item's file) and the control's CSimpleWordList reads its wheel.
// Without an engine the list stays empty.
//
// Reference rows (SWordWheelRow, V0..V3 and page P) come in four kinds: 1 a
// transcript line (P 0: V2 the point shown, V3 the point printed), 2 a box
// on an image page (the 16-bit values at bytes 8, 10, 12, 14: left, top,
// right, bottom), 3 to 5 a text range of a native document (V3's high half
// 0xFFFF, 0xFFFE, 0xFFFD; V2 the character offset).
//
// Ownership: the host owns the control; the display and text requests and
// the notifier are not owned. The control releases the item's engine at
// its end. Threads: the user-interface thread.
#pragma once

#include "search/searchsd.h"
#include "search/ui/simplewordlist.h"
#include "search/ui/widisplay.h"
#include "search/ui/wordindexwnd.h"
#include "util/eventbus.h"

#include <QFont>

#include <cstdint>
#include <memory>
#include <string>

class QPainter;
class QWidget;

// What the list tells the search box: the word the user clicked.
class IWordSelectionNotifier {
public:
    virtual ~IWordSelectionNotifier() = default;
    virtual void OnWordSelected(const std::string& text) = 0;
};

// What the search box drives in the list.
class IWordDriverMessageInterface {
public:
    virtual ~IWordDriverMessageInterface() = default;
    // The first word that does not sort before text comes to the top; an
    // empty text brings back the first row.
    virtual void FindWord(const std::string& text) = 0;
};

// The item a control shows.
struct SWIItem {
    int32_t localId = -1;
    std::string name;
};

// Content types.
inline constexpr int32_t kWIContentTranscript = 1;
inline constexpr int32_t kWIContentImage = 2;
inline constexpr int32_t kWIContentNative = 5;

// The kind of a reference row (1 to 5, see above).
int32_t WIReferenceKind(const SWordWheelRow& row);
// A kind 2 row's box, its page P.
SWIImageHighlight WIImageBox(const SWordWheelRow& row);

// A reference was clicked: the item's local id and name; the value is -1.
class CSimpleWordIndexControlEvent : public CDrxEvent {
public:
    static constexpr int32_t kSource = DrxEventType::kSimpleWordIndexControl;
    static constexpr int32_t kCode = DrxEventCode::kSelect;

    CSimpleWordIndexControlEvent(int32_t localId, const std::string& itemName)
        : CDrxEvent(kSource, kCode), m_nLocalId(localId), m_strItemName(itemName)
    {
    }

    int32_t m_nValue = -1;
    int32_t m_nLocalId;
    std::string m_strItemName;
};

class CSimpleWordIndexControl : public CWordIndexUI,
                                public CWIHeaderRenderer,
                                public CEventProducer,
                                public IWordDriverMessageInterface {
public:
    static constexpr uint32_t kPrintDocType = 18;
    static constexpr int kMaxTypedPrefix = 32;

    CSimpleWordIndexControl();
    ~CSimpleWordIndexControl() override;

    // Remembers the requests, the item and its content type, builds the
    // word list over the item's engine and makes the (hidden) window with
    // the fonts. text is not used. False when no window was made.
    virtual bool Create(IWordIndexDisplayRequest* displayRequest, IWordSelectionNotifier* notifier,
                        const SWIItem& item, const std::string& text, QWidget* parent, const SWIRect& rect,
                        int32_t contentType);
    // The item identity; the further values have no effect.
    virtual void SetItem(const SWIItem& item, int32_t, int32_t);
    // Hover: a change of the reference under the mouse repaints both.
    virtual void OnMouseMove(int x, int y, int keys);
    using CWordIndexUI::OnMouseMove;

    // A forced update rebuilds the list for the content type and local id
    // and shows it from its first row. False when the list can't be built.
    bool Update(bool force) override;
    void OnVScroll(int code, int thumb) override;

    // --- the renderer ---
    // The reference font for the whole layout.
    int FormatWordReferences(QPainter& dc, uint32_t mode, int& y, SWIRect& rect, CConcordedWord* word,
                             int firstReference) override;
    // A reference without a row is passed over, without a word.
    bool ReadPageAndLine(const SWIReference* offset, uint32_t& page, int& line) override;
    // At least one reference can be had.
    bool IsWordShown(CConcordedWord* word) override;
    // Modes 1 to 3: references start 4 pixels further right.
    void BeginWordReferences(QPainter& dc, int& firstX, int& y, SWIRect& rect, int& continuationIndent,
                             CConcordedWord* word, int firstReference, int lineHeight, uint32_t mode) override;
    // Mode 1 also notes the hover rectangle; mode 2 draws the reference
    // under the mouse in the hover font, blue on light grey.
    void DrawReference(QPainter& dc, int x, int& y, const SWIReference* offset, int index, const std::string& text,
                       int width, int height, uint32_t mode) override;
    // The header, reference, hover and bold fonts (once the window exists).
    void CreateFonts() override;
    // A copy of the reference (point, row, tag): the list reuses its own.
    void SetSelectedOffset(const SWIReference* offset) override;

    // --- the window ---
    // The print handler over this list, which is rebuilt for print.
    cui::CPubWIPrintHandler* CreatePrintHandler(const CBasePS* setup) override;
    // Type-ahead without a pause: Backspace takes the last character off.
    void OnChar(unsigned char ch) override;
    bool WindowProc(QEvent& event) override;
    // Left button on a selected reference: the search box shows the word,
    // the view the place, the bus hears of it.
    void OnReferenceClicked(bool rightButton, int x, int y) override;
    void UpdateCursor() override;

    // --- the search box's driver ---
    void FindWord(const std::string& text) override;

    // --- the header renderer: no document headers here ---
    const char* GetHeaderText(const SWIReference*) override { return nullptr; }
    int IsHeaderMode(uint32_t) override { return 0; }
    bool IsHeaderDrawn(uint32_t mode) override { return mode == kWIModePaint; }
    void DrawHeader(QPainter& dc, int x, int& y, const std::string& text, int lineHeight, int width,
                    uint32_t mode) override;

    std::string ProducerName() const override { return "WordIndexControl"; }

    // A fresh list over the engine, shown from its first row.
    void RefreshWordList();
    // The item's engine from the word index manager (empty without one).
    // A transcript's index may still be building on its own thread: empty
    // then, and the list is made afresh (RefreshWordList) once the engine
    // is handed over.
    virtual std::shared_ptr<CSearchSD> GetSearchEngine();
    // Whether the item's index is being built now.
    bool IsIndexBuilding() const;
    // Shows the row's place in the view, with the word highlighted.
    void NavigateToReference(const SWordWheelRow& row, const std::string& word, bool clear);

    // The host's show command (5 shows); a shown window stays shown.
    void Show(int showCommand);
    QWidget* Window() const;

    void SetTextRequest(IWordIndexVTDocumentContentRequest* request) { m_pTextRequest = request; }
    IWordIndexVTDocumentContentRequest* GetTextRequest() const { return m_pTextRequest; }
    IWordIndexDisplayRequest* GetDisplayRequest() const { return m_pDisplayRequest; }
    IWordSelectionNotifier* GetSelectionNotifier() const { return m_pSelectionNotifier; }
    int32_t GetLocalId() const { return m_nLocalId; }
    const std::string& GetItemName() const { return m_strItemName; }
    int32_t GetContentType() const { return m_nContentType; }
    const std::shared_ptr<CSimpleWordList>& GetSimpleWordList() const { return m_pSimpleList; }
    const SWIRect& GetPaintedHover() const { return m_rcPaintedHover; }
    const SWIRect& GetPendingHover() const { return m_rcPendingHover; }
    const QFont& GetHeaderFont() const { return m_hHeaderFont; }
    const QFont& GetHoverFont() const { return m_hHoverFont; }
    // Shows the tooltip's reference: V2 of the selected row.
    CTranscriptPoint GetTipPoint() const { return m_ptTip; }

protected:
    // A word's own line is never a target here: a point on it stops the
    // scan.
    bool IsWordLineTarget() const override { return false; }
    // Brings the first item at or after text to the top (wholeText: the
    // words compared with all of it; headings with its first character).
    void ScanTo(const char* text);
    // The mouse inside the window's client area, in client coordinates.
    bool CursorInside(int x, int y, int width, int height) const;

    IWordIndexDisplayRequest* m_pDisplayRequest = nullptr;
    IWordIndexVTDocumentContentRequest* m_pTextRequest = nullptr;
    IWordSelectionNotifier* m_pSelectionNotifier = nullptr;
    int32_t m_nLocalId = -1;
    std::string m_strItemName;
    QFont m_hHeaderFont;
    QFont m_hHoverFont;
    bool m_bFontsMade = false;
    SWIRect m_rcPaintedHover;
    SWIRect m_rcPendingHover;
    uint32_t m_nPrevCount = 0;
    int32_t m_nContentType = 0;
    SWordWheelRow m_selectedRow{};
    SWIReference m_SelectedOffset;
    CTranscriptPoint m_ptTip;
    bool m_bNeedsUpdate = false;
    bool m_bMouseInside = false;
    std::shared_ptr<CSimpleWordList> m_pSimpleList;
    std::shared_ptr<CWIOptions> m_pCreatedOptions;

private:
    void StopWaitingForBuild();
    // The manager's listener while the item's build is under way; 0 none.
    int m_nBuildListener = 0;
};
