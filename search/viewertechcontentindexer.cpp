#include "search/viewertechcontentindexer.h"

#include "base/caughtexception.h"
#include "base/sdlogger.h"
#include "bundle/pexfile.h"

#include <memory>

namespace {

constexpr const char* kLogSource = "ViewerTechContentIndexer";

void LogError(const std::string& message, int line, const char* signature)
{
    if (SDLoggingAtLevel(3))
        SDLogPPError(SDLocatedText(message, kLogSource, line, signature));
}

// The package opened as a text exhibit and its page XML and word-offset XML
// extracted; false (logged) when any of it fails. pageML: the page XML's
// path.
bool ExtractWordMembers(const std::string& path, std::string& pageML)
{
    try {
        std::unique_ptr<CPEXFile> pex = CPEXFileFactory::OpenTextPEXFile(path);
        std::string words;
        return pex != nullptr && pex->GetPageMLFile(pageML) && pex->GetOcrFile(words);
    } catch (CSDException* caught) {
        const auto e = TakeException(caught);
        LogError(e->GetDevString(), __LINE__, __PRETTY_FUNCTION__);
    }
    return false;
}

}  // namespace

CViewerTechContentIndexer::CViewerTechContentIndexer()
{
    SDLogPPDebug(__PRETTY_FUNCTION__);
}

CViewerTechContentIndexer::~CViewerTechContentIndexer()
{
    SDLogPPDebug(__PRETTY_FUNCTION__);
    Close();
}

bool CViewerTechContentIndexer::Open(const std::string& path, bool repair)
{
    SDLogPPDebug(__PRETTY_FUNCTION__);
    Close();
    if (repair && !FixPEXFile(path, m_bRepaired))
        SDLogPPWarnF("Unable to fix the PEX file %s.", path.c_str());
    // Finding the members is as far as this build reads: the page
    // information and word information readers are the viewer's.
    std::string pageML;
    if (ExtractWordMembers(path, pageML))
        LogError("Unable to open " + pageML + ".", __LINE__, __PRETTY_FUNCTION__);
    LogError("Unable to open the PEX file " + path + ".", __LINE__, __PRETTY_FUNCTION__);
    return false;
}

bool CViewerTechContentIndexer::Close()
{
    m_bRepaired = false;
    return true;
}

uint16_t CViewerTechContentIndexer::GetNumPages()
{
    SDLogPPDebug(__PRETTY_FUNCTION__);
    return 0;
}

bool CViewerTechContentIndexer::GetNextWord(std::string&, uint16_t&, uint32_t&, uint8_t&)
{
    return false;
}

bool CViewerTechContentIndexer::FixPEXFile(const std::string&, bool& repaired)
{
    // A fresh page XML is written by the viewer kit, which this build lacks.
    repaired = false;
    return false;
}
