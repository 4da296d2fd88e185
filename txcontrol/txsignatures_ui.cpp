// The transcript display control's signatures: the pages that carry one,
// the cursor and click over them, and their pictures and the seal drawn on
// a page before its rows.
#include "txcontrol/txui.h"

#include "base/sdexception.h"
#include "base/sdlogger.h"
#include "image/ui/imagedraw.h"
#include "picture/sigbmp.h"
#include "transcript/stream/auxdata.h"
#include "transcript/txpage.h"
#include "shellbase/txoptions.h"

#include <QFontMetrics>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <stdexcept>

namespace {

constexpr int kSealResourceId = 744;
constexpr int kSealSize = 125;
constexpr int kMinSealLine = 6;

}  // namespace

// Until the auxiliary data is read the answer is an empty placement, the same value
// DrawPageSignatures uses for an unplaced signature.
TXSignaturePlacement CTranscriptUI::GetSignaturePlacement(int index) const
{
    if (!m_pAuxData)
        return {};
    return ReadSignaturePlacement(*m_pAuxData, index);
}

// Maps the out_of_range of a missing record to "not shown", so that painting and hit testing carry
// on. Other exceptions still reach the caller.
bool CTranscriptUI::SignatureShownSafely(int index)
{
    try {
        return IsSignatureShown(index);
    } catch (const std::out_of_range&) {
        // Fewer signature records were stored than the transcript has.
        return false;
    }
}

// An unplaced signature counts for the default page. The first signature aimed at the page decides
// the answer; later ones on the same page are not asked.
bool CTranscriptUI::PageHasSignature(uint32_t page)
{
    if (!m_pAuxData)
        return false;
    const uint32_t defaultPage = DefaultSignaturePage(*m_pAuxData);
    for (int i = 0; i < int(m_pAuxData->SignatureCount); ++i) {
        const TXSignaturePlacement placement = ReadSignaturePlacement(*m_pAuxData, i);
        const uint32_t target = placement.placed ? uint32_t(placement.page) : defaultPage;
        if (target == page)
            return SignatureShownSafely(i);
    }
    return false;
}

// With stored placements, just the placed ones can match. Without them, signature 0 stands for the
// default page. The index has a meaning only when the result is true.
bool CTranscriptUI::FindSignatureOnPage(uint32_t page, int& index)
{
    if (!m_pAuxData || !(m_pAuxData->dwFlags & kTXFlagSigned) || !AreSignaturesShown())
        return false;
    // The two counts come from different data, so the smaller one bounds the loop: 3 placements
    // for 2 signatures look at 2.
    const int entries = std::min(SignaturePlacementCount(*m_pAuxData), int(m_pAuxData->SignatureCount));
    if (SignaturePlacementCount(*m_pAuxData) > 0) {
        for (int i = 0; i < entries; ++i) {
            const TXSignaturePlacement placement = ReadSignaturePlacement(*m_pAuxData, i);
            if (placement.placed && uint32_t(placement.page) == page) {
                index = i;
                return SignatureShownSafely(i);
            }
        }
        index = 0;
        return false;
    }
    if (page == DefaultSignaturePage(*m_pAuxData)) {
        index = 0;
        return SignatureShownSafely(0);
    }
    return false;
}

bool CTranscriptUI::OnSetCursor(const QPoint& client)
{
    // Adding the horizontal offset turns the client x into a page x. With the text at 60 and an
    // offset of 20, x = 39 is still margin and x = 40 is text.
    if (client.x() + m_nHorzOffset < m_nTextLeft) {
        SetClientCursor(m_marginCursor);
        return true;
    }
    CTranscriptPoint point;
    HitTest(client.x(), client.y(), point);
    int index = 0;
    // A packed point of zero is taken as no hit, and the page is then not looked up.
    if (point.GetPacked() != 0 && FindSignatureOnPage(point.GetPage(), index))
        SetClientCursor(m_signatureCursor);
    else
        SetTextCursor();
    return true;
}

// True means the click is used up: HandleLButtonDown then does not pass it on to OnLButtonDown.
bool CTranscriptUI::OnClickSignature(int x, int y)
{
    CTranscriptPoint point;
    HitTest(x, y, point);
    int index = 0;
    if (point.GetPacked() == 0 || !FindSignatureOnPage(point.GetPage(), index))
        return false;
    OnSignatureClicked(index);
    return true;
}

