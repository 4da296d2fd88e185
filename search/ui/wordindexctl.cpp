/*
 * Runs the word-index control of one item, from fetching its search engine to sending a clicked
 * reference to the document view. GetSearchEngine asks the shared manager for the engine, and
 * while the index is still building a listener calls RefreshWordList once it is done. Update
 * refills the list; the layout inherited from CWIRenderer then calls back into the hooks here to
 * read, measure, draw and hit-test each reference. Drawing records the reference under the cursor
 * in m_rcPendingHover and OnMouseMove turns it into m_rcPaintedHover, so the two rectangles must
 * be changed together. A click goes through the copied selection to NavigateToReference.
 */
#include "search/ui/wordindexctl.h"

#include "base/caughtexception.h"
#include "base/sdexception.h"
#include "base/sdlogger.h"
#include "base/lascii.h"
#include "search/ui/wiprinthandler.h"
#include "search/wordindexmanager.h"
#include "shellbase/placement.h"
#include "shellbase/txoptions.h"
#include "util/nativepath.h"
#include "util/ui/qttext.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <cstring>

namespace {

// The order matters: WIReferenceKind returns 3 plus the index of the matching tag, so moving an
// entry changes the kind.
constexpr uint32_t kTextRangeTags[] = {0xFFFF, 0xFFFE, 0xFFFD};

// The program's faces in their metric-compatible stand-ins.
QFont WIFont(const char* face, int points, bool bold)
{
    const bool courier = std::strcmp(face, "Courier New") == 0;
    QFont font(QString::fromLatin1(courier ? "Liberation Mono" : "Liberation Sans"));
    font.setStyleHint(courier ? QFont::TypeWriter : QFont::SansSerif);
    font.setPointSize(points);
    if (bold)
        font.setWeight(QFont::Bold);
    return font;
}

// Copies two bytes out of the row in machine byte order; memcpy keeps this valid whatever the
// field boundaries and alignment. The offset is not checked and must leave both bytes inside the
// row.
uint16_t Half(const SWordWheelRow& row, size_t byteOffset)
{
    uint16_t value = 0;
    std::memcpy(&value, reinterpret_cast<const uint8_t*>(&row) + byteOffset, sizeof value);
    return value;
}

// The font selected for a scope, the one before put back at its end.
class CSelectFont {
public:
    // m_old is a copy of the painter's font, taken before setFont replaces it. The painter must
    // outlive this object.
    CSelectFont(QPainter& dc, const QFont& font) : m_dc(dc), m_old(dc.font()) { m_dc.setFont(font); }
    ~CSelectFont() { m_dc.setFont(m_old); }
    CSelectFont(const CSelectFont&) = delete;
    CSelectFont& operator=(const CSelectFont&) = delete;

private:
    QPainter& m_dc;
    QFont m_old;
};

class CWaitCursor {
public:
    // Qt keeps override cursors on a stack, so each set needs exactly one restore; the destructor
    // gives it on early returns too.
    CWaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~CWaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;
};

}  // namespace

// Page 0 is tested first because a transcript row keeps its own page number in the high half of
// position2, where the tags of the other rows are looked for. A row with page 4 and position2
// 0xFFFE0000 matches the second tag and gives 4; with no tag it gives 2, an image area.
int32_t WIReferenceKind(const SWordWheelRow& row)
{
    if (row.page == 0)
        return 1;
    const uint32_t high = row.position2 >> 16;
    for (int i = 0; i < 3; ++i) {
        if (high == kTextRangeTags[i])
            return 3 + i;
    }
    return 2;
}

// Valid only for rows of kind 2: bytes 8 to 15 are then four 16-bit values in the order left, top,
// right, bottom.
SWIImageHighlight WIImageBox(const SWordWheelRow& row)
{
    SWIImageHighlight box;
    box.page = row.page;
    box.left = Half(row, 8);
    box.top = Half(row, 10);
    box.right = Half(row, 12);
    box.bottom = Half(row, 14);
    return box;
}

// ---------------------------------------------------------------------------
// Construction

