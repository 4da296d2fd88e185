/*
 * Builds and arranges a pane of three stacked children: a search box, a split bar and a word-index
 * control that fills what is left. SetContentInfo drops the previous control and bars, makes new
 * ones for the item and lays them out; later size changes reach the same LayoutChildren through
 * resizeEvent. The control's type comes from the virtual CreateWordIndexControl, which
 * CViewerWordIndexWnd overrides to add tooltip previews.
 */
#include "shell/wordindexhost.h"

#include "search/ui/wordindexui.h"
#include "search/ui/wordindextip.h"
#include "shell/optionscontroller.h"

#include <QResizeEvent>

#include <algorithm>

namespace {

// The display options as the tooltip reads them, each time.
SWIPreviewOptions PreviewOptions()
{
    SWIPreviewOptions options;
    COptionsController* controller = COptionsController::GetInstance();
    // Without a controller or display options, the struct's own defaults stand.
    if (const CWordIndexDisplayOptions* display = controller ? controller->GetWordIndexDisplayOptions() : nullptr) {
        options.showPreview = display->ShowPreview;
        options.previewByQA = display->PreviewByQA;
        options.numLines = display->NumLines;
    }
    return options;
}

}  // namespace

CPubWordIndexWnd::CPubWordIndexWnd(QWidget* parent) : CWnd(parent)
{
    // An empty pane shows the window colour.
    setAutoFillBackground(true);
}

CPubWordIndexWnd::~CPubWordIndexWnd()
{
    // The control's window is taken down while the control still exists; the search box stays
    // until the base class deletes its child widgets.
    delete m_pSplit.data();
    if (m_pControl)
        m_pControl->DestroyWordIndexWindow();
    m_pControl.reset();
}

IWordIndexDisplayRequest* CPubWordIndexWnd::GetDisplayRequest() const
{
    return m_pControl ? m_pControl->GetDisplayRequest() : nullptr;
}

CWISearchComboBox* CPubWordIndexWnd::GetSearchBox() const
{
    return m_pSearchBox.data();
}

CWISearchComboSplit* CPubWordIndexWnd::GetSplitBar() const
{
    return m_pSplit.data();
}

void CPubWordIndexWnd::CreateWordIndexControl()
{
    m_pControl = std::make_unique<CSimpleWordIndexControl>();
}

void CViewerWordIndexWnd::CreateWordIndexControl()
{
    auto control = std::make_unique<CTooltipWordIndexControl>();
    control->SetPreviewOptionsSource(PreviewOptions);
    m_pControl = std::move(control);
}

void CPubWordIndexWnd::SetContentInfo(const CContentId& id, int32_t kind, const std::string& title, bool isImage,
                                      IWordIndexDisplayRequest* display,
                                      IWordIndexVTDocumentContentRequest* documentRequest)
{
    m_contentId = id;
    m_nKind = kind;
    m_strTitle = title;
    // The list is borrowed from the control, so the pointer is cleared before that control goes.
    m_pWordList = nullptr;
    if (m_pControl)
        m_pControl->DestroyWordIndexWindow();
    m_pControl.reset();
    CreateWordIndexControl();

    // Remembered searches are kept per content item.
    delete m_pSearchBox.data();
    // The box and the control need each other: the control's Create takes the box, and
    // CreateSearchBox then takes the control.
    m_pSearchBox = new CWISearchComboBox(id.GetIdText());
    m_pControl->Create(display, m_pSearchBox, SWIItem{id.GetNumber(), id.GetIdText()}, title, this, SWIRect{}, kind);
    m_pSearchBox->CreateSearchBox(this, QRect(), m_pControl.get());
    if (m_pControl->Update(true))
        m_pWordList = m_pControl->GetSimpleWordList().get();
    m_pControl->Show(5);
    m_pSearchBox->show();
    if (!isImage && documentRequest != nullptr)
        m_pControl->SetTextRequest(documentRequest);

    delete m_pSplit.data();
    m_pSplit = new CWISearchComboSplit;
    m_pSplit->CreateSplit(this, QRect());
    // The children were created with empty rectangles and no resize need follow, so they are
    // placed here.
    LayoutChildren(width(), height());
}

// With cy 300 the control gets 273 pixels from y 27; with cy 20 it gets none.
void CPubWordIndexWnd::LayoutChildren(int cx, int cy)
{
    if (m_pSearchBox)
        m_pSearchBox->setGeometry(0, 0, cx, kSearchBoxHeight);
    if (m_pSplit)
        m_pSplit->setGeometry(0, kSearchBoxHeight, cx, kSplitHeight);
    // A host shorter than the two bars gives the control no height rather
    // than a negative one.
    if (m_pControl && m_pControl->Window() != nullptr)
        m_pControl->Window()->setGeometry(0, kSearchBoxHeight + kSplitHeight, cx,
                                          std::max(0, cy - kSearchBoxHeight - kSplitHeight));
}

void CPubWordIndexWnd::resizeEvent(QResizeEvent* event)
{
    CWnd::resizeEvent(event);
    LayoutChildren(event->size().width(), event->size().height());
}
