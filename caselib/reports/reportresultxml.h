// The text rules of the report result XML, the intermediate document of a
// local case's report that the report style sheets read: its escaping, its
// colour, number and line-ID forms, the document type declaration, the
// hexadecimal image block, and a small fragment writer over an output store
// that keeps the fixed layout (indents of blanks, CR LF line ends).
//
// Case texts are Windows-1252 bytes; every one passes through Escape, so
// that no byte of 0x80 and above and no markup character reaches the
// document raw.
//
// Threads: the caller's; the document type text is process-wide, set at
// start-up. Failures: a store keeps its first failure (CXmlStore::Ok).
#pragma once

#include "transcript/txxml.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace rptxml {

// The root element and the text of the document's first line.
inline constexpr char kRootName[] = "ReportResult";
inline constexpr char kDeclaration[] = "<?xml version=\"1.0\" standalone=\"yes\" ?>\r\n";
inline constexpr char kEol[] = "\r\n";
inline constexpr char kNullGuid[] = "00000000-0000-0000-0000-000000000000";

// Tab, LF and CR kept; a blank after a blank "&nbsp;"; the five markup
// characters as entities; bytes from 0x80 as "&#x%lX;" of their code
// point; other control bytes "&nbsp;". Empty for an empty text.
std::string Escape(std::string_view text);
void AppendEscaped(std::string& out, std::string_view text);

// "#RRGGBB" of a colour value whose low byte is red.
std::string ColorText(uint32_t colour);
// "RI<index>".
std::string ItemId(uint32_t index);
// itemId "-Line" page and the line index with at least two digits.
std::string LineId(const std::string& itemId, uint32_t page, uint32_t lineIndex);

// The internal subset put in the document type declaration. The default
// is the case library's definition resource 503, the installed report-result
// definition; where it is not installed, a subset declaring only nbsp, which
// the escaping writes: without it a document holding a run of blanks would
// not be well-formed. Empty: no declaration.
void SetDocTypeDefinition(std::string definition);
std::string DocTypeDefinition();
// "<!DOCTYPE ReportResult [\n<definition>]>\n", or empty without one.
std::string DocTypeDeclaration();

// The file's bytes as upper-case digit pairs, lines of 120 digits each
// ended by CR LF, the last holding the rest. Nothing when the file cannot
// be read; false then.
[[nodiscard]] bool WriteHexDigits(CXmlStore& store, const std::string& path);

// Fragments appended to a store. Attribute writers put a blank before the
// name; the value is written as given (Attr) or escaped (AttrText).
class CXmlOut {
public:
    explicit CXmlOut(CXmlStore& store) : m_store(store) {}

    CXmlOut& Raw(std::string_view text);
    // A new line's indent of blanks (nothing for 0).
    CXmlOut& Indent(int32_t blanks);
    CXmlOut& Eol() { return Raw(kEol); }
    CXmlOut& Text(std::string_view text);
    CXmlOut& Attr(const char* name, std::string_view value);
    CXmlOut& Attr(const char* name, uint32_t value);
    CXmlOut& AttrSigned(const char* name, int32_t value);
    CXmlOut& AttrText(const char* name, std::string_view value);
    CXmlOut& AttrBool(const char* name, bool value) { return Attr(name, value ? "1" : "0"); }
    // <name>escaped text</name> on a line of its own.
    CXmlOut& TextElement(int32_t indent, const char* name, std::string_view text);

    CXmlStore& Store() { return m_store; }
    bool Ok() const { return m_store.Ok(); }

private:
    CXmlStore& m_store;
};

}  // namespace rptxml