CSimpleWordIndexControl::CSimpleWordIndexControl()
{
    // The control is its own header renderer, so the layout calls the heading hooks, DrawHeader
    // among them, on this same object.
    m_pHeaderRenderer = this;
    m_nHeaderValue = 3;
    // The tag of a new SWIReference is already the valid one, so it is the null row that marks the
    // kept selection as empty.
    m_SelectedOffset.row = nullptr;
    if (!IsEventRegistered(CSimpleWordIndexControlEvent::kSource, CSimpleWordIndexControlEvent::kCode))
        RegisterEvent(CSimpleWordIndexControlEvent::kSource, CSimpleWordIndexControlEvent::kCode);
}

// The build listener captures this, so it goes first. Both pointers to the list are dropped before
// the manager is told to release the item's client, because the list was built over that engine.
CSimpleWordIndexControl::~CSimpleWordIndexControl()
{
    StopWaitingForBuild();
    DestroyWordIndexWindow();
    SetWordList(nullptr);
    m_pSimpleList.reset();
    if (!m_strItemName.empty() && CSimpleWordIndexManager::HasInstance())
        CSimpleWordIndexManager::GetInstance()->ReleaseSearchClientForItem(m_strItemName);
}

// The item and request fields must be set before GetSearchEngine, which reads them. While the
// index is building the list starts over a null engine and is replaced later by the listener.
// Fonts come last, as CreateFonts does nothing without a window.
bool CSimpleWordIndexControl::Create(IWordIndexDisplayRequest* displayRequest, IWordSelectionNotifier* notifier,
                                     const SWIItem& item, const std::string&, QWidget* parent, const SWIRect& rect,
                                     int32_t contentType)
{
    m_pDisplayRequest = displayRequest;
    m_pSelectionNotifier = notifier;
    m_nLocalId = item.localId;
    m_strItemName = item.name;
    m_nContentType = contentType;
    m_pSimpleList = std::make_shared<CSimpleWordList>(GetSearchEngine());
    m_pCreatedOptions = std::make_shared<CWIOptions>();
    if (!CreateWordIndexWindow(parent, rect, m_pCreatedOptions, m_pSimpleList))
        return false;
    CreateFonts();
    return true;
}

// Changes only what later calls ask for; the list on display keeps its engine until
// RefreshWordList builds a new one.
void CSimpleWordIndexControl::SetItem(const SWIItem& item, int32_t, int32_t)
{
    m_nLocalId = item.localId;
    m_strItemName = item.name;
}

// Null means no manager, a missing folder, path or item name, an index still building, or a logged
// failure. Only the building case leaves a listener behind to try again.
std::shared_ptr<CSearchSD> CSimpleWordIndexControl::GetSearchEngine()
{
    CSimpleWordIndexManager* manager = CSimpleWordIndexManager::GetInstance();
    if (manager == nullptr)
        return nullptr;
    const std::string folder = m_pDisplayRequest != nullptr ? m_pDisplayRequest->GetSearchFilesFolder() : std::string();
    // The item's file as the bundle stores it; the manager converts it.
    const std::string stored = m_pDisplayRequest != nullptr ? m_pDisplayRequest->GetContentFilePath() : std::string();
    if (folder.empty() || stored.empty() || m_strItemName.empty())
        return nullptr;
    try {
        const EWordIndexState state = manager->RequestSearchClientForItem(
            folder, m_strItemName, static_cast<uint32_t>(m_nContentType), StoredPath(stored));
        if (state == EWordIndexState::kBuilding) {
            // Id 0 stands for no listener, so repeated calls during one build add just one.
            if (m_nBuildListener == 0)
                m_nBuildListener = manager->AddBuildListener([this](const std::string& item, bool built) {
                    // A report about another item is ignored and the wait goes on.
                    if (item != m_strItemName)
                        return;
                    // The id must be back at 0 before RefreshWordList, which calls GetSearchEngine
                    // again and could not otherwise register for a further build.
                    StopWaitingForBuild();
                    // A failed build leaves the list empty; asking again
                    // would only build again.
                    if (built)
                        RefreshWordList();
                });
            return nullptr;
        }
        return manager->FindSearchClientForItem(m_strItemName);
    } catch (CSDException* caught) {
        const auto e = TakeException(caught);
        SDLogPPError(std::string("CSimpleWordIndexControl::GetSearchEngine - ") + e->GetError());
    }
    return nullptr;
}

