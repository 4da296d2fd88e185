// The OCR XML document of an image exhibit: its pages in order, each with
// its number and its items in reading order: words and punctuation marks,
// each with its text and its box (X1, Y1, X2, Y2 in the page image's
// pixels), and line breaks:
//
//   <?xml version="1.0" encoding="UTF-8"?>
//   <!DOCTYPE OCR SYSTEM "ocr.dtd">
//   <OCR GUID="...">
//    <Page Number="1">
//     <Word X1="60" Y1="81" X2="330" Y2="151">Shipper</Word>
//     <Punc X1="331" Y1="120" X2="340" Y2="151">,</Punc>
//     <CR/>
//    </Page>
//   </OCR>
//
// The word index reads the Page and Word elements of the root
// (search/ocrfileindexer.h) and nothing else; Punc and CR are for readers
// that want the page's layout. The definition is ocr.dtd (xml/ocr.dtd;
// Dtd() gives its text, which OCR runs write beside their result). A
// document written without its DOCTYPE line reads the same.
//
// Page numbers in the file count from 1; producers fill pages by their
// 0-based place in the exhibit (StartPage), which is stored plus one.
//
// Texts are Windows-1252 bytes in memory; the file is written in ASCII with
// character references. Writing goes through the one file replacement, so
// a failed write leaves an old file as it was.
//
// Threads: one object, one thread. Failures are results.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

enum OCRItemKind : int32_t {
    kOcrItemWord = 1,
    kOcrItemPunctuation = 2,
    kOcrItemLineBreak = 3,
};

// A rectangle of the page image: left, top, right, bottom in pixels.
struct COCRBox {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

struct COCRItem {
    std::string text;
    int32_t x1 = 0;
    int32_t y1 = 0;
    int32_t x2 = 0;
    int32_t y2 = 0;
    int32_t kind = kOcrItemWord;  // a line break has no text and a zero box
};
using COCRWord = COCRItem;

struct COCRPage {
    uint32_t number = 0;  // from 1
    // Every item of the page in reading order, line breaks and marks too.
    std::vector<COCRItem> words;
};

class COCRXMLDoc {
public:
    COCRXMLDoc() = default;
    virtual ~COCRXMLDoc() = default;

    // Reads a result file; false when it does not load as XML or has no
    // root. A Page without a Number takes its place in the file; elements
    // of a page other than Word, Punc and CR are skipped.
    bool Load(const std::string& path);
    // Writes the document with every box coordinate multiplied by factor
    // and truncated toward zero. False when the file cannot be written
    // (the error number in GetLastError).
    bool Write(const std::string& path, double factor = 1.0) const;
    // The document's text as Write would put it.
    std::string ToText(double factor = 1.0) const;

    // The name of the definition file and its text.
    static const char* DtdName() { return "ocr.dtd"; }
    static const std::string& Dtd();

    std::string guid;
    std::vector<COCRPage> pages;
    // When set, the written document has no DOCTYPE line.
    bool noDoctype = false;
    int GetLastError() const { return m_lastError; }

protected:
    mutable int m_lastError = 0;
};

// One exhibit's OCR data: filled page by page by an OCR run, or loaded from
// its file for rewriting.
class COCRData : public COCRXMLDoc {
public:
    explicit COCRData(const std::string& guid);
    // The data of the exhibit whose OCR file is at (or, as a folder, holds)
    // sourcePath; LoadFromSource reads it.
    COCRData(const std::string& sourcePath, const std::string& guid);

    // Empties the document: no GUID, pages, source or open page.
    void Reset();

    // Opens an empty page at the exhibit's 0-based place; false while a
    // page is open.
    bool StartPage(uint16_t place);
    // Items of the open page; false when none is open.
    bool AddWord(const std::string& text, const COCRBox& box);
    bool AddPunctuation(const std::string& text, const COCRBox& box);
    bool AddLineBreak();
    // Appends the open page to the pages; false when none is open.
    bool EndPage();
    bool HasOpenPage() const { return m_open != nullptr; }

    // Writes the document, without a DOCTYPE line, at path (an open page
    // is ended first).
    bool SaveToFile(const std::string& path, double scale);
    // Writes <folder>/<GUID>.xml (the folder is made, mode 0700, when
    // missing) with the definition file beside it when the folder has none
    // (a failure to write that one is not the save's). An open page is
    // ended first.
    bool SaveToFolder(const std::string& folder, bool withoutDoctype, double scale);
    // Reads the source: the file itself, or <source>/<GUID>.xml. True at
    // once when already loaded. The object's GUID is kept when it has one.
    bool LoadFromSource(bool pathIsFile);
    bool IsLoaded() const { return m_loaded; }

private:
    bool AddItem(int32_t kind, const std::string& text, const COCRBox& box);

    std::string m_source;
    std::unique_ptr<COCRPage> m_open;
    bool m_loaded = false;
};
