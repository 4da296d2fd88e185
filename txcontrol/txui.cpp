/*
 * Shows a transcript in a scrolling window, laying its text out in character cells of one width
 * and painting it into an off-screen frame. HandlePaint renders that frame through OnDraw,
 * RenderPages and DrawLine when it is marked invalid, and otherwise just copies it to the window.
 * Create and SetTranscript take over a transcript and read its header and first page before they
 * set the scroll range. Widths start from that first page, and FollowPagesRead enlarges them after
 * a paint has read wider pages. Each page fetched here is given back with ReleasePage, and the
 * transcript itself goes back to the session manager.
 */
#include "txcontrol/txui.h"

#include "base/sdlogger.h"
#include "platform/codepage/codepage.h"
#include "adapters/ui/window.h"
#include "picture/sigbmp.h"
#include "transcript/stream/auxdata.h"
#include "transcript/shellservices.h"
#include "transcript/txfile.h"
#include "transcript/txpage.h"
#include "shellbase/placement.h"
#include "shellbase/txoptions.h"
#include "txcontrol/txwindow.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>

#include <algorithm>
#include <new>
#include <string>

namespace {

constexpr QColor kTimestampColour{128, 0, 0};
constexpr QColor kGreyNumberColour{128, 128, 128};
constexpr QColor kRuleColour{220, 220, 255};
constexpr int kMarginCursorId = 680;
constexpr int kSignatureCursorId = 679;

// A static inside the function is built on first use, so a factory can be registered from another
// file's start-up code. All controls share it.
CTranscriptUI::PrintHandlerFactory& PrintFactory()
{
    static CTranscriptUI::PrintHandlerFactory factory;
    return factory;
}

QCursor LoadCursorResource(int id, Qt::CursorShape fallback)
{
    const QPixmap picture(QStringLiteral(":/cursors/%1.png").arg(id));
    if (picture.isNull())
        return QCursor(fallback);
    return QCursor(picture);
}

// FontHeightForZoom gives a negative height, so it is negated here. The lower bound of 1 matters
// because Qt refuses a point size of zero.
QFont MakeFont(int zoom, bool bold)
{
    QFont font;
    font.setFamilies({QStringLiteral("Courier New"), QStringLiteral("Liberation Mono")});
    font.setStyleHint(QFont::TypeWriter, QFont::PreferQuality);
    font.setFixedPitch(true);
    // The logical height is taken in points, so that 100 % is 16 pixels on
    // a 96-dpi screen.
    font.setPointSize(std::max(1, -CTranscriptUI::FontHeightForZoom(zoom)));
    font.setWeight(bold ? QFont::Black : QFont::Normal);
    font.setKerning(false);
    return font;
}

// The text need not end in a zero byte, as the count sets its length. The early return also keeps
// a negative count from turning into a huge size_t.
QString RowText(const char* text, int count)
{
    if (count <= 0)
        return {};
    return QString::fromStdString(codepage::ToUtf8(codepage::CodePage::Ansi1252, std::string_view(text, size_t(count))));
}

// Counts the characters of the decimal form: 120 gives 3, and 0 gives 1.
int DigitCount(int value)
{
    return int(std::to_string(value).size());
}

}  // namespace

// Affects handlers made from now on; a control that already holds one keeps it until its
// transcript is released.
void CTranscriptUI::SetPrintHandlerFactory(PrintHandlerFactory factory)
{
    PrintFactory() = std::move(factory);
}

CTranscriptUI::CTranscriptUI(std::shared_ptr<CTXOptions> options) : m_options(std::move(options))
{
    // The other methods use m_options without a check, so a null argument is replaced by default
    // options here.
    if (!m_options)
        m_options = std::make_shared<CTXOptions>();
    CreateFonts(100);
    m_marginCursor = LoadCursorResource(kMarginCursorId, Qt::ArrowCursor);
    m_signatureCursor = LoadCursorResource(kSignatureCursorId, Qt::PointingHandCursor);
}

CTranscriptUI::~CTranscriptUI()
{
    // The print handler was made with plain pointers to the transcript and the auxiliary data, so
    // it goes before both.
    m_printHandler.reset();
    Destroy();
    ReleaseTranscript();
    m_pAuxData.reset();
    m_sigCache.clear();
}

// Negative, as for a font height that measures the characters and not the cell. The division drops
// the fraction: 100 gives -12, 150 gives -18 and 110 gives -13.
int CTranscriptUI::FontHeightForZoom(int zoom)
{
    return -(12 * zoom / 100);
}

void CTranscriptUI::CreateFonts(int zoom)
{
    zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
    m_normalFont = MakeFont(zoom, false);
    m_boldFont = MakeFont(zoom, true);
    FitFontsToCells();
}

