// The words of a native document for the word index, read out of its
// exhibit package (the document, its page XML "PAGEML.xml" and its
// word-offset XML, the package's OCR member) with page, character offset
// and line.
//
// This is the stand-in the word index holds until the native document
// viewer's readers (page information, word information) are built: Open
// opens the package as a text exhibit and finds both XML members, then
// fails, since nothing can read them yet; a native pass therefore ends
// with 31 (the document is not indexed). A repair needs the viewer kit to
// write a fresh page XML and fails the same way (a warning; Open goes on).
// The operations are virtual so that tests can feed words through a
// derived class.
//
// Failure: results only; the errors are logged. Threads: one at a time.
#pragma once

#include <cstdint>
#include <string>

class CViewerTechContentIndexer {
public:
    CViewerTechContentIndexer();
    // Closes.
    virtual ~CViewerTechContentIndexer();
    CViewerTechContentIndexer(const CViewerTechContentIndexer&) = delete;
    CViewerTechContentIndexer& operator=(const CViewerTechContentIndexer&) = delete;

    // Opens the package for reading words; with repair it first tries
    // FixPEXFile. False when the package or its members cannot be read.
    virtual bool Open(const std::string& path, bool repair);
    // Clears the repaired flag. Always true.
    virtual bool Close();
    virtual uint16_t GetNumPages();
    // The next word, its page, the offset of its first character and its
    // line within the page; false at the end.
    virtual bool GetNextWord(std::string& word, uint16_t& page, uint32_t& offset, uint8_t& line);
    // Replaces the package's page XML when a fresh one differs; repaired
    // tells whether it did.
    virtual bool FixPEXFile(const std::string& path, bool& repaired);

    // The last Open replaced the package's page XML.
    bool IsRepaired() const { return m_bRepaired; }

protected:
    bool m_bRepaired = false;
};
