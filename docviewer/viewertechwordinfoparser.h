// CViewerTechWordInfoParser: reads a native document's word-offset XML
// into the word list, one entry per paragraph: the character offset at
// which the paragraph's text starts and that text (Windows-1252, one byte
// per character), laid out so that character i stands at offset start + i.
//
// The file is streamed through the utility library's XML stream
// (util/xmlstream.h) into a small state machine (CVTWordInfoSAXParser, in
// the .cpp) that keeps hidden text and gaps as filler characters (kFillerChar) so that offsets stay exact:
//   "p"          a paragraph; "offset" its first character's offset
//   "r"          a run; first attribute "hidden", "on" for hidden text
//   "offset"     a marker; "value" the offset at which the next text starts
//                (a marker behind the offset already reached adds nothing)
//   "begin_tag"/"end_tag"  a field; "type" "linked_object" leaves its text out
//   anything else inside a paragraph is skipped with all its content.
// When no SAX reader can be made it loads the whole document instead and
// takes each paragraph's text as the tree gives it (no fillers, no padding;
// a paragraph opening with a hidden run or a linked object is left out).
//
// Safety: no network, no DTD, no entity but the predefined ones; at most
// kMaxText characters are gathered in all (markers included), beyond which
// the parse fails with its error.
//
// Failures: a missing or malformed file, a required attribute missing, an
// unexpected closing element and the bound raise the application exception
// of type kSDErrorInvalidData from Open (the entries of the paragraphs
// closed so far stay). When the fallback cannot load the file, Open closes
// (deleting the file when asked), logs and answers false.
// Threads: one thread at a time.
#pragma once

#include "util/xmldoc.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct SViewerTechWord {
    uint32_t offset = 0;
    std::string text;
};
using CViewerTechWordList = std::vector<SViewerTechWord>;

class CViewerTechWordInfoParser {
public:
    // Where offsets carry no text.
    static constexpr char kFillerChar = '\x06';
    // 256 MiB of text.
    static constexpr size_t kMaxText = size_t{256} << 20;

    CViewerTechWordInfoParser() = default;
    // What Close does (the file is deleted when the delete flag is set).
    virtual ~CViewerTechWordInfoParser();
    CViewerTechWordInfoParser(const CViewerTechWordInfoParser&) = delete;
    CViewerTechWordInfoParser& operator=(const CViewerTechWordInfoParser&) = delete;

    // Reads the file into the word list (the SAX path starts from an empty
    // list, the fallback appends). True when it was read.
    virtual bool Open(std::string xmlPath, bool deleteFile);
    // Clears the open flag, drops the fallback's document and deletes the
    // file when the delete flag is set. The word list, path and flag stay.
    virtual void Close();

    bool IsOpen() const { return m_bOpen; }
    bool GetDeleteFile() const { return m_bDeleteFile; }
    const std::string& GetPath() const { return m_path; }
    const CViewerTechWordList& GetWordList() const { return m_words; }

protected:
    bool m_bOpen = false;
    bool m_bDeleteFile = true;
    std::string m_path;
    std::unique_ptr<XMLDoc> m_pDom;
    CViewerTechWordList m_words;

private:
    void CloseReader();
    bool ReadWithSax();  // false when no SAX reader could be made
    bool ReadWithDom();
};

// Test seam: while one lives, no SAX reader can be made and Open takes the
// document fallback.
class CVTScopedNoSaxReader {
public:
    CVTScopedNoSaxReader();
    ~CVTScopedNoSaxReader();
    CVTScopedNoSaxReader(const CVTScopedNoSaxReader&) = delete;
    CVTScopedNoSaxReader& operator=(const CVTScopedNoSaxReader&) = delete;

private:
    bool m_bWas;
};
