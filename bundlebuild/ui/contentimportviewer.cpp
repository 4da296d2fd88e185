#include "bundlebuild/ui/contentimportviewer.h"

#include "base/caughtexception.h"
#include "base/sdexception.h"
#include "base/sdlogger.h"
#include "docviewer/ui/viewertechwndex.h"

CContentImportViewerWnd::CContentImportViewerWnd() = default;

CContentImportViewerWnd::~CContentImportViewerWnd()
{
    if (m_window)
        m_window->CloseFile();
}

bool CContentImportViewerWnd::Create()
{
    SDLOG_DEBUG("virtual bool CContentImportViewerWnd::Create()");
    auto window = std::make_unique<CViewerTechWndEx>();
    try {
        if (window->CreateHidden() == 0)
            return false;
    } catch (CSDException* caught) {
        const auto e = TakeException(caught);
        SDLogPPError(e->GetError() + " in CContentImportViewerWnd::Create");
        return false;
    }
    m_window = std::move(window);
    return true;
}

bool CContentImportViewerWnd::ViewFile(const std::string& path)
{
    SDLOG_DEBUG("virtual bool CContentImportViewerWnd::ViewFile(const std::string&)");
    if (!m_window)
        return false;
    try {
        m_window->ViewFile(path);
    } catch (CSDException* caught) {
        // No filter for the format, among others: not a document to import.
        const auto e = TakeException(caught);
        SDLogPPDebug(e->GetError() + " in CContentImportViewerWnd::ViewFile");
        return false;
    }
    m_window->WaitUntilDocumentLoaded();
    return true;
}

bool CContentImportViewerWnd::IsTextDocumentType() const
{
    return m_window && m_window->IsTextDocumentType();
}

void CContentImportViewerWnd::CloseFile()
{
    if (m_window)
        m_window->CloseFile();
}

std::unique_ptr<IContentImportViewer> MakeContentImportViewer()
{
    return std::make_unique<CContentImportViewerWnd>();
}