// Gives the normal and the bold font the same advance, so a column's x is its index times the cell
// width. Must run again whenever either font is replaced.
void CTranscriptUI::FitFontsToCells()
{
    // The spacing of an earlier fit would be counted in the advances measured below, so it is
    // taken off first.
    for (QFont* font : {&m_normalFont, &m_boldFont})
        font->setLetterSpacing(QFont::AbsoluteSpacing, 0);
    m_nCellWidth = std::max(1, QFontMetrics(m_normalFont).horizontalAdvance(QLatin1Char('x')));
    for (QFont* font : {&m_normalFont, &m_boldFont}) {
        // The fractional advance is needed here: with a cell of 8 and a bold advance of 8.4, the
        // spacing becomes -0.4.
        const qreal advance = QFontMetricsF(*font).horizontalAdvance(QLatin1Char('x'));
        font->setLetterSpacing(QFont::AbsoluteSpacing, qreal(m_nCellWidth) - advance);
    }
}

// Sizes the fonts in pixels, where CreateFonts uses points. At 96 dpi the height is (12 * 96 + 36)
// / 72 = 16, and a zoom of 150 makes it 24.
void CTranscriptUI::CreateCellFonts(int zoom)
{
    zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
    int dpi = 96;
    // Without a screen the 96 dpi set above stays in force.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        dpi = std::max(1, int(screen->logicalDotsPerInchY() + 0.5));
    // 12 points in pixels, rounded to the nearest.
    const int h = std::max(1, int((int64_t(12) * dpi + 36) / 72) * zoom / 100);
    auto fixed = [h](int weight) {
        QFont font;
        font.setFamilies({QStringLiteral("Courier New"), QStringLiteral("Liberation Mono")});
        font.setStyleHint(QFont::TypeWriter, QFont::PreferQuality);
        font.setFixedPitch(true);
        font.setPixelSize(h);
        font.setWeight(QFont::Weight(weight));
        font.setKerning(false);
        return font;
    };
    m_normalFont = fixed(QFont::Normal);
    m_boldFont = fixed(QFont::Black);
    FitFontsToCells();
}

// Leading is left out, so rows touch each other. This is the same sum as tmHeight, which DrawLine
// uses to step from row to row.
int CTranscriptUI::GetLineHeight() const
{
    const QFontMetrics fm(m_normalFont);
    return fm.ascent() + fm.descent();
}

int CTranscriptUI::GetCharWidth() const
{
    return m_nCellWidth;
}

TXTextMetrics CTranscriptUI::GetTextMetrics() const
{
    const QFontMetrics fm(m_normalFont);
    TXTextMetrics tm;
    tm.tmAscent = fm.ascent();
    tm.tmDescent = fm.descent();
    tm.tmHeight = tm.tmAscent + tm.tmDescent;
    tm.tmAveCharWidth = m_nCellWidth;
    return tm;
}

// Has to agree with what RenderPages moves down for a page. With rows 16 high, 25 text rows, 10
// timestamp rows and a separator make 400 + 160 + 8 = 568.
int CTranscriptUI::GetPageHeight(const CTranscriptPage& page)
{
    const int h = GetLineHeight();
    int height = int(page.wRowCount) * h;
    if (IsShowTimestamps() && IsTimestampOwnRow())
        height += int(page.wText2Count) * h;
    // The 8 pixels are the 3 and the 5 that AdvancePage adds to y.
    if (m_bPageSeparator)
        height += 8;
    return height;
}

// Borrows the page just for the measurement. No transcript, or a page that cannot be had, counts
// as height 0.
int CTranscriptUI::GetPageHeight(uint32_t pageIndex)
{
    if (m_pTranscript == nullptr)
        return 0;
    CTranscriptPage* page = m_pTranscript->GetPage(pageIndex);
    if (page == nullptr)
        return 0;
    const int height = GetPageHeight(*page);
    m_pTranscript->ReleasePage(page);
    return height;
}

// --- holding the transcript ---

void CTranscriptUI::ReadTranscriptState()
{
    // m_pTranscript must be set by now: it is used below without a check.
    m_pAuxData = std::make_unique<CTXAuxData>();
    uint16_t option = 0;
    m_pTranscript->ReadHeader(*m_pAuxData, option, false);
    // The widest row of the pages read so far, the first page at least: a
    // whole-file scan would decode every page of a long transcript before
    // the first paint. FollowPagesRead widens the page as more are read.
    m_nWidestRead = m_nWidestStampRead = 0;
    if (CTranscriptPage* first = m_pTranscript->GetPage(0)) {
        NotePageRead(*first);
        m_pTranscript->ReleasePage(first);
    }
    // Two spare columns follow the widest row, so 60 characters make 62 columns. FollowPagesRead
    // adds the same 2; a different number there would upset its comparison.
    m_nColumns = m_nWidestRead + 2;
    const uint16_t count = m_pTranscript->GetPageCount();
    m_nFirstPageNumber = int(PageNumberOfIndex(*m_pTranscript, TxPageIndex(0)).value);
    // For an empty transcript count - 1 would wrap round to index 65535, so the last page number
    // is set to 0 instead.
    m_nLastPageNumber = count > 0 ? int(PageNumberOfIndex(*m_pTranscript, TxPageIndex(uint16_t(count - 1u))).value) : 0;
}

