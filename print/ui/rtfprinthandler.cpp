/*
 * Prints an RTF text held in memory, page by page. The text is read into a document on first use,
 * paginated for the text rectangle of the attribute context and painted through the output
 * context's painter. GetSheetCount sets the page count that DrawSheet checks its sheet against, so
 * it has to run before sheets are drawn. DrawSheet works on the process-wide rich-text setup,
 * changes it while drawing and puts the values back.
 */
#include "print/ui/rtfprinthandler.h"

#include "platform/rtf/rtfdocument.h"
#include "print/ui/printstate.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QPainter>
#include <QTextBlock>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

using qvprint::DeviceCap;

namespace {

constexpr double kDocumentDpi = 96.0;

// The surface the document is laid out for: 96 dots an inch, so that a
// layout does not depend on the screen or the printer.
QImage& LayoutDevice()
{
    // Static because a document's layout keeps a pointer to its paint device, which therefore has
    // to outlive the documents.
    static QImage image = [] {
        QImage device(1, 1, QImage::Format_RGB32);
        // 96 / 0.0254 is 3779.5, rounded to 3780 dots a metre.
        const int dotsPerMeter = static_cast<int>(std::lround(kDocumentDpi / 0.0254));
        device.setDotsPerMeterX(dotsPerMeter);
        device.setDotsPerMeterY(dotsPerMeter);
        return device;
    }();
    return image;
}

// The band of the document whose blocks a page draws: a block whose first
// line went to the next page, or whose last line stayed on the one before,
// is left out (its text would print, clipped, on both).
QRectF PageBand(QTextDocument& document, double top, double bottom, double width)
{
    QAbstractTextDocumentLayout* layout = document.documentLayout();
    double from = top;
    double to = bottom;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextLayout* lines = block.layout();
        if (!lines || lines->lineCount() == 0)
            continue;
        const QRectF rect = layout->blockBoundingRect(block);
        const double firstTop = rect.top() + lines->lineAt(0).y();
        const QTextLine last = lines->lineAt(lines->lineCount() - 1);
        const double lastBottom = rect.top() + last.y() + last.height();
        // Half a pixel of tolerance absorbs rounding in the layout. A block that ended on the page
        // before moves the start of the band below its own bottom.
        if (lastBottom <= top + 0.5)
            from = std::max(from, rect.bottom());
        if (firstTop >= bottom - 0.5) {
            to = std::min(to, rect.top());
            // Blocks run from top to bottom, so none after this one can start on the page.
            break;
        }
    }
    // The small inset keeps a block that merely touches the edge of the band from counting as part
    // of it.
    return QRectF(0, from + 0.01, width, std::max(to - from - 0.02, 0.0));
}

}  // namespace

CRTFPrintHandler::CRTFPrintHandler(bool drawFrame, bool modernControl)
    : CBasePrintHandler(0, printstate::GetRichTextSetup()), m_bModernControl(modernControl), m_bDrawFrame(drawFrame)
{
    m_fZoom = 2.0f;
}

CRTFPrintHandler::~CRTFPrintHandler() = default;

void CRTFPrintHandler::SetRTF(const char* data, uint32_t length)
{
    m_pData = data;
    m_nLength = data ? length : 0;
    // Drops the document read from the former text; Document() reads the new one when it is next
    // needed.
    m_document.reset();
    SetLayoutDirty(true);
}

QTextDocument* CRTFPrintHandler::Document()
{
    if (!m_document && m_pData && m_nLength > 0) {
        m_document = std::make_unique<QTextDocument>();
        m_document->documentLayout()->setPaintDevice(&LayoutDevice());
        // The page size is the text rectangle itself, so a margin of the document's own would
        // narrow the text a second time.
        m_document->setDocumentMargin(0);
        rtf::ReadIntoDocument(std::string_view(m_pData, m_nLength), *m_document);
    }
    return m_document.get();
}

double CRTFPrintHandler::DocumentScale(const CDC* output, const CDC* attribute, float zoom)
{
    // Drawing straight to the attribute context ignores the zoom: 600 dots an inch give 6.25.
    // Otherwise a zoom of 2 stands for full size, so a 96-dot output gives 1 / 1.04, about 0.96.
    if (output == attribute)
        return attribute->GetDeviceCaps(DeviceCap::kLogPixelsY) / kDocumentDpi;
    return output->GetDeviceCaps(DeviceCap::kLogPixelsY) / kDocumentDpi * (zoom * 0.5) / 1.04;
}

void CRTFPrintHandler::Relayout(CDC* output, CDC* attribute, float zoom)
{
    m_pSetup = printstate::GetRichTextSetup();
    m_pAttributeDC = attribute;
    m_fZoom = zoom;
    LayOutPage(output, attribute, 0, 0);
    SetLayoutDirty(false);
}

int CRTFPrintHandler::GetSheetCount(QWidget* owner, CDC* attribute)
{
    return GetSheetCount(owner, nullptr, attribute, false);
}

