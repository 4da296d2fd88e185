// Star pagination of research documents: the marks in a document's text
// where a page of the printed law reports begins, and at the top the
// document's own citation. In the document they are hyperlinks whose target
// begins with "copywithreference:" followed by the citation, words joined by
// plus signs; the native document window turns each into a CStarAnnotation,
// and copy with citation (copywithreference.h) reads them.
//
// CStarAnnotationList owns its annotations, in the order the viewer
// enumerates them (document order). CStarAnnotationXMLFile keeps such a list
// in a small XML file (the case library's star-annotation cache).
//
// Threads: one thread per object. Failures: Save and Load answer false and
// log; nothing here raises.
#pragma once

#include "docviewer/docviewer_export.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Exported by the case library: a host makes them for the opened case.
class DOCVIEWER_EXPORT CStarAnnotation {
public:
    // What every star-mark link text begins with.
    static constexpr const char* kLinkPrefix = "copywithreference:";

    // All numbers 0, empty text.
    CStarAnnotation() = default;
    // The numbers as given; the text cleaned from the link text
    // (CleanLinkText).
    CStarAnnotation(uint32_t startPos, uint32_t endPos, int32_t user, int32_t data, const std::string& linkText);
    virtual ~CStarAnnotation();
    CStarAnnotation(const CStarAnnotation&) = default;
    CStarAnnotation& operator=(const CStarAnnotation&) = default;

    virtual uint32_t GetStartPos() const { return m_nStartPos; }
    virtual uint32_t GetEndPos() const { return m_nEndPos; }
    virtual int32_t GetUser() const { return m_nUser; }
    virtual int32_t GetData() const { return m_nData; }
    virtual const std::string& GetText() const { return m_text; }
    // Copies all five members.
    virtual CStarAnnotation& Assign(const CStarAnnotation& other);
    // All four numbers equal and the texts equal, letter case counting.
    virtual bool IsEqual(const CStarAnnotation& other) const;
    virtual void SetStartPos(uint32_t value) { m_nStartPos = value; }
    virtual void SetEndPos(uint32_t value) { m_nEndPos = value; }
    virtual void SetUser(int32_t value) { m_nUser = value; }
    virtual void SetData(int32_t value) { m_nData = value; }
    virtual void SetText(const std::string& text) { m_text = text; }

    // Whether a link text is a star mark (begins with kLinkPrefix).
    static bool IsStarLink(const std::string& linkText);
    // The citation of a link text: the prefix dropped, plus signs made
    // blanks, "(Cite as:" made one blank, trimmed, one closing parenthesis
    // at the end dropped, trimmed again.
    static std::string CleanLinkText(const std::string& linkText);

private:
    uint32_t m_nStartPos = 0;
    uint32_t m_nEndPos = 0;
    int32_t m_nUser = 0;
    int32_t m_nData = 0;
    std::string m_text;
};

using CStarAnnotationList = std::vector<std::unique_ptr<CStarAnnotation>>;

// Appends a star annotation for an annotation of the viewer when its link
// text is a star mark; answers whether it did. The window calls it for each
// annotation it walks while a document loads.
bool AddStarAnnotation(CStarAnnotationList& list, uint32_t startPos, uint32_t endPos, int32_t user, int32_t data,
                       const std::string& linkText);

// The star-annotation XML file:
//   <?xml version="1.0" standalone="no" ?>
//   <StarAnnotations>
//     <StarAnnot StartPos=".." EndPos=".." User=".." Data="..">text</StarAnnot>
//   </StarAnnotations>
// lines ending with CR LF, numbers in signed decimal, the text escaped
// (markup characters by name, characters from 0x80 as hexadecimal
// references of their Unicode code points, control characters other than
// tab, line feed and carriage return as blanks).
class CStarAnnotationXMLFile {
public:
    virtual ~CStarAnnotationXMLFile() = default;

    // Gives the existing file at path exactly the list's form, through the
    // one file replacement: a failed save leaves the old file whole. False
    // (logged) when the file does not exist or cannot be replaced.
    [[nodiscard]] bool Save(const std::string& path, const CStarAnnotationList& annotations);
    // Appends the file's StarAnnot elements (name in any letter case;
    // absent numbers read 0). False (logged) when the file does not load;
    // what was appended stays.
    bool Load(const std::string& path, CStarAnnotationList& annotations);

    // The file's text for the list.
    static std::string Format(const CStarAnnotationList& annotations);
};