// May be called twice, as the destructor does through Destroy: the pointer is cleared, and the
// second call returns at once.
void CTranscriptUI::ReleaseTranscript()
{
    if (m_pTranscript == nullptr)
        return;
    if (CTXSessionMgr* manager = GetSessionManager())
        (void)manager->CloseSession(m_pTranscript);  // closing a session cannot fail
    else
        SDLOG_WARN("CTranscriptUI::ReleaseTranscript: no session manager to give the transcript back to");
    m_pTranscript = nullptr;
    // The handler holds the old transcript's pointer, so it must not outlive it. GetPrintHandler
    // makes a new one on demand.
    m_printHandler.reset();
}

bool CTranscriptUI::Create(QWidget* parent, CTXFile* transcript, const std::string&, const QRect& rect, int, int,
                           uint32_t)
{
    if (transcript != nullptr) {
        // Passing the transcript already held must not close it, since it is read again right
        // below. A null argument also keeps the one held.
        if (transcript != m_pTranscript)
            ReleaseTranscript();
        m_pTranscript = transcript;
    }
    if (m_pTranscript != nullptr)
        ReadTranscriptState();

    QRect place = rect;
    // An empty rectangle means the parent's whole area, less the strip above y = 20.
    if (place.isEmpty() && parent != nullptr) {
        place = parent->rect();
        place.setTop(20);
    }
    // The old window and its frame go before m_window is overwritten; otherwise the pointer to the
    // old window would be lost.
    DestroyWindow();
    m_window = new CTranscriptWnd(this, parent);
    m_window->setGeometry(place);

    // What the window's creation does.
    m_nFirstVisiblePage = m_nLastVisiblePage = 1;
    m_wTopPage = 0;
    m_nTopOffset = 0;
    m_nHorzOffset = 0;
    m_nTextLeft = 0;
    m_bMarginSelection = 0;
    m_nScrollPageSize = ScrollPageSizeFor(m_pTranscript ? m_pTranscript->GetPageCount() : 0);
    m_nPageWidth = GetCharWidth() * m_nColumns;
    m_nTimestampWidth = 0;
    if (IsShowTimestamps() && m_pTranscript != nullptr) {
        const int width = m_nWidestStampRead;
        // One blank column separates the timestamps from what follows: a width of 11 takes 12
        // columns, while no timestamps take none.
        m_nTimestampWidth = width != 0 ? width + 1 : 0;
    }
    m_nPageNumberDigits = GetPageNumberDigits();
    // Comes after the timestamp width and the digit count, in the same order as in RecalcLayout.
    m_nTextLeft = GetTextLeft(GetCharWidth());
    OnCreated();

    // Needs the new window, because SetScrollRange does nothing while m_window is null.
    SetScrollRange(true, 0, m_pTranscript ? ComputeScrollRange() : 0, true);
    OnVisiblePagesChanged();
    return true;
}

void CTranscriptUI::DestroyWindow()
{
    if (m_window != nullptr) {
        CTranscriptWnd* window = m_window;
        // Cleared before the delete, so that calls arriving while the window goes down find no
        // window and return early.
        m_window = nullptr;
        window->Detach();
        delete window;
    }
    ReleaseFrame();
}

// Forgets the window without deleting it, unlike DestroyWindow. The frame and the capture flag
// belong to that window and go with it.
void CTranscriptUI::OnWindowGone()
{
    m_window = nullptr;
    ReleaseFrame();
    m_captured = false;
}

// The window goes first, so no paint can ask for a transcript that has been given back.
void CTranscriptUI::Destroy()
{
    DestroyWindow();
    m_pAuxData.reset();
    ReleaseTranscript();
}

// With a null transcript the one held stays, together with its scroll position; just the picture
// cache and the display options are renewed.
void CTranscriptUI::SetTranscript(CTXFile* transcript, const CTXDisplaySettings* settings)
{
    if (transcript != nullptr && transcript != m_pTranscript) {
        ReleaseTranscript();
        m_pTranscript = transcript;
    }
    m_sigCache.clear();
    // Makes the next DrawPageSignatures fill the cache again from the current auxiliary data.
    m_sigCacheFilled = false;
    if (transcript != nullptr) {
        ReadTranscriptState();
        m_nScrollPageSize = ScrollPageSizeFor(m_pTranscript->GetPageCount());
        SetScrollRange(true, 0, ComputeScrollRange(), true);
        // Comes after the new range is set, so that the position is not measured against the
        // previous transcript's range.
        ScrollToPosition(0);
    }
    OnVisiblePagesChanged();
    SetDisplayOptions(settings);
}

void CTranscriptUI::SetDisplayOptions(const CTXDisplaySettings* settings)
{
    m_options->SetFrom(settings);
    Invalidate(true);
    // Invalidate merely asks for a paint; this one has it done at once if the window is visible.
    UpdateWindow();
    Show(true);
}

// Works from the widths of the pages read so far and does not fetch further pages.
bool CTranscriptUI::RecalcLayout()
{
    m_nTimestampWidth = 0;
    if (IsShowTimestamps() && m_pTranscript != nullptr) {
        const int width = m_nWidestStampRead;
        m_nTimestampWidth = width != 0 ? width + 1 : 0;
    }
    m_nPageNumberDigits = GetPageNumberDigits();
    m_nTextLeft = GetTextLeft(GetCharWidth());
    Invalidate(true);
    OnSize();
    return true;
}

