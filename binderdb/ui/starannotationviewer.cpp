/*
 * Lets the star-annotation reader load documents in a hidden CViewerTechWnd through its own viewer
 * interface. CreateHidden has to succeed first: until it does, the file calls do nothing and
 * GetStarAnnotations hands back m_none, which nothing here fills.
 */
#include "binderdb/ui/starannotationviewer.h"

#include "docviewer/ui/viewertechwnd.h"

#include <QApplication>
#include <QThread>

CStarAnnotationViewerWnd::CStarAnnotationViewerWnd() = default;

CStarAnnotationViewerWnd::~CStarAnnotationViewerWnd() = default;

bool CStarAnnotationViewerWnd::CreateHidden() {
    // A window needs the widget application's own thread; a host without
    // one (or a worker thread) gets no viewer, only the cached marks.
    auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (application == nullptr || QThread::currentThread() != application->thread())
        return false;
    auto wnd = std::make_unique<CViewerTechWnd>();
    if (wnd->CreateHidden() == 0)
        return false;
    // Kept only once the native window exists, so a failed creation leaves m_pWnd as it was and
    // the other methods can test it alone.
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
    // Both branches return a reference, so the result must not outlive this viewer.
    return m_pWnd ? m_pWnd->GetStarAnnotations(wait) : m_none;
}

void InstallStarAnnotationViewer() {
    SetStarAnnotationViewerFactory([] { return std::make_unique<CStarAnnotationViewerWnd>(); });
}
