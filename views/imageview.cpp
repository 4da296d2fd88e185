/*
 * Gives the exhibit view its commands and passes them to where the work is done: properties and
 * saving to the content controller, printing to the print interface, and copying, paging and
 * zooming to the base view and its image. The controller is reached through the document, and
 * either may be absent; handlers then do nothing or work with a data type of -1. Failures while
 * updating or drawing leave as one exception type carrying the exhibit's number and data type.
 * Separate update handlers decide when commands are enabled.
 */
#include "views/imageview.h"

#include "base/caughtexception.h"
#include "base/sdexception.h"
#include "base/sdlogger.h"
#include "print/ui/printui.h"
#include "shell/contentid.h"
#include "shell/optionscontroller.h"
#include "shell/smalldialogs.h"
#include "views/contentui.h"
#include "views/imagedoc.h"

#include <QDialog>

#include <algorithm>
#include <cmath>

// The range entries depend on the numeric order of the command ids: an id inserted between the two
// ends of a range gets that range's handler. Renumbering ids therefore changes what is routed
// here.
QV_BEGIN_MESSAGE_MAP(CPubImageView, CQvImageView)
    QV_ON_COMMAND(kCmdPropertiesMenu, OnProperties)
    QV_ON_COMMAND(kCmdProperties, OnProperties)
    QV_ON_COMMAND(kCmdSaveAsPex, OnSaveAsPex)
    QV_ON_COMMAND(kCmdCopy, OnCopy)
    QV_ON_COMMAND(kCmdSaveAsNative, OnSaveAsNative)
    QV_ON_COMMAND(kCmdSaveAsImage, OnSaveAsImage)
    QV_ON_COMMAND_RANGE(kCmdPrintFull, kCmdPrintCondensed, OnPrintDocument)
    QV_ON_COMMAND(ID_FILE_PRINT, OnFilePrint)
    QV_ON_COMMAND_RANGE(kCmdPreviewFull, kCmdPreviewCondensed, OnPrintPreview)
    QV_ON_COMMAND_RANGE(kCmdPageSetupFull, kCmdPageSetupCondensed, OnPageSetup)
    QV_ON_COMMAND(kCmdGoTo, OnGoToPage)
    QV_ON_COMMAND(kCmdZoomCustom, OnZoomCustom)
    QV_ON_COMMAND(kCmdActualSize, OnActualSize)
    QV_ON_UPDATE_COMMAND(kCmdPropertiesMenu, OnUpdateLoaded)
    QV_ON_UPDATE_COMMAND(kCmdProperties, OnUpdateLoaded)
    QV_ON_UPDATE_COMMAND_RANGE(kCmdSaveAsPex, kCmdSaveAsImage, OnUpdateDocumentLoaded)
    QV_ON_UPDATE_COMMAND_RANGE(kCmdPreviewFull, kCmdPageSetupCondensed, OnUpdatePrint)
    QV_ON_UPDATE_COMMAND(ID_FILE_PRINT, OnUpdatePrint)
    QV_ON_UPDATE_COMMAND(kCmdGoTo, OnUpdateLoaded)
    QV_ON_UPDATE_COMMAND(kCmdZoomCustom, OnUpdateLoaded)
    QV_ON_UPDATE_COMMAND(kCmdActualSize, OnUpdateLoaded)
QV_END_MESSAGE_MAP()

CPubImageView::CPubImageView(QWidget* parent) : CQvImageView(parent) {}

CPubImageView::~CPubImageView() = default;

CPubImageDoc* CPubImageView::GetPubDocument() const
{
    // Null both when no document is attached and when it is of another class, so callers need a
    // single test.
    return dynamic_cast<CPubImageDoc*>(GetDocument());
}

IContentCtrl* CPubImageView::Controller() const
{
    CPubImageDoc* doc = GetPubDocument();
    return doc != nullptr ? doc->GetContentCtrl() : nullptr;
}

int32_t CPubImageView::ControllerDataType() const
{
    CPubImageDoc* doc = GetPubDocument();
    return doc != nullptr ? doc->GetControllerDataType() : -1;
}

