// The words of a native document for the word index, read out of its
// exhibit package (the document, its page XML "PAGEML.xml" and its
// word-offset XML, the package's OCR member) with page, character offset
// and line: Open cuts the document's body into lines (viewertechlines.h),
// GetNextWord hands out their words one by one.
//
// A repair (Open with repair, or FixPEXFile) writes a fresh page XML for the
// package's document and, when it differs from the stored one, replaces the
// package's "PAGEML.xml" (and its aux data record) with it; the package is
// rewritten whole beside itself and renamed over, so a failure leaves it as
// it was. The fresh page XML is made through the kit's export, which the
// program hands in (SetViewerTechPageXmlWriter; without one a repair fails
// with its warning and the stored page XML is used). Its temporary file
// lies in a private folder of its own (mkdtemp), removed on every path.
//
// The operations are virtual so that tests can feed words through a
// derived class.
//
// Failure: results only; the errors are logged. Threads: one at a time (the
// build's thread); the page XML writer is installed before builds start.
#pragma once

#include "docviewer/viewertechlines.h"
#include "docviewer/viewertechpageinfo.h"

#include <cstdint>
#include <functional>
#include <string>

// Writes the page XML of the document at documentPath to pageXmlPath;
// raises the application exception on failure.
using ViewerTechPageXmlWriter = std::function<void(const std::string& documentPath, const std::string& pageXmlPath)>;

// The writer repairs use from now on (the program installs the kit's
// CViewerTechPageInfo::CreatePageXml); an empty one removes it.
void SetViewerTechPageXmlWriter(ViewerTechPageXmlWriter writer);
const ViewerTechPageXmlWriter& GetViewerTechPageXmlWriter();

class CViewerTechContentIndexer {
public:
    // Repairs write through the installed page XML writer.
    CViewerTechContentIndexer();
    // Repairs write through this one.
    explicit CViewerTechContentIndexer(ViewerTechPageXmlWriter writer);
    // Closes.
    virtual ~CViewerTechContentIndexer();
    CViewerTechContentIndexer(const CViewerTechContentIndexer&) = delete;
    CViewerTechContentIndexer& operator=(const CViewerTechContentIndexer&) = delete;

    // Opens the package for reading words; with repair it first runs
    // FixPEXFile (a failed repair is a warning, and the stored page XML is
    // read). False when the package or its members cannot be read.
    virtual bool Open(const std::string& path, bool repair);
    // Closes the line file, clears the repaired flag. Always true.
    [[nodiscard]] virtual bool Close();
    // The page count of the package's page XML.
    virtual uint16_t GetNumPages();
    // The next word, its page, the offset of its first character and its
    // line within the page; false at the end.
    virtual bool GetNextWord(std::string& word, uint16_t& page, uint32_t& offset, uint8_t& line);
    // Replaces the package's page XML when a fresh one differs; repaired
    // tells whether it did. False (logged) when the package, its document,
    // aux data or page XML cannot be had, the fresh page XML cannot be
    // written or the package cannot be updated.
    virtual bool FixPEXFile(const std::string& path, bool& repaired);

    // The last Open replaced the package's page XML.
    bool IsRepaired() const { return m_bRepaired; }
    // The page information of the fresh page XML; open only after a repair
    // wrote one.
    const CViewerTechPageInfo& GetRepairedPageInfo() const { return m_repairedPageInfo; }
    // The same, for look-ups (they may log).
    CViewerTechPageInfo& RepairedPageInfo() { return m_repairedPageInfo; }
    const CViewerTechLines& GetLines() const { return m_lines; }

protected:
    bool m_bRepaired = false;

private:
    CViewerTechLines m_lines;
    CViewerTechPageInfo m_repairedPageInfo;
    ViewerTechPageXmlWriter m_writer;
    bool m_bOwnWriter = false;
    uint16_t m_nLastPage = 0;
    uint32_t m_nLineIndex = 0;
    uint32_t m_nPageLine = 0;
    uint32_t m_nScan = 0;
};
