// XMLDoc: the one wrapper through which the system reads and writes its
// XML files, over libxml2's document tree. Subclasses override the
// document-type hook (OnDocType) and use the node and attribute operations.
//
// Text forms: every std::string argument and result that carries document
// content (names, values, texts, XPath expressions, IDs, the LoadXML text,
// parse-error reasons) is Windows-1252 bytes; it is converted to and from
// libxml2's UTF-8 at this edge (platform/codepage; characters the page lacks
// come back as '?'). Paths are stored paths (the text the data carries) and
// reach the file system through NativePath. Texts set into the document
// (node texts, attribute values) have their control characters below 32,
// other than tab, line feed and carriage return, made blanks: XML 1.0 has
// no form for them, and a file holding one would not load again. Files are read in the encoding
// their XML declaration names (UTF-8 without one) and saved in the encoding
// they were read in (UTF-8 for a document made by LoadXML).
//
// Safety of parsing: no network ever; external entities are never
// substituted (entity references stay entity-reference nodes); DTDs are
// loaded only through the catalog of util/xmlcatalog.h (the program's and
// the user's "xml" folders), so DTD-declared IDs and default attributes work
// and nothing else is fetched; libxml2's size limits stay on (no
// XML_PARSE_HUGE: a single text node above 10 MB does not parse). A document
// whose entity references stand for more text than 4 bytes a byte of its
// source, or 1 MiB when that is more, is refused as a parse error (libxml2's
// code for an entity loop, at the line of the element holding the reference
// that passes the bound).
//
// Nodes: XMLNodePtr is a plain pointer into the document, owned by it, valid
// until the node is removed, the document is loaded again or the XMLDoc is
// destroyed. A null node is a valid argument everywhere and gives an empty
// or false result. Attribute nodes (from SelectNodes) are passed the same
// way.
//
// Failures: nothing throws except std::bad_alloc. Parse errors are logged
// (from line 1 on) and their reason kept (GetLastParseReason); a failed
// save is recorded in the error state (util/xerr.h, XErrGetCode) and the
// log. LoadXML of a text that is not well-formed answers false (after the
// parse-error report); XMLUnescape undoes one level of escaping only
// ("&amp;lt;" gives "&lt;", not "<"); a save writes a new file beside the
// old one and renames it over, so a failed save leaves the old file intact.
//
// Threads: one document belongs to one thread (kind 3 with free threaded
// set is accepted and behaves the same; libxml2 documents have no thread
// model of their own). No lock is taken.
#pragma once

#include "util/qvutil_export.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct _xmlDoc;
struct _xmlNode;
class CXslParamList;
class IXslOutput;

using XMLNodePtr = _xmlNode*;
using XMLNodeList = std::vector<XMLNodePtr>;

// The general failure code (E_FAIL).
inline constexpr int32_t kXMLDocFail = static_cast<int32_t>(0x80004005u);

// One parse error as the document reports it. errorCode is the negated
// libxml2 error number (so every error counts as failure); line and line
// position count from 1, 0 when the error has no place (a missing file);
// url is the path given to Load (empty for LoadXML); reason is the libxml2
// message, Windows-1252, without its trailing line break.
struct XMLParseError {
    int32_t line = 0;
    int32_t linePos = 0;
    int32_t errorCode = 0;
    std::string url;
    std::string reason;
};

class QVUTIL_EXPORT XMLDoc {
public:
    // kind 1 (nearly everywhere) or 3 (documents read from packages); any
    // other kind creates no document and every load fails.
    explicit XMLDoc(int32_t documentKind = 1, bool freeThreaded = false);
    XMLDoc(const XMLDoc&) = delete;
    XMLDoc& operator=(const XMLDoc&) = delete;

    // Releases the document.
    virtual ~XMLDoc();

    // Creates the document if needed, remembers the path (also when the
    // load fails) and loads the file; preserveWhiteSpace false drops
    // white-space-only text between elements. True when LoadFile gave a
    // non-negative result. On success CheckDocType runs.
    virtual bool Load(const std::string& path, bool preserveWhiteSpace = false);
    // Parses the text (Windows-1252; its XML declaration's encoding is
    // ignored) with white space preserved. False, after the parse-error
    // report, when the text is not well-formed (the document is then empty:
    // no root element). On success CheckDocType runs.
    virtual bool LoadXML(const std::string& text);
    // Passes the name of the document-type declaration, when there is one,
    // to OnDocType.
    virtual void CheckDocType();
    // Hook for subclasses; the base keeps nothing.
    virtual void OnDocType(const std::string& name);
    // 0 for a clean parse, kXMLDocFail without a document, else the parse
    // error's code (negative). With delete-after-load set the file is
    // deleted afterwards (and, when the remembered file name differs from
    // path, that file is loaded instead first).
    virtual int32_t LoadFile(const std::string& path);
    // The last parse's error code; reports it through ReportParseError when
    // it is not 0.
    virtual int32_t CheckParseError();
    // Passes the error's parts to HandleReportError; answers kXMLDocFail.
    virtual int32_t ReportParseError(const XMLParseError& error);
    // line > 0: logs at error level "Error on line %d, position %d in
    // "%s".\n" in the located form (source ".\XMLDoc"); always keeps the
    // reason as the last parse reason. True.
    virtual bool HandleReportError(int32_t line, int32_t linePos, int32_t errorCode,
                                   const std::string& url, const std::string& reason);

    // Remembers the path and saves there; false without a document or when
    // the save fails (the old file, if any, is kept; error state set).
    [[nodiscard]] bool SaveAs(const std::string& path);
    // Saves to the remembered file name; false without a document or name.
    [[nodiscard]] bool Save();

