#include "import/importwizard/previewtx.h"

#include "adapters/ui/dialogunits.h"
#include "shellbase/txoptions.h"

#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <initializer_list>

namespace {

// %1, %2, ... of a message text, as the platform's message formatting fills
// them (plain decimal, no padding).
QString FillMessage(const char* text, std::initializer_list<int32_t> numbers)
{
    QString out = QString::fromLatin1(text);
    int n = 1;
    for (int32_t value : numbers) {
        out.replace(QStringLiteral("%") + QString::number(n), QString::number(value));
        ++n;
    }
    return out;
}

// The stock variable-pitch font the header is written in.
QFont HeaderFont()
{
    QFont font = DialogFont();
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans")});
    return font;
}

}  // namespace

// --- CPreviewTxFrame ---

CPreviewTxFrame::CPreviewTxFrame(QWidget* parent) : QFrame(parent)
{
    // A static with a static edge: one sunken pixel.
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setLineWidth(1);
}

CPreviewTxFrame::~CPreviewTxFrame() = default;

void CPreviewTxFrame::SetFirstPageNumber(int32_t number)
{
    m_nFirstPageNumber = number;
    update(HeaderRect(kPreviewHeaderHeight));
}

void CPreviewTxFrame::SetLinesPerPage(int32_t lines)
{
    m_nLinesPerPage = lines;
    update(HeaderRect(kPreviewHeaderHeight));
}

void CPreviewTxFrame::SetVisibleRange(int32_t first, int32_t last)
{
    m_nFirstVisiblePage = first;
    m_nLastVisiblePage = last;
    // Only the strip's texts change: the transcript below is not repainted.
    update(HeaderRect(kPreviewHeaderHeight - 1));
}

QRect CPreviewTxFrame::HeaderRect(int height) const
{
    const QRect client = contentsRect();
    return QRect(client.left(), client.top(), client.width(), height);
}

QString CPreviewTxFrame::GetRangeText() const
{
    if (m_nFirstVisiblePage != m_nLastVisiblePage)
        return FillMessage(kPreviewPagesText, {m_nFirstVisiblePage, m_nLastVisiblePage});
    return FillMessage(kPreviewPageText, {m_nFirstVisiblePage});
}

QString CPreviewTxFrame::GetFirstPageText() const
{
    return FillMessage(kPreviewFirstText, {m_nFirstPageNumber});
}

QString CPreviewTxFrame::GetLinesText() const
{
    return FillMessage(kPreviewLinesText, {m_nLinesPerPage});
}

void CPreviewTxFrame::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    QPainter dc(this);
    const QRect client = contentsRect();
    dc.translate(client.topLeft());
    const int right = client.width();
    dc.fillRect(QRect(0, 0, right, kPreviewHeaderHeight), Qt::white);
    // Right, top and left edges of the strip in the current pen.
    dc.setPen(palette().color(QPalette::WindowText));
    const QPoint edge[] = {{right - 1, kPreviewHeaderHeight}, {right - 1, 0}, {0, 0}, {0, kPreviewHeaderHeight}};
    dc.drawPolyline(edge, 4);

    dc.setFont(HeaderFont());
    const int height = kPreviewHeaderHeight - 3;
    // Anchored as the platform's text alignment anchors: left edge, centre,
    // right edge at x, the top of the text at y = 3.
    dc.drawText(QRect(4, 3, std::max(0, right), height), Qt::AlignLeft | Qt::AlignTop, GetRangeText());
    dc.drawText(QRect(right / 2 - right, 3, 2 * right, height), Qt::AlignHCenter | Qt::AlignTop,
                GetFirstPageText());
    dc.drawText(QRect(right - 5 - 2 * right, 3, 2 * right, height), Qt::AlignRight | Qt::AlignTop, GetLinesText());
}

// --- CPreviewTX ---

CPreviewTX::CPreviewTX(CPreviewTxFrame* frame)
    : CTranscriptUI(std::make_shared<CTXOptions>()), m_previewOptions(GetOptions()), m_frame(frame)
{
    // The base made its fonts before this class was in place.
    CreateFonts(m_nZoom);
}

CPreviewTX::~CPreviewTX() = default;

void CPreviewTX::OnVisiblePagesChanged()
{
    if (m_frame.isNull())
        return;
    int first = 0, last = 0;
    GetVisiblePageNumbers(first, last);
    m_frame->SetVisibleRange(first, last);
}

void CPreviewTX::CreateFonts(int zoom)
{
    CreateCellFonts(zoom);
}
