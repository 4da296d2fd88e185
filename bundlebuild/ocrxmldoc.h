// The OCR XML document of an image exhibit: its pages in order, each with
// its number and its words in reading order, each word with its text and
// its box (X1, Y1, X2, Y2 in the page image's pixels):
//
//   <?xml version="1.0" encoding="UTF-8"?>
//   <!DOCTYPE OCR SYSTEM "ocr.dtd">
//   <OCR GUID="...">
//    <Page Number="1">
//     <Word X1="60" Y1="81" X2="330" Y2="151">Shipper</Word>
//    </Page>
//   </OCR>
//
// The word index reads the Page and Word elements of the root
// (search/ocrfileindexer.h) and nothing else. The definition is ocr.dtd
// (xml/ocr.dtd; Dtd() gives its text, which OCR runs write beside their
// result).
//
// Texts are Windows-1252 bytes in memory; the file is written in ASCII with
// character references. Writing goes through the one file replacement, so
// a failed write leaves an old file as it was.
//
// Threads: one object, one thread. Failures are results.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct COCRWord {
    std::string text;
    int32_t x1 = 0;
    int32_t y1 = 0;
    int32_t x2 = 0;
    int32_t y2 = 0;
};

struct COCRPage {
    uint32_t number = 0;  // from 1
    std::vector<COCRWord> words;
};

class COCRXMLDoc {
public:
    COCRXMLDoc() = default;
    virtual ~COCRXMLDoc() = default;

    // Reads a result file; false when it does not load as XML or has no
    // root. A Page without a Number takes its place in the file.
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
    int GetLastError() const { return m_lastError; }

private:
    mutable int m_lastError = 0;
};

// One exhibit's OCR data loaded from its file for rewriting.
class COCRData : public COCRXMLDoc {
public:
    COCRData(const std::string& path, const std::string& guid);
    bool IsLoaded() const { return m_loaded; }

private:
    bool m_loaded = false;
};
