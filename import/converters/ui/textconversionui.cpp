#include "import/converters/ui/textconversionui.h"

#include "import/converters/ui/importprogress.h"
#include "import/converters/ui/importquery.h"
#include "util/xerr.h"

#include <QApplication>

#include <new>

CTextConversionUI::CTextConversionUI() = default;

CTextConversionUI::~CTextConversionUI() = default;

bool CTextConversionUI::BeginProgress(void* wizard, const std::string& source, int32_t firstPage,
                                      int32_t linesPerPage)
{
    // The wizard's window, not whichever window happens to be active.
    m_owner = static_cast<QWidget*>(wizard);
    m_ownerWasEnabled = m_owner != nullptr && m_owner->isEnabled();
    m_progress.reset(new (std::nothrow) CImportProgress(m_owner));
    if (!m_progress)
        return false;
    if (m_owner != nullptr) {
        m_owner->setEnabled(false);
        // A window is enabled on its own: else it would follow its owner
        // and its Cancel could not be pressed.
        m_progress->setEnabled(true);
    }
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

CXmlConversionUI::CXmlConversionUI() = default;

CXmlConversionUI::~CXmlConversionUI() = default;

bool CXmlConversionUI::Begin(void* owner, const std::string& source, int32_t firstPage, int32_t linesPerPage,
                             int32_t pageCount)
{
    // The wizard's window, not whichever window happens to be active.
    m_owner = static_cast<QWidget*>(owner);
    m_ownerWasEnabled = m_owner != nullptr && m_owner->isEnabled();
    m_progress.reset(new (std::nothrow) CImportProgress(m_owner));
    if (!m_progress)
        return false;
    if (m_owner != nullptr) {
        m_owner->setEnabled(false);
        // A window is enabled on its own: else it would follow its owner
        // and its Cancel could not be pressed.
        m_progress->setEnabled(true);
    }
    // An empty range would make a busy bar.
    m_pageCount = pageCount > 0 ? pageCount : 1;
    m_progress->Init(source, firstPage, linesPerPage);
    m_progress->CreateModeless();
    return true;
}

bool CXmlConversionUI::Update(int32_t pageNumber, int32_t line, int32_t pagesWritten, int32_t position)
{
    if (!m_progress)
        return true;
    return m_progress->Update(pageNumber, line, pagesWritten, 0, m_pageCount, position);
}

void CXmlConversionUI::End()
{
    m_progress.reset();
    if (m_owner != nullptr && m_ownerWasEnabled)
        m_owner->setEnabled(true);
    m_owner = nullptr;
}

void InstallXmlConversionUI()
{
    static CXmlConversionUI ui;
    SetXmlConversionProgress(&ui);
}
