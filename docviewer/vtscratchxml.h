// CViewerTechScratchXml: the temporary page XML and word-offset XML of one
// shown document, made with mkstemp in a private folder of their own
// (mkdtemp, mode 0700) rather than named in the shared temporary folder,
// and removed with that folder on every path when the object goes.
//
// Threads: one thread. Failures: a folder or file that cannot be made
// leaves IsValid false; Create raises what the kit's exports raise (the
// files go with the object all the same).
#pragma once

#include "util/xtemp.h"

#include <string>

class CViewerTechScratchXml {
public:
    CViewerTechScratchXml();
    ~CViewerTechScratchXml();
    CViewerTechScratchXml(const CViewerTechScratchXml&) = delete;
    CViewerTechScratchXml& operator=(const CViewerTechScratchXml&) = delete;

    bool IsValid() const { return !m_pageXml.empty() && !m_wordXml.empty(); }
    const std::string& GetFolder() const { return m_folder.GetPath(); }
    const std::string& GetPageXmlPath() const { return m_pageXml; }
    const std::string& GetWordXmlPath() const { return m_wordXml; }

    // Writes both files of the source document through the kit's exports.
    // Defined with the kit's callers (library qvdocviewer_export).
    void Create(const std::string& sourcePath);

private:
    CTempFolder m_folder;
    std::string m_pageXml;
    std::string m_wordXml;
};
