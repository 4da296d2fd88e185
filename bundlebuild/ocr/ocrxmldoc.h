// The OCR XML document of an image exhibit: its pages in order, each with
// its 0-based place in the exhibit and its items in reading order: words
// and punctuation marks, each with its text and its box (X1, Y1, X2, Y2 in
// the page image's pixels), and line breaks. Every line ends in CR LF:
//
//   <?xml version="1.0" standalone="no" ?>
//   <!DOCTYPE OCRDocument SYSTEM "ocr2002_11_07.dtd" >
//   <OCRDocument GUID="...">
//     <Page PageNum="0">
//       <Word X1="60" Y1="81" X2="330" Y2="151">Shipper</Word>
//       <Punc X1="331" Y1="120" X2="340" Y2="151">,</Punc>
//       <CR/>
//     </Page>
//   </OCRDocument>
//
// The DOCTYPE line is left out when noDoctype is set (SaveToFile always
// leaves it out). The definition is ocr2002_11_07.dtd (xml/; Dtd() gives
// its text, which saves into a folder put beside the result).
//
// Reading takes every child element of the root as a page whatever the
// names, and a page's Word, Punc and CR children as its items (others are
// skipped). Files of the older layout (root OCR, <Page Number="n"> counted
// from 1, DOCTYPE "ocr.dtd") read the same: a page without PageNum takes
// Number - 1, and 0 without either. The word index reads the Page and
// Word elements by their order (search/ocrfileindexer.h), so both layouts
// index alike.
//
// A file whose load fails on its definition (a DTD that the catalog finds
// but that does not parse) is loaded once more from a private copy whose
// DOCTYPE names ocr2002_11_07.dtd (when its DOCTYPE line names
// " OCRDocument "); the copy is removed afterwards.
//
// Texts are Windows-1252 bytes in memory; the file is written in ASCII with
// character references. Writing goes through the one file replacement, so
// a failed write leaves an old file as it was.
//
// Threads: one object, one thread. Failures are results.
#pragma once

#include "util/xmldoc.h"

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
    uint16_t number = 0;  // the page's place in the exhibit, from 0
    // Every item of the page in reading order, line breaks and marks too.
    std::vector<COCRItem> words;
};

class COCRXMLDoc : public XMLDoc {
public:
    COCRXMLDoc();
    ~COCRXMLDoc() override;

    // Loads a result file into the document and reads its pages (guid from
    // the root's GUID when it has one). False when it does not load as XML
    // or has no root. Sets IsOCRDocument.
    virtual bool LoadOCRFile(const std::string& path);
    // Makes the private copy of the document file with its DOCTYPE naming
    // ocr2002_11_07.dtd that the retried load reads; false when the file
    // cannot be read or the copy written.
    virtual bool RedirectDocType();
    // The program's definition folder, where ocr2002_11_07.dtd lives.
    static std::string GetDTDFolder();
    // Whether the loaded file's DOCTYPE names OCRDocument (any case).
    bool IsOCRDocument() const { return m_ocrDocument; }

    // Writes the document with every box coordinate multiplied by factor
    // (other than exactly 1) and truncated toward zero. False when the file
    // cannot be written (the error number in GetLastError).
    [[nodiscard]] bool Write(const std::string& path, double factor = 1.0) const;
    // The document's text as Write would put it.
    std::string ToText(double factor = 1.0) const;

    // The name of the definition file and its text.
    static const char* DtdName() { return "ocr2002_11_07.dtd"; }
    static const std::string& Dtd();

    std::string guid;
    std::vector<COCRPage> pages;
    // When set, the written document has no DOCTYPE line.
    bool noDoctype = false;
    int GetLastError() const { return m_lastError; }

protected:
    int32_t LoadFile(const std::string& path) override;
    bool HandleReportError(int32_t line, int32_t linePos, int32_t errorCode, const std::string& url,
                           const std::string& reason) override;
    void OnDocType(const std::string& name) override;

    mutable int m_lastError = 0;

private:
    bool m_ocrDocument = false;
    bool m_retrying = false;
    // The private copy of a redirected load, while it is being read.
    std::string m_redirected;
    std::string m_redirectFolder;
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
    [[nodiscard]] bool SaveToFile(const std::string& path, double scale);
    // Writes <folder>/<GUID>.xml (the folder is made, mode 0700, when
    // missing) with the definition file beside it when the folder has none
    // (a failure to write that one is not the save's). A loaded document
    // saved at scale 1 is written as it was read, its root's GUID set to
    // the object's (and its own DOCTYPE kept). A failed save leaves neither
    // the definition nor a folder that it made. An open page is ended
    // first.
    [[nodiscard]] bool SaveToFolder(const std::string& folder, bool withoutDoctype, double scale);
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
