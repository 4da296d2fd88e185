#include "docviewer/vtscratchxml.h"

#include "base/sdexception.h"
#include "docviewer/viewertechpageinfo.h"
#include "docviewer/viewertechwordinfo.h"
#include "platform/fs/fs.h"

namespace {

// A new empty file "<folder>/<stem>XXXXXX.xml"; empty on failure.
std::string MakeFile(const std::string& folder, const char* stem)
{
    std::string path = folder + "/" + stem + "XXXXXX.xml";
    const int fd = platform::fs::Current().MakeTemp(path, 4);
    if (fd < 0)
        return {};
    // the file was made empty and nothing written to it: the kit's export fills it
    (void)platform::fs::Current().Close(fd);
    return path;
}

}  // namespace

CViewerTechScratchXml::CViewerTechScratchXml()
{
    if (m_folder.GetPath().empty())
        return;
    m_pageXml = MakeFile(m_folder.GetPath(), "PageXML");
    m_wordXml = MakeFile(m_folder.GetPath(), "OffsetXML");
}

CViewerTechScratchXml::~CViewerTechScratchXml() = default;  // the folder goes with its files

void CViewerTechScratchXml::Create(const std::string& sourcePath)
{
    if (!IsValid())
        ThrowSDExceptionFn(kSDErrorFile, "Unable to create the temporary XML files of the document.", nullptr,
                           __FILE__, __LINE__, true);
    CViewerTechPageInfo::CreatePageXml(sourcePath, m_pageXml);
    CViewerTechWordInfoCreator::CreateWordOffsetXml(sourcePath, m_wordXml);
}
