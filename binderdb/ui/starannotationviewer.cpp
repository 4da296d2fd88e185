#include "binderdb/ui/starannotationviewer.h"

#include "docviewer/ui/viewertechwnd.h"

CStarAnnotationViewerWnd::CStarAnnotationViewerWnd() = default;

CStarAnnotationViewerWnd::~CStarAnnotationViewerWnd() = default;

bool CStarAnnotationViewerWnd::CreateHidden() {
    auto wnd = std::make_unique<CViewerTechWnd>();
    if (wnd->CreateHidden() == 0)
        return false;
    m_pWnd = std::move(wnd);
    return true;
}

void CStarAnnotationViewerWnd::ViewFile(const std::string& path) {
    if (m_pWnd)
        m_pWnd->ViewFile(path);
}

void CStarAnnotationViewerWnd::CloseFile() {
    if (m_pWnd)
        m_pWnd->CloseFile();
}

void CStarAnnotationViewerWnd::WaitUntilDocumentLoaded() {
    if (m_pWnd)
        m_pWnd->WaitUntilDocumentLoaded();
}

const CStarAnnotationList& CStarAnnotationViewerWnd::GetStarAnnotations(bool wait) {
    return m_pWnd ? m_pWnd->GetStarAnnotations(wait) : m_none;
}

void InstallStarAnnotationViewer() {
    SetStarAnnotationViewerFactory([] { return std::make_unique<CStarAnnotationViewerWnd>(); });
}
