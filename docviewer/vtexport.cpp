// The calls into the viewer kit's export: the page XML of the page table and
// the page information, and the word-offset XML with its character-set
// retry. Kept apart (library qvdocviewer_export) so that the readers link
// without the kit.
#include "base/sdexception.h"
#include "docviewer/viewertechpageinfo.h"
#include "docviewer/viewertechpages.h"
#include "docviewer/viewertechwordinfo.h"
#include "docviewer/vtdetail_p.h"
#include "base/lascii.h"
#include "adapters/docview/docviewkit.h"
#include "platform/fs/fs.h"
#include "util/nativepath.h"
#include "util/pathfs.h"
#include "util/xfilename.h"
#include "util/xmldoc.h"


namespace {

// The kit opens files by native name; a stored path is converted on the way.
uint32_t OpenKitDocument(DAHandle* document, const pathfs::FilePath& path)
{
    return DAOpenDocument(document, kDASpecAnsiPath, path.c_str(), 0);
}

uint32_t OpenKitExport(DAHandle document, uint32_t format, const pathfs::FilePath& path, EXHandle* exported)
{
    return EXOpenExport(document, format, kDASpecAnsiPath, path.c_str(), 0, 0, nullptr, nullptr, exported);
}

std::string KitErrorText(uint32_t code)
{
    char buffer[kDAErrorStringSize] = {};
    // an unknown code leaves the buffer empty, and an empty text is the answer then
    (void)DAGetErrorString(code, buffer, sizeof buffer);
    buffer[sizeof buffer - 1] = '\0';
    return buffer;
}

void SetOption(DAHandle document, DAOption option, uint32_t value)
{
    // an option the kit refuses leaves its default: the export runs with it and answers for itself
    (void)DASetOption(document, option, &value, sizeof value);
}

void RemoveFile(const std::string& path)
{
    // a missing old file is the usual case; a stale one left is overwritten by the export
    (void)pathfs::Remove(StoredPath(path));
}

[[noreturn]] void Raise(const char* format, const std::string& path, uint32_t code, const char* file, int line)
{
    const std::string text = vtdetail::Format(format, path.c_str(), KitErrorText(code).c_str());
    ThrowSDExceptionFn(kSDErrorInvalidData, text.c_str(), nullptr, file, static_cast<unsigned long>(line), true);
}

// A trace line before each kit call, when debugging.
#define VT_TRACE_STEP(step)                                                                    \
    do {                                                                                       \
        if (SDLoggingAtLevel(0))                                                               \
            SDLogPP(0, SDLocatedText((step), __FILE__, __LINE__, __PRETTY_FUNCTION__));         \
    } while (0)

}  // namespace

// ------------------------------------------------------------ page table

void CViewerTechPages::Open(const std::string& sourcePath, const std::string& xmlPath)
{
    DAHandle document = nullptr;
    if (OpenKitDocument(&document, StoredPath(sourcePath)) != kKitOk)
        return;
    SetOption(document, kDAOptionExportFormatting, kDAExportFormattingOn);

    EXHandle exported = nullptr;
    uint32_t code = OpenKitExport(document, kEXFormatPageXml, StoredPath(xmlPath), &exported);
    if (code != kKitOk) {
        SDLogPPErrorF("ERROR in CViewerTechPages::Open  EXOpenExport: %s\n", KitErrorText(code).c_str());
    } else {
        code = EXRunExport(exported);
        if (code != kKitOk)
            SDLogPPErrorF("ERROR in CViewerTechPages::Open  EXRunExport: %s\n", KitErrorText(code).c_str());
        code = EXCloseExport(exported);
        if (code != kKitOk)
            SDLogPPErrorF("ERROR in CViewerTechPages::Open  EXCloseExport: %s\n", KitErrorText(code).c_str());
    }
    // The document is closed on every path: an open handle left behind would
    // keep the kit's copy of the file for the session.
    (void)DACloseDocument(document);
}

// ------------------------------------------------------------ page information

void CViewerTechPageInfo::CreatePageXml(std::string sourcePath, std::string pageXmlPath)
{
    SDLogPPDebugF("  Start CreatePageXml czVTFilePath: %s czDesiredPageXmlPath: %s", sourcePath.c_str(),
                  pageXmlPath.c_str());

    VT_TRACE_STEP("  DAOpenDocument CreatePageXml");
    DAHandle document = nullptr;
    uint32_t code = OpenKitDocument(&document, StoredPath(sourcePath));
    if (code != kKitOk)
        Raise("Error in opening Viewer Technology document '%s'. (%s)", sourcePath, code, __FILE__, __LINE__);

    RemoveFile(pageXmlPath);
    VT_TRACE_STEP("  EXOpenExport CreatePageXml");
    EXHandle exported = nullptr;
    code = OpenKitExport(document, kEXFormatPageXml, StoredPath(pageXmlPath), &exported);
    if (code != kKitOk) {
        (void)DACloseDocument(document);  // the document was only read, and the failure is raised below
        Raise("Error in opening Page XML document '%s'. (%s)", pageXmlPath, code, __FILE__, __LINE__);
    }

    VT_TRACE_STEP("  EXRunExport CreatePageXml");
    code = EXRunExport(exported);
    if (code != kKitOk) {
        (void)EXCloseExport(exported);  // the export already failed and is raised below; closing only frees its handle
        (void)DACloseDocument(document);  // the document was only read, and the failure is raised below
        Raise("Error in exporting Page XML document '%s'. (%s)", pageXmlPath, code, __FILE__, __LINE__);
    }

    VT_TRACE_STEP("  EXCloseExport CreatePageXml");
    code = EXCloseExport(exported);
    if (code != kKitOk) {
        (void)DACloseDocument(document);  // the document was only read, and the failure is raised below
        Raise("Error in closing export of Page XML document '%s'. (%s)", pageXmlPath, code, __FILE__, __LINE__);
    }

    VT_TRACE_STEP("  DACloseDocument CreatePageXml");
    (void)DACloseDocument(document);  // the document was only read; the export's close above answers for the file
    VT_TRACE_STEP("  SUCCESS End CreatePageXml");
}