int CTranscriptUI::GetPageNumberDigits()
{
    // Taken from the last page's number and not from the page count: a transcript of 50 pages that
    // ends at page 1200 needs 4 digits.
    return DigitCount(m_nLastPageNumber);
}

// --- small operations ---

void CTranscriptUI::SetFocus()
{
    if (m_window != nullptr)
        m_window->setFocus(Qt::OtherFocusReason);
}

bool CTranscriptUI::HasFocus()
{
    return m_window != nullptr && m_window->hasFocus();
}

bool CTranscriptUI::IsShowTimestamps()
{
    return m_options->ShowTimestamps != 0;
}

int CTranscriptUI::GetBolding()
{
    return m_options->Bolding;
}

int CTranscriptUI::GetCopyNums()
{
    return m_options->CopyNums;
}

int CTranscriptUI::GetCopyCite()
{
    return m_options->CopyCite;
}

void CTranscriptUI::Show(bool show)
{
    if (m_window != nullptr)
        m_window->setVisible(show);
}

void CTranscriptUI::Move(int x, int y, int width, int height)
{
    if (m_window == nullptr)
        return;
    MoveChildWindow(m_window, x, y, width, height, true);
    OnSize();
}

CTXPrintHandler* CTranscriptUI::GetPrintHandler(int)
{
    // Made at the first request and then kept. Without a registered factory the result stays null,
    // so callers have to check it.
    if (!m_printHandler && PrintFactory())
        m_printHandler = PrintFactory()(m_pTranscript, m_pAuxData.get());
    return m_printHandler.get();
}

// With erase false the frame is left as it is and nothing is asked of the window. With true, the
// next paint renders the whole frame again.
bool CTranscriptUI::Invalidate(bool erase)
{
    if (erase) {
        m_frameValid = false;
        if (QWidget* client = GetClientWidget())
            client->update();
    }
    return true;
}

QSize CTranscriptUI::GetClientSize()
{
    if (QWidget* client = GetClientWidget())
        return client->size();
    return {};
}

int CTranscriptUI::GetAuxWord()
{
    return m_pAuxData ? int(m_pAuxData->dwFlags) : 0;
}

void CTranscriptUI::SetTextCursor()
{
    SetClientCursor(QCursor(Qt::IBeamCursor));
}

QColor CTranscriptUI::GetRuleColor(int)
{
    return kRuleColour;
}

// A missing resource yields a null image and no error, which DrawPageSignatures tests before it
// uses the art.
QImage CTranscriptUI::LoadBitmapResource(int id)
{
    return QImage(QStringLiteral(":/bitmaps/%1.png").arg(id));
}

void CTranscriptUI::GetVisiblePageNumbers(int& first, int& last) const
{
    first = m_nFirstVisiblePage;
    last = m_nLastVisiblePage;
}

QWidget* CTranscriptUI::GetHwnd()
{
    return m_window;
}

QWidget* CTranscriptUI::GetClientWidget() const
{
    return m_window != nullptr ? m_window->viewport() : nullptr;
}

QWidget* CTranscriptUI::GetParentWidget() const
{
    return m_window != nullptr ? m_window->parentWidget() : nullptr;
}

// --- painting ---

void CTranscriptUI::ResizeFrame(const QSize& size)
{
    // The image only points into m_frameStore and does not own it, so it is dropped before that
    // memory may be freed.
    m_frame = QImage();
    const qsizetype stride = qsizetype(size.width()) * 4;
    const size_t bytes = size_t(stride) * size_t(size.height());
    // The store grows but does not shrink here: going from 800 x 600 (1,920,000 bytes) to 400 x
    // 300 keeps the same block, and resizing back needs no allocation.
    if (bytes > m_frameStoreBytes) {
        m_frameStore.reset();
        // Failure gives null instead of an exception. The frame then stays null, and HandlePaint
        // paints straight onto the window.
        m_frameStore.reset(new (std::nothrow) uchar[bytes]);
        m_frameStoreBytes = m_frameStore ? bytes : 0;
        if (!m_frameStore)
            return;
    }
    m_frame = QImage(m_frameStore.get(), size.width(), size.height(), stride, QImage::Format_RGB32);
}

void CTranscriptUI::ReleaseFrame()
{
    // The image goes before the memory it points into, as in ResizeFrame.
    m_frame = QImage();
    m_frameStore.reset();
    m_frameStoreBytes = 0;
    m_frameValid = false;
}

void CTranscriptUI::HandlePaint(QPainter& painter, const QRect&)
{
    const QSize size = GetClientSize();
    // An empty client area has nothing to show and could not hold a frame.
    if (size.isEmpty())
        return;
    if (m_frame.size() != size) {
        ResizeFrame(size);
        m_frameValid = false;
        if (m_frame.isNull()) {
            SDLOG_ERROR("CTranscriptUI::OnDraw: Mem DC aquisition failed creating bitmap.");
            // Painted straight onto the window, without a frame to invert in.
            painter.fillRect(QRect(QPoint(0, 0), size), Qt::white);
            OnDraw(painter);
            return;
        }
        m_frame.fill(Qt::white);
    }
    if (!m_frameValid) {
        // A hook that throws leaves the frame invalid: the next expose
        // renders again, and the window reports the failure only once.
        QPainter frame(&m_frame);
        OnDraw(frame);
        m_frameValid = true;
    }
    painter.drawImage(0, 0, m_frame);
    // Runs once the frame is on the window, since it may mark the frame invalid and ask for
    // another paint with wider margins.
    FollowPagesRead();
}