int CRTFPrintHandler::GetSheetCount(QWidget*, CDC* output, CDC* attribute, bool padForDuplex)
{
    if (!m_pData || m_nLength < 1 || !attribute)
        return 0;
    int count = 1;
    if (!m_bSinglePage) {
        m_pOutputDC = output;
        // Measured with the attribute context as its own output at zoom 2; a later DrawSheet at
        // another zoom lays the page out again.
        Relayout(attribute, attribute, 2.0f);
        count = DrawMultiPage(attribute, attribute, 0, 2.0f, m_rcText, true);
    }
    m_nPageCount = count;
    // Padding changes the sheet count and leaves m_nPageCount alone: 3 pages give 4 sheets, and
    // DrawSheet answers true for the fourth without drawing.
    if (padForDuplex && printstate::GetRichTextSetup()->nBlankDuplexAfterCover && count % 2 == 1)
        ++count;
    m_nSheetCount = count;
    return count;
}

int CRTFPrintHandler::DrawMultiPage(CDC* output, CDC* attribute, int page, float zoom, const SRect& text,
                                    bool measureOnly)
{
    QTextDocument* document = Document();
    if (!document || !attribute)
        return 0;
    const double dpiX = std::max(attribute->GetDeviceCaps(DeviceCap::kLogPixelsX), 1);
    const double dpiY = std::max(attribute->GetDeviceCaps(DeviceCap::kLogPixelsY), 1);
    // Attribute units become document pixels: a text 3900 units wide at 600 dots an inch is 3900 *
    // 96 / 600 = 624 pixels. The lower limits of 1 avoid an empty page and a division by zero.
    const QSizeF pageSize(std::max(text.Width(), 1) * kDocumentDpi / dpiX,
                          std::max(text.Height(), 1) * kDocumentDpi / dpiY);
    // A new page size makes Qt lay the document out again, so it is set just when it differs.
    if (document->pageSize() != pageSize)
        document->setPageSize(pageSize);
    const int pages = std::clamp(document->pageCount(), 1, kMaxPages);
    if (measureOnly || page < 0 || page >= pages || !output || !output->Painter())
        return pages;
    QPainter* painter = output->Painter();
    const double scale = DocumentScale(output, attribute, zoom);
    painter->save();
    painter->translate(ToOutputX(output, attribute, text.left, zoom), ToOutputY(output, attribute, text.top, zoom));
    painter->scale(scale, scale);
    const double top = page * pageSize.height();
    const double bottom = top + pageSize.height();
    // The clip is set before the shift by -top, while the coordinates still start at the page's
    // corner; after the shift it would cover the first page instead.
    painter->setClipRect(QRectF(0, 0, pageSize.width(), pageSize.height()));
    painter->translate(0, -top);
    document->drawContents(painter, PageBand(*document, top, bottom, pageSize.width()));
    painter->restore();
    return pages;
}

bool CRTFPrintHandler::DrawPageFromStarts(CDC* output, CDC* attribute, int page, float zoom, const SRect& text,
                                          bool measureOnly)
{
    return Document() && DrawMultiPage(output, attribute, page, zoom, text, measureOnly) > 0;
}

bool CRTFPrintHandler::DrawPageForAttributeDC(CDC* output, CDC* attribute, int page, float zoom, const SRect& text,
                                              bool measureOnly)
{
    // The layout is always the attribute context's: the text breaks where
    // it breaks on the printer.
    return DrawPageFromStarts(output, attribute, page, zoom, text, measureOnly);
}

bool CRTFPrintHandler::DrawSheet(CDC* output, CDC* attribute, int sheet, float zoom, bool backSide, void*)
{
    // A call that comes in while a sheet is being drawn is refused, as the setup and m_rcText are
    // changed for the length of the drawing.
    CDrxMutex guard(m_bBusy);
    if (!guard.IsOwner())
        return false;
    if (sheet >= m_nPageCount)
        return true;
    if (!output || !attribute)
        return false;
    m_pOutputDC = output;
    if (attribute != m_pAttributeDC || zoom != m_fZoom || IsLayoutDirty())
        Relayout(output, attribute, zoom);
    CBasePS& setup = *m_pSetup;
    // Kept to be put back at the end: the setup is shared by the process, and a mirrored back side
    // or the frame must not show on the next sheet. The returns above come before any of these
    // values change.
    const SRect keptText = m_rcText;
    const int32_t left = setup.nLeftMargin;
    const int32_t right = setup.nRightMargin;
    const int32_t position = setup.nPageNumPos;
    const int32_t internal = setup.nInternalBorder;
    if (backSide)
        Mirror(true);
    SRect text = m_rcText;
    if (m_bDrawFrame ? setup.nBorderBody : setup.nBorderCover) {
        setup.nInternalBorder = 0;
        DrawPageFrame(output, attribute, text, zoom, true, false, true);
        if (setup.nExternalBorder) {
            // 18 half points are 9 points, the distance the text keeps from an outer border on the
            // sides that have one.
            const int inset = HalfPointsToDeviceX(attribute, 18);
            if (setup.nBorderLeft)
                text.left += inset;
            if (setup.nBorderRight)
                text.right -= inset;
            if (setup.nBorderTop)
                text.top += inset;
            if (setup.nBorderBottom)
                text.bottom -= inset;
        }
    }
    DrawMultiPage(output, attribute, sheet, zoom, text, false);
    setup.nInternalBorder = internal;
    setup.nLeftMargin = left;
    setup.nRightMargin = right;
    setup.nPageNumPos = position;
    m_rcText = keptText;
    return true;
}