// ------------------------------------------------------------ word-offset XML

void CViewerTechWordInfoCreator::CreateWordOffsetXml(std::string sourcePath, std::string xmlPath)
{
    SDLOG_DEBUG("static void CViewerTechWordInfoCreator::CreateWordOffsetXml(std::string, std::string)");
    _CreateWordOffsetXml(sourcePath, xmlPath, kDACharSetGuess);
    if (_IsOffsetXmlAllAsterisks(xmlPath)) {
        SDLogPPErrorF("_CreateWordOffsetXml created an invalid xml file. Trying format (%d).",
                      static_cast<int>(kDACharSetWindows1252));
        RemoveFile(xmlPath);
        _CreateWordOffsetXml(sourcePath, xmlPath, kDACharSetWindows1252);
    }
}

void CViewerTechWordInfoCreator::_CreateWordOffsetXml(std::string sourcePath, std::string xmlPath,
                                                      uint32_t inputCharSet)
{
    SDLogPPDebugF("  Start _CreateWordOffsetXml czVTFilePath: %s czDesiredOffsetXmlPath: %s dwInputCharSet: %d",
                  sourcePath.c_str(), xmlPath.c_str(), static_cast<int>(inputCharSet));
    const XFileName source(sourcePath);
    const bool plainText = QVFC::AsciiEqualNoCase(source.GetExtension(), ".txt");

    VT_TRACE_STEP("  DAOpenDocument _CreateWordOffsetXml");
    DAHandle document = nullptr;
    uint32_t code = OpenKitDocument(&document, StoredPath(sourcePath));
    if (code != kKitOk)
        Raise("Error in opening Viewer Technology document '%s'. (%s)", sourcePath, code, __FILE__, __LINE__);

    VT_TRACE_STEP("  DASetOption _CreateWordOffsetXml");
    SetOption(document, kDAOptionExportFormatting, kDAExportFormattingOn);
    SetOption(document, kDAOptionExportGraphics, kDAExportGraphicsNone);
    if (plainText)
        SetOption(document, kDAOptionInputCharSet, inputCharSet);

    RemoveFile(xmlPath);
    VT_TRACE_STEP("  EXOpenExport _CreateWordOffsetXml");
    EXHandle exported = nullptr;
    code = OpenKitExport(document, kEXFormatWordOffsetXml, StoredPath(xmlPath), &exported);
    if (code != kKitOk) {
        (void)DACloseDocument(document);  // the document was only read, and the failure is raised below
        Raise("Error in opening Viewer Technology document '%s'. (%s)", sourcePath, code, __FILE__, __LINE__);
    }

    VT_TRACE_STEP("  EXRunExport _CreateWordOffsetXml");
    code = EXRunExport(exported);
    if (code != kKitOk) {
        (void)DACloseDocument(document);  // the document was only read, and the failure is raised below
        (void)EXCloseExport(exported);  // the export already failed and is raised below; closing only frees its handle
        Raise("Error in exporting Offset XML document '%s'. (%s)", xmlPath, code, __FILE__, __LINE__);
    }

    VT_TRACE_STEP("  EXCloseExport _CreateWordOffsetXml");
    code = EXCloseExport(exported);
    if (code != kKitOk) {
        (void)DACloseDocument(document);  // the document was only read, and the failure is raised below
        Raise("Error in closing export of Offset XML document '%s'. (%s)", xmlPath, code, __FILE__, __LINE__);
    }

    VT_TRACE_STEP("  DACloseDocument _CreateWordOffsetXml");
    (void)DACloseDocument(document);  // the document was only read; the export's close above answers for the file
    VT_TRACE_STEP("  SUCCESS End _CreateWordOffsetXml");
}

bool CViewerTechWordInfoCreator::_IsOffsetXmlAllAsterisks(std::string xmlPath)
{
    XMLDoc doc(3, false);
    if (!doc.Load(xmlPath, true)) {
        SDLogPPErrorF("_IsOffsetXmlAllAsterisks unable to open xml file '%s'.", xmlPath.c_str());
        return false;
    }
    constexpr int kSamples = 10;
    int samples = 0;
    std::string running;
    for (XMLNodePtr p : doc.SelectNodes(doc.GetRootElement(), "//p")) {
        for (XMLNodePtr node : doc.SelectNodes(p, "./node()")) {
            if (samples >= kSamples)
                return true;
            running += doc.GetNodeText(node);
            if (running.empty())
                continue;
            for (const char c : running) {
                const auto s = static_cast<signed char>(c);
                if (s > 0x20 && s < 0x7E && c != '*')
                    return false;
            }
            ++samples;
        }
    }
    return true;
}