// The maxima can only rise here; ReadTranscriptState sets them back to zero for a new reading.
void CTranscriptUI::NotePageRead(const CTranscriptPage& page)
{
    m_nWidestRead = std::max(m_nWidestRead, int(page.GetMaxTextWidth()));
    m_nWidestStampRead = std::max(m_nWidestStampRead, int(page.GetMaxText2Width()));
}

void CTranscriptUI::FollowPagesRead()
{
    if (m_pTranscript == nullptr || m_window == nullptr)
        return;
    const int columns = m_nWidestRead + 2;
    // Copied before OnSize runs, so that both decisions below rest on the same value.
    const bool rangeStale = m_bRangeStale;
    bool resize = rangeStale;
    if (columns > m_nColumns) {
        // Just the added columns are paid for: going from 62 to 70 columns with cells 8 wide adds
        // 64 pixels.
        m_nPageWidth += (columns - m_nColumns) * GetCharWidth();
        m_nColumns = columns;
        resize = true;
    }
    if (IsShowTimestamps()) {
        const int width = m_nWidestStampRead;
        const int stamps = width != 0 ? width + 1 : 0;
        // The margin widens and does not narrow here, so the text does not jump back when pages
        // with shorter timestamps come into view.
        if (stamps > m_nTimestampWidth) {
            // The text moves right: drawn again with the new margin.
            m_nTimestampWidth = stamps;
            m_nTextLeft = GetTextLeft(GetCharWidth());
            Invalidate(true);
            resize = true;
        }
    }
    if (resize)
        OnSize();
    // The units per page changed with the count of pages with rows.
    if (rangeStale)
        UpdateScrollPosition(0);
}

void CTranscriptUI::OnDraw(QPainter& dc)
{
    if (m_pTranscript == nullptr)
        return;
    const QRect client(0, 0, dc.device()->width(), dc.device()->height());
    dc.save();
    dc.setPen(QPen(GetRuleColor(0), 1));
    dc.setFont(m_normalFont);
    dc.setClipRect(client);
    const TXTextMetrics tm = GetTextMetrics();

    QRect margin = client;
    // A QRect includes its right edge, hence the -1. With the text at 60 and an offset of 20, the
    // margin covers x = 0 to 39 and the text area starts at 40.
    margin.setRight(m_nTextLeft - m_nHorzOffset - 1);
    // True means the margin has its own background, so white is filled from the text edge on and
    // does not wipe it out.
    if (DrawMarginBackground(dc, margin))
        dc.fillRect(QRect(QPoint(m_nTextLeft - m_nHorzOffset, 0), client.bottomRight()), Qt::white);
    else
        dc.fillRect(client, Qt::white);

    int first = 0;
    int last = 0;
    RenderPages(dc, client.right() + 1, client.bottom() + 1, first, last, tm);
    // Zero means that no row was fully inside the client area, for example in a very low window.
    // The top page then stands for both ends.
    if (first == 0) {
        first = last = int(PageNumberOfIndex(*m_pTranscript, TxPageIndex(m_wTopPage)).value);
    }
    // Reported on a change only, so repeated paints of the same place do not call the hook again.
    if (first != m_nFirstVisiblePage || last != m_nLastVisiblePage) {
        m_nFirstVisiblePage = first;
        m_nLastVisiblePage = last;
        OnVisiblePagesChanged();
    }
    OnAfterDraw(dc, tm);
    dc.restore();
}

// Each turn of the loop draws one numbered line or, when the page has none left, moves on to the
// next page. Both y and the page index run on until the bottom or the last page is reached.
void CTranscriptUI::RenderPages(QPainter& dc, int right, int bottom, int& first, int& last, const TXTextMetrics& tm)
{
    const CTranscriptRange selection(m_anchor, m_active);
    // No page index equals -1, so the first DrawRule of each frame asks again whether its page is
    // signed.
    m_rulePage = -1;
    OnBeginRender();
    dc.setBackgroundMode(Qt::TransparentMode);
    // The top page may start above the client area: an offset of 40 puts its first row at y = -40.
    int y = -m_nTopOffset;
    uint32_t pageIndex = m_wTopPage;
    CTranscriptPage* page = nullptr;
    const CNumberedLine* line = nullptr;
    const int ruleX = m_nTextLeft - m_nHorzOffset;
    while (y < bottom) {
        if (line != nullptr) {
            bool fullyVisible = false;
            DrawLine(dc, right, bottom, tm, pageIndex, *page, *line, selection, fullyVisible, y);
            if (fullyVisible) {
                // Just the low 16 bits are reported, so 0x10003 counts as page 3.
                const int number = int(page->dwPageNumber & 0xFFFF);
                if (first == 0)
                    first = number;
                last = number;
            }
            line = line->GetNext();
            continue;
        }
        // The finished page is released inside AdvancePage, which also sets the pointer to null;
        // page is null after this break.
        if (page != nullptr && !AdvancePage(dc, right, page, pageIndex, y))
            break;
        page = m_pTranscript->GetPage(pageIndex);
        if (page == nullptr)
            break;
        NotePageRead(*page);
        line = page->GetFirstLine();
        DrawPageSignatures(dc, *page, pageIndex, y, tm);
        QColor marginPen = GetRuleColor(0);
        GetMarginRulePen(marginPen);
        dc.setPen(QPen(marginPen, 1));
        // Drawn for the page's full height before any of its rows, which is why GetPageHeight has
        // to match the rows drawn later.
        dc.drawLine(ruleX, y, ruleX, y + GetPageHeight(*page));
    }
    // A page is still held here when the loop ended at the bottom edge, and this gives it back.
    if (page != nullptr)
        m_pTranscript->ReleasePage(page);
}