// Tells a list that is empty because its index is in progress from one that failed, since
// GetSearchEngine answers null for both.
bool CSimpleWordIndexControl::IsIndexBuilding() const
{
    return !m_strItemName.empty() && CSimpleWordIndexManager::HasInstance() &&
           CSimpleWordIndexManager::GetInstance()->GetItemState(m_strItemName) == EWordIndexState::kBuilding;
}

// The id is cleared even when the manager is gone, so calling this twice does no harm.
void CSimpleWordIndexControl::StopWaitingForBuild()
{
    if (m_nBuildListener != 0 && CSimpleWordIndexManager::HasInstance())
        CSimpleWordIndexManager::GetInstance()->RemoveBuildListener(m_nBuildListener);
    m_nBuildListener = 0;
}

// m_pSimpleList and the renderer's m_pWordList must name the same object: Update refills through
// the first, while layout and scanning read through the second. Hence the new list is set before
// the update.
void CSimpleWordIndexControl::RefreshWordList()
{
    m_pSimpleList = std::make_shared<CSimpleWordList>(GetSearchEngine());
    SetWordList(m_pSimpleList);
    Update(true);
}

void CSimpleWordIndexControl::CreateFonts()
{
    if (GetWindow() == nullptr)
        return;
    m_hHeaderFont = WIFont("MS Sans Serif", 10, false);
    m_normalFont = WIFont("Courier New", 9, false);
    // Same face and size as the normal font, so hovered text fits the rectangle measured for the
    // plain text.
    m_hHoverFont = WIFont("Courier New", 9, false);
    m_boldFont = WIFont("MS Sans Serif", 10, true);
    m_bFontsMade = true;
}

void CSimpleWordIndexControl::Show(int showCommand)
{
    if (QWidget* window = Window())
        window->setVisible(showCommand != 0);
}

QWidget* CSimpleWordIndexControl::Window() const
{
    return GetWindow();
}

// ---------------------------------------------------------------------------
// Updates and scrolling

bool CSimpleWordIndexControl::Update(bool force)
{
    if (force)
        m_bNeedsUpdate = true;
    if (!m_bNeedsUpdate)
        return true;
    CWaitCursor wait;
    // Forgetting the count makes the next scroll compare afresh and set the scroll bar's range for
    // the new list.
    m_nPrevCount = 0;
    // On failure m_bNeedsUpdate stays set, so a later call without force tries again.
    if (m_pSimpleList == nullptr || !m_pSimpleList->Refresh(static_cast<uint16_t>(m_nContentType),
                                                           static_cast<uint32_t>(m_nLocalId), false))
        return false;
    SDLogPPDebugF("WI Control Update: Did Not Find Word Index Word %d.", int(m_nTopRow));
    m_nTopRow = 0;
    CWordIndexUI::Update(true);
    m_bNeedsUpdate = false;
    return true;
}

// A list that loads in portions may have grown since the last scroll, so the range is brought up
// to date before the base class uses the position. With 5 entries the range is 0 to 4.
void CSimpleWordIndexControl::OnVScroll(int code, int thumb)
{
    const uint32_t count = GetEntryCount();
    if (count != m_nPrevCount) {
        m_nPrevCount = count;
        if (QAbstractScrollArea* window = GetWindow()) {
            QScrollBar* bar = window->verticalScrollBar();
            // Changing the range can clamp the bar's value and emit signals, which could start
            // another scroll inside this one.
            const QSignalBlocker quiet(bar);
            bar->setRange(0, count > 0 ? static_cast<int>(count - 1) : 0);
        }
    }
    CWordIndexUI::OnVScroll(code, thumb);
    InvalidateWindow();
}

// ---------------------------------------------------------------------------
// The renderer

int CSimpleWordIndexControl::FormatWordReferences(QPainter& dc, uint32_t mode, int& y, SWIRect& rect,
                                                  CConcordedWord* word, int firstReference)
{
    // The base layout measures with the painter's current font, so the reference font must be
    // selected before it starts and stay until it has drawn.
    CSelectFont reference(dc, m_normalFont);
    return CWIRenderer::FormatWordReferences(dc, mode, y, rect, word, firstReference);
}

