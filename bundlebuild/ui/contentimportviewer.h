// The hidden native-document viewer of content import: the document
// viewer's extended window, made hidden (640 x 480, the first pane id), in
// which content import opens a native document to learn whether it reads
// as text. The program installs MakeContentImportViewer as content
// import's viewer factory at start-up.
//
// Threads: the user-interface thread only (the window runs the event loop
// while a document loads).
#pragma once

#include "bundlebuild/contentimport.h"

#include <memory>

class CViewerTechWndEx;

class CContentImportViewerWnd : public IContentImportViewer {
public:
    CContentImportViewerWnd();
    ~CContentImportViewerWnd() override;

    // False when the viewer kit cannot be had or the window not made.
    bool Create() override;
    // False, logged, when the kit refuses the file (no filter for its
    // format, or a kit error).
    bool ViewFile(const std::string& path) override;
    bool IsTextDocumentType() const override;
    void CloseFile() override;

private:
    std::unique_ptr<CViewerTechWndEx> m_window;
};

// A new hidden viewer for content import.
std::unique_ptr<IContentImportViewer> MakeContentImportViewer();