void CTranscriptUI::FillSignatureCache()
{
    m_sigCache.clear();
    // Set before the pictures are made, so a failure part way is not repeated at each paint.
    // SetTranscript clears it for the next transcript.
    m_sigCacheFilled = true;
    if (!m_pAuxData)
        return;
    // One slot for each signature, so the slot index is the signature index. Slots without a
    // placement or a picture stay null.
    m_sigCache.resize(m_pAuxData->SignatureCount);
    for (int i = 0; i < int(m_pAuxData->SignatureCount); ++i) {
        if (!ReadSignaturePlacement(*m_pAuxData, i).placed)
            continue;
        if (const CGlobalBlock* dib = m_pAuxData->GetSignatureDib(i))
            m_sigCache[size_t(i)] = std::make_unique<CSigBmp>(dib, EBitmapContent::kSignature);
    }
}

void CTranscriptUI::DrawSignaturePicture(QPainter& dc, int x, int y, CSigBmp& picture, const QRect& clip,
                                         float zoom, bool seal)
{
    DrawSignatureOnScreen(dc, x, y, picture, clip, 0, zoom, seal);
}

// Draws what belongs to this page, with y as the page's top in client coordinates. RenderPages
// calls it before the rows, so the text comes out on top.
void CTranscriptUI::DrawPageSignatures(QPainter& dc, const CTranscriptPage& page, uint32_t pageIndex, int y,
                                       const TXTextMetrics& tm)
{
    if (!m_pAuxData || m_pAuxData->SignatureCount == 0)
        return;
    int minLine = kMinSealLine;
    if (!m_sigCacheFilled)
        FillSignatureCache();

    const QFontMetrics selected(dc.font());
    TXSignatureMetrics metrics;
    metrics.rowHeight = tm.tmHeight;
    metrics.charWidth = selected.horizontalAdvance(QLatin1Char('x'));
    metrics.charHeight = selected.ascent() + selected.descent();
    metrics.timestampsShown = IsShowTimestamps();
    const uint32_t defaultPage = DefaultSignaturePage(*m_pAuxData);
    const QRect clip(QPoint(0, 0), dc.device() ? QSize(dc.device()->width(), dc.device()->height()) : QSize());
    const float zoom = float(m_nZoom) / 100.0f;

    std::unique_ptr<CSigBmp> seal;
    bool sealLoaded = false;
    // Every unplaced signature goes to the same spot of this page.
    const TXSignatureSpot unplaced = ResolveSignatureSpot(TXSignaturePlacement{}, defaultPage, page);
    for (int i = 0; i < int(m_pAuxData->SignatureCount); ++i) {
        const TXSignaturePlacement placement = ReadSignaturePlacement(*m_pAuxData, i);
        const TXSignatureSpot spot =
            placement.placed ? ResolveSignatureSpot(placement, defaultPage, page) : unplaced;
        if (spot.placed)
            minLine = std::max(spot.line, kMinSealLine);
        // Tested after minLine is updated, so a placed signature of another page has already set
        // it.
        if (spot.page != pageIndex || !SignatureShownSafely(i))
            continue;
        int top = 0;
        int xOffset = 0;
        if (!ComputeSignatureTop(page, spot.line, spot.column, y, metrics, top, xOffset))
            continue;
        CSigBmp* picture = size_t(i) < m_sigCache.size() ? m_sigCache[size_t(i)].get() : nullptr;
        const int left = m_nTextLeft - m_nHorzOffset + xOffset;
        int sealLeft = left;
        // The seal overlaps the picture instead of covering its start. A picture 200 wide at 100 %
        // gives 200 * 0.8 = 160, and 3 * 160 / 4 moves the seal 120 pixels right.
        if (spot.placed && picture != nullptr)
            sealLeft += 3 * int(float(picture->Width()) * zoom * 0.8f) / 4;
        const int sealTop = ComputeSealTop(top, spot.line, minLine, metrics.charHeight);

        dc.save();
        dc.setClipRect(clip);
        // The seal goes with signature 0 alone, and before its picture, which is painted over it.
        // If the art cannot be loaded or converted, the picture is still drawn.
        if (i == 0) {
            if (!sealLoaded) {
                sealLoaded = true;
                const QImage art = LoadBitmapResource(kSealResourceId);
                if (!art.isNull()) {
                    TXGlobalHandle bitmap = DIBFromBitmapHandle(art, 0, 32, 0);
                    if (bitmap)
                        seal = std::make_unique<CSigBmp>(bitmap.get(), kSealSize, kSealSize, EBitmapContent::kSeal);
                }
            }
            if (seal)
                DrawSignaturePicture(dc, sealLeft, sealTop, *seal, clip, zoom, true);
        }
        // An unplaced signature gets no picture; on its page it can show just the seal.
        if (spot.placed && picture != nullptr)
            DrawSignaturePicture(dc, left, top, *picture, clip, zoom, false);
        dc.restore();
    }
}