bool CSimpleWordIndexControl::ReadPageAndLine(const SWIReference* offset, uint32_t& page, int& line)
{
    if (offset == nullptr || offset->row == nullptr)
        return false;
    const SWordWheelRow& row = *offset->row;
    if (WIReferenceKind(row) == 1) {
        // The page is the high 16 bits and the line the next 8; the lowest byte is not used here.
        // For example 0x000C0500 reads as 12:5.
        page = row.position2 >> 16;
        line = static_cast<int>((row.position2 >> 8) & 0xFF);
    } else {
        page = row.page;
        line = -1;
    }
    return true;
}

// A count above zero is not enough, as the list may have no reference to give for an index. The
// loop ends at the first one found.
bool CSimpleWordIndexControl::IsWordShown(CConcordedWord* word)
{
    if (word == nullptr || word->GetCount() == 0)
        return false;
    for (uint32_t i = 0; i < word->GetCount(); ++i) {
        if (GetReference(word, i) != nullptr)
            return true;
    }
    return false;
}

// Insets the references by 4 pixels in the three screen modes and leaves other modes, such as
// those of print handlers, alone. DrawHeader takes the same 4 pixels back.
void CSimpleWordIndexControl::BeginWordReferences(QPainter&, int&, int&, SWIRect& rect, int&, CConcordedWord*, int,
                                                  int, uint32_t mode)
{
    if (mode == kWIModeHitTest || mode == kWIModePaint || mode == kWIModeMeasure)
        rect.left += 4;
}

// The last cursor position remains after the mouse has left, so m_bMouseInside must be checked
// with it. Right and bottom are exclusive: x 10 with width 20 covers 10 to 29.
bool CSimpleWordIndexControl::CursorInside(int x, int y, int width, int height) const
{
    return m_bMouseInside && m_ptCursor.x() >= x && m_ptCursor.x() < x + width && m_ptCursor.y() >= y &&
           m_ptCursor.y() < y + height;
}

void CSimpleWordIndexControl::DrawReference(QPainter& dc, int x, int& y, const SWIReference* offset, int index,
                                            const std::string& text, int width, int height, uint32_t mode)
{
    const SWIRect rect{x, y, x + width, y + height};
    if (mode == kWIModeHitTest) {
        CWIScreenRenderer::DrawReference(dc, x, y, offset, index, text, width, height, mode);
        // A rectangle already painted as hovered is not recorded again, so OnMouseMove sees a
        // difference only when the hover has really moved.
        if (CursorInside(x, y, width, height) && !(rect == m_rcPaintedHover))
            m_rcPendingHover = rect;
    } else if (mode == kWIModePaint) {
        if (CursorInside(x, y, width, height)) {
            // CSelectFont restores only the font, so the pen is saved and put back by hand;
            // otherwise the following references would be drawn in blue.
            const QPen pen = dc.pen();
            {
                CSelectFont hover(dc, m_hHoverFont);
                dc.fillRect(rect.ToQRect(), QColor(0xC8, 0xC8, 0xC8));
                dc.setPen(QColor(0x00, 0x00, 0xFF));
                WITextOut(dc, x, y, ToQString(text));
            }
            dc.setPen(pen);
            if (!(rect == m_rcPaintedHover))
                m_rcPendingHover = rect;
        } else {
            WITextOut(dc, x, y, ToQString(text));
        }
    } else {
        CWIScreenRenderer::DrawReference(dc, x, y, offset, index, text, width, height, mode);
    }
}

// The list may reuse one reference object for every call, so the row itself is copied and the kept
// reference points at that copy. m_pSelectedOffset is thus null or points into this control, and
// stays usable after the list is asked again.
void CSimpleWordIndexControl::SetSelectedOffset(const SWIReference* offset)
{
    if (offset == nullptr || offset->tag != SWIReference::kValidTag || offset->row == nullptr) {
        m_pSelectedOffset = nullptr;
        return;
    }
    m_selectedRow = *offset->row;
    m_SelectedOffset.tag = offset->tag;
    m_SelectedOffset.point = offset->point;
    m_SelectedOffset.row = &m_selectedRow;
    m_pSelectedOffset = &m_SelectedOffset;
}

// Moves left by the 4 pixels that BeginWordReferences added and widens by as much, so the heading
// keeps its right edge: x 14 and width 100 become 10 and 104.
void CSimpleWordIndexControl::DrawHeader(QPainter& dc, int x, int& y, const std::string& text, int, int width,
                                         uint32_t)
{
    CSelectFont header(dc, m_hHeaderFont);
    DrawTextEllipsis(dc, x - 4, y, ToQString(text), width + 4);
}

