#include "docviewer/ui/stellentctlr.h"

#include "base/sdlogger.h"
#include "bundle/pexfile.h"
#include "docviewer/viewertechpages.h"

namespace bnd {

namespace {

std::unique_ptr<CStellentCtlr>& Slot()
{
    static std::unique_ptr<CStellentCtlr> controller;
    return controller;
}

ExhibitPathLookup& Lookup()
{
    static ExhibitPathLookup lookup;
    return lookup;
}

}  // namespace

CStellentCtlr* CStellentCtlr::GetInstance()
{
    std::unique_ptr<CStellentCtlr>& slot = Slot();
    if (!slot) {
        // Kept before it is initialised: a window that throws on creation
        // leaves the controller, which is not initialised again.
        slot.reset(new CStellentCtlr);
        (void)slot->Initialize();  // a window that does not create has told the user (the kit's load box) or thrown
    }
    return slot.get();
}

bool CStellentCtlr::HasInstance()
{
    return Slot() != nullptr;
}

void CStellentCtlr::DestroyInstance()
{
    Slot().reset();
}

void CStellentCtlr::SetExhibitPathLookup(ExhibitPathLookup lookup)
{
    Lookup() = std::move(lookup);
}

CStellentCtlr::CStellentCtlr() = default;

CStellentCtlr::~CStellentCtlr()
{
    UnsubscribeAll();
    // The package's extracted document goes after the window let go of it.
    if (m_pExhibitFile)
        m_window.CloseFile();
    m_pExhibitFile.reset();
    m_pPages.reset();
}

bool CStellentCtlr::Initialize()
{
    // Hidden: a child style without WS_VISIBLE, under no parent.
    if (!m_window.Create(nullptr, nullptr, kWsChild, QRect(0, 0, kWindowWidth, kWindowHeight), nullptr, kWindowId))
        return false;
    m_pExhibitFile.reset();
    m_pPages.reset();
    SDLogPPDebug("CStellentCtlr Initialized");
    for (int32_t source : kClosingSources)
        Subscribe(source, kDocumentClosingCode);
    return true;
}

bool CStellentCtlr::SetCurrentDocument(const std::string& id, int32_t dataType, bool loadPages)
{
    SDLogPPDebug("bool bnd::CStellentCtlr::SetCurrentDocument(const CString&, CPubDataTypes::DataType, bool)");
    if (dataType != kDocumentDataType)
        return false;
    const ExhibitPathLookup& lookup = Lookup();
    const std::string path = lookup ? lookup(CContentId(0, id)) : std::string();
    LoadDocumentInWindow(path, loadPages);
    return true;
}

void CStellentCtlr::LoadDocumentInWindow(const std::string& path, bool loadPages)
{
    SDLogPPDebug("void bnd::CStellentCtlr::LoadDocumentInWindow(const CString&, bool)");
    if (path != m_strCurrentDocument) {
        m_pPages.reset();
        if (m_pExhibitFile) {
            m_window.CloseFile();
            m_pExhibitFile.reset();
        }
        // The old document is closed now: should the new package not open,
        // asking for the old one again must open it, not find it "shown".
        m_strCurrentDocument.clear();
        m_pExhibitFile = CPEXFileFactory::OpenTextPEXFile(path);
        if (m_pExhibitFile) {
            std::string document;
            if (m_pExhibitFile->GetFile(document)) {
                m_window.ViewFile(document);
                m_window.WaitUntilDocumentLoaded();
            }
        }
        m_strCurrentDocument = path;
    }
    if (loadPages && m_pExhibitFile && !m_pPages) {
        std::string pageXml;
        auto pages = std::make_unique<CViewerTechPages>();
        if (m_pExhibitFile->GetPageMLFile(pageXml))
            pages->LoadPageXml(pageXml);
        m_pPages = std::move(pages);
    }
}

TXGlobalHandle CStellentCtlr::GetAnnotatedBitmap(int32_t page, uint32_t colour, const std::vector<VT_RANGE>& ranges,
                                                 int32_t dpi)
{
    SDLogPPDebug("HBITMAP bnd::CStellentCtlr::GetAnnotatedBitmap(int, COLORREF, CArray<VT_RANGE>&, int)");
    m_window.ClearAnnotations();
    for (const VT_RANGE& range : ranges)
        m_window.AddAnnotation(0, 0, 0, colour, range.start, range.end, CViewerTechWnd::kAnnotationHighlight);
    return m_window.DrawPageToBitmap(page, dpi);
}

void CStellentCtlr::CloseCurrentFile()
{
    SDLogPPDebug("virtual void bnd::CStellentCtlr::CloseCurrentFile()");
    if (m_pExhibitFile) {
        m_window.CloseFile();
        m_strCurrentDocument.clear();
        m_pExhibitFile.reset();
    }
    m_pPages.reset();
}

void CStellentCtlr::Consume(CDrxEvent* event)
{
    if (event == nullptr || event->GetCode() != kDocumentClosingCode)
        return;
    // The event's text carries the path of the document being removed.
    if (!m_strCurrentDocument.empty() && event->GetText() == m_strCurrentDocument)
        CloseCurrentFile();
}

}  // namespace bnd