// Returns false after the last page, with the page released and the pointer null either way. The
// first half of the separator is drawn under the last page too.
bool CTranscriptUI::AdvancePage(QPainter& dc, int right, CTranscriptPage*& page, uint32_t& pageIndex, int& y)
{
    dc.setPen(QPen(Qt::black, 1));
    if (m_bPageSeparator) {
        dc.drawLine(0, y + 2, right, y + 2);
        dc.drawLine(2 - m_nHorzOffset, y + 3, right, y + 3);
        y += 3;
    }
    m_pTranscript->ReleasePage(page);
    page = nullptr;
    ++pageIndex;
    if (pageIndex >= m_pTranscript->GetPageCount())
        return false;
    if (m_bPageSeparator) {
        dc.drawLine(0, y + 2, right, y + 2);
        // The rest of the page's 8-pixel separator, which its height counts.
        y += 5;
    }
    return true;
}

// Code 2 makes every line bold, 0 the questions, 1 the answers and 4 both. A line flagged as
// question and answer counts as a question. The colloquy option applies just to lines with neither
// flag.
bool CTranscriptUI::LineIsBold(const CNumberedLine& line, int b, bool colloquyBold)
{
    if (b == 2)
        return true;
    const uint32_t flags = line.dwSpeechFlags;
    if (flags & SPEECH_QUESTION)
        return b == 0 || b == 4;
    if (flags & SPEECH_ANSWER)
        return b == 1 || b == 4;
    return (flags & SPEECH_COLLOQUY) && colloquyBold;
}

// Codes 5, 6 and 7 embolden the label alone, of questions, answers or both. The leading spaces are
// counted as well: five spaces and "Q." give 5 + 1 + 1 = 7.
int CTranscriptUI::LabelPrefixLength(const CNumberedLine& line, int b)
{
    const uint32_t flags = line.dwSpeechFlags;
    // Lines that continue a question or an answer carry no label, even if their text happens to
    // start with the letter.
    if (!(flags & SPEECH_QA_START))
        return 0;
    char letter = 0;
    if ((flags & SPEECH_QUESTION) && (b == 5 || b == 7))
        letter = 'Q';
    else if (!(flags & SPEECH_QUESTION) && (flags & SPEECH_ANSWER) && (b == 6 || b == 7))
        letter = 'A';
    if (letter == 0)
        return 0;
    const std::string_view text = line.GetTextView();
    size_t k = 0;
    while (k < text.size() && text[k] == ' ')
        ++k;
    if (k >= text.size() || text[k] != letter)
        return 0;
    int count = int(k) + 1;
    if (k + 1 < text.size() && (text[k + 1] == '.' || text[k + 1] == ':'))
        ++count;
    return count;
}

