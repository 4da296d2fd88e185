/*
 * Rebuilds a package around a rescaled copy of its OCR file. FixPex has ExtractImageOCRData open
 * the source, and that in turn has IsPdfExhibit fill m_aux; the rest of FixPex reads its pages and
 * GUID from there. The order therefore matters: m_aux is null until IsPdfExhibit has run, and each
 * run replaces it.
 */
#include "bundlebuild/ocr/ocrfixer.h"

#include "base/caughtexception.h"
#include "base/sdexception.h"
#include "base/sdlogger.h"
#include "bundle/pexfile.h"
#include "bundlebuild/ocr/ocrxmldoc.h"
#include "base/lascii.h"

#include <vector>

COCRfixer::COCRfixer(std::string sourcePath) : m_sourcePath(std::move(sourcePath)) {}

COCRfixer::~COCRfixer() = default;

bool COCRfixer::IsPdfExhibit(IPEXFile& pex)
{
    SDLOG_DEBUG("bool COCRfixer::IsPdfExhibit(IPEXFile&)");
    m_aux = std::make_unique<CPexAuxData>();
    if (!pex.ReadAuxData(m_aux.get(), 0xFFFFFFFFu) || m_aux->Pages.empty())
        return false;
    const CPexAuxDataPage& first = *m_aux->Pages.front();
    // The member's name, or the file it was made from when the member has
    // none.
    const std::string& name = first.File.FileName.empty() ? first.Original : first.File.FileName;
    return QVFC::AsciiEndsWithNoCase(name, ".pdf");
}

std::unique_ptr<IPEXFile> COCRfixer::ExtractImageOCRData(const std::string& sourcePath, std::string& ocrPath)
{
    SDLOG_DEBUG("IPEXFile* COCRfixer::ExtractImageOCRData(const CString&, CString&)");
    std::unique_ptr<IPEXFile> pex;
    try {
        pex = CPEXFileFactory::OpenPEXFile(sourcePath);
    } catch (CSDException* caught) {
        const auto e = TakeException(caught);
        SDLogPPWarn(e->GetDevString());
        return nullptr;
    }
    if (!pex)
        return nullptr;
    if (!IsPdfExhibit(*pex)) {
        SDLOG_DEBUG("COCRfixer; exhibit is not a pdf.");
        return nullptr;
    }
    if (!pex->GetOcrFile(ocrPath)) {
        SDLogPPDebugF("Unable to extract from PEX File '%s'. Cannot index this file.", sourcePath.c_str());
        return nullptr;
    }
    return pex;
}

bool COCRfixer::FixPex(bool scaleUp, const std::string& destinationPath)
{
    SDLOG_DEBUG("bool COCRfixer::FixPex(bool, const CString&)");
    std::string ocrPath;
    std::unique_ptr<IPEXFile> pex = ExtractImageOCRData(m_sourcePath, ocrPath);
    if (!pex)
        return false;

    // Page files are collected in the order of the aux data's pages. One that cannot be had ends
    // the call before anything is built.
    std::vector<std::string> pages;
    for (const auto& entry : m_aux->Pages) {
        std::string path;
        if (!pex->GetPageFile(entry.get(), path))
            return false;
        pages.push_back(path);
    }

    // Both are doubles, so 150 / 300 gives 0.5 and not 0. The getters are virtual: a subclass can
    // change the ratio.
    const double factor =
        scaleUp ? GetHighResolution() / GetLowResolution() : GetLowResolution() / GetHighResolution();
    COCRData data(ocrPath, m_aux->GUID);
    // The OCR file is read in full and then written back to the same path, so the build below
    // picks up the scaled boxes from ocrPath. pex has to stay alive until then, as the file goes
    // with it.
    if (!data.LoadFromSource(true) || !data.SaveToFile(ocrPath, factor)) {
        SDLogPPErrorF("Could not copy OCR xml file for pex %s", destinationPath.c_str());
        return false;
    }
    SDLogPPInfoF("resampled OCR file for pex %s", destinationPath.c_str());

    // A single PDF entry holds all the exhibit's pages: its own page count
    // goes with it, not the number of entries.
    const uint32_t pagesOfSingle = m_aux->Pages.size() == 1 ? m_aux->Pages.front()->Pages : 1;
    CPexAuxData aux(*m_aux);
    return CPEXFileFactory::ConstructImagePEXFile(destinationPath, &pages, &aux, pagesOfSingle, ocrPath) ==
           kPexBuildOk;
}
