// bnd::CStellentCtlr: draws pages of native exhibits into bitmaps without
// showing them, for the bundle exporter. It owns one hidden native document
// window (CViewerTechWndEx, no owner), opens an exhibit's package in it,
// loads the package's page markup on request and draws a page with
// highlighted ranges.
//
// The exhibit's package path comes from the program through the look-up
// it installs (SetExhibitPathLookup), not from the bundle manager: this
// library stands below the program's managers.
//
// An event of code 28 from the sources 8200, 9000 or 9900 whose text is the
// path of the document shown now closes that document (the document is
// being removed).
//
// Lifecycle: one controller per process, made by the first GetInstance.
// The program destroys it at shut-down (DestroyInstance) before it lets go
// of the kit, so that no window outlives the application object.
//
// Failures: SetCurrentDocument and LoadDocumentInWindow pass on what the
// package and the window throw (CSDException*); a package that holds no
// document leaves no document open. Drawing failures give a null bitmap.
//
// Threads: the user-interface thread; loading pumps the window's events.
#pragma once

#include "bundle/bundleevents.h"
#include "docviewer/ui/viewertechwndex.h"
#include "util/eventbus.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CPEXFile;
class CViewerTechPages;

namespace bnd {

// A range of character offsets of the document's text, start then end.
struct VT_RANGE {
    uint32_t start = 0;
    uint32_t end = 0;
};
static_assert(sizeof(VT_RANGE) == 8);

// The package path of a bundle document; empty when there is none.
using ExhibitPathLookup = std::function<std::string(const CContentId& id)>;

class CStellentCtlr : public CEventConsumer {
public:
    // The event that names a document being removed, and its sources in
    // the order the controller subscribes.
    static constexpr int32_t kDocumentClosingCode = DrxEventCode::kClosing;
    static constexpr int32_t kClosingSources[] = {DrxEventType::kResearchController, DrxEventType::kPleadingController,
                                                  DrxEventType::kDocumentController};
    // Only bundle documents are drawn.
    static constexpr int32_t kDocumentDataType = CPubDataTypes::Document;
    // The hidden window's size and control id.
    static constexpr int kWindowWidth = 640;
    static constexpr int kWindowHeight = 480;
    static constexpr int kWindowId = CViewerTechWnd::kHiddenControlId;
    static constexpr uint32_t kWsChild = 0x40000000;

    // The controller, made and initialised on the first call.
    static CStellentCtlr* GetInstance();
    // Whether one exists (asking makes none).
    static bool HasInstance();
    // Destroys the controller: its document closed, its window gone.
    static void DestroyInstance();
    // The look-up SetCurrentDocument asks; an empty one removes it.
    static void SetExhibitPathLookup(ExhibitPathLookup lookup);

    ~CStellentCtlr() override;
    CStellentCtlr(const CStellentCtlr&) = delete;
    CStellentCtlr& operator=(const CStellentCtlr&) = delete;

    // Creates the hidden window and subscribes to the closing events;
    // false when the window cannot be made.
    bool Initialize();
    // Loads the bundle document with that id text (data type 1 only:
    // false for any other, nothing loaded).
    bool SetCurrentDocument(const std::string& id, int32_t dataType, bool loadPages);
    // Opens the package at path unless it is the one shown; with loadPages
    // also reads its page markup, once per document.
    void LoadDocumentInWindow(const std::string& path, bool loadPages);
    // Page (from 0) drawn at dpi with each range highlighted in colour; the
    // caller owns the bitmap. Earlier highlights are gone.
    TXGlobalHandle GetAnnotatedBitmap(int32_t page, uint32_t colour, const std::vector<VT_RANGE>& ranges,
                                      int32_t dpi);
    virtual void CloseCurrentFile();

    void Consume(CDrxEvent* event) override;
    std::string ConsumerName() const override { return "CStellentCtlr"; }

    const std::string& GetCurrentDocument() const { return m_strCurrentDocument; }
    bool HasExhibitFile() const { return m_pExhibitFile != nullptr; }
    const CViewerTechPages* GetPages() const { return m_pPages.get(); }
    CViewerTechWndEx& GetWindow() { return m_window; }

protected:
    CStellentCtlr();

private:
    std::string m_strCurrentDocument;
    std::unique_ptr<CPEXFile> m_pExhibitFile;
    CViewerTechWndEx m_window{nullptr};
    std::unique_ptr<CViewerTechPages> m_pPages;
};

}  // namespace bnd