// Only CSDException pointers are converted; anything else passes through unchanged. The text is
// copied out and the new exception thrown after the catch block, when the caught one is no longer
// needed. The exhibit number is -1 without a document. The exception is thrown as a pointer, so it
// must be caught as one.
template <class Fn>
void CPubImageView::Converting(Fn&& fn)
{
    std::string text;
    try {
        fn();
        return;
    } catch (CSDException* caught) {
        const auto e = TakeException(caught);
        text = e->GetError();
    }
    CPubImageDoc* doc = GetPubDocument();
    const int32_t number = doc != nullptr ? doc->GetContentId().GetNumber() : -1;
    throw new CPubContentWndException(text, number, ControllerDataType());
}

void CPubImageView::OnInitialUpdate()
{
    SDLogPPDebug("virtual void CPubImageView::OnInitialUpdate()");
    CQvImageView::OnInitialUpdate();
}

void CPubImageView::OnUpdate(int hint, QvImage::CPageHilite* hilite)
{
    SDLogPPDebug("virtual void CPubImageView::OnUpdate(CView*, LPARAM, CObject*)");
    Converting([&] { CQvImageView::OnUpdate(hint, hilite); });
}

void CPubImageView::OnDraw(QPainter& painter)
{
    SDLogPPDebug("virtual void CPubImageView::OnDraw(CDC*)");
    Converting([&] { CQvImageView::OnDraw(painter); });
}

void CPubImageView::OnProperties()
{
    SDLogPPDebug("void CPubImageView::OnProperties()");
    if (IContentCtrl* c = Controller())
        c->OnProperties();
}

std::string CPubImageView::GetCitationTitle() const
{
    // An empty title counts as none and falls back to the base view's.
    if (const CQvImageDoc* doc = GetDocument(); doc != nullptr && !doc->GetTitle().empty())
        return doc->GetTitle();
    return CQvImageView::GetCitationTitle();
}

// The program's Copy follows the user's "include citation" choice, as a
// transcript's copy does: the picture alone, or the picture with its citation.
void CPubImageView::OnCopy()
{
    // Without a selection the clipboard keeps its contents. The options are fetched on each copy,
    // so a changed choice applies to the next one; if there are none, the picture goes alone.
    if (!HasSelection())
        return;
    const CTranscriptDisplayOptions* options = COptionsController::GetInstance()->GetTranscriptDisplayOptions();
    if (options != nullptr && options->IncludeCitation)
        CopySelectionToClipboardWithCitation();
    else
        CopySelectionToClipboard();
}

void CPubImageView::OnSaveAsPex()
{
    SDLogPPDebug("void CPubImageView::OnSaveAsPex()");
    if (IContentCtrl* c = Controller())
        c->OnSaveAsPex();
}

void CPubImageView::OnSaveAsNative()
{
    SDLogPPDebug("void CPubImageView::OnSaveAsNative()");
    if (IContentCtrl* c = Controller())
        c->OnSaveAsNative();
}

void CPubImageView::OnSaveAsImage()
{
    SDLogPPDebug("void CPubImageView::OnSaveAsImage()");
    if (IContentCtrl* c = Controller())
        c->OnSaveAsImage();
}

void CPubImageView::OnPrintDocument(int id)
{
    CPubImageDoc* doc = GetPubDocument();
    if (doc == nullptr)
        return;
    // The test is against the condensed id, so every other id prints full size, including the one
    // OnFilePrint passes.
    cui::CPrintUI::GetInstance()->Print(doc->GetContentId().GetIdText(), ControllerDataType(),
                                        FullOrCondensed(id != kCmdPrintCondensed), false, nullptr);
}

// Ctrl+P in the program is the tab's own full-sized print, as on every
// other tab, not the image library's one-sheet print of the view.
void CPubImageView::OnFilePrint() { OnPrintDocument(kCmdPrintFull); }

// Serves both preview commands, with the id telling them apart as in OnPrintDocument. Without an
// exhibit document there is no id to preview, so nothing happens.
void CPubImageView::OnPrintPreview(int id)
{
    CPubImageDoc* doc = GetPubDocument();
    if (doc == nullptr)
        return;
    cui::CPrintUI::GetInstance()->PrintPreview(doc->GetContentId().GetIdText(), ControllerDataType(),
                                               FullOrCondensed(id != kCmdPreviewCondensed), false, nullptr);
}

