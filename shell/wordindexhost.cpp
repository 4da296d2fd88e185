#include "shell/wordindexhost.h"

#include "search/ui/wordindexui.h"

#include <QResizeEvent>

#include <algorithm>

CPubWordIndexWnd::CPubWordIndexWnd(QWidget* parent) : CWnd(parent)
{
    // An empty pane shows the window colour.
    setAutoFillBackground(true);
}

CPubWordIndexWnd::~CPubWordIndexWnd()
{
    delete m_pSplit.data();
    if (m_pControl)
        m_pControl->ReleaseWindow();
    m_pControl.reset();
}

IBaseContentDisplayRequest* CPubWordIndexWnd::GetDisplayRequest() const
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
    m_pControl = std::make_unique<CTooltipWordIndexControl>();
}

void CPubWordIndexWnd::SetContentInfo(const CContentId& id, int32_t kind, const std::string& title, bool isImage,
                                      IBaseContentDisplayRequest* display,
                                      IWordIndexVTDocumentContentRequest* documentRequest)
{
    m_contentId = id;
    m_nKind = kind;
    m_strTitle = title;
    m_pControl.reset();
    CreateWordIndexControl();

    // Remembered searches are kept per content item.
    delete m_pSearchBox.data();
    m_pSearchBox = new CWISearchComboBox(id.GetIdText());
    m_pControl->Create(display, m_pSearchBox, id.GetIdText(), title, this, QRect(), kind);
    m_pSearchBox->Create(this, QRect(), m_pControl->SearchTarget());
    m_pWordList = m_pControl->Update(true);
    m_pControl->Show(5);
    m_pSearchBox->show();
    if (!isImage && documentRequest != nullptr)
        m_pControl->SetDocumentRequest(documentRequest);

    delete m_pSplit.data();
    m_pSplit = new CWISearchComboSplit;
    m_pSplit->Create(this, QRect());
    LayoutChildren(width(), height());
}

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