    XMLNodePtr GetRootElement() const;
    // Merges adjacent text nodes below the root element and drops empty ones.
    void Normalize();
    // Appends a text node holding "\r".
    void AppendLineBreak(XMLNodePtr node);
    // Tree changes. AppendElement makes a new empty element named name as
    // the last child of parent (an element or the document node of this
    // document); AppendCopy puts a deep copy of element, which may belong
    // to another document, last below parent (IDs declared by this
    // document's DTD are entered for the copy); both answer the new node,
    // null when parent is null or not this document's, or the name or
    // element is missing. RemoveNode takes a node of this document out of
    // the tree and frees it (nodes below it included); false for a null
    // node, another document's node, or the document node itself.
    XMLNodePtr AppendElement(XMLNodePtr parent, const std::string& name);
    XMLNodePtr AppendCopy(XMLNodePtr parent, XMLNodePtr element);
    bool RemoveNode(XMLNodePtr node);

    // Node operations.
    // "#text", "#comment", "#cdata-section", "#document" for those nodes;
    // the qualified name of elements and attributes.
    std::string GetNodeName(XMLNodePtr node) const;
    // The whole text content of the node and its descendants.
    std::string GetNodeText(XMLNodePtr node) const;
    // Replaces the node's content with one text (taken literally).
    bool SetNodeText(XMLNodePtr node, const std::string& text);
    // The direct text children (entity references: their text, or one blank
    // when they have none), trimmed of white space at both ends.
    std::string GetElementText(XMLNodePtr node) const;
    XMLNodeList GetChildNodes(XMLNodePtr node) const;
    // The nodes the XPath expression selects from the node (the document
    // when node is the document node); empty for an expression that does
    // not compile or selects no nodes.
    XMLNodeList SelectNodes(XMLNodePtr node, const std::string& xpath) const;
    // The index-th (from 0) child element whose qualified name equals name
    // (exact, case-sensitive), or none.
    XMLNodePtr FindChildElement(XMLNodePtr node, const std::string& name, int index = 0) const;
    XMLNodePtr FindRootChild(const std::string& name, int index = 0) const;
    // The element whose ID-typed attribute (declared so by the DTD, or
    // xml:id) has that value, or none.
    XMLNodePtr NodeFromID(const std::string& id) const;

    // Attribute operations: names matched exactly (qualified name,
    // case-sensitive) walking the attributes in document order; namespace
    // declarations count as attributes ("xmlns", "xmlns:p").
    std::string GetAttributeValue(XMLNodePtr node, const std::string& name) const;
    bool HasAttribute(XMLNodePtr node, const std::string& name) const;
    // Sets an existing attribute, or creates it. False (and a debug log
    // line "XMLDoc::PutAttributeValue() error") when the node takes no
    // attributes.
    bool PutAttributeValue(XMLNodePtr node, const std::string& name, const std::string& value);
    // A new attribute with the value, replacing one of the same name. False
    // when the node is not an element.
    bool CreateAttribute(XMLNodePtr node, const std::string& name, const std::string& value);
    // As CreateAttribute; no value sets the empty text.
    bool SetTypedAttribute(XMLNodePtr node, const std::string& name,
                           const std::optional<std::string>& value);

    // This document transformed by the style sheet into out, with the
    // parameters (util/xsltransform.h, library qvutil_xslt). False, logged, when either document
    // is empty, the style sheet does not compile or the transform fails.
    bool Transform(const XMLDoc& styleSheet, const CXslParamList& params, IXslOutput& out) const;

    // State.
    _xmlDoc* GetDocument() const { return m_pDoc; }
    bool HasDocument() const { return m_pDoc != nullptr; }
    const std::string& GetFileName() const { return m_fileName; }
    bool GetDeleteAfterLoad() const { return m_bDeleteAfterLoad; }
    void SetDeleteAfterLoad(bool deleteAfterLoad) { m_bDeleteAfterLoad = deleteAfterLoad; }
    const std::string& GetLastParseReason() const { return m_lastParseReason; }
    // The system id of the external DTD that the loaded document's DOCTYPE
    // names when it could not be read (the parse goes on without it, see
    // util/xmlcatalog.h); empty when the document names none or it was read.
    std::string GetMissingDtd() const;
    // The name the loaded document's DOCTYPE gives; empty without one.
    std::string GetDocTypeName() const;
    int32_t GetDocumentKind() const { return m_nDocumentKind; }
    bool IsFreeThreaded() const { return m_bFreeThreaded; }

protected:
    // Creates an empty document when there is none; false for an unknown
    // kind.
    bool CreateDocument();

private:
    enum class Source { File, Text };
    // Parses a file or a text into the document; sets the parse error.
    void Parse(Source source, const std::string& pathOrText, bool preserveWhiteSpace);

    _xmlDoc* m_pDoc = nullptr;
    std::string m_fileName;
    bool m_bDeleteAfterLoad = false;
    std::string m_lastParseReason;
    int32_t m_nDocumentKind;
    bool m_bFreeThreaded;
    bool m_bPreserveWhiteSpace = true;
    XMLParseError m_parseError;
};

// Escapes the text for hand-written XML: the five markup characters become
// entities, bytes of 128 or more "&#x%lX;" of their Windows-1252 code point,
// control characters other than tab, line feed and carriage return a blank.
std::string XMLEscape(const std::string& text);
// Undoes one level of escaping in one pass from left to right: the five
// entities and hexadecimal references ("&#xE9;" gives the Windows-1252
// byte, '?' when the page lacks the character). Decimal references and
// anything malformed stay as they are.
std::string XMLUnescape(const std::string& text);