// ---------------------------------------------------------------------------
// The window

cui::CPubWIPrintHandler* CSimpleWordIndexControl::CreatePrintHandler(const CBasePS* setup)
{
    CSimpleWordIndexManager::GetInstance();
    auto* handler = wiprint::CreatePrintHandler(setup, m_pWordList);
    // Refills the list object the handler was just given, so the print entries are those of
    // kPrintDocType. The window reads the same object; Update(true) loads its own content type
    // again.
    if (m_pSimpleList != nullptr)
        m_pSimpleList->Refresh(static_cast<uint16_t>(kPrintDocType), static_cast<uint32_t>(m_nLocalId), false);
    return handler;
}

// Walks from the top to the first word not before the text, or to the first heading past its first
// letter. In alphabetical order "DOG" passes the heading D and DART and stops at DOLL; "DZ" with
// no later D word stops at the heading E. If nothing qualifies the view stays where it is.
void CSimpleWordIndexControl::ScanTo(const char* text)
{
    if (m_pWordList == nullptr || text == nullptr || text[0] == 0)
        return;
    const char first[2] = {text[0], 0};
    // The count is asked anew on each turn because GetEntry may load further entries.
    for (uint32_t row = 0; row < GetEntryCount(); ++row) {
        const CWordListEntry* entry = m_pWordList->GetEntry(row);
        if (entry == nullptr)
            break;
        bool stop = false;
        if (entry->dwKind == WORDLIST_WORD && entry->pWord != nullptr) {
            stop = m_pWordList->Compare(entry->pWord->GetText(), text) >= 0;
        } else if (entry->dwKind == WORDLIST_HEADING) {
            const char letter[2] = {static_cast<char>(entry->dwLetter), 0};
            stop = m_pWordList->Compare(letter, first) > 0;
        }
        if (stop) {
            ShowRowAtTop(row);
            return;
        }
    }
}

void CSimpleWordIndexControl::OnChar(unsigned char ch)
{
    if (ch == 8) {
        if (m_nPrefixLen > 0) {
            m_szPrefix[--m_nPrefixLen] = 0;
            // No word sorts at or after an empty text: empty is the top.
            if (m_nPrefixLen == 0)
                ShowRowAtTop(0);
            else
                GoToWord(std::string(m_szPrefix, m_nPrefixLen));
        }
        return;
    }
    // Tab and other control characters are keys, not text.
    if (ch < 32 || ch == 127)
        return;
    // The terminator goes one place after the last character, so m_szPrefix needs kMaxTypedPrefix
    // + 1 bytes. Characters beyond the limit are dropped without a scan.
    if (m_nPrefixLen >= kMaxTypedPrefix)
        return;
    // The prefix grows in upper case and is searched whole after each key: "d" then "o" scans for
    // "D" and then "DO".
    m_szPrefix[m_nPrefixLen++] = static_cast<char>(QVFC::AsciiUpper(ch));
    m_szPrefix[m_nPrefixLen] = 0;
    ScanTo(m_szPrefix);
}

void CSimpleWordIndexControl::FindWord(const std::string& text)
{
    // ScanTo ignores an empty text, so going to the top has to be done here. The typed prefix is
    // left as it was.
    if (text.empty()) {
        ShowRowAtTop(0);
        return;
    }
    ScanTo(text.c_str());
}

bool CSimpleWordIndexControl::WindowProc(QEvent& event)
{
    switch (event.type()) {
    case QEvent::MouseMove: {
        auto& mouse = static_cast<QMouseEvent&>(event);
        const QPoint at = mouse.position().toPoint();
        m_bMouseInside = true;
        OnMouseMove(at.x(), at.y(), mouse.buttons().toInt());
        break;
    }
    case QEvent::Leave:
        m_bMouseInside = false;
        // The old rectangles are needed to repaint the area without its highlight, so they are
        // cleared only after both calls.
        InvalidateRect(m_rcPaintedHover);
        InvalidateRect(m_rcPendingHover);
        m_rcPaintedHover = SWIRect{};
        m_rcPendingHover = SWIRect{};
        break;
    default: break;
    }
    return CWordIndexUI::WindowProc(event);
}