// Draws one numbered line with its timestamp and its wrapped rows, and leaves y below the last of
// them. fullyVisible is set when at least one text row lies wholly inside the client area.
void CTranscriptUI::DrawLine(QPainter& dc, int right, int bottom, const TXTextMetrics& tm, uint32_t pageIndex,
                             const CTranscriptPage& page, const CNumberedLine& line,
                             const CTranscriptRange& selection, bool& fullyVisible, int& y)
{
    const int H = tm.tmHeight;
    const int W = tm.tmAveCharWidth;
    const int L = m_nTextLeft;
    const int S = m_nHorzOffset;
    const int I = m_nTextIndent;
    const bool timestamps = IsShowTimestamps();
    const bool ownRow = IsTimestampOwnRow();
    const std::string_view stamp = line.GetText2View();
    const std::string stampText(stamp);
    const QColor textColour = GetTextColor();

    // Timestamp row.
    bool stampRowDrawn = false;
    if (timestamps && ownRow && line.szText2 != nullptr) {
        dc.setFont(m_normalFont);
        dc.setPen(kTimestampColour);
        dc.drawText(L + I - S, y + tm.tmAscent, RowText(stamp.data(), int(stamp.size())));
        if (m_options->DrawRules) {
            dc.setPen(QPen(GetRuleColor(0), 1));
            dc.drawLine(0, y + tm.tmAscent, right, y + tm.tmAscent);
        }
        // The timestamp takes a row of its own, which GetPageHeight counts through wText2Count.
        y += H;
        stampRowDrawn = true;
    }

    // Line number (and a timestamp in the margin).
    const std::string number = std::to_string(int(line.bLineNumber));
    const QColor numberColour = (page.dwPageFlags & TXPAGE_NO_LINE_NUMBERS) ? kGreyNumberColour : textColour;
    dc.setFont(m_normalFont);
    // A true result means the number has been drawn already; the default number and the timestamp
    // in the margin are then both skipped.
    bool numberDrawn = DrawLineNumber(dc, pageIndex, line.bLineNumber, number, stampText, y, tm);
    if (!numberDrawn) {
        dc.setPen(numberColour);
        if (timestamps && !ownRow && !stamp.empty())
            dc.drawText(W / 2 - S, y + tm.tmAscent, RowText(stamp.data(), int(stamp.size())));
        const int n = int(number.size());
        // Aligned to the right with half a cell left before the text. With L = 100, S = 0 and W =
        // 8, "12" starts at 100 - 16 - 4 = 80 and ends at 96.
        dc.drawText(L - S - W * n - W / 2, y + tm.tmAscent, QString::fromStdString(number));
    }

    // Font by the bolding code.
    const int bolding = GetBolding();
    const QFont& lineFont = LineIsBold(line, bolding, m_options->ColloquyBold != 0) ? m_boldFont : m_normalFont;
    int prefix = LabelPrefixLength(line, bolding);

    const char* text = line.szText;
    uint32_t first = 0;
    bool firstRow = true;
    for (;;) {
        uint32_t end = 0;
        bool more = false;
        line.GetRowEnd(first, end, more);
        // Rows above the client area are not drawn, but y still moves on below, so the rows after
        // them land in the right place.
        if (y + H > 0) {
            dc.setPen(textColour);
            const int x0 = L + I - S;
            DrawRule(dc, pageIndex, line.bLineNumber, x0, y, tm, right, line, int(first), int(end), numberDrawn);
            dc.setPen(textColour);
            int x = x0;
            uint32_t from = first;
            // The label can stand on the first row alone. The count is cut to the row's length, so
            // text beyond its end is not read.
            if (firstRow && prefix > 0) {
                const int count = std::min<int>(prefix, int(end - first));
                dc.setFont(m_boldFont);
                dc.drawText(x, y + tm.tmAscent, RowText(text + first, count));
                // Counting in cells works here because the bold font was fitted to the same cell
                // width.
                x += prefix * W;
                from = first + uint32_t(std::max(count, 0));
            }
            dc.setFont(lineFont);
            const int count = int(end) - int(from);
            // Highlighted lines go through DrawLineText, which also receives the position of the
            // text, so that it can be drawn in pieces.
            if (LineHasHighlights(pageIndex, line.bLineNumber))
                DrawLineText(dc, x, y, text + from, count, int(from), int(end), pageIndex, line.bLineNumber, tm);
            else if (count > 0)
                dc.drawText(x, y + tm.tmAscent, RowText(text + from, count));
            if (y >= 0 && y + H <= bottom)
                fullyVisible = true;
            dc.setPen(textColour);
            dc.setFont(m_normalFont);
            // Comes after the text, since inverting works on the pixels already drawn.
            InvertSelectionCells(dc, y, line, int(first), int(end), pageIndex, tm, selection);
            DrawLineDecorations(dc, y, line, int(first), int(end), pageIndex, tm, stampRowDrawn ? H : 0);
            DrawAfterDecorations(dc, y, line, int(first), int(end), pageIndex, tm);
        }
        y += H;
        firstRow = false;
        if (!more)
            break;
        // end is the first position not drawn, and that character is skipped at the break: a row
        // ending at 60 is followed by one starting at 61.
        first = end + 1;
    }
    dc.setFont(m_normalFont);
}

void CTranscriptUI::DrawRule(QPainter& dc, uint32_t page, int, int, int y, const TXTextMetrics& tm, int right,
                             const CNumberedLine&, int, int, bool)
{
    if (m_options->DrawRules == 0)
        return;
    // Asked once per page and frame: a transcript may claim many signatures.
    if (m_rulePage != int64_t(page)) {
        m_rulePage = int64_t(page);
        m_rulePageSigned = PageHasSignature(page);
    }
    // Rules are left off on a page for which PageHasSignature is true.
    if (m_rulePageSigned)
        return;
    dc.save();
    dc.setPen(QPen(GetRuleColor(0), 1));
    dc.drawLine(0, y + tm.tmAscent, right, y + tm.tmAscent);
    dc.restore();
}

void CTranscriptUI::DrawLineText(QPainter& dc, int x, int y, const char* text, int count, int, int, uint32_t, int,
                                 const TXTextMetrics& tm)
{
    if (count > 0)
        dc.drawText(x, y + tm.tmAscent, RowText(text, count));
}

// --- window plumbing ---

void CTranscriptUI::SetScrollRange(bool vertical, int minimum, int maximum, bool)
{
    if (m_window == nullptr)
        return;
    QScrollBar* bar = vertical ? m_window->verticalScrollBar() : m_window->horizontalScrollBar();
    // A maximum below the minimum is raised to it, which leaves a bar with nothing to scroll.
    bar->setRange(minimum, std::max(minimum, maximum));
}

