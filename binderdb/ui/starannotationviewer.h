// The hidden native viewer of the star-annotation reader
// (binderdb/starannotationreader.h): a hidden CViewerTechWnd that loads an
// exhibit's document and reports its star annotations.
//
// Threads: the user-interface thread; CreateHidden answers false on any
// other, or without a widget application.
#pragma once

#include "binderdb/starannotationreader.h"

#include <memory>

class CViewerTechWnd;

class CStarAnnotationViewerWnd : public IStarAnnotationViewer {
public:
    CStarAnnotationViewerWnd();
    ~CStarAnnotationViewerWnd() override;

    bool CreateHidden() override;
    void ViewFile(const std::string& path) override;
    void CloseFile() override;
    void WaitUntilDocumentLoaded() override;
    const CStarAnnotationList& GetStarAnnotations(bool wait) override;

private:
    std::unique_ptr<CViewerTechWnd> m_pWnd;
    CStarAnnotationList m_none;
};

// Makes it the reader's viewer (the case library's entry calls this when
// the library is loaded).
void InstallStarAnnotationViewer();