void CPubImageView::OnPageSetup(int id)
{
    CPubImageDoc* doc = GetPubDocument();
    if (doc == nullptr)
        return;
    cui::CPrintUI::GetInstance()->PageSetup(doc->GetContentId().GetIdText(), ControllerDataType(),
                                            FullOrCondensed(id != kCmdPageSetupCondensed), nullptr);
}

void CPubImageView::OnGoToPage()
{
    if (!IsLoaded())
        return;
    CGoToPageDlg dialog(this);
    // The image counts pages from 0 and the dialog from 1. On index 4 of 10 pages the dialog
    // starts at 5 with the range 1 to 10, and an answer of 7 sets index 6.
    dialog.SetRange(Image()->GetPage() + 1, 1, Image()->GetPageCount());
    if (dialog.DoModal() != QDialog::Accepted)
        return;
    Image()->SetPage(dialog.GetPage() - 1);
}

// Takes the image point at the middle of the client area, scales it by the ratio of new to old
// size and scrolls it back to the middle. With a client width of 400, scroll 300 and an image
// growing from 1000 to 2000, the centre 500 becomes 1000 and the new scroll is 800.
void CPubImageView::ZoomKeepingCentre(float factor)
{
    // The order matters: old size, client area and scroll position are all read before
    // SetZoomScale, and the new size after it.
    SetScaledImageSize();
    const float oldW = GetScaledImageWidth();
    const float oldH = GetScaledImageHeight();
    const QRect client = GetClientRect();
    const QPoint scroll = GetScrollPosition();
    const float halfW = float(client.width()) / 2.0f;
    const float halfH = float(client.height()) / 2.0f;
    const float cx = float(scroll.x()) + halfW;
    const float cy = float(scroll.y()) + halfH;

    SDLogPPDebug("virtual void CQvImageView::SetZoomScale(float)");
    SetZoomScale(factor);

    const float newW = GetScaledImageWidth();
    const float newH = GetScaledImageHeight();
    // The test avoids dividing by a zero size; that axis then scrolls to 0.
    float x = oldW > 0 ? cx * newW / oldW : 0.0f;
    float y = oldH > 0 ? cy * newH / oldH : 0.0f;
    // Shrinking can give a negative position: a centre of 200 halved to 100, less half a client
    // width of 200, is -100 and becomes 0.
    x = std::max(x - halfW, 0.0f);
    y = std::max(y - halfH, 0.0f);
    ScrollToPosition(QPoint(int(x), int(y)));
    viewport()->update();
}

void CPubImageView::OnZoomCustom()
{
    if (!IsLoaded())
        return;
    // Truncates, so a scale of 0.755 is offered as 75.
    const int percent = int(Image()->GetZoomScale() * 100.0f);
    CZoomDialog dialog(percent, this);
    if (dialog.DoModal() != QDialog::Accepted)
        return;
    // The extra half percent makes the truncation above return the number entered: 75 becomes
    // 0.755, which reads back as 75 even if float rounding falls slightly short.
    ZoomKeepingCentre(float(dialog.GetPercentage()) / 100.0f + 0.005f);
}

void CPubImageView::OnActualSize()
{
    // Exactly 1.0 needs no half percent, since 1.0 times 100 is exact.
    if (IsLoaded())
        ZoomKeepingCentre(1.0f);
}

void CPubImageView::OnUpdateLoaded(CCmdUI& ui)
{
    ui.Enable(IsLoaded());
}

// Stricter than OnUpdateLoaded: an image shown for a controller of another data type still offers
// properties and zoom, but not the save commands.
void CPubImageView::OnUpdateDocumentLoaded(CCmdUI& ui)
{
    ui.Enable(IsLoaded() && ControllerDataType() == CPubDataTypes::Document);
}

// The print commands print the loaded exhibit.
void CPubImageView::OnUpdatePrint(CCmdUI& ui)
{
    // The conditions of the save commands, plus a print interface being available.
    ui.Enable(cui::CPrintUI::IsAvailable() && IsLoaded() && ControllerDataType() == CPubDataTypes::Document);
}

void CPubImageView::OnRightButtonUp(const QPoint& point)
{
    SDLogPPDebug("afx_msg void CPubImageView::OnRButtonUp(UINT, CPoint)");
    // Receives the hilite found but is not used further; only the answer decides on the repaint.
    // The base view's handler is not called, so its own response to this event does not run.
    QvImage::HilitePtr hit;
    if (HitTestHilites(point, hit))
        viewport()->update();
}