void CTranscriptUI::SetScrollPos(bool vertical, int position, bool)
{
    if (m_window == nullptr)
        return;
    QScrollBar* bar = vertical ? m_window->verticalScrollBar() : m_window->horizontalScrollBar();
    // Without the block, moving the bar from code would signal a change as if the user had
    // scrolled.
    const QSignalBlocker block(bar);
    bar->setValue(position);
    // The bar has limited the value to its range: position 500 on a range of 0 to 300 gives 300,
    // and the thumb is put there too.
    bar->setSliderPosition(bar->value());
}

int CTranscriptUI::GetScrollPos(bool vertical) const
{
    if (m_window == nullptr)
        return 0;
    return (vertical ? m_window->verticalScrollBar() : m_window->horizontalScrollBar())->value();
}

// On false the four results keep what the caller put in them. trackPosition can differ from
// position while the thumb is dragged.
bool CTranscriptUI::GetScrollInfo(bool vertical, int& minimum, int& maximum, int& position,
                                  int& trackPosition) const
{
    if (m_window == nullptr)
        return false;
    const QScrollBar* bar = vertical ? m_window->verticalScrollBar() : m_window->horizontalScrollBar();
    minimum = bar->minimum();
    maximum = bar->maximum();
    position = bar->value();
    trackPosition = bar->sliderPosition();
    return true;
}

void CTranscriptUI::ScrollWindow(int, int)
{
    // The distances are not used: no pixels are shifted, and the frame is rendered again from the
    // new top page and offset.
    Invalidate(true);
}

void CTranscriptUI::UpdateWindow()
{
    // repaint works at once, where update would wait for the event loop.
    if (QWidget* client = GetClientWidget(); client != nullptr && client->isVisible())
        client->repaint();
}

// Opens the finished frame for small changes without a new rendering. After true the caller must
// finish with EndFrameDraw; after false there is nothing to end.
bool CTranscriptUI::BeginFrameDraw(QPainter& painter)
{
    if (m_frame.isNull() || !m_frameValid)
        return false;
    if (!painter.begin(&m_frame))
        return false;
    painter.setFont(m_normalFont);
    return true;
}

void CTranscriptUI::EndFrameDraw(QPainter& painter)
{
    // The painter has to let go of the frame before the window copies it.
    painter.end();
    // The frame stays valid: the window only shows it again.
    if (QWidget* client = GetClientWidget())
        client->update();
}

// Exclusive or with white flips each colour bit, so a second call on the same rectangle restores
// it: (128, 0, 0) becomes (127, 255, 255) and back.
void CTranscriptUI::InvertRect(QPainter& dc, const QRect& rect)
{
    if (rect.isEmpty())
        return;
    dc.save();
    dc.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    dc.fillRect(rect, Qt::white);
    dc.restore();
}

// Just a flag for the drag code; the widget's own mouse grab is not touched.
void CTranscriptUI::SetCapture()
{
    m_captured = true;
}

void CTranscriptUI::ReleaseCapture()
{
    m_captured = false;
}

bool CTranscriptUI::HasCapture() const
{
    return m_captured;
}

QPoint CTranscriptUI::GetCursorClientPos() const
{
    if (QWidget* client = GetClientWidget())
        return client->mapFromGlobal(QCursor::pos());
    return {};
}

void CTranscriptUI::StartDragTimer(int milliseconds)
{
    if (m_window != nullptr)
        m_window->StartDragTimer(milliseconds);
}

void CTranscriptUI::KillDragTimer()
{
    if (m_window != nullptr)
        m_window->KillDragTimer();
}

void CTranscriptUI::SetClientCursor(const QCursor& cursor)
{
    QWidget* client = GetClientWidget();
    if (client == nullptr)
        return;
    const QCursor current = client->cursor();
    // Setting the same cursor on each mouse move is avoided. Two bitmap cursors share one shape
    // value, so their pictures are compared through the cache key.
    if (current.shape() == cursor.shape() &&
        (cursor.shape() != Qt::BitmapCursor || current.pixmap().cacheKey() == cursor.pixmap().cacheKey()))
        return;
    client->setCursor(cursor);
}

void CTranscriptUI::HandleLButtonDown(int x, int y, int keys)
{
    SetFocus();
    // Asked before the normal handling, so a click on a signature does not also reach the text.
    // The focus is taken in either case.
    if (OnClickSignature(x, y))
        return;
    OnLButtonDown(x, y, keys);
}

void CTranscriptUI::HandleWheel(int delta)
{
    OnWheelDelta(m_window, delta);
}

void CTranscriptUI::HandleScrollAction(bool vertical, int code)
{
    int minimum = 0, maximum = 0, position = 0, track = 0;
    if (!GetScrollInfo(vertical, minimum, maximum, position, track))
        return;
    // The thumb codes need the place of the thumb during the drag; the other codes start from the
    // bar's settled value.
    const int pos = (code == SB_THUMBPOSITION || code == SB_THUMBTRACK) ? track : position;
    if (vertical)
        OnVScroll(m_window, 0, code, pos);
    else
        OnHScroll(0, code, pos);
}
