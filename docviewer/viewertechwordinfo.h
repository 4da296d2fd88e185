// CViewerTechWordInfo: text questions about a native document answered
// from its word-offset XML instead of the viewer kit: the text between two
// character offsets, the word at an offset, and a word with words of
// context on either side. Offsets are the kit's, the numbering of the page
// table and page information.
//
// The word list is searched, not walked: entries in ascending offset order
// (as the kit writes them) are found by binary search with the answers a
// walk from the given start index gives; any other order is walked.
//
// Ownership: the page information is the caller's and must outlive the time
// this is open (close this first). A file opened with the delete flag is
// deleted when this closes or goes.
// Threads: one thread at a time.
// Failures: the text operations on a closed object, or one without page
// information, and positions the word list does not cover raise the
// application exception of type kSDErrorInvalidData; Open's failures are
// those of CViewerTechWordInfoParser.
#pragma once

#include "docviewer/viewertechpageinfo.h"
#include "docviewer/viewertechwordinfoparser.h"

#include <cstdint>
#include <string>

class IViewerTechWordInfo {
public:
    virtual ~IViewerTechWordInfo() = default;
    // The text from start for end - start characters; startIndex is the
    // first word-list entry looked at; lineBreaks puts a line feed after
    // each entry; clean makes line breaks and non-breaking spaces blanks and
    // left quotation marks plain.
    virtual void GetText(uint32_t start, uint32_t end, std::string& text, uint32_t startIndex, bool lineBreaks,
                         bool clean) = 0;
    virtual void GetWord(uint32_t offset, std::string& word) = 0;
    virtual void GetWord(uint32_t offset, uint32_t length, std::string& word) = 0;
    virtual void GetWord(uint32_t offset, const std::string& text, std::string& word) = 0;
};

// Makes the word-offset XML of a document through the kit's export.
// Defined with the kit's callers (library qvdocviewer_export).
class CViewerTechWordInfoCreator {
public:
    virtual ~CViewerTechWordInfoCreator() = default;

    // Writes the word-offset XML of the source document to xmlPath; when the
    // result looks like a wrongly guessed character set (nothing but
    // asterisks), writes it once more with Windows-1252 forced. Raises the
    // application exception on failure.
    static void CreateWordOffsetXml(std::string sourcePath, std::string xmlPath);

    // One export run with the input character set (plain text only).
    static void _CreateWordOffsetXml(std::string sourcePath, std::string xmlPath, uint32_t inputCharSet);
    // True when the first ten non-empty text samples of the paragraphs hold
    // no printable character but '*' (also when there is no paragraph
    // text); false when the file does not load.
    static bool _IsOffsetXmlAllAsterisks(std::string xmlPath);
};

class CViewerTechWordInfo : public IViewerTechWordInfo,
                            public CViewerTechWordInfoParser,
                            public CViewerTechWordInfoCreator {
public:
    CViewerTechWordInfo() = default;
    ~CViewerTechWordInfo() override = default;

    // Keeps the page information and reads the file; false (logged) when
    // pageInfo is null, the reader untouched.
    bool OpenOffsetXML(const std::string& xmlPath, IViewerTechPageInfo* pageInfo, bool deleteFile);
    // The plain open does nothing here: open through OpenOffsetXML.
    bool Open(std::string xmlPath, bool deleteFile) override;
    // Closes the reader and forgets the page information.
    void Close() override;

    // The texts of the entries from the one holding start up to the last
    // starting at or before end, joined (line feeds after each when asked),
    // fillers removed; lineStart is the first one's offset. A start outside
    // the text logs an error and leaves words empty, lineStart unchanged.
    void GetLineWords(uint32_t start, uint32_t end, uint32_t& lineStart, std::string& words, uint32_t startIndex,
                      bool lineBreaks);

    void GetText(uint32_t start, uint32_t end, std::string& text, uint32_t startIndex, bool lineBreaks,
                 bool clean) override;
    void GetWord(uint32_t offset, std::string& word) override;
    void GetWord(uint32_t offset, uint32_t length, std::string& word) override;
    void GetWord(uint32_t offset, const std::string& text, std::string& word) override;
    // The word at offset, up to contextCount / 2 white-space separated
    // pieces before it and the rest of contextCount after it, within the
    // line words around the offset.
    virtual void GetWordWithContext(uint32_t offset, uint32_t contextCount, std::string& before, std::string& word,
                                    std::string& after);
    virtual IViewerTechPageInfo* GetPageInfo() { return m_pPageInfo; }

private:
    void Check(const char* text) const;
    // The word scanned from index idx of the line words.
    static std::string ScanWord(const std::string& words, size_t idx);
    // Whether the word list's offsets never decrease (worked out per open).
    bool m_bAscending = true;
    IViewerTechPageInfo* m_pPageInfo = nullptr;
};
