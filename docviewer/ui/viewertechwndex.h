// CViewerTechWndEx: the native document window with the document's page and
// word information attached. Each ViewFile writes the document's page XML
// and word-offset XML into a private temporary folder (CViewerTechScratchXml),
// reads them into a CViewerTechPageInfo and a CViewerTechWordInfo and hands
// both to the base window, which then answers text, word and page questions
// from them instead of asking the kit. It also copies the selection with its
// citation (star pages, else the page citation, "(Exhibit 12 at 3-4.)").
//
// A document whose informations cannot be made is still shown (the base
// asks the kit then); the log says why. CloseFile, a failed ViewFile,
// another ViewFile and destruction remove both informations and the
// temporary folder with its files.
//
// Ownership: owns both informations and the temporary files; the owner
// (notified when a document has loaded) and the error listeners are the
// caller's.
// Threads: the user-interface thread only.
#pragma once

#include "docviewer/ui/viewertechwnd.h"

#include <memory>
#include <string>
#include <vector>

class CViewerTechPageInfo;
class CViewerTechWordInfo;
class CViewerTechScratchXml;

// Told when the window's document has loaded.
class IViewerTechWndExNotifier {
public:
    virtual ~IViewerTechWndExNotifier() = default;
    // Answers whether the document is paged (the window ignores it).
    virtual bool OnDocumentLoaded() { return false; }
};

// Told of the viewer's errors; answers whether it dealt with one.
class IViewerTechErrorListener {
public:
    virtual bool OnViewerError(uint32_t /*code*/, const std::string& /*text*/) { return true; }
    virtual ~IViewerTechErrorListener() = default;
};

class CViewerTechWndEx : public CViewerTechWnd {
public:
    explicit CViewerTechWndEx(IViewerTechWndExNotifier* owner = nullptr, QWidget* parent = nullptr);
    ~CViewerTechWndEx() override;

    void ViewFile(const std::string& path) override;
    void CloseFile() override;
    void OnDocumentLoaded() override;
    void CopySelectionToClipboardWithCitation() override;

    // The text CopySelectionToClipboardWithCitation puts on the clipboard.
    std::string GetSelectionTextWithCitation();

    CViewerTechPageInfo* GetPageInfo() const { return m_pPageInfo.get(); }
    CViewerTechWordInfo* GetWordInfo() const { return m_pWordInfo.get(); }

    void AddErrorListener(IViewerTechErrorListener* listener);
    void RemoveErrorListener(IViewerTechErrorListener* listener);
    const std::vector<IViewerTechErrorListener*>& GetErrorListeners() const { return m_errorListeners; }

private:
    void CleanUp();

    std::unique_ptr<CViewerTechPageInfo> m_pPageInfo;
    std::unique_ptr<CViewerTechWordInfo> m_pWordInfo;
    std::unique_ptr<CViewerTechScratchXml> m_pScratch;
    IViewerTechWndExNotifier* m_pOwner;
    std::vector<IViewerTechErrorListener*> m_errorListeners;
};
