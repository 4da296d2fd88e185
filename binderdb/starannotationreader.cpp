#include "binderdb/starannotationreader.h"

#include "base/caughtexception.h"
#include "base/sdexception.h"
#include "base/sdlogger.h"
#include "bundle/pexfile.h"
#include "util/xfilename.h"
#include "util/xtemp.h"

#include <exception>
#include <mutex>

namespace {

std::mutex g_factoryMutex;
CStarAnnotationViewerFactory& Factory() {
    static CStarAnnotationViewerFactory factory;
    return factory;
}

bool Fail(const std::string& message) {
    SDLOG_ERROR(message + "\tStarAnnotationReader");
    return false;
}

}  // namespace

void SetStarAnnotationViewerFactory(CStarAnnotationViewerFactory factory) {
    std::lock_guard<std::mutex> lock(g_factoryMutex);
    Factory() = std::move(factory);
}

CStarAnnotationReader::~CStarAnnotationReader() = default;

std::string CStarAnnotationReader::ExtractGUID(const std::string& path) {
    const std::string title = XBaseFileName(path).GetTitle();
    SDLogPPDebug("PEX file GUID = " + title);
    return title;
}

const CStarAnnotationList& CStarAnnotationReader::GetAnnotations() {
    if (m_bCreatedCache && m_pViewer)
        return m_pViewer->GetStarAnnotations(true);
    return m_annotations;
}

bool CStarAnnotationReader::LoadFromFile(const std::string& pexPath) {
    SDLogPPDebug("Reading star annotations for PEX file " + pexPath);
    if (!m_pDB)
        return Fail("No case database for star annotations.");
    const std::string guid = ExtractGUID(pexPath);
    const std::string cachePath = m_pDB->GetStarAnnotationPath(guid);
    SDLogPPDebug("Star annotations XML file is " + cachePath);
    if (cachePath.empty())
        return Fail("No star annotation file for PEX file " + pexPath);

    if (m_pDB->ContentFileExists(23, guid)) {
        m_annotations.clear();
        CStarAnnotationXMLFile file;
        if (!file.Load(cachePath, m_annotations))
            return Fail("Failed to load start annotations from XML file " + cachePath);
        m_bCreatedCache = false;
        return true;
    }
    SDLogPPDebug("Star annotations XML file path does not exist.");

    // The package's exceptions (missing, unreadable, an image) are the caller's.
    const std::unique_ptr<CPEXFile> package = CPEXFileFactory::OpenTextPEXFile(pexPath);
    if (!package)
        return Fail("Failed to open PEX file.");
    std::string primary;
    if (!package->GetFile(primary))
        return Fail("Failed to extract primary file from PEX file.");
    SDLogPPDebug("Extracted primary file from the PEX file " + primary);

    if (m_pViewer) {
        m_pViewer->CloseFile();
    } else {
        CStarAnnotationViewerFactory factory;
        {
            std::lock_guard<std::mutex> lock(g_factoryMutex);
            factory = Factory();
        }
        std::unique_ptr<IStarAnnotationViewer> viewer = factory ? factory() : nullptr;
        if (!viewer || !viewer->CreateHidden())
            return Fail("Failed to create hidden viewer tech window.");
        m_pViewer = std::move(viewer);
    }
    try {
        m_pViewer->ViewFile(primary);
    } catch (CSDException* caught) {
        ReportSDException(TakeException(caught).release(), nullptr, true);
        return false;
    } catch (CException* caught) {
        ReportMFCException(TakeException(caught).release(), nullptr);
        return false;
    } catch (...) {  // the viewer's failure, reported to the user
        ReportUnknownException(nullptr);
        return false;
    }
    m_pViewer->WaitUntilDocumentLoaded();

    CTempFile temp(true);
    if (temp.IsFailed() || temp.GetFileName().empty())
        return Fail("Failed to create temp file for star annotation XML.");
    CStarAnnotationXMLFile file;
    if (!file.Save(temp.GetFileName(), m_pViewer->GetStarAnnotations(true)))
        return Fail("Failed to save star annotation XML file " + temp.GetFileName());
    if (!m_pDB->PutFile(23, temp.GetFileName(), guid))
        return Fail("Failed to create new star annotation XML file.");
    m_bCreatedCache = true;
    return true;
}
