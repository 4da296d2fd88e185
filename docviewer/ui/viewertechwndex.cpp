#include "docviewer/ui/viewertechwndex.h"

#include "base/caughtexception.h"
#include "base/sdlogger.h"
#include "docviewer/copywithreference.h"
#include "docviewer/ui/viewertechapi.h"
#include "docviewer/viewertechpageinfo.h"
#include "docviewer/viewertechwordinfo.h"
#include "docviewer/vtscratchxml.h"
#include "util/ui/dialoghelpers.h"

#include <algorithm>

CViewerTechWndEx::CViewerTechWndEx(IViewerTechWndExNotifier* owner, QWidget* parent)
    : CViewerTechWnd(parent), m_pOwner(owner)
{
}

CViewerTechWndEx::~CViewerTechWndEx()
{
    // The base closes its file while it goes; nothing of ours must be left
    // for that close to reach.
    CleanUp();
}

void CViewerTechWndEx::ViewFile(const std::string& path)
{
    CViewerTechWnd::ViewFile(path);
    try {
        m_pPageInfo = std::make_unique<CViewerTechPageInfo>();
        m_pWordInfo = std::make_unique<CViewerTechWordInfo>();
        // Both files lie in a private folder of their own, which goes with
        // the scratch object on every path.
        m_pScratch = std::make_unique<CViewerTechScratchXml>();
        m_pScratch->Create(path);
        if (!m_pPageInfo->Open(m_pScratch->GetPageXmlPath(), true)) {
            SDLogPPWarnF("Unable to create Page List for Viewer Technology file '%s'.", path.c_str());
            CleanUp();
            return;
        }
        if (!m_pWordInfo->OpenOffsetXML(m_pScratch->GetWordXmlPath(), m_pPageInfo.get(), true)) {
            SDLogPPWarnF("Unable to create Word List for Viewer Technology file '%s'.", path.c_str());
            CleanUp();
            return;
        }
        SetInformation(m_pWordInfo.get(), m_pPageInfo.get());
        return;
    } catch (CSDException* caught) {
        LogSDException(TakeException(caught).release(), __FILE__, __LINE__, true);
    } catch (CException* caught) {
        LogMFCException(TakeException(caught).release(), __FILE__, __LINE__);
    } catch (...) {
        // Logged here and the document stays shown: the informations only add.
        LogUnknownException(__FILE__, __LINE__);
    }
    SDLogPPErrorF("Unable to create files for Viewer Technology file '%s'. Cleaning up and moving on.", path.c_str());
    CleanUp();
}

void CViewerTechWndEx::CleanUp()
{
    SetInformation(nullptr, nullptr);
    if (m_pWordInfo)
        m_pWordInfo->Close();
    if (m_pPageInfo)
        m_pPageInfo->Close();
    m_pWordInfo.reset();
    m_pPageInfo.reset();
    m_pScratch.reset();
}

void CViewerTechWndEx::CloseFile()
{
    CViewerTechWnd::CloseFile();
    CleanUp();
}

void CViewerTechWndEx::OnDocumentLoaded()
{
    if (m_pOwner != nullptr)
        (void)m_pOwner->OnDocumentLoaded();  // whether the owner shows the first page is the owner's own state
}

std::string CViewerTechWndEx::GetSelectionTextWithCitation()
{
    uint32_t start = 0, end = 0;
    CViewerTechApi(GetViewerWindow()).GetSelectionOffsets(start, end);
    const std::string text = GetText(start, end);
    const std::string citation =
        GetSelectionCitation(start, end, GetCopyWithReference(), &GetStarAnnotations(false), GetCitationTitle(),
                             GetCitationReference(), m_pPageInfo.get());
    return AppendCitationToCopy(text, citation);
}

void CViewerTechWndEx::CopySelectionToClipboardWithCitation()
{
    // a clipboard that cannot be opened is logged by the copy; nothing else is lost
    (void)CopyTextToClipboard(this, GetSelectionTextWithCitation());
}

void CViewerTechWndEx::AddErrorListener(IViewerTechErrorListener* listener)
{
    if (listener != nullptr &&
        std::find(m_errorListeners.begin(), m_errorListeners.end(), listener) == m_errorListeners.end())
        m_errorListeners.push_back(listener);
}

void CViewerTechWndEx::RemoveErrorListener(IViewerTechErrorListener* listener)
{
    m_errorListeners.erase(std::remove(m_errorListeners.begin(), m_errorListeners.end(), listener),
                           m_errorListeners.end());
}
