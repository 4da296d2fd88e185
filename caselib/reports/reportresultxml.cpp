/*
 * Builds the pieces of the report result XML as text and appends them to an output store. The form
 * helpers return strings, while the CXmlOut writers chain: attributes, text and whole elements are
 * put together from one another and end in Raw or Indent. Store results are dropped along the way,
 * so a caller asks Ok() once after its last write.
 */
#include "caselib/reports/reportresultxml.h"

#include "foundation/lxmlescape.h"
#include "transcript/casexml.h"
#include "util/bindata.h"

#include <cstdio>
#include <optional>

namespace rptxml {

namespace {

constexpr QVFC::XmlEscapeRules kRules = {true, true, QVFC::XmlEscapeRules::Controls::Nbsp, true};
// Must stay even: WriteHexDigits adds two digits at a time and breaks the line on equality, so an
// odd length would never match.
constexpr int32_t kHexDigitsPerLine = 120;

constexpr int32_t kResultDefinitionResource = 503;
constexpr const char* kNbspOnly = "<!ENTITY nbsp \"&#160;\">\n";

// Set by SetDocTypeDefinition; none: the definition resource.
std::optional<std::string>& DefinitionOverride()
{
    // The optional keeps "not set" apart from "set to empty", which switches the declaration off.
    static std::optional<std::string> text;
    return text;
}

}  // namespace

void AppendEscaped(std::string& out, std::string_view text)
{
    QVFC::AppendXmlEscaped(out, text, kRules);
}

std::string Escape(std::string_view text)
{
    std::string out;
    AppendEscaped(out, text);
    return out;
}

std::string ColorText(uint32_t colour)
{
    char buffer[16];
    // 0x0080FF has 0xFF as its low byte and gives "#FF8000"; bits above the lowest 24 are dropped.
    std::snprintf(buffer, sizeof buffer, "#%02X%02X%02X", unsigned(colour & 0xFF), unsigned((colour >> 8) & 0xFF),
                  unsigned((colour >> 16) & 0xFF));
    return buffer;
}

std::string ItemId(uint32_t index)
{
    return "RI" + std::to_string(index);
}

std::string LineId(const std::string& itemId, uint32_t page, uint32_t lineIndex)
{
    char buffer[40];
    // Item "RI7", page 12 and line index 3 give "RI7-Line1203".
    std::snprintf(buffer, sizeof buffer, "-Line%lu%2.2lu", static_cast<unsigned long>(page),
                  static_cast<unsigned long>(lineIndex));
    return itemId + buffer;
}

void SetDocTypeDefinition(std::string definition)
{
    DefinitionOverride() = std::move(definition);
}

std::string DocTypeDefinition()
{
    if (DefinitionOverride())
        return *DefinitionOverride();
    std::string text = CBinderXMLDoc::GetDtdResourceText(kResultDefinitionResource);
    return text.empty() ? std::string(kNbspOnly) : text;
}

std::string DocTypeDeclaration()
{
    const std::string text = DocTypeDefinition();
    if (text.empty())
        return {};
    return std::string("<!DOCTYPE ") + kRootName + " [\n" + text + "]>\n";
}

bool WriteHexDigits(CXmlStore& store, const std::string& path)
{
    CBinData data;
    if (path.empty() || !data.LoadFile(path, false))
        return false;
    static constexpr char kDigits[] = "0123456789ABCDEF";
    const uint8_t* bytes = data.GetData();
    const int32_t length = data.GetLength();
    std::string line;
    line.reserve(kHexDigitsPerLine + 2);
    for (int32_t i = 0; i < length; ++i) {
        line += kDigits[bytes[i] >> 4];
        line += kDigits[bytes[i] & 0xF];
        if (int32_t(line.size()) == kHexDigitsPerLine) {
            line += kEol;
            (void)store.WriteText(line);  // the store keeps its first failure; Ok() answers for the run
            line.clear();
        }
    }
    // A file of 100 bytes gives one line of 120 digits and one of 80; a multiple of 60 bytes
    // leaves nothing here, so no blank line is written.
    if (!line.empty()) {
        line += kEol;
        (void)store.WriteText(line);  // the store keeps its first failure; Ok() answers for the run
    }
    return store.Ok();
}

CXmlOut& CXmlOut::Raw(std::string_view text)
{
    (void)m_store.Write(text.data(), text.size());  // the store keeps its first failure; Ok() answers for the run
    return *this;
}

CXmlOut& CXmlOut::Indent(int32_t blanks)
{
    if (blanks > 0)
        (void)WriteIndent(m_store, blanks);  // the store keeps its first failure; Ok() answers for the run
    return *this;
}

CXmlOut& CXmlOut::Text(std::string_view text)
{
    if (!text.empty())
        Raw(Escape(text));
    return *this;
}

// The value goes out unescaped, so this takes numbers, GUIDs, colours and fixed words; case text
// belongs in AttrText. Negative numbers need AttrSigned, as the unsigned overload would wrap them.
CXmlOut& CXmlOut::Attr(const char* name, std::string_view value)
{
    std::string piece;
    piece.reserve(value.size() + 16);
    piece += ' ';
    piece += name;
    piece += "=\"";
    piece += value;
    piece += '"';
    return Raw(piece);
}

CXmlOut& CXmlOut::Attr(const char* name, uint32_t value)
{
    return Attr(name, std::to_string(value));
}

CXmlOut& CXmlOut::AttrSigned(const char* name, int32_t value)
{
    return Attr(name, std::to_string(value));
}

CXmlOut& CXmlOut::AttrText(const char* name, std::string_view value)
{
    return Attr(name, Escape(value));
}

// An empty text still yields the start and end tags; the name is written unescaped.
CXmlOut& CXmlOut::TextElement(int32_t indent, const char* name, std::string_view text)
{
    Indent(indent).Raw("<").Raw(name).Raw(">").Text(text).Raw("</").Raw(name).Raw(">").Eol();
    return *this;
}

}  // namespace rptxml
