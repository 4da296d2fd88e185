#include "import/converters/ui/textconversionui.h"

#include "import/converters/ui/importprogress.h"
#include "import/converters/ui/importquery.h"
#include "util/xerr.h"

#include <QApplication>

#include <new>

CTextConversionUI::CTextConversionUI() = default;

CTextConversionUI::~CTextConversionUI() = default;

bool CTextConversionUI::BeginProgress(void*, const std::string& source, int32_t firstPage, int32_t linesPerPage)
{
    m_owner = QApplication::activeWindow();
    m_ownerWasEnabled = m_owner != nullptr && m_owner->isEnabled();
    m_progress.reset(new (std::nothrow) CImportProgress(m_owner));
    if (!m_progress)
        return false;
    if (m_owner != nullptr)
        m_owner->setEnabled(false);
    m_progress->Init(source, firstPage, linesPerPage);
    m_progress->CreateModeless();
    (void)m_progress->Update(firstPage, 1, 1, 0, 100, 0);  // a Cancel is seen at the next update
    return true;
}

bool CTextConversionUI::UpdateProgress(int32_t percent, int32_t page, int32_t line, int32_t pagesFound,
                                       int32_t pagesWithoutLineNumbers)
{
    if (!m_progress)
        return true;
    return m_progress->Update(page, line, pagesFound, pagesWithoutLineNumbers, 100, percent);
}

void CTextConversionUI::EndProgress(int32_t, int32_t)
{
    m_progress.reset();
    if (m_owner != nullptr && m_ownerWasEnabled)
        m_owner->setEnabled(true);
    m_owner = nullptr;
}

bool CTextConversionUI::Query(void*, int32_t lastPage, const std::string& message, int32_t flags, int32_t& answer)
{
    // The wizard pointer is the converter's opaque handle: the query goes
    // over the progress dialog, or whatever window is active.
    QWidget* parent = m_progress ? static_cast<QWidget*>(m_progress.get()) : QApplication::activeWindow();
    return AskImportQuery(parent, lastPage, message, flags, answer);
}

void CTextConversionUI::ShowError()
{
    XErrShowMessage();
}

void InstallTextConversionUI()
{
    static CTextConversionUI ui;
    SetTextConversionUI(&ui);
}