// Over reference A a drawing pass sets the pending rectangle; the next move finds it differs from
// the painted one, repaints and makes them equal. Going on to B repaints both A and B in the same
// way. When the two are equal and the cursor is outside, both are emptied. The repaint must come
// before either rectangle changes.
void CSimpleWordIndexControl::OnMouseMove(int x, int y, int)
{
    const auto repaint = [this] {
        InvalidateRect(m_rcPaintedHover);
        InvalidateRect(m_rcPendingHover);
        InvalidateRect(m_rcHit);
    };
    if (!(m_rcPaintedHover == m_rcPendingHover)) {
        repaint();
        m_rcPaintedHover = m_rcPendingHover;
    } else if (!m_rcPaintedHover.IsEmpty() && !m_rcPaintedHover.Contains(x, y)) {
        repaint();
        m_rcPaintedHover = SWIRect{};
        m_rcPendingHover = SWIRect{};
    }
}

void CSimpleWordIndexControl::UpdateCursor()
{
    QWidget* client = GetClientWindow();
    if (client == nullptr || IsSuspended())
        return;
    // DrawReference compares against this point in hit-test mode, so it must be set before the
    // rows are tested.
    SetTestPoint(m_ptCursor.x(), m_ptCursor.y());
    CWindowDC window(client);
    const bool hit = HitTestVisibleRows(window.dc(), false) == EVisibleHit::Hit;
    client->setCursor(hit ? m_hLinkCursor : QCursor(Qt::ArrowCursor));
    OnRenderDone();
}

void CSimpleWordIndexControl::OnReferenceClicked(bool rightButton, int, int)
{
    if (rightButton || m_pSelectedOffset == nullptr || m_pSelectedOffset->row == nullptr)
        return;
    // The row and the word's text are copied before anything is called, because a callback may
    // change the selection that m_pSelectedOffset points to.
    const SWordWheelRow row = *m_pSelectedOffset->row;
    CConcordedWord* word = m_pHitWord != nullptr ? m_pHitWord : m_pCurrentWord;
    const std::string text = word != nullptr ? word->GetText() : std::string();
    if (m_pSelectionNotifier != nullptr)
        m_pSelectionNotifier->OnWordSelected(text);
    NavigateToReference(row, text, true);
    CSimpleWordIndexControlEvent clicked(m_nLocalId, m_strItemName);
    Fire(&clicked);
}

void CSimpleWordIndexControl::NavigateToReference(const SWordWheelRow& row, const std::string& word, bool clear)
{
    IWordIndexDisplayRequest* view = m_pDisplayRequest;
    if (view == nullptr)
        return;
    const int32_t kind = WIReferenceKind(row);
    if (clear)
        view->ClearHighlights();
    if (kind == 1) {
        // The existing points are read back and extended, so with clear false earlier highlights
        // are passed on too. The image and text branches pass just the new one.
        std::vector<CTranscriptPoint> points;
        view->GetTranscriptHighlights(points);
        points.push_back(CTranscriptPoint(row.position));
        view->SetTranscriptHighlights(points, word);
        view->GoTo(kWIGoToTranscript, static_cast<int32_t>(row.position), 0, 0, 0, 0);
    } else if (kind == 2) {
        const SWIImageHighlight box = WIImageBox(row);
        view->SetImageHighlights({box}, word);
        // GoTo takes top, bottom, left, right here, not the left, top, right, bottom order of the
        // box.
        view->GoTo(kWIGoToImageArea, box.top, box.bottom, box.left, box.right, box.page);
    } else {
        const int32_t offset = static_cast<int32_t>(row.position);
        // The length of the word as written in the text sets the end of the range: offset 120 with
        // a five-byte word ends at 125. Without a text request the word is empty and the range has
        // no length.
        const std::string written = m_pTextRequest != nullptr ? m_pTextRequest->GetWordAt(offset, word) : std::string();
        view->SetTextHighlights({offset}, written);
        // Kinds 3 to 5 are passed on as the GoTo target itself, so the numbers from
        // WIReferenceKind must agree with what the view expects.
        view->GoTo(kind, offset, offset + static_cast<int32_t>(written.size()), 0, 0, row.page);
    }
}
